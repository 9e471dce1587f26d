#pragma once
#include "platform/report/ReportExpression.h"
#include <QString>
#include <QVariant>

class DataSet;
class ReportEngine;
class ReportDesign;

// The program's own functions that stored report designs call in their
// expressions, and the product pictures of packing and product lists.
namespace ReportFunctions {

// An amount in capital numerals: 1234.56 -> 壹仟贰佰叁拾肆元伍角陆分.
QString MoneyToCn(double value);
// A quantity in capital numerals: 12.05 -> 壹拾贰点零伍.
QString QtyToCn(double value);
// One box of a pre-printed amount: iDigit > 0 counts integer places from the
// right ("￥" just left of the highest one), iDigit <= 0 fraction places.
QString GetNum(double value, int iDigit);
QString GetNumDX(double value, int iDigit);
// The city text of an address: the district when it is a county-level city or county.
QString getCityMD(const QString &sCityShi, const QString &sCityQu);
QString getCityMD1(const QString &sCityShi, const QString &sCityQu, const QString &strSheng, const QString &Shengs);
QString ChooseTel(const QString &sValue1, const QString &sValue2, const QString &sValue3);

struct Declaration {
    const char *name;
    const char *declaration;
    const char *description;
};
// As a design lists them, in category "Myfunction".
const QVector<Declaration> &declarations();

// The result of the named function (compared ignoring case); unset for any other name.
QVariant call(const QString &name, const QVariantList &args);
// Makes every function callable from the expressions of `context`.
void registerWith(ExpressionContext &context);
void registerWith(ReportEngine &engine);

// The picture file of the current row of `items` for a "GoodsPic" object (or
// "GoodsPic_Big" when `big`): BigPic_ID, then Pic_ID, then the placeholder
// "Null.JPG", all in AppPath + "GoodsPic/". A name that would lead out of that
// folder counts as no picture.
QString goodsPictureFile(const DataSet *items, bool big);
// Loads the row's picture into the design's "GoodsPic" (or "GoodsPic_Big")
// picture object; a design without either is left alone. False when there was
// such an object but neither its picture nor the placeholder could be read.
bool loadGoodsPicture(ReportDesign &design, const DataSet *items);
// Every printed "GoodsPic" (or "GoodsPic_Big") object of the engine's design
// gets the picture of the row of `items` being printed, read again each time.
void addGoodsPictures(ReportEngine &engine, const DataSet *items);

} // namespace ReportFunctions
