/*
 * Shows the Bank table as a list with titled, sized columns for bank name and account number.
 */
#include "cheques/BankList.h"

TfrmBank::TfrmBank(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("银行账户"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM Bank"));
    setFieldDisplay(QStringLiteral("BankName"), QStringLiteral("付款行名称"), 40);
    setFieldDisplay(QStringLiteral("AccountNO"), QStringLiteral("出票人账号"), 40);
}
