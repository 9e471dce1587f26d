/*
 * Sets up the order state editor: the base form for this module lists every OrderState row and
 * shows four columns with display titles and widths.
 */
#include "orders/OrderState.h"

TfrmOrderState::TfrmOrderState(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("订单状态设置"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM OrderState"));
    setFieldDisplay(QStringLiteral("OrderStateNO"), QStringLiteral("状态编号"), 9);
    setFieldDisplay(QStringLiteral("OrderStateName"), QStringLiteral("状态名称"), 20);
    setFieldDisplay(QStringLiteral("OrderState"), QStringLiteral("包含的详细状态"), 50);
    setFieldDisplay(QStringLiteral("ColorName"), QStringLiteral("颜色标注"), 12);
}
