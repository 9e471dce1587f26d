#pragma once
#include "platform/db/Sql.h"
#include <QDate>
#include <QString>

class Dialect;

// The pieces the order query windows build their statements from. Each returns
// a condition starting with " AND " or nothing, so the criteria a user left
// empty add nothing.
namespace OrderQuerySql {

// The purchase-day range on `column`, or nothing while the date box is off.
QString dateRange(const Dialect &dialect, const QString &column, bool dated, const QDate &from, const QDate &to);
// `column` holds the trimmed text anywhere: " AND (column like '%text%')".
using Sql::contains;
// The same with the text as typed, spaces kept, and the keyword written "Like".
QString containsAsTyped(const QString &column, const QString &text);
// A pattern list's entry (its own "%" where it has one): " AND (column like 'text')".
using Sql::matches;
// The flag list: its first item is empty, then the colours 0 to 5.
QString flag(int itemIndex);
// A waybill-print operator sees only his own lines.
QString ownRows(const QString &userIdColumn, bool printOperator, const QString &userId);

// The flag list's items.
QStringList flagItems();

} // namespace OrderQuerySql
