#include "platform/report/TextFit.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Measuring on one device and drawing on another may differ by a hair.
constexpr double Slack = 0.5;
// Smaller than this no text is set; a token shrinks at most to this share of
// its size before it is broken instead.
constexpr double SmallestPoints = 3;
constexpr double TokenShrinkLimit = 0.5;

// A carriage return or line feed starts a new line, as the designs mean it.
QString withLineBreaks(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

struct Laid {
    double width = 0;    // of the widest line
    double height = 0;
    int lines = 0;
};

Laid layOut(QTextLayout &layout, double width, bool wrap, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    Laid laid;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
        laid.width = std::max(laid.width, line.naturalTextWidth());
        ++laid.lines;
    }
    layout.endLayout();
    return laid;
}

Laid measure(const QString &text, const QFont &font, double width, bool wrap, const QPaintDevice *device)
{
    QTextLayout layout(text, font, const_cast<QPaintDevice *>(device));
    return layOut(layout, width, wrap, Qt::AlignLeft);
}

QFont scaled(const QFont &font, double factor)
{
    QFont f(font);
    if (font.pointSizeF() > 0)
        f.setPointSizeF(std::max(SmallestPoints, font.pointSizeF() * factor));
    else if (font.pixelSize() > 0)
        f.setPixelSize(std::max(4, int(std::floor(font.pixelSize() * factor))));
    return f;
}

bool atSmallest(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() <= SmallestPoints : font.pixelSize() <= 4;
}

bool looksLikeNumber(const QString &text)
{
    // Amounts, quantities, dates, times and order numbers such as "2951-1".
    static const QRegularExpression number(QStringLiteral("^[￥¥$+\\-−]?[0-9][0-9.,:/\\-]*%?$"));
    return number.match(text.trimmed()).hasMatch();
}

bool isToken(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        // Chinese text breaks between any two characters; blanks are breaks.
        if (c.isSpace() || c == QChar::LineSeparator || c.unicode() >= 0x2E80)
            return false;
    }
    return true;
}

// The font at which one line of `text` is as wide as `width`.
QFont shrunkToWidth(const QString &text, const QFont &font, double width, const QPaintDevice *device, double naturalWidth)
{
    QFont f = scaled(font, width / naturalWidth);
    for (int i = 0; i < 8 && !atSmallest(f) && measure(text, f, width, false, device).width > width + Slack; ++i)
        f = scaled(f, 0.95);
    return f;
}

} // namespace

namespace TextFit {

bool shrinksRatherThanWraps(const ReportObject &o, const QString &text)
{
    return o.format.kind == DisplayFormat::Number || isToken(text);
}

Setting fit(const ReportObject &o, const QString &text, const QSizeF &box, const QPaintDevice *device, bool mayGrow)
{
    Setting s{o.font, o.wordWrap, 0};
    if (text.isEmpty())
        return s;
    // Most texts are one line that fits: measured at once.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        const QFontMetricsF metrics(o.font, const_cast<QPaintDevice *>(device));
        if (metrics.horizontalAdvance(text) <= box.width() + Slack) {
            s.height = metrics.height();
            return s;
        }
    }
    const QString t = withLineBreaks(text);
    const Laid natural = measure(t, o.font, box.width(), false, device);
    s.height = natural.height;
    if (natural.width <= box.width() + Slack)
        return s;

    // One line too wide: numbers shrink, any other single token only so far.
    if (natural.lines == 1 && shrinksRatherThanWraps(o, text)) {
        const double factor = box.width() / natural.width;
        if (looksLikeNumber(text) || o.format.kind == DisplayFormat::Number || factor >= TokenShrinkLimit) {
            s.font = shrunkToWidth(t, o.font, box.width(), device, natural.width);
            s.wrap = false;
            s.height = measure(t, s.font, box.width(), false, device).height;
            return s;
        }
    }

    s.wrap = true;
    s.height = measure(t, o.font, box.width(), true, device).height;
    if (mayGrow || s.height <= box.height() + Slack)
        return s;
    // A box that cannot grow: the smallest shrink at which the wrapped text fits.
    double lo = 0, hi = 1;
    for (int i = 0; i < 10; ++i) {
        const double mid = (lo + hi) / 2;
        const QFont f = scaled(o.font, mid);
        if (measure(t, f, box.width(), true, device).height <= box.height() + Slack)
            lo = mid;
        else
            hi = mid;
    }
    s.font = scaled(o.font, std::max(lo, 0.01));
    s.height = measure(t, s.font, box.width(), true, device).height;
    return s;
}

void draw(QPainter &painter, const ReportObject &o, const QString &text, const QRectF &box, const Setting &s)
{
    QTextLayout layout(withLineBreaks(text), s.font, painter.device());
    const Laid laid = layOut(layout, box.width(), s.wrap, o.alignment);
    double dy = 0;
    if (o.alignment & Qt::AlignBottom)
        dy = box.height() - laid.height;
    else if (o.alignment & Qt::AlignVCenter)
        dy = (box.height() - laid.height) / 2;
    layout.draw(&painter, QPointF(box.left(), box.top() + dy));
}

} // namespace TextFit
