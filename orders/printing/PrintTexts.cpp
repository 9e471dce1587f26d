/*
 * Turns an order-line record into print texts. fromRecord reads the named fields, treating a
 * missing column as empty, or as null for the numbers. compose then builds the money text, the
 * waybill item text and the packing-list item text from the TSysParams switches. Each text is
 * joined from parts, with a blank only between non-empty ones.
 */
#include "orders/printing/PrintTexts.h"
#include "foundation/DataModule.h"
#include "platform/db/DataSet.h"

namespace {

QString text(const DataSet &ds, const char *name)
{
    // A missing column gives an empty text, so a record without the field still composes.
    const Field *f = ds.findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

QVariant number(const DataSet &ds, const char *name)
{
    const Field *f = ds.findField(QString::fromLatin1(name));
    // Missing or null gives an invalid QVariant, which compose treats as no price or no quantity.
    return f && !f->isNull() ? f->value() : QVariant();
}

// Parts joined by one blank where both sides have text.
void join(QString &to, const QString &part)
{
    // For example, "A" then "B" gives "A B", while "" then "B" gives "B" and "A" then "" stays
    // "A".
    if (!to.isEmpty() && !part.isEmpty())
        to += QLatin1Char(' ');
    to += part;
}

// The first of title, merchant code and short name that the line has.
QString itemName(const OrderLineValues &line)
{
    // Returns the first name with non-blank text, untrimmed; if none has any, it returns empty.
    for (const QString &name : {line.productText, line.productNO, line.productName})
        if (!name.trimmed().isEmpty())
            return name;
    return {};
}

} // namespace

OrderLineValues OrderLineValues::fromRecord(const DataSet &line)
{
    OrderLineValues v;
    v.orderNO = text(line, "OrderNO");
    v.listNO = text(line, "ListNO");
    v.productText = text(line, "ProductText");
    v.productNO = text(line, "ProductNO");
    v.productName = text(line, "ProductName");
    v.color = text(line, "Color");
    v.spec = text(line, "Spec");
    v.stockAddr = text(line, "StockAddr");
    v.unit = text(line, "Unit");
    v.buyMemo = text(line, "BuyMemo");
    v.memo = text(line, "Memo");
    v.qty = number(line, "Qty");
    v.price = number(line, "Price");
    // An invalid value converts to 0, so a missing rebate, money or fee counts as zero.
    v.rebate = number(line, "Rebate").toDouble();
    v.money = number(line, "Money").toDouble();
    v.expressFee = number(line, "ExpressFee").toDouble();
    return v;
}

namespace PrintTexts {

QString amount(double value)
{
    // Trailing zeros and then a bare point are dropped: 12.50 becomes "12.5" and 3.00 becomes "3".
    // A tiny negative such as -0.001 rounds to "-0.00", which becomes "-0" and is returned as "0".
    QString s = QString::number(value, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString plainFloat(double value)
{
    return QString::number(value, 'g', 15);
}

QString moneyText(const OrderLineValues &line)
{
    // The total comes from quantity times price, not from Money. For qty 2, price 15, rebate 5,
    // money 30 and fee 5, the text is "总:30 减:5 收:25".
    const QString total = amount(line.qty.toDouble() * line.price.toDouble());
    if (line.rebate == 0)
        return total;
    return QStringLiteral("总:") + total + QStringLiteral(" 减:") + amount(line.rebate) + QStringLiteral(" 收:")
        + amount(line.money - line.expressFee);
}

LineTexts compose(const OrderLineValues &line, const TSysParams &p)
{
    LineTexts t;
    t.moneyText = moneyText(line);

    QString items;
    if (p.isP_ProductText) join(items, line.productText);
    if (p.isP_ProductNO) join(items, line.productNO);
    if (p.isP_ProductName) join(items, line.productName);
    if (p.isP_Color) join(items, line.color);
    if (p.isP_Spec) join(items, line.spec);

    // Built from the second set of switches (those ending in 1) and used as the packing-list item
    // text, while items feeds the waybill text.
    QString list;
    if (p.isP_ProductText1) join(list, line.productText);
    if (p.isP_ProductNO1) join(list, line.productNO);
    if (p.isP_ProductName1) join(list, line.productName);
    if (p.isP_Color1) join(list, line.color);
    if (p.isP_Spec1) join(list, line.spec);
    if (p.isP_StockAddr1 && !line.stockAddr.isEmpty())
        join(list, QStringLiteral("库位:") + line.stockAddr);

    // Price 15 and qty 2 with no unit give " 15*2件", and with isP_Money " 15*2件=30". Quantity
    // alone gives " 2件".
    const QString price = p.isP_Price && line.price.isValid() ? QLatin1Char(' ') + plainFloat(line.price.toDouble())
                                                              : QString();
    QString qty;
    if (p.isP_Qty && line.qty.isValid()) {
        qty = (price.isEmpty() ? QStringLiteral(" ") : QStringLiteral("*")) + plainFloat(line.qty.toDouble());
        qty += line.unit.isEmpty() ? QStringLiteral("件") : line.unit;
    }
    QString amountPart = price + qty;
    if (p.isP_Money && !price.isEmpty() && !qty.isEmpty())
        amountPart += QLatin1Char('=') + plainFloat(line.qty.toDouble() * line.price.toDouble());
    // A line whose chosen parts are all empty (no code, colour or size) would
    // print its quantity alone ("2: 2件"): it is named by what the item has.
    if (items.isEmpty() && !amountPart.isEmpty()) {
        items = itemName(line);
        if (items.isEmpty())
            amountPart = amountPart.trimmed();
    }

    QString memos;
    // Memos are added only when IsMainOrderNO accepts the line's order and list numbers.
    if (TDM::IsMainOrderNO(line.orderNO, line.listNO)) {
        if (p.isP_BuyMemo && !line.buyMemo.isEmpty())
            memos += QLatin1Char('[') + line.buyMemo + QLatin1Char(']');
        if (p.isP_Memo && !line.memo.isEmpty())
            memos += QLatin1Char('[') + line.memo + QLatin1Char(']');
    }
    t.productTextAll = items + amountPart + memos;
    t.product = list;
    return t;
}

} // namespace PrintTexts
