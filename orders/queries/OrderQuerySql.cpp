/*
 * Builds the " AND ..." fragments that the order query windows append to their statements. Each
 * fragment is an empty string when its criterion is unused.
 */
#include "orders/queries/OrderQuerySql.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include <QStringList>

namespace OrderQuerySql {

QString dateRange(const Dialect &dialect, const QString &column, bool dated, const QDate &from, const QDate &to)
{
    if (!dated)
        return {};
    return QStringLiteral(" AND (") + dialect.dayRange(column, from, to) + QLatin1Char(')');
}

QString containsAsTyped(const QString &column, const QString &text)
{
    // The emptiness test uses the trimmed text, but the pattern keeps it whole: " ab" gives '%
    // ab%'.
    if (text.trimmed().isEmpty())
        return {};
    return QStringLiteral(" AND (") + column + QStringLiteral(" Like ")
           + Sql::quote(QLatin1Char('%') + text + QLatin1Char('%')) + QLatin1Char(')');
}

QString flag(int itemIndex)
{
    // Index 0 is the empty item; index 2 ("红") gives " AND SellTag=1".
    if (itemIndex < 1)
        return {};
    return QStringLiteral(" AND SellTag=") + QString::number(itemIndex - 1);
}

QString ownRows(const QString &userIdColumn, bool printOperator, const QString &userId)
{
    // Users who are not print operators get no user condition at all.
    if (!printOperator)
        return {};
    return QStringLiteral(" AND (") + userIdColumn + QLatin1Char('=') + Sql::quote(userId) + QLatin1Char(')');
}

QStringList flagItems()
{
    return {QString(), QStringLiteral("灰"), QStringLiteral("红"), QStringLiteral("黄"), QStringLiteral("绿"),
            QStringLiteral("蓝"), QStringLiteral("紫")};
}

} // namespace OrderQuerySql
