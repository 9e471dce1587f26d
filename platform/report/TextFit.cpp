#include "platform/report/TextFit.h"
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Measuring on one device and drawing on another may differ by a hair.
constexpr double Slack = 0.5;

QPaintDevice *measuringDevice()
{
    return const_cast<QPaintDevice *>(TextFit::measureDevice());
}

// A carriage return or line feed starts a new line, as the designs mean it; a
// break at the end starts none (a list of goods ends in one), so it takes no
// room of its box.
QString withLineBreaks(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    while (t.endsWith(QChar::LineSeparator))
        t.chop(1);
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

Laid measure(const QString &text, const QFont &font, double width, bool wrap)
{
    QTextLayout layout(text, font, measuringDevice());
    return layOut(layout, width, wrap, Qt::AlignLeft);
}

double pointsOf(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
}

// `font` at `factor` of its size, no smaller than readable (nor than it was).
// Sizes go in quarter points: a few sizes serve a whole list, and each new
// size costs the font engine a set of glyphs.
QFont scaled(const QFont &font, double factor)
{
    QFont f(font);
    const double points = pointsOf(font);
    f.setPointSizeF(std::max(std::min(TextFit::ReadablePoints, points), std::floor(points * factor * 4) / 4));
    return f;
}

bool atFloor(const QFont &font, const QFont &original)
{
    return pointsOf(font) <= std::min(TextFit::ReadablePoints, pointsOf(original)) + 0.01;
}

bool looksLikeNumber(const QString &text)
{
    // Amounts, quantities, dates, times and order numbers such as "2951-1".
    static const QRegularExpression number(QStringLiteral("^[￥¥$+\\-−]?[0-9][0-9.,:/\\-]*%?$"));
    return number.match(text.trimmed()).hasMatch();
}

bool isChinese(QChar c)
{
    return c.unicode() >= 0x2E80;
}

bool isToken(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        // Chinese text breaks between any two characters; blanks are breaks.
        if (c.isSpace() || c == QChar::LineSeparator || isChinese(c))
            return false;
    }
    return true;
}

// The font at which one line of `text` is as wide as `width`, no smaller than readable.
QFont shrunkToWidth(const QString &text, const QFont &font, double width, double naturalWidth)
{
    QFont f = scaled(font, width / naturalWidth);
    for (int i = 0; i < 8 && !atFloor(f, font) && measure(text, f, width, false).width > width + Slack; ++i)
        f = scaled(f, 0.95);
    return f;
}

// The widest piece of `text` that a line cannot break, and its width.
std::pair<QString, double> widestPiece(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics = TextFit::measured(font);
    std::pair<QString, double> widest;
    for (const QString &piece : TextFit::pieces(text)) {
        if (const double w = metrics.horizontalAdvance(piece); w > widest.second)
            widest = {piece, w};
    }
    return widest;
}

bool fitsIn(const QString &text, const QFont &font, const QSizeF &box, bool wrap)
{
    const Laid laid = measure(text, font, box.width(), wrap);
    return laid.height <= box.height() + Slack && (wrap || laid.width <= box.width() + Slack);
}

// `text` on one line of `width`: as much of its start as `headShare` of the
// line holds, "…", and as much of its end as the rest holds.
QString keepingTheEnd(const QString &text, const QFontMetricsF &metrics, double width, double headShare)
{
    const QString dots(QChar(0x2026));
    const double room = width - metrics.horizontalAdvance(dots);
    const auto fits = [&](const QString &part, double w) { return metrics.horizontalAdvance(part) <= w; };
    // Never between the halves of a surrogate pair.
    qsizetype head = 0;
    while (head < text.size()) {
        const qsizetype next = head + (text.at(head).isHighSurrogate() && head + 1 < text.size() ? 2 : 1);
        if (!fits(text.left(next), room * headShare))
            break;
        head = next;
    }
    const QString start = text.left(head).trimmed();
    const double left = room - metrics.horizontalAdvance(start);
    qsizetype tail = 0;
    while (tail < text.size() - head) {
        qsizetype next = tail + 1;
        if (text.at(text.size() - next).isLowSurrogate())
            ++next;
        if (next > text.size() - head || !fits(text.right(next), left))
            break;
        tail = next;
    }
    return start + dots + text.right(tail).trimmed();
}

