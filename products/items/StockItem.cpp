/*
 * Sets up the per-SKU stock list: one statement over the V_Stock view sorted by shop, merchant
 * code, colour and size, captions and widths for its shown columns, and footer sums once the list
 * is open.
 */
#include "products/items/StockItem.h"

TfrmStockItem::TfrmStockItem(QWidget *parent)
    : TfrmFBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("宝贝库存明细"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM V_Stock\nORDER BY seller_nick, ProductNO_D, Color, Spec"));
    // The three id columns stay in the query but get no caption and a width of 0.
    for (const char *hidden : {"Sku_id", "Num_iid", "Cid"})
        setFieldDisplay(QString::fromLatin1(hidden), QString(), 0, false);
    setFieldDisplay(QStringLiteral("seller_nick"), QStringLiteral("店铺号"), 16);
    setFieldDisplay(QStringLiteral("ProductNO_D"), QStringLiteral("商家编码"), 16);
    setFieldDisplay(QStringLiteral("Color"), QStringLiteral("颜色"), 10);
    setFieldDisplay(QStringLiteral("Spec"), QStringLiteral("规格/尺码"), 10);
    setFieldDisplay(QStringLiteral("Qty"), QStringLiteral("网店库存"), 10);
    setFieldDisplay(QStringLiteral("ProductText"), QStringLiteral("宝贝标题"), 40);
}

void TfrmStockItem::AdoItemAfterOpen()
{
    // The base class's open handling runs before the sums are set.
    TfrmFBase1::AdoItemAfterOpen();
    showFooterSums(QStringLiteral("seller_nick"), {QStringLiteral("Qty")});
}
