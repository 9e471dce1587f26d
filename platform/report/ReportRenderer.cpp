#include "platform/report/ReportRenderer.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

QRectF deviceRect(const PreparedItem &item, double dpi)
{
    const ReportObject &o = *item.object;
    return QRectF(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi), Units::toDevice(o.width, dpi),
                  Units::toDevice(o.height, dpi));
}

QPen linePen(const ReportObject &o, double dpi)
{
    QPen pen(Qt::black);
    pen.setWidthF(qMax(1.0, Units::toDevice(o.lineWidth, dpi)));
    return pen;
}

void paintText(QPainter &painter, const PreparedItem &item, double dpi)
{
    const ReportObject &o = *item.object;
    const QRectF r = deviceRect(item, dpi);
    painter.setPen(linePen(o, dpi));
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
    painter.setFont(o.font);
    painter.setPen(Qt::black);
    // A little room inside the frame, as the printed lists always had.
    const double pad = Units::toDevice(Mm(0.5), dpi);
    const int flags = int(o.alignment) | (o.wordWrap ? Qt::TextWordWrap : 0);
    painter.save();
    painter.setClipRect(r);
    painter.drawText(r.adjusted(pad, 0, -pad, 0), flags, item.text);
    painter.restore();
}

} // namespace

void ReportRenderer::paintPage(QPainter &painter, const PreparedReport &report, int pageIndex, double dpi)
{
    for (const PreparedItem &item : report.pages.at(pageIndex).items) {
        if (item.object->type == ReportObject::Line) {
            const ReportObject &o = *item.object;
            painter.setPen(linePen(o, dpi));
            const QPointF from(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi));
            painter.drawLine(from, from + QPointF(Units::toDevice(o.width, dpi), Units::toDevice(o.height, dpi)));
        } else {
            paintText(painter, item, dpi);
        }
    }
}

PrintResult ReportRenderer::writePdf(const PreparedReport &report, const QString &path,
                                     const std::function<bool()> &beforePrint)
{
    PrintResult result;
    if (beforePrint && !beforePrint()) {
        result.status = PrintResult::Cancelled;
        result.error = QStringLiteral("打印已取消。");
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("无法写入文件：%1").arg(path);
        return result;
    }
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Quillon"));
        const ReportPage &page = report.page;
        const QPageSize size(QSizeF(page.paperWidth.value, page.paperHeight.value), QPageSize::Millimeter);
        writer.setPageLayout(QPageLayout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Millimeter));
        const double dpi = writer.resolution();
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            result.error = QStringLiteral("无法写入文件：%1").arg(path);
            return result;
        }
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0 && !writer.newPage())
                break;
            paintPage(painter, report, i, dpi);
            result.rowsByPage.append(report.pages.at(i).rows);
        }
        painter.end();
    }
    if (result.rowsByPage.size() != report.pages.size() || !file.commit()) {
        result.rowsByPage.clear();
        result.error = QStringLiteral("无法写入文件：%1").arg(path);
        return result;
    }
    result.status = PrintResult::Written;
    result.pageCount = int(report.pages.size());
    return result;
}
