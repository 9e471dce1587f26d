/*
 * Builds the order window's SQL as plain strings from panel values, a find condition and a
 * Dialect, with user text passed through Sql::quote, Sql::contains or Sql::matches. quickQuery and
 * combinedQuery return both the full SELECT and its bare WHERE part. untickSql and selectAllSql
 * take that WHERE back, so ticking touches exactly the listed lines. The bulk commands act on
 * ticked rows (IsGet<>0) or on the whole table. Manual numbering is a pair used in order: run
 * lastExternalOrderNOSql, then pass the number it finds to nextExternalOrderNO.
 */
#include "orders/OrderQuery.h"
#include "foundation/DataModule.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

namespace OrderQuery {

QString operatorClause(bool isKDPrint, const QString &userId)
{
    // The leading " AND" lets the clause go straight after any WHERE. For other users it is empty,
    // so callers can append it unconditionally.
    return isKDPrint ? QStringLiteral(" AND (UserId=") + Sql::quote(userId) + QLatin1Char(')') : QString();
}

QString printStateFilter(int printState, const Dialect &dialect)
{
    // Cases 1–2 test the waybill flag isPrint and cases 3–4 the list flag isOut. False is written
    // as 0, and true comes from the dialect because its literal differs between database kinds.
    // Any other value, 0 included, adds nothing.
    switch (printState) {
    case 1: return QStringLiteral(" AND isPrint= 0");
    case 2: return QStringLiteral(" AND isPrint= ") + dialect.trueLiteral();
    case 3: return QStringLiteral(" AND isOut= 0");
    case 4: return QStringLiteral(" AND isOut= ") + dialect.trueLiteral();
    default: return {};
    }
}

OrderListQuery quickQuery(const OrderQueryPanel &p, const QString &operatorClause, const Dialect &dialect,
                          const QString &extra)
{
    // "1=1" lets every later piece start with " AND", whichever of them turn out empty.
    QString where = QStringLiteral(" WHERE 1=1") + operatorClause;
    if (p.dateRange)
        where += QStringLiteral(" AND (") + dialect.dayRange(QStringLiteral("OrderDate"), p.from, p.to) + QLatin1Char(')');
    where += Sql::contains(QStringLiteral("OrderNO"), p.orderNO);
    where += Sql::contains(QStringLiteral("Memo"), p.memo);
    where += Sql::contains(QStringLiteral("Addr"), p.addr);
    where += Sql::contains(QStringLiteral("TaobaoName"), p.taobaoName);
    where += Sql::contains(QStringLiteral("ProductText"), p.productText);
    // The state filter is switched on by the box text, not by the number. A name with no matching
    // number filters on state 0, and Sql::number throws DbError when stateNO is not numeric.
    if (!p.stateName.trimmed().isEmpty())
        where += QStringLiteral(" AND (OrderStateNO = ") + Sql::number(p.stateNO.isEmpty() ? QStringLiteral("0") : p.stateNO)
            + QLatin1Char(')');
    where += Sql::contains(QStringLiteral("Sheng"), p.sheng);
    // The empty item is index 0, so the stored tag is one less than the index: item 3 writes
    // SellTag=2.
    if (p.flagIndex > 0)
        where += QStringLiteral(" AND SellTag=") + QString::number(p.flagIndex - 1);
    where += Sql::contains(QStringLiteral("SellerID"), p.seller);
    where += Sql::matches(QStringLiteral("CjBatch"), p.batch);
    // The panel index is offset from the stored OrderKind: 1 selects 0, 2 selects 1, 3 selects 2,
    // 4 selects rows with no kind, and 5 filters on the separate isHK flag instead.
    switch (p.orderKind) {
    case 1: where += QStringLiteral(" AND (OrderKind=0) "); break;
    case 2: where += QStringLiteral(" AND (OrderKind=1) "); break;
    case 3: where += QStringLiteral(" AND (OrderKind=2) "); break;
    case 4: where += QStringLiteral(" AND (OrderKind IS NULL) "); break;
    case 5: where += QStringLiteral(" AND (isHK = ") + dialect.trueLiteral() + QStringLiteral(") "); break;
    default: break;
    }
    where += printStateFilter(p.printState, dialect) + extra;
    // The WHERE is returned without ORDER BY so that UPDATE statements can reuse it.
    return {QStringLiteral("SELECT * FROM [Order]") + where + QStringLiteral(" ORDER BY SellerID, OrderDate DESC, OrderNO"), where};
}

OrderListQuery combinedQuery(const QString &findWhere, const QString &operatorClause, int printState, const Dialect &dialect)
{
    // "Where a Or b" followed by " AND ..." would bind the restriction to b alone.
    QString condition = findWhere.trimmed();
    // Only a leading "where" followed by a space is cut, and mid(6) drops those six characters:
    // "Where a=1 Or b=2" becomes "a=1 Or b=2".
    if (condition.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
        condition = condition.mid(6).trimmed();
    const QString where = QStringLiteral(" Where (") + condition + QLatin1Char(')') + operatorClause + printStateFilter(printState, dialect);
    return {QStringLiteral("SELECT * FROM [Order]") + where, where};
}

// An empty condition gets a WHERE of its own. Otherwise the ticked test is joined with AND, so a
// non-empty `where` must carry its own WHERE keyword, as those from quickQuery and combinedQuery
// do.
QString untickSql(const QString &where)
{
    // Only the ticked lines are rewritten.
    return QStringLiteral("UPDATE [Order] SET IsGet=0\n") + (where.trimmed().isEmpty() ? QStringLiteral(" WHERE IsGet<>0") : where + QStringLiteral(" AND IsGet<>0"));
}

QString selectAllSql(bool tick, const QString &where, const QString &extraWhere, const QString &tickedIds)
{
    QString sql = QStringLiteral("UPDATE [Order] SET IsGet=") + (tick ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\n')
        + where + extraWhere;
    // A non-empty tickedIds narrows the update to those OrderIDs, turned into the IN list by
    // Sql::integerList.
    if (!tickedIds.isEmpty())
        sql += QStringLiteral("\nAND OrderID IN(") + Sql::integerList(tickedIds) + QLatin1Char(')');
    return sql;
}

QString lastExternalOrderNOSql(const QDate &day, const Dialect &dialect)
{
    // The prefix is the day's eight-digit yyyyMMdd form and a dash; the LIKE pattern adds '%'
    // after it.
    const QString prefix = day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    // Sorting by length first puts serial "1000" above "999", which text order alone would place
    // below it. limit(…, 1) keeps only the top row.
    return dialect.limit(QStringLiteral("SELECT OrderNO FROM [Order]\nWHERE OrderNO like ") + Sql::quote(prefix + QLatin1Char('%'))
                             + QStringLiteral("\nORDER by ") + dialect.length(QStringLiteral("OrderNO"))
                             + QStringLiteral(" Desc, OrderNO Desc"),
                         1);
}

QString nextExternalOrderNO(const QString &last, const QDate &day)
{
    // When the day has no number yet, the base is the day followed by "-000". The day's first
    // number is therefore derived from serial 000 by TDM::IncCodeNumber.
    const QString base = last.isEmpty() ? day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-000") : last;
    return TDM::IncCodeNumber(base, 1);
}

QStringList clearAllSql(const Dialect &dialect)
{
    return {dialect.truncate(QStringLiteral("[Address]")), dialect.truncate(QStringLiteral("[Order]"))};
}

QString deleteBeforeText(const QDate &day)
{
    // Month and day are unpadded and the time is a fixed 0:00:00, the form the log shows, unlike
    // the padded form that deleteBeforeSql compares with.
    return day.toString(QStringLiteral("yyyy-M-d")) + QStringLiteral(" 0:00:00");
}

// Only rows strictly before midnight of `day` go; rows of that day itself stay.
QString deleteBeforeSql(const QDate &day)
{
    // The stored text form, so the comparison is the same on both kinds.
    return QStringLiteral("DELETE FROM [Order] WHERE OrderDate< ") + Sql::quote(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

// This and the next two commands act only on ticked rows (IsGet<>0), whatever the list currently
// shows.
QString assignOperatorSql(const QString &userId)
{
    return QStringLiteral("UPDATE [Order] SET UserID=") + Sql::quote(userId) + QStringLiteral(" WHERE IsGet<>0");
}

QString resetUnprintedSql()
{
    // Ticked lines return to the not-printed state and lose their express number together.
    return QStringLiteral("UPDATE [Order] SET isPrint=0, ExpressNO=NULL WHERE IsGet<>0");
}

QString deleteTickedSql()
{
    return QStringLiteral("DELETE FROM [Order] WHERE IsGet<>0");
}

} // namespace OrderQuery
