/*
 * Hands out numbers and codes: time-based unique strings, list numbers, product IDs and
 * incremented codes, and looks up order and trade state codes. List numbers come first from the
 * UntappedListNO pool, and otherwise from the ListNO counter row in SysSeting, prefixed with that
 * row's date. The globals are state numbers and flags shared with other modules; CollectBatches
 * reads WaitShipStateNO.
 */
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/os/SpecialFolders.h"
#include "platform/text/Gbk.h"
#include <QFile>
#include <QRandomGenerator>
#include <QTime>
#include <stdexcept>

// CollectBatches treats an empty value as state 0.
QString WaitShipStateNO;
QString ShippedStateNO;
bool WaybillsPrinted = false;
bool OrdersShipped = false;

namespace {

const QString kListNOType = QStringLiteral("ListNO");

// Accepts a date-time, a date, or text starting with yyyy-MM-dd; anything else gives an invalid
// date.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Two-digit year, month and day, eight-digit milliseconds since midnight and a random 0 to 98 make
// 16 characters; 12:34:56.789 gives 45296789. Two calls in the same millisecond differ only if the
// random part does.
QString TDM::GetUniqueNo()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const qint64 ms = now.time().msecsSinceStartOfDay();
    return QStringLiteral("%1%2%3%4%5")
        .arg(d.year() % 100, 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(ms, 8, 10, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->bounded(99), 2, 10, QLatin1Char('0'));
}

QString TDM::GetNextListNO()
{
    // Taken and written in one transaction, so two workstations never draw the
    // same number: the counter is raised first, which holds its row until commit.
    Transaction tx(ADOConnection1);
    // At most three pool numbers are tried; an empty pool ends the loop at once and falls through
    // to the counter.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QVariant spare = ADOConnection1.scalar(dialect().limit(QStringLiteral("SELECT ListNO FROM UntappedListNO") + dialect().lockForUpdate(), 1));
        if (!spare.isValid())
            break;
        const QString listNO = spare.toString();
        // Another workstation may have taken it since we read it.
        if (ADOConnection1.exec(QStringLiteral("delete from UntappedListNO where ListNO=") + Sql::quote(listNO)) > 0) {
            tx.commit();
            return listNO;
        }
    }
    const QString where = QStringLiteral(" where Type=") + Sql::quote(kListNOType);
    const QString raise = QStringLiteral("update SysSeting set [NO]= ") + dialect().isNull(QStringLiteral("[NO]"), QStringLiteral("0"))
        + QStringLiteral(" + 1") + where;
    // No row raised means the counter row is missing; the reset writes it with 0 and today's date,
    // and the second raise makes it 1.
    if (ADOConnection1.exec(raise) == 0) {
        ResetListNOCounter();
        ADOConnection1.exec(raise);
    }
    // Date and number are read after the raise and before commit, so they are this transaction's
    // own values.
    const QVariant date = ADOConnection1.scalar(QStringLiteral("select SysDate from SysSeting") + where);
    const qint64 number = ADOConnection1.scalar(QStringLiteral("select [NO] as iNO from SysSeting") + where).toLongLong();
    tx.commit();
    QDate day = dateOf(date);
    if (!day.isValid())
        day = QDate::currentDate();
    // The number is padded to at least four digits: 7 becomes 0007 after the eight-digit date, and
    // from 10000 the suffix grows to five digits.
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Replaces the ListNO counter row with one holding 0 and today's date; GetNextListNO calls it
// inside its own transaction.
void TDM::ResetListNOCounter()
{
    ADOTemp.close();
    ADOConnection1.exec(QStringLiteral("DELETE FROM SysSeting Where Type=") + Sql::quote(kListNOType));
    ADOConnection1.exec(QStringLiteral("INSERT INTO SysSeting (Type, [NO], SysDate) VALUES (") + Sql::quote(kListNOType)
                        + QStringLiteral(",0,") + Sql::quote(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                        + QStringLiteral(")"));
}

QString TDM::IncCodeNumber(const QString &code, int n)
{
    const QString c = code.trimmed();
    int start = int(c.size());
    // Walks back over at most eight trailing ASCII digits: "AB0099" with n = 1 takes run "0099",
    // gives 100 padded to width 4, "AB0100"; "A999" gives "A1000" since the pad is only a minimum.
    while (start > 0 && c.at(start - 1).isDigit() && c.at(start - 1).unicode() < 128 && c.size() - start < 8)
        --start;
    // A code with no trailing digit, or an empty code, returns an empty string.
    if (start == c.size())
        return {};
    const QString run = c.mid(start);
    const qint64 value = run.toLongLong() + n;
    return c.left(start) + QStringLiteral("%1").arg(value, int(run.size()), 10, QLatin1Char('0'));
}

qint64 TDM::GetNextProductID()
{
    // Inside the caller's transaction the hint keeps the maximum until the new row is written.
    ADOTemp.close();
    // With no products the maximum reads as 0, so the first ID is 1.
    return ADOConnection1.firstValue(QStringLiteral("SELECT Max(ProductID) as ProductID FROM Product") + dialect().lockForUpdate(), {})
               .toLongLong()
        + 1;
}

QDate TDM::FirstDayOfMonth(const QDate &date)
{
    const QDate first(date.year(), date.month(), 1);
    // An invalid date yields year and month 0, which make no valid date, so today is returned
    // instead.
    return first.isValid() ? first : QDate::currentDate();
}

void TDM::ActivateIme(const QString &imeName)
{
    // The desktop's input method follows the user's own choice; the program
    // does not switch it.
    Q_UNUSED(imeName);
}

QString TDM::GetSpecialFolder(int csidl)
{
    return SpecialFolders::path(csidl);
}

// Two decimals give "0.00"; zero or fewer give "#".
QString TDM::GetDecimalMask(int decimals)
{
    if (decimals <= 0)
        return QStringLiteral("#");
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

QString TDM::ZeroText(int n)
{
    return n < 1 ? QString() : QString(n, QLatin1Char('0'));
}

int TDM::CountGridColumns(const GridColumns &columns, int lastIndex, bool visible)
{
    return GridLayout::countColumns(columns, lastIndex, visible);
}

// Matches the whole name, or any name containing it when useLike is set; takes the first value
// returned, and gives "0" when nothing or null comes back.
QString TDM::GetOrderStateNO(const QString &stateName, bool useLike)
{
    ADOTemp.close();
    QString sql = QStringLiteral("SELECT OrderStateNO FROM OrderState\n");
    if (useLike)
        sql += QStringLiteral("WHERE (OrderStateName like ") + Sql::quote(QLatin1Char('%') + stateName + QLatin1Char('%')) + QLatin1Char(')');
    else
        sql += QStringLiteral("WHERE (OrderStateName = ") + Sql::quote(stateName) + QLatin1Char(')');
    const QVariant v = ADOConnection1.scalar(sql);
    return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("0");
}

// Each OrderState value holds slash-separated synonyms; the first state in dataset order with any
// synonym contained in statusText wins, and the cursor is left on it, or at eof with an empty
// result.
QString TDM::MatchOrderStateNO(const QString &statusText)
{
    if (!AdoOrderState.isActive())
        AdoOrderState.open();
    for (AdoOrderState.first(); !AdoOrderState.eof(); AdoOrderState.next()) {
        QString texts = AdoOrderState.fieldByName(QStringLiteral("OrderState")).asString();
        if (!texts.endsWith(QLatin1Char('/')))
            texts += QLatin1Char('/');
        for (const QString &synonym : texts.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            if (statusText.contains(synonym))
                return AdoOrderState.fieldByName(QStringLiteral("OrderStateNO")).asString();
    }
    return {};
}

QString TDM::StateNOOfText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QVariant named = ADOConnection1.firstValue(QStringLiteral("SELECT OrderStateNO FROM OrderState WHERE OrderStateName = ?"), {t});
    // An exact state name is tried before the synonym scan.
    return named.isValid() && !named.isNull() ? named.toString() : MatchOrderStateNO(t);
}

QString TDM::GetTradeStatusCode(const QString &statusName)
{
    if (!ADOTradeStatus.isActive())
        ADOTradeStatus.open();
    // An unknown name returns empty; a found one leaves ADOTradeStatus on that row.
    if (!ADOTradeStatus.locate(QStringLiteral("StatusName"), {statusName}))
        return {};
    return ADOTradeStatus.fieldByName(QStringLiteral("Status")).asString();
}

// Over waiting-to-ship orders with a batch, returns the distinct first six characters of CjBatch
// with '%' appended as LIKE patterns, newest first, followed by every distinct full batch, also
// newest first.
QStringList TDM::CollectBatches()
{
    const QString left6 = dialect().left(QStringLiteral("CjBatch"), 6);
    const QString where = QStringLiteral("FROM [Order]\nWHERE OrderStateNO =") + Sql::number(WaitShipStateNO.isEmpty() ? QStringLiteral("0") : WaitShipStateNO)
        + QStringLiteral("\nAND (CjBatch <>") + Sql::quote(QString()) + QStringLiteral(")\n");
    QStringList items = ADOConnection1.column(QStringLiteral("SELECT ") + left6 + QStringLiteral(" AS CjBatch\n") + where
                                              + QStringLiteral("GROUP BY ") + left6 + QStringLiteral("\nORDER BY ") + left6
                                              + QStringLiteral(" DESC"));
    for (QString &day : items)
        day += QLatin1Char('%');
    return items + ADOConnection1.column(QStringLiteral("SELECT CjBatch\n") + where + QStringLiteral("GROUP BY CjBatch\nORDER BY CjBatch DESC"));
}

// Replaces the file with the text plus CRLF in GBK, and throws std::runtime_error naming the file
// when opening or flushing fails.
void TDM::WriteTextFile(const QString &text, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("无法写入文件 %1: %2").arg(fileName, f.errorString()).toStdString());
    f.write(Gbk::fromUnicode(text + QStringLiteral("\r\n")));
    if (!f.flush())
        throw std::runtime_error(QStringLiteral("无法写入文件 %1: %2").arg(fileName, f.errorString()).toStdString());
}

void TDM::AddStockColumns(DataSet &dataSet, DataSet &list, const QString &fieldPrefix, const QString &labelPrefix,
                          const QString &displayFormat)
{
    int n = 0;
    for (list.first(); !list.eof(); list.next()) {
        // One Float field per row of list, named with the prefix and a 1-based count and labelled
        // with the row's Name; list ends at eof.
        Field &f = dataSet.declareDataField(fieldPrefix + QString::number(++n), Field::Float);
        f.displayLabel = labelPrefix + list.fieldByName(QStringLiteral("Name")).asString();
        f.displayFormat = displayFormat;
        f.displayWidth = 10;
        f.tag = 6; // run-time column
    }
}
