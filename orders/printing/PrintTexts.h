#pragma once
#include "foundation/SysParams.h"
#include <QString>
#include <QVariant>

class DataSet;

// The print texts of one order line: its money text, its waybill item text and
// its packing-list item text.
struct OrderLineValues {
    QString orderNO, listNO;
    QString productText, productNO, productName, color, spec, stockAddr, unit;
    QString buyMemo, memo;
    QVariant qty, price;   // null when empty
    double rebate = 0, money = 0, expressFee = 0;

    static OrderLineValues fromRecord(const DataSet &line);
};

struct LineTexts {
    QString moneyText;        // MoneyText
    QString productTextAll;   // ProductTextAll: waybill items, amount, memos
    QString product;          // Product: packing-list items
};

namespace PrintTexts {
// "0.##": at most two decimals, no trailing zeros.
QString amount(double value);
// A float as plain text with 15 significant digits (30, 59.7).
QString plainFloat(double value);
QString moneyText(const OrderLineValues &line);
LineTexts compose(const OrderLineValues &line, const TSysParams &switches);
} // namespace PrintTexts
