#pragma once
#include <QString>

// Which of the shop's order states (the OrderState table, numbered by the
// shop) a trade is in once it has gone out. Shipping asks before it sends a
// trade again, re-collection before it writes a trade's state and goods, the
// parcel rule before it adds a line to a parcel.
namespace OrderStates {

// The numbers of the states named 已发货 or 交易成功, as a query.
QString shippedSql();
// Whether `stateNO` is one of those.
bool isShipped(const QString &stateNO);
// A state a shipped trade may still come to: a shipped one, or a closed trade (…关闭).
bool isAfterShipping(const QString &stateNO);

} // namespace OrderStates
