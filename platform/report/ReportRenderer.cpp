/*
 * Paints prepared report pages on paged devices and writes them as PDF files. paintPage draws each
 * prepared item by its object type: lines, pictures scaled into their box, and any other object as
 * text with its frame, converting item coordinates to device units at the given dpi. paintPages
 * runs one painter over a page range, painting page by page and collecting each page's row
 * numbers, and it stops on a device, progress or painter failure. writePdf sets up a QPdfWriter
 * over a QSaveFile, runs paintPages on all pages and keeps the file only when the job was written.
 * Text that does not fit on one line is laid out by TextFit at its measuring resolution and
 * scaled, so every device breaks the lines the same way.
 */
#include "platform/report/ReportRenderer.h"
#include "platform/report/TextFit.h"
#include <QFontMetricsF>
#include <cmath>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

QRectF deviceRect(const PreparedItem &item, double dpi)
{
    // Converts each coordinate separately at the same dpi.
    return QRectF(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi), Units::toDevice(item.width, dpi),
                  Units::toDevice(item.height, dpi));
}

QPen linePen(const ReportObject &o, double dpi)
{
    QPen pen(Qt::black);
    // Always black, and at least one device unit wide so that hairlines still show.
    pen.setWidthF(qMax(1.0, Units::toDevice(o.lineWidth, dpi)));
    return pen;
}

// Whether `text` stands on one line of `width` (device units) on the
// painter's device, in the object's font at the size it has at `dpi`; the
// painter's font is set so.
bool fitsOnOneLine(QPainter &painter, const ReportObject &o, const QString &text, double width, double dpi)
{
    QFont font(o.font);
    const double deviceDpi = painter.device()->logicalDpiY();
    // Metrics on the device use its own logical dpi, so the size is scaled by dpi/deviceDpi: at a
    // dpi of 600 on a 300 dpi device, 10 pt is set at 20 pt; pixel-sized fonts are left as they
    // are.
    if (font.pointSizeF() > 0 && deviceDpi > 0 && std::abs(deviceDpi - dpi) > 0.01)
        font.setPointSizeF(font.pointSizeF() * dpi / deviceDpi);
    painter.setFont(font);
    return QFontMetricsF(font, painter.device()).horizontalAdvance(text) <= width;
}

void paintText(QPainter &painter, const PreparedItem &item, double dpi)
{
    const ReportObject &o = *item.object;
    const QRectF r = deviceRect(item, dpi);
    painter.setPen(linePen(o, dpi));
    // The frame is drawn before the empty-text return, so an empty cell still shows its sides.
    if (o.frame & ReportObject::LeftSide)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame & ReportObject::TopSide)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.frame & ReportObject::RightSide)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (o.frame & ReportObject::BottomSide)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (item.text.isEmpty())
        return;
    painter.save();
    painter.setPen(o.textColor);
    // The clip keeps the text inside its cell, and save/restore undoes clip, pen, font and
    // transform afterwards.
    painter.setClipRect(r);
    // A little room stays free inside the frame, as the printed lists always had.
    const double pad = Units::toDevice(Mm(0.5), dpi);
    // Most cells hold one line that fits on this device too: drawn at once.
    const bool oneLine = !item.text.contains(QLatin1Char('\r')) && !item.text.contains(QLatin1Char('\n'));
    if (oneLine && fitsOnOneLine(painter, o, item.text, r.width() - 2 * pad, dpi)) {
        painter.drawText(r.adjusted(pad, 0, -pad, 0), int(o.alignment), item.text);
        painter.restore();
        return;
    }
    // Any other text is set as the engine measured it, at its resolution, and
    // scaled to this device, so that every device shows the same lines.
    const double scale = dpi / TextFit::MeasureDpi;
    const double measuredPad = Units::toDevice(Mm(0.5), TextFit::MeasureDpi);
    // After translate and scale the painter works in measuring units, so the box is divided by
    // `scale` to get back to them.
    painter.translate(r.topLeft());
    painter.scale(scale, scale);
    const QRectF inner = QRectF(QPointF(0, 0), r.size() / scale).adjusted(measuredPad, 0, -measuredPad, 0);
    // mayGrow is false because the printed box is fixed, so fit may shrink the font or cut the
    // text.
    const TextFit::Setting s = TextFit::fit(o, item.text, inner.size(), false);
    TextFit::draw(painter, o, item.text, inner, s);
    painter.restore();
}

void paintPicture(QPainter &painter, const PreparedItem &item, double dpi)
{
    if (item.picture.isNull())
        return;
    const QRectF box = deviceRect(item, dpi);
    QSizeF size = item.picture.size();
    // Scaled up or down to the largest size inside the box that keeps the aspect ratio, then
    // centred; a null picture draws nothing.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, item.picture);
}

} // namespace

