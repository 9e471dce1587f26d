#pragma once
// A prepared report page as it prints, rendered to an image, and what the ink of
// one framed cell says: whether its text ran against the frame (cut there) and
// how many glyphs stand in it. Printed text is checked this way, never by the
// PDF's text layer, which holds the whole string even where the page cuts it.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace PageImage {

constexpr double Dpi = 600;

inline QImage render(const PreparedReport &report, int page)
{
    const QSize size(int(std::ceil(Units::toDevice(report.page.width(), Dpi))),
                     int(std::ceil(Units::toDevice(report.page.height(), Dpi))));
    QImage image(size, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(Dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(Dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportRenderer::paintPage(painter, report, page, Dpi);
    return image;
}

inline QRect cell(const PreparedItem &item)
{
    return QRectF(Units::toDevice(item.left, Dpi), Units::toDevice(item.top, Dpi), Units::toDevice(item.width, Dpi),
                  Units::toDevice(item.height, Dpi))
        .toAlignedRect();
}

// Columns left out at each side for the frame line (0.2 mm, drawn on the edge).
inline int frameWidth()
{
    return int(std::ceil(Units::toDevice(Mm(0.25), Dpi)));
}

inline bool ink(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 160;
}

// The columns of a cell that hold ink, between its frame lines.
inline QList<bool> inkColumns(const QImage &image, const QRect &cell)
{
    const int frame = frameWidth();
    QList<bool> columns;
    for (int x = cell.left() + frame; x <= cell.right() - frame; ++x) {
        bool any = false;
        for (int y = cell.top() + frame; y <= cell.bottom() - frame && !any; ++y)
            any = x >= 0 && y >= 0 && x < image.width() && y < image.height() && ink(image, x, y);
        columns.append(any);
    }
    return columns;
}

// Text that ran against the frame: ink in the room the renderer keeps free
// inside it, on the left or the right.
inline bool cutAtTheSides(const QImage &image, const QRect &cell)
{
    const QList<bool> columns = inkColumns(image, cell);
    // The renderer keeps 0.5 mm free inside the frame.
    const int room = int(Units::toDevice(Mm(0.5), Dpi)) - frameWidth() - 1;
    for (int i = 0; i < room && i < columns.size(); ++i)
        if (columns.at(i) || columns.at(columns.size() - 1 - i))
            return true;
    return false;
}

// One item as it prints, alone, on an image of its cell.
inline QImage renderAlone(const PreparedItem &item)
{
    const QRect c = cell(item);
    QImage image(c.size(), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(Dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(Dpi / 0.0254)));
    image.fill(Qt::white);
    PreparedReport one;
    one.pages = {PreparedPage{{item}, {}}};
    QPainter painter(&image);
    painter.translate(-c.topLeft());
    ReportRenderer::paintPage(painter, one, 0, Dpi);
    return image;
}

// Text that ran against the top or the bottom of its cell (cut there): ink in
// the row just inside the frame; of a text without a frame, drawn alone, ink
// in the row next to its box's edge.
inline bool cutAtTopOrBottom(const QImage &image, const QRect &cell)
{
    const int inside = frameWidth();
    for (const int y : {cell.top() + inside, cell.bottom() - inside})
        for (int x = cell.left() + inside; x <= cell.right() - inside; ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && ink(image, x, y))
                return true;
    return false;
}

inline bool cutAtTopOrBottom(const PreparedItem &unframed)
{
    const QImage alone = renderAlone(unframed);
    for (const int y : {1, alone.height() - 2})
        for (int x = 0; x < alone.width() && y >= 0 && y < alone.height(); ++x)
            if (ink(alone, x, y))
                return true;
    return false;
}

// The lines of text in a cell: the first and last row of each band of ink
// rows between the frame lines. A glyph may have a blank row of its own
// (备 between its parts); lines lie further apart than that.
inline QList<std::pair<int, int>> inkLines(const QImage &image, const QRect &cell)
{
    const int frame = frameWidth();
    const int last = cell.bottom() - frame;
    QList<std::pair<int, int>> lines;
    int start = -1;
    for (int y = cell.top() + frame; y <= last; ++y) {
        bool any = false;
        for (int x = cell.left() + frame; x <= cell.right() - frame && !any; ++x)
            any = x >= 0 && y >= 0 && x < image.width() && y < image.height() && ink(image, x, y);
        if (any && start < 0) {
            start = y;
            if (!lines.isEmpty() && start - lines.last().second <= 4)
                start = lines.takeLast().first;
        }
        if (!any && start >= 0) {
            lines.append({start, y - 1});
            start = -1;
        }
    }
    if (start >= 0)
        lines.append({start, last});
    return lines;
}

// Separate runs of ink across the cell (or across rows `top` to `bottom` of
// it): one per glyph of digits and points.
inline int glyphRuns(const QImage &image, const QRect &cell, int top = -1, int bottom = -1)
{
    QRect area = cell;
    if (top >= 0)
        area = QRect(QPoint(cell.left(), top - frameWidth()), QPoint(cell.right(), bottom + frameWidth()));
    int runs = 0;
    bool in = false;
    for (bool column : inkColumns(image, area)) {
        if (column && !in)
            ++runs;
        in = column;
    }
    return runs;
}

// Glyph runs line by line.
inline QList<int> glyphRunsPerLine(const QImage &image, const QRect &cell)
{
    QList<int> out;
    for (const auto &[top, bottom] : inkLines(image, cell))
        out << glyphRuns(image, cell, top, bottom);
    return out;
}

// Dark pixels in a cell between its frame lines.
inline qint64 inkArea(const QImage &image, const QRect &cell)
{
    const int frame = frameWidth();
    qint64 area = 0;
    for (int y = std::max(0, cell.top() + frame); y <= std::min(image.height() - 1, cell.bottom() - frame); ++y)
        for (int x = std::max(0, cell.left() + frame); x <= std::min(image.width() - 1, cell.right() - frame); ++x)
            area += ink(image, x, y) ? 1 : 0;
    return area;
}

// The ink of `text` set on one line in `font` at `points`.
inline qint64 inkAreaAt(const QFont &font, const QString &text, double points)
{
    static QHash<QString, qint64> known;
    const QString key = font.families().join(QLatin1Char(',')) + QLatin1Char('/') + QString::number(points)
        + QLatin1Char('/') + text;
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    QFont f(font);
    f.setPointSizeF(points);
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(int(std::lround(Dpi / 0.0254)));
    probe.setDotsPerMeterY(int(std::lround(Dpi / 0.0254)));
    const QFontMetricsF metrics(f, &probe);
    QImage image(int(metrics.horizontalAdvance(text) + metrics.height() * 2), int(metrics.height() * 3),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(probe.dotsPerMeterX());
    image.setDotsPerMeterY(probe.dotsPerMeterY());
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    p.end();
    return known[key] = inkArea(image, image.rect());
}

inline QString drawnText(const PreparedReport &report, int page, double dpi);

// The size a cell's text printed at, in points: its ink grows with the square
// of the size, however the text wrapped and whatever its glyphs look like.
// What a box left out is no ink: the text is the one drawn.
inline double printedPoints(const QImage &image, const PreparedItem &item)
{
    PreparedReport alone;
    alone.pages = {PreparedPage{{item}, {}}};
    const qint64 at6 = inkAreaAt(item.object->font, drawnText(alone, 0, Dpi), 6);
    return at6 > 0 ? 6 * std::sqrt(double(inkArea(image, cell(item))) / double(at6)) : 0;
}

// Digits and the marks between them print as one glyph each.
inline bool digitsOnly(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9.:/ -]+$"));
    return digits.match(text).hasMatch();
}

// The texts on a page whose framed cells cut them: ink against the frame, or
// a number with glyphs missing (a glyph cut away whole leaves no ink there).
inline QStringList cutTexts(const QImage &image, const PreparedReport &report, int page)
{
    QStringList out;
    for (const PreparedItem &item : report.pages.at(page).items) {
        if (item.object->type != ReportObject::Text || item.object->frame != ReportObject::AllSides || item.text.isEmpty())
            continue;
        QString glyphs = item.text;
        glyphs.remove(QLatin1Char(' '));
        int runs = 0;
        for (int n : glyphRunsPerLine(image, cell(item)))
            runs += n;
        if (cutAtTheSides(image, cell(item)) || cutAtTopOrBottom(image, cell(item))
            || (digitsOnly(item.text) && runs != glyphs.size()))
            out << item.text;
    }
    return out;
}

inline QStringList cutTexts(const PreparedReport &report, int page)
{
    return cutTexts(render(report, page), report, page);
}

// What a reader could not read on a page, one text each: a text past the
// paper, printed smaller than `points`, run against the edge of its box (cut
// there), a number with glyphs missing.
inline QStringList unreadable(const PreparedReport &report, int page, double points = 6)
{
    const QImage image = render(report, page);
    QStringList out;
    for (const PreparedItem &item : report.pages.at(page).items) {
        if (item.object->type != ReportObject::Text || item.text.trimmed().isEmpty())
            continue;
        const QRect c = cell(item);
        if (c.left() < 0 || c.top() < 0 || c.right() >= image.width() || c.bottom() >= image.height())
            out << item.text + QStringLiteral(": past the page");
        // Sizes measured this way come within a twentieth of a point for
        // lines of a few glyphs; a quarter of a point is left for that.
        if (const double size = printedPoints(image, item); size < points - 0.25)
            out << item.text + QStringLiteral(": printed at %1 pt").arg(size, 0, 'f', 1);
        if (item.object->frame != ReportObject::AllSides && cutAtTheSides(image, c))
            out << item.text + QStringLiteral(": cut at a side");
        if (item.object->frame != ReportObject::AllSides && cutAtTopOrBottom(item))
            out << item.text + QStringLiteral(": cut at the top or bottom");
    }
    for (const QString &text : cutTexts(image, report, page))
        out << text + QStringLiteral(": cut");
    return out;
}

// The characters a page draws at `dpi` (a screen's, a printer's), in the order
// drawn, blanks and line breaks left out: what a reader finds on it whatever
// its lines and sizes.
inline QString drawnText(const PreparedReport &report, int page, double dpi)
{
    class Engine : public QPaintEngine {
    public:
        QString text;
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { text += item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };
    class Device : public QPaintDevice {
    public:
        explicit Device(double dpi) : m_dpi(int(dpi)) {}
        mutable Engine engine;
        QPaintEngine *paintEngine() const override { return &engine; }
        int metric(PaintDeviceMetric m) const override
        {
            switch (m) {
            case PdmWidth: case PdmHeight: return 20 * m_dpi;
            case PdmWidthMM: case PdmHeightMM: return 508;
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return m_dpi;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
            default: return 0;
            }
        }

    private:
        int m_dpi;
    };
    Device device(dpi);
    {
        QPainter painter(&device);
        ReportRenderer::paintPage(painter, report, page, dpi);
    }
    return device.engine.text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// What the page's items hold, as drawnText reads a page.
inline QString preparedText(const PreparedReport &report, int page)
{
    QString text;
    for (const PreparedItem &item : report.pages.at(page).items)
        text += item.text;
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

inline const PreparedItem *find(const PreparedReport &report, int page, const QString &text)
{
    for (const PreparedItem &item : report.pages.at(page).items)
        if (item.text == text)
            return &item;
    return nullptr;
}

} // namespace PageImage
