/*
 * Edits the ChooseExpress table, one row per flag rule listed by SerialNo, each naming the company
 * that a flag colour asks for. Once the data set opens, the flag column offers the six colour
 * names and the company column offers the recommend entry followed by the looked-up company names.
 * Typing a flag name stores its position in flagNames as both SellTag and SerialNo, so the rules
 * list in flag order.
 */
#include "orders/postage/forms/ChooseExpress.h"
#include "orders/postage/ExpressChoice.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"

TfrmChooseExpress::TfrmChooseExpress(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("快递自动选择设定"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM ChooseExpress\nORDER BY SerialNo"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("SellTag"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("SerialNo"), QStringLiteral("序号"), 6);
    setFieldDisplay(QStringLiteral("SellTag_Name"), QStringLiteral("旗子"), 8);
    setFieldDisplay(QStringLiteral("Express"), QStringLiteral("快递"), 14);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 40);
}

QStringList TfrmChooseExpress::flagNames()
{
    // The position in this list is the number stored in SellTag, so reordering it would change
    // what every stored flag means; for example "黄" is 2.
    return {QStringLiteral("灰"), QStringLiteral("红"), QStringLiteral("黄"), QStringLiteral("绿"), QStringLiteral("蓝"),
            QStringLiteral("紫")};
}

void TfrmChooseExpress::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    if (DataGridColumn *c = DBGrid1->findColumn(QStringLiteral("SellTag_Name")))
        c->setPickList(flagNames());
    if (DataGridColumn *c = DBGrid1->findColumn(QStringLiteral("Express")))
        c->setPickList(QStringList{ExpressChoice::recommend()} + lookupNames(QStringLiteral("快递公司"), QStringLiteral("Memo, SystemName")));
    if (Field *flag = AdoItem->findField(QStringLiteral("SellTag_Name")))
        flag->onSetText = [this](Field &f, const QString &text) { AdoItemSellTag_NameSetText(f, text); };
}

void TfrmChooseExpress::AdoItemSellTag_NameSetText(Field &field, const QString &text)
{
    const int i = int(flagNames().indexOf(text));
    // An unknown name only warns and returns, so the row keeps its previous flag, SellTag and
    // SerialNo.
    if (i < 0) {
        Dialogs::warning(QStringLiteral("[旗子]的值输入错误，请核对！"), QStringLiteral("警告"), this);
        return;
    }
    AdoItem->fieldByName(QStringLiteral("SellTag")).setValue(i);
    // SerialNo copies the flag number, so ORDER BY SerialNo lists the rules in flag order: "绿"
    // gives SellTag 3 and SerialNo 3.
    AdoItem->fieldByName(QStringLiteral("SerialNo")).setValue(i);
    field.setValue(text);
}
