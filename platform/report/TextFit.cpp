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
// Smaller than this no text is set, not even in a box that cannot grow.
constexpr double SmallestPoints = 3;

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

double pointsOf(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
}

// `font` at `factor` of its size, no smaller than `floor` points (nor than it
// was). Sizes go in quarter points: a few sizes serve a whole list, and each
// new size costs the font engine a set of glyphs.
QFont scaled(const QFont &font, double factor, double floor = SmallestPoints)
{
    QFont f(font);
    const double points = pointsOf(font);
    f.setPointSizeF(std::max(std::min(floor, points), std::floor(points * factor * 4) / 4));
    return f;
}

bool atFloor(const QFont &font, const QFont &original, double floor)
{
    return pointsOf(font) <= std::min(floor, pointsOf(original)) + 0.01;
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

// The font at which one line of `text` is as wide as `width`, no smaller than `floor`.
QFont shrunkToWidth(const QString &text, const QFont &font, double width, const QPaintDevice *device, double naturalWidth,
                    double floor)
{
    QFont f = scaled(font, width / naturalWidth, floor);
    for (int i = 0; i < 8 && !atFloor(f, font, floor) && measure(text, f, width, false, device).width > width + Slack; ++i)
        f = scaled(f, 0.95, floor);
    return f;
}

} // namespace

namespace TextFit {

bool keepsWhole(const QString &text, DisplayFormat::Kind kind)
{
    if (kind == DisplayFormat::Number || kind == DisplayFormat::DateTime || isToken(text))
        return true;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const QString &p) { return looksLikeNumber(p); });
}

QFont readableFloor(const QFont &font)
{
    return scaled(font, 0, ReadablePoints);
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

    s.wrap = true;
    if (natural.lines == 1 && keepsWhole(text, o.format.kind)) {
        // A number, code or date shrinks on its line as far as it stays readable.
        const QFont smaller = shrunkToWidth(t, o.font, box.width(), device, natural.width, ReadablePoints);
        const Laid line = measure(t, smaller, box.width(), false, device);
        if (line.width <= box.width() + Slack) {
            s.font = smaller;
            s.wrap = false;
            s.height = line.height;
            return s;
        }
        // Past that it breaks: a date and time at its blank, each part as large
        // as the box holds it; anything else wherever it must, still readable.
        s.font = smaller;
        const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() > 1) {
            QString widestPart;
            double widest = 0;
            for (const QString &part : parts) {
                const double w = measure(part, o.font, box.width(), false, device).width;
                if (w > widest) {
                    widest = w;
                    widestPart = part;
                }
            }
            s.font = widest > box.width() + Slack
                ? shrunkToWidth(widestPart, o.font, box.width(), device, widest, ReadablePoints)
                : o.font;
        }
    }
    s.height = measure(t, s.font, box.width(), true, device).height;
    if (mayGrow || s.height <= box.height() + Slack)
        return s;
    // A box that cannot grow: the smallest shrink at which the wrapped text fits.
    const QFont base = s.font;
    double lo = 0, hi = 1;
    for (int i = 0; i < 10; ++i) {
        const double mid = (lo + hi) / 2;
        const QFont f = scaled(base, mid);
        if (measure(t, f, box.width(), true, device).height <= box.height() + Slack)
            lo = mid;
        else
            hi = mid;
    }
    s.font = scaled(base, std::max(lo, 0.01));
    s.height = measure(t, s.font, box.width(), true, device).height;
    // A number or code kept on one line may stay larger than broken and shrunk.
    if (natural.lines == 1 && keepsWhole(text, o.format.kind)) {
        const QFont line = shrunkToWidth(t, o.font, box.width(), device, natural.width, SmallestPoints);
        const Laid laid = measure(t, line, box.width(), false, device);
        if (pointsOf(line) > pointsOf(s.font) && laid.height <= box.height() + Slack) {
            s.font = line;
            s.wrap = false;
            s.height = laid.height;
        }
    }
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