// What of `text` a box holds at `font` when not all of it: of several lines
// the first that fit whole and a last one counting the rest; of one line
// what fits, ending in "…".
QString cutToBox(const QString &text, const QFont &font, const QSizeF &box)
{
    QStringList lines = text.split(QChar::LineSeparator);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() > 1) {
        const auto filled = [](const QStringList &l) {
            return int(std::count_if(l.begin(), l.end(), [](const QString &t) { return !t.trimmed().isEmpty(); }));
        };
        // A text cut before (the engine's, drawn on another device) goes on counting its own lines.
        static const QRegularExpression counted(QStringLiteral("^…另有 (\\d+) 行，共 (\\d+) 行$"));
        int all = 0;
        if (const QRegularExpressionMatch m = counted.match(lines.last()); m.hasMatch()) {
            lines.removeLast();
            all = m.captured(2).toInt();
        } else {
            all = filled(lines);
        }
        const auto keeping = [&](int kept) {
            QStringList out = lines.mid(0, kept);
            out << TextFit::linesLeftOff(all - filled(out), all);
            return out.join(QChar::LineSeparator);
        };
        int lo = 0, hi = int(lines.size()) - 1;   // the most lines kept that fit with the count
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (fitsIn(keeping(mid), font, box, true))
                lo = mid;
            else
                hi = mid - 1;
        }
        return keeping(lo);
    }
    // One text: the lines that fit, the last of them ending in "…" and the
    // text's own end, which tells one title or name from the next (a code,
    // a colour, a size); a box of one line keeps a little of the start too.
    const QString line = lines.value(0);
    QTextLayout layout(line, font, measuringDevice());
    layOut(layout, box.width(), true, Qt::AlignLeft);
    int kept = 1;
    while (kept < layout.lineCount() && layout.lineAt(kept).rect().bottom() <= box.height() + Slack)
        ++kept;
    const int start = layout.lineAt(kept - 1).textStart();
    const QFontMetricsF metrics = TextFit::measured(font);
    const QString last = keepingTheEnd(line.mid(start), metrics, box.width(), start > 0 ? 0 : 1.0 / 3);
    return start > 0 ? line.left(start).trimmed() + QChar(QChar::LineSeparator) + last : last;
}

} // namespace

namespace TextFit {

const QPaintDevice *measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(int(MeasureDpi / 0.0254));
        image.setDotsPerMeterY(int(MeasureDpi / 0.0254));
        return image;
    }();
    return &device;
}

QFontMetricsF measured(const QFont &font)
{
    return QFontMetricsF(font, measuringDevice());
}

bool keepsWhole(const QString &text, DisplayFormat::Kind kind)
{
    if (kind == DisplayFormat::Number || kind == DisplayFormat::DateTime || isToken(text))
        return true;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const QString &p) { return looksLikeNumber(p); });
}

QStringList pieces(const QString &text)
{
    QStringList out;
    const QString t = withLineBreaks(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, t);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (at == 0)
            continue;
        const QString piece = t.mid(from, at - from).trimmed();
        if (!piece.isEmpty())
            out << piece;
        from = at;
    }
    return out;
}

QFont readableFloor(const QFont &font)
{
    return scaled(font, 0);
}

QString linesLeftOff(int notShown, int all)
{
    return QStringLiteral("…另有 %1 行，共 %2 行").arg(notShown).arg(all);
}