void ReportRenderer::paintPage(QPainter &painter, const PreparedReport &report, int pageIndex, double dpi)
{
    // pageIndex is 0-based, unlike the page numbers of paintPages.
    for (const PreparedItem &item : report.pages.at(pageIndex).items) {
        if (item.object->type == ReportObject::Line) {
            const ReportObject &o = *item.object;
            painter.setPen(linePen(o, dpi));
            const QPointF from(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi));
            // The end point comes from the object's own width and height, so a line keeps its
            // designed direction and length.
            painter.drawLine(from, from + QPointF(Units::toDevice(o.width, dpi), Units::toDevice(o.height, dpi)));
        } else if (item.object->type == ReportObject::Picture) {
            paintPicture(painter, item, dpi);
        } else {
            paintText(painter, item, dpi);
        }
    }
}

void ReportRenderer::setUpDevice(QPagedPaintDevice &device, const PreparedReport &report)
{
    const ReportPage &page = report.page;
    // The paper size is read as millimetres, with zero margins, so the device origin is the
    // paper's corner as paintPage assumes.
    const QPageSize size(QSizeF(page.paperWidth.value, page.paperHeight.value), QPageSize::Millimeter);
    device.setPageLayout(QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(), QPageLayout::Millimeter));
}

PrintResult ReportRenderer::paintPages(QPagedPaintDevice &device, const PreparedReport &report, int fromPage,
                                       int toPage, const Progress &progress)
{
    PrintResult result;
    const int count = int(report.pages.size());
    const int first = qMax(1, fromPage);
    // The range is clamped: with 5 pages, from 0 and to 9 print pages 1 to 5, and to 0 also means
    // the last page.
    const int last = toPage <= 0 ? count : qMin(toPage, count);
    QPainter painter;
    // The painter is begun only for a non-empty range, and the error text tells which of the two
    // checks failed.
    if (count == 0 || first > last || !painter.begin(&device)) {
        result.error = QStringLiteral("打印失败：没有可打印的页。");
        if (count > 0 && first <= last)
            result.error = QStringLiteral("打印失败：无法开始打印。");
        return result;
    }
    const double dpi = device.logicalDpiX();
    for (int page = first; page <= last; ++page) {
        // A new page is asked for only between pages; on failure the rows are cleared so that
        // nothing counts as printed.
        if (page > first && !device.newPage()) {
            painter.end();
            result.error = QStringLiteral("打印失败：无法开始新的一页。");
            result.rowsByPage.clear();
            return result;
        }
        paintPage(painter, report, page - 1, dpi);
        result.rowsByPage.append(report.pages.at(page - 1).rows);
        // The progress callback is told after each page, for example 2 of 5; returning false
        // clears the rows and marks the job Cancelled.
        if (progress && !progress(page - first + 1, last - first + 1)) {
            painter.end();
            result.rowsByPage.clear();
            result.status = PrintResult::Cancelled;
            result.error = QStringLiteral("已停止。");
            return result;
        }
    }
    // A painter that cannot end leaves the status at its default, Failed.
    if (!painter.end()) {
        result.rowsByPage.clear();
        result.error = QStringLiteral("打印失败：打印作业未被接受。");
        return result;
    }
    result.status = PrintResult::Written;
    result.pageCount = int(result.rowsByPage.size());
    return result;
}

PrintResult ReportRenderer::writePdf(const PreparedReport &report, const QString &path,
                                     const std::function<bool()> &beforePrint, const Progress &progress)
{
    PrintResult result;
    // beforePrint is asked before the file is opened, so a cancel here leaves any existing file
    // untouched.
    if (beforePrint && !beforePrint()) {
        result.status = PrintResult::Cancelled;
        result.error = QStringLiteral("打印已取消。");
        return result;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("无法写入文件：%1").arg(path);
        return result;
    }
    {
        // The writer lives in its own scope so that it is destroyed before the file is committed
        // or cancelled.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Quillon"));
        setUpDevice(writer, report);
        result = paintPages(writer, report, 0, 0, progress);
    }
    // A cancelled job discards the file and keeps its Cancelled result and message.
    if (result.status == PrintResult::Cancelled) {
        file.cancelWriting();
        return result;
    }
    // Any other outcome that is not Written, or a failed commit, discards the file and becomes
    // Failed with the file's error text.
    if (!result.written() || !file.commit()) {
        file.cancelWriting();
        result.status = PrintResult::Failed;
        result.rowsByPage.clear();
        result.pageCount = 0;
        result.error = QStringLiteral("无法写入文件：%1").arg(path);
    }
    return result;
}
