// Keys of the order lines: trade key, first line of an order, state numbers.
#include "foundation/DataModule.h"
#include "platform/db/Sql.h"

QString TDM::ListNOFromOrderNO(const QString &orderNO)
{
    const int dash = orderNO.indexOf(QLatin1Char('-'));
    return dash < 0 ? orderNO : orderNO.left(dash);
}

bool TDM::IsMainOrderNO(const QString &orderNO, const QString &listNO)
{
    const QString key = listNO.isEmpty() ? ListNOFromOrderNO(orderNO) : listNO;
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

int TDM::AssignOrderStateNumbers(const std::function<void(int, int)> &progress)
{
    if (!ADOTradeStatus.isActive())
        ADOTradeStatus.open();
    if (!AdoOrderState.isActive())
        AdoOrderState.open();
    Query rows(&ADOConnection1);
    rows.setSql(QStringLiteral("SELECT OrderID, OrderState FROM [Order] WHERE (OrderStateNO IS NULL)"));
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
