#include "foundation/DataModule.h"
#include "platform/db/Sql.h"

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
    const QString from = QStringLiteral("FROM [%1] WHERE %2").arg(Sql::identifier(table), OrderLinesRange(column, tradeNO));
    // Most numbers asked for are new: one row's probe answers them without a dataset.
    if (!ADOConnection1.scalar(dialect().limit(QStringLiteral("SELECT 1 ") + from, 1)).isValid())
        return {};
    qryShare.close();
    qryShare.setSql(QStringLiteral("SELECT %1 ").arg(column) + from);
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
