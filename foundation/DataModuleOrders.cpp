#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "platform/db/Sql.h"
#include <QSqlRecord>

// A LIKE on N + "_%" would also take trade 1234 for trade 123, and would read the
// whole table on SQL Server when N holds "%"; an equality plus a range on N + "-"
// stays on the key's index, and the digit check leaves the other trades out.
QString TDM::OrderLinesRange(const QString &keyColumn, const QString &tradeNO)
{
    const QString column = Sql::identifier(keyColumn);
    // '.' follows '-' directly, so [N-, N.) holds exactly the keys that begin with N-.
    return QStringLiteral("((%1 = %2) OR (%1 > %3 AND %1 < %4))")
        .arg(column, Sql::quote(tradeNO), Sql::quote(tradeNO + QLatin1Char('-')),
             Sql::quote(tradeNO + QLatin1Char('.')));
}

bool TDM::IsOrderLineOf(const QString &orderNO, const QString &tradeNO)
{
    // Keys compare without case, like the key column itself.
    if (orderNO.compare(tradeNO, Qt::CaseInsensitive) == 0)
        return true;
    const qsizetype n = tradeNO.size();
    if (orderNO.size() < n + 2 || orderNO.at(n) != QLatin1Char('-')
        || orderNO.left(n).compare(tradeNO, Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = n + 1; i < orderNO.size(); ++i)
        if (orderNO.at(i) < QLatin1Char('0') || orderNO.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

QStringList TDM::OrderLineNOs(const QString &tradeNO, const QString &table, const QString &keyColumn)
{
    const QString column = Sql::identifier(keyColumn);
    // Most numbers asked for are new: one row's probe answers them without a
    // dataset, its statement kept from one record of a page to the next.
    const QString probe = dialect().limit(
        QStringLiteral("SELECT 1 FROM [%1] WHERE ((%2 = ?) OR (%2 > ? AND %2 < ?))").arg(Sql::identifier(table), column), 1);
    if (!ADOConnection1.firstValue(probe, {tradeNO, tradeNO + QLatin1Char('-'), tradeNO + QLatin1Char('.')}).isValid())
        return {};
    qryShare.close();
    qryShare.setSql(QStringLiteral("SELECT %1 FROM [%2] WHERE %3")
                        .arg(column, Sql::identifier(table), OrderLinesRange(column, tradeNO)));
    qryShare.open();
    QStringList out;
    for (; !qryShare.eof(); qryShare.next()) {
        const QString no = qryShare.field(0).asString();
        if (IsOrderLineOf(no, tradeNO))
            out << no;
    }
    qryShare.close();
    return out;
}

// Keys of the order lines: trade key, first line of an order, state numbers.

QString TDM::ListNOFromOrderNO(const QString &orderNO)
{
    const int dash = orderNO.indexOf(QLatin1Char('-'));
    return dash < 0 ? orderNO : orderNO.left(dash);
}

QString TDM::TradeKey(const QString &orderNO, const QString &listNO)
{
    // Blanks around a key typed or imported are not part of the trade.
    const QString key = listNO.trimmed();
    return key.isEmpty() ? ListNOFromOrderNO(orderNO).trimmed() : key;
}

bool TDM::IsMainOrderNO(const QString &orderNO, const QString &listNO)
{
    const QString key = TradeKey(orderNO, listNO);
    const QString prefix = key + QLatin1Char('-');
    if (key.isEmpty() || !orderNO.startsWith(prefix))
        return true;
    const QString serial = orderNO.mid(prefix.size());
    if (serial.isEmpty())
        return true;
    for (const QChar c : serial)
        if (!c.isDigit())
            return true;
    // The serial as a number (leading zeros dropped, any length): 0 or 1 is the first line.
    qsizetype i = 0;
    while (i < serial.size() && serial.at(i) == QLatin1Char('0'))
        ++i;
    const qsizetype digits = serial.size() - i;
    return digits == 0 || (digits == 1 && serial.at(i) == QLatin1Char('1'));
}

bool TDM::IsMainOrderNO(const QString &orderNO)
{
    return IsMainOrderNO(orderNO, QString());
}

int TDM::AssignListNumbers(const std::function<void(int, int)> &progress, int limit)
{
    Query rows(&ADOConnection1);
    rows.setSql(dialect().limit(QStringLiteral("SELECT OrderID, OrderNO, ListNO FROM [Order] WHERE (ListNO IS NULL)"), limit));
    rows.open();
    const int count = rows.recordCount();
    int done = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString listNO = ListNOFromOrderNO(rows.fieldByName(QStringLiteral("OrderNO")).asString());
        ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET ListNO=") + Sql::quote(listNO) + QStringLiteral(" WHERE OrderID=")
                            + Sql::number(rows.fieldByName(QStringLiteral("OrderID")).asInteger()));
        ++done;
        if (progress)
            progress(done, count);
    }
    return done;
}

QString TDM::CollectedLinesCondition()
{
    // The literal true of both kinds: "IsGet<>0" would read every line, as no index serves "<>".
    return QStringLiteral("((IsGet= 1) OR (isRepeat=1))");
}

QString TDM::UntickCollectedSql()
{
    return QStringLiteral("UPDATE [Order] SET IsGet=0, isRepeat=0 WHERE ") + CollectedLinesCondition();
}

int TDM::AssignCollectedListNumbers()
{
    // ListNOFromOrderNO in SQL: one statement however many lines a run brought.
    return ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET ListNO = %1 WHERE %2 AND ((ListNO IS NULL) OR (ListNO = ''))")
                                   .arg(dialect().textBefore(QStringLiteral("OrderNO"), QLatin1Char('-')),
                                        CollectedLinesCondition()));
}

