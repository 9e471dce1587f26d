#pragma once
#include <QDate>
#include <QString>

// Amounts and dates in capital numerals (大写), as cheques are filled in.

// An amount in plain decimal notation ("1234.5") as 壹仟贰佰叁拾肆元伍角整. Only two
// decimals count; a text that is no plain non-negative number gives an empty text.
QString AmountToCapitals(const QString &amountText);
// An amount as text with 15 significant digits and no exponent, so that 0.29 stays
// "0.29" rather than becoming 0.28999999999999998.
QString AmountText(double amount);

QString YearToCapitals(const QDate &date);    // 2011 -> 贰零壹壹
QString MonthToCapitals(const QDate &date);   // 3 -> 零叁, 10 -> 零壹拾, 12 -> 壹拾贰
QString DayToCapitals(const QDate &date);     // 5 -> 零伍, 15 -> 壹拾伍, 20 -> 零贰拾
