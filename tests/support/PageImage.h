#pragma once
// A prepared report page as it prints, rendered to an image, and what the ink of
// one framed cell says: whether its text ran against the frame (cut there) and
// how many glyphs stand in it. Printed text is checked this way, never by the
// PDF's text layer, which holds the whole string even where the page cuts it.
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QImage>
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

// Separate runs of ink across the cell: one per glyph of digits and points.
inline int glyphRuns(const QImage &image, const QRect &cell)
{
    int runs = 0;
    bool in = false;
    for (bool column : inkColumns(image, cell)) {
        if (column && !in)
            ++runs;
        in = column;
    }
    return runs;
}

// Digits and the marks between them print as one glyph each.
inline bool digitsOnly(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9.:/-]+$"));
    return digits.match(text).hasMatch();
}

// The texts on a page whose framed cells cut them: ink against the frame, or
// a number with glyphs missing (a glyph cut away whole leaves no ink there).
inline QStringList cutTexts(const PreparedReport &report, int page)
{
    const QImage image = render(report, page);
    QStringList out;
    for (const PreparedItem &item : report.pages.at(page).items) {
        if (item.object->type != ReportObject::Text || item.object->frame != ReportObject::AllSides || item.text.isEmpty())
            continue;
        if (cutAtTheSides(image, cell(item))
            || (digitsOnly(item.text) && glyphRuns(image, cell(item)) != item.text.size()))
            out << item.text;
    }
    return out;
}

inline const PreparedItem *find(const PreparedReport &report, int page, const QString &text)
{
    for (const PreparedItem &item : report.pages.at(page).items)
        if (item.text == text)
            return &item;
    return nullptr;
}

} // namespace PageImage
