#pragma once
#include <QString>

// The platform's codes of the express companies. The consign page and the open
// API know different lists: each table's first entry whose name part occurs in
// the company name wins.
namespace CompanyCodes {

// A company the consign form lists with a number box of its own; empty when it has none.
QString consignCode(const QString &express);
// A company of the consign form's other-companies selector: "OTHER" when it is
// not there either (its name is then typed into the free-name box).
QString otherCompanyCode(const QString &express);
// The open API's company code; the company name itself when the table lacks it.
QString apiCode(const QString &express);

// A trade reported without a waybill: its company holds this text.
inline const QString NoLogistics = QStringLiteral("无需物流");
bool isNoLogistics(const QString &express);

} // namespace CompanyCodes
