#pragma once
#include <QString>

class DataSet;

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

// A state the clerk types or chooses into `lines`' OrderState takes that
// state's number in OrderStateNO (TDM::StateNOOfText), so it means what it
// says everywhere; a text of no state empties the number. Set on the fields as
// they are now: after the dataset's fields are made again, set again.
void numberFollowsText(DataSet &lines);

} // namespace OrderStates