Setting fit(const ReportObject &o, const QString &text, const QSizeF &box, bool mayGrow)
{
    Setting s{o.font, o.wordWrap, 0, {}};
    if (text.isEmpty())
        return s;
    // Most texts are one line that fits: measured at once.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        const QFontMetricsF metrics = measured(o.font);
        if (metrics.horizontalAdvance(text) <= box.width() + Slack) {
            s.height = metrics.height();
            return s;
        }
    }
    const QString t = withLineBreaks(text);
    const Laid natural = measure(t, o.font, box.width(), false);
    s.height = natural.height;
    if (natural.width > box.width() + Slack) {
        s.wrap = true;
        if (natural.lines == 1 && keepsWhole(text, o.format.kind)) {
            // A number, code or date shrinks on its line as far as it stays readable.
            const QFont smaller = shrunkToWidth(t, o.font, box.width(), natural.width);
            const Laid line = measure(t, smaller, box.width(), false);
            s.font = smaller;
            if (line.width <= box.width() + Slack) {
                s.wrap = false;
                s.height = line.height;
            } else if (const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts); parts.size() > 1) {
                // Past that a date and time breaks at its blank, each part as
                // large as the box holds it; anything else wherever it must.
                QString widestPart;
                double widest = 0;
                for (const QString &part : parts) {
                    const double w = measure(part, o.font, box.width(), false).width;
                    if (w > widest) {
                        widest = w;
                        widestPart = part;
                    }
                }
                s.font = widest > box.width() + Slack ? shrunkToWidth(widestPart, o.font, box.width(), widest) : o.font;
            }
        } else if (const auto [piece, width] = widestPiece(t, o.font); width > box.width() + Slack) {
            // A word, number or code in a text shrinks rather than breaks.
            s.font = shrunkToWidth(piece, o.font, box.width(), width);
        }
        if (s.wrap)
            s.height = measure(t, s.font, box.width(), true).height;
    }
    if (mayGrow || s.height <= box.height() + Slack)
        return s;
    // A box that cannot grow: the smallest shrink at which the text fits, as
    // far as it stays readable.
    const QFont base = s.font;
    const bool unwrapped = !s.wrap;
    s.wrap = true;
    double lo = 0, hi = 1;
    for (int i = 0; i < 10; ++i) {
        const double mid = (lo + hi) / 2;
        if (fitsIn(t, scaled(base, mid), box, true))
            lo = mid;
        else
            hi = mid;
    }
    s.font = scaled(base, std::max(lo, 0.01));
    // A text whose lines are narrower than the box stays unwrapped.
    if (unwrapped && fitsIn(t, s.font, box, false))
        s.wrap = false;
    if (!fitsIn(t, s.font, box, s.wrap)) {
        s.wrap = true;
        const QString shown = cutToBox(t, s.font, box);
        s.height = measure(shown, s.font, box.width(), true).height;
        s.shown = QString(shown).replace(QChar::LineSeparator, QLatin1Char('\n'));
        return s;
    }
    s.height = measure(t, s.font, box.width(), s.wrap).height;
    return s;
}

void draw(QPainter &painter, const ReportObject &o, const QString &text, const QRectF &box, const Setting &s)
{
    QTextLayout layout(withLineBreaks(s.shown.isEmpty() ? text : s.shown), s.font, measuringDevice());
    const Laid laid = layOut(layout, box.width(), s.wrap, o.alignment);
    double dy = 0;
    if (o.alignment & Qt::AlignBottom)
        dy = box.height() - laid.height;
    else if (o.alignment & Qt::AlignVCenter)
        dy = (box.height() - laid.height) / 2;
    layout.draw(&painter, QPointF(box.left(), box.top() + dy));
}

QPair<QString, QString> splitAtHeight(const QString &text, const Setting &s, double width, double height)
{
    const QString t = withLineBreaks(text);
    QTextLayout layout(t, s.font, measuringDevice());
    layOut(layout, width, s.wrap, Qt::AlignLeft);
    int kept = 0;
    while (kept < layout.lineCount() && layout.lineAt(kept).rect().bottom() <= height + Slack)
        ++kept;
    if (kept == layout.lineCount())
        return {text, QString()};
    // Each line as it was set; a line set on a line of its own stays so.
    QStringList head;
    for (int i = 0; i < kept; ++i) {
        const QTextLine line = layout.lineAt(i);
        head << t.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    const int rest = kept < layout.lineCount() ? layout.lineAt(kept).textStart() : int(t.size());
    return {head.join(QLatin1Char('\n')), t.mid(rest).replace(QChar::LineSeparator, QLatin1Char('\n'))};
}

} // namespace TextFit