int TDM::AssignOrderStateNumbers(const std::function<void(int, int)> &progress, const QString &among)
{
    // Read afresh: a state added in its window since the last reading counts now.
    for (Query *states : {&ADOTradeStatus, &AdoOrderState}) {
        states->close();
        states->open();
    }
    Query rows(&ADOConnection1);
    rows.setSql(QStringLiteral("SELECT OrderID, OrderState FROM [Order] WHERE (OrderStateNO IS NULL)")
                + (among.isEmpty() ? QString() : QStringLiteral(" AND ") + among));
    rows.open();
    const int count = rows.recordCount();
    int assigned = 0, position = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString n = MatchOrderStateNO(rows.fieldByName(QStringLiteral("OrderState")).asString());
        if (!n.isEmpty()) {
            SetLineStateNO(rows.fieldByName(QStringLiteral("OrderID")).asString(), n);
            ++assigned;
        }
        if (progress)
            progress(++position, count);
    }
    return assigned;
}

void TDM::SetLineStateNO(const QString &orderID, const QString &stateNO)
{
    ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET OrderStateNO=") + Sql::number(stateNO) + QStringLiteral(" WHERE OrderID=")
                        + Sql::number(orderID));
}

QHash<QString, QString> TDM::WaybillNOHolders(const QStringList &numbers, const QString &exceptIds)
{
    QHash<QString, QString> holders;
    const QString except = exceptIds.trimmed().isEmpty()
        ? QString()
        : QStringLiteral(" AND OrderID NOT IN (") + Sql::integerList(exceptIds) + QLatin1Char(')');
    // Numbers in batches: no index serves ExpressNO, so each batch reads the table once.
    for (qsizetype i = 0; i < numbers.size(); i += 500) {
        QStringList quoted;
        for (const QString &n : numbers.mid(i, 500))
            if (!n.trimmed().isEmpty())
                quoted << Sql::quote(n.trimmed());
        if (quoted.isEmpty())
            continue;
        for (const QSqlRecord &r : ADOConnection1.rows(QStringLiteral("SELECT ExpressNO, OrderNO, ListNO, EmployeeName, RecNO FROM [Order] "
                                                                      "WHERE ExpressNO IN (%1)%2 ORDER BY OrderID")
                                                           .arg(quoted.join(QLatin1Char(',')), except))) {
            const QString number = r.value(0).toString().trimmed();
            if (holders.contains(number))
                continue;
            const QString parcel = PrintedOrShipped::parcelName(r.value(1).toString(), r.value(2).toString(),
                                                                r.value(3).toString(), r.value(4).toLongLong());
            holders.insert(number, TradeKey(r.value(1).toString(), r.value(2).toString()).isEmpty()
                                       ? parcel + QStringLiteral("的包裹")
                                       : QStringLiteral("订单") + parcel);
        }
    }
    return holders;
}
