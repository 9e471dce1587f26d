#include "orders/printing/WaybillPrinter.h"

// The program's own templates: a plain waybill whose fields suit the common
// pre-printed forms, and a packing list of the run's lines under the sender.
namespace ShippedTemplates {

QString waybillName()
{
    return QStringLiteral("标准快递单");
}

QString packingListName()
{
    return QStringLiteral("标准发货单");
}

ReportDesign waybill()
{
    ReportDesign d;
    d.page.paperWidth = Mm(230);
    d.page.paperHeight = Mm(127);
    d.page.leftMargin = d.page.topMargin = d.page.rightMargin = d.page.bottomMargin = Mm();
    // The band fills the page once the template is adjusted; one waybill per page.
    ReportBand &band = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(120));
    band.dataSource = QStringLiteral("收方");
    const auto text = [&band](const char *name, double left, double top, double width, double height, const char *t) {
        return &band.addText(QString::fromUtf8(name), Mm(left), Mm(top), Mm(width), Mm(height), QString::fromUtf8(t));
    };
    // A long name takes the room down to the address.
    text("SenderName", 20, 12, 40, 8, "[寄方.\"姓名\"]");
    text("SenderCompany", 65, 12, 45, 6, "[寄方.\"公司\"]");
    text("SenderAddress", 20, 20, 90, 12, "[寄方.\"地址_长\"]")->wordWrap = true;
    text("SenderPhone", 20, 34, 45, 6, "[寄方.\"手机\"] [寄方.\"电话\"]");
    text("ReceiverName", 125, 12, 40, 8, "[收方.\"姓名\"]");
    text("ReceiverAddress", 125, 20, 95, 12, "[收方.\"地址_长\"]")->wordWrap = true;
    text("ReceiverPhone", 125, 34, 60, 6, "[收方.\"手机\"] [收方.\"电话\"]");
    text("ReceiverPostCode", 190, 34, 25, 6, "[收方.\"邮编\"]");
    text("Items", 20, 48, 120, 40, "[收方.\"产品\"]")->wordWrap = true;
    text("TotalQty", 145, 48, 30, 6, "[收方.\"数量\"]");
    text("TotalMoney", 180, 48, 35, 6, "[收方.\"金额\"]");
    text("OrderNO", 145, 58, 70, 6, "[收方.\"订单编号\"]");
    text("Advert", 20, 92, 190, 6, "[寄方.\"广告词\"]");
    return d;
}

ReportDesign packingList()
{
    ReportDesign d;
    ReportBand &header = d.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(22));
    header.addText(QStringLiteral("COMPANY"), Mm(0), Mm(0), Mm(190), Mm(10), QStringLiteral("[卖方.\"公司\"] 发货清单"))
        .alignment = Qt::AlignCenter;
    header.addText(QStringLiteral("Sender"), Mm(0), Mm(11), Mm(190), Mm(5),
                   QStringLiteral("[卖方.\"姓名\"] [卖方.\"手机\"] [卖方.\"地址_长\"]"));
    header.addText(QStringLiteral("Advert"), Mm(0), Mm(16), Mm(190), Mm(5), QStringLiteral("[卖方.\"广告词\"]"));
    ReportBand &columns = d.addBand(ReportBand::ColumnHeader, QStringLiteral("ColumnHeader1"), Mm(7));
    const struct {
        const char *title;
        const char *field;
        double width;
    } cols[] = {{"订单编号", "OrderNO", 35}, {"收货人", "EmployeeName", 25}, {"商品", "Product", 70},
                {"数量", "Qty", 15},          {"单价", "Price", 15},           {"金额", "MoneyText", 30}};
    // A long title or name wraps and its row grows: the code, colour and
    // size at the end of a title tell the goods apart.
    ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(7));
    data.dataSource = QStringLiteral("订单");
    data.stretch = true;
    double x = 0;
    for (const auto &c : cols) {
        const QString title = QString::fromUtf8(c.title);
        columns.addText(QStringLiteral("Title") + QString::fromLatin1(c.field), Mm(x), Mm(0), Mm(c.width), Mm(7), title)
            .frame = ReportObject::AllSides;
        ReportObject &cell = data.addText(QString::fromLatin1(c.field), Mm(x), Mm(0), Mm(c.width), Mm(7),
                                          QStringLiteral("[订单.\"%1\"]").arg(QString::fromLatin1(c.field)));
        cell.frame = ReportObject::AllSides;
        cell.wordWrap = true;
        x += c.width;
    }
    ReportBand &summary = d.addBand(ReportBand::ReportSummary, QStringLiteral("ReportSummary1"), Mm(8));
    summary.addText(QStringLiteral("Total"), Mm(0), Mm(1), Mm(190), Mm(6),
                    QStringLiteral("合计数量：[SUM(<订单.\"Qty\">)]"));
    return d;
}

} // namespace ShippedTemplates
