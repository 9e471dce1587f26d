/*
 * Assigns an express company and postage to order lines and writes them back to [Order].
 * linesWhere reads lines in OrderID order. run loads the flag rules and the postage table, then
 * decides a company once per parcel at its first main line. A parcel is keyed by its trade key, or
 * by a marker plus OrderID for a line without one. Parcels whose rule gives the recommended
 * company are weighed and priced by the postage table. Parcels that have left get back what they
 * already carry, with any difference recorded. Parcels still without a company are listed for
 * withoutCompanyText, and one transaction writes the result line by line.
 */
#include "orders/postage/ExpressChoice.h"
#include "platform/text/MessageText.h"
#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include <QSet>
#include <algorithm>
#include <QSqlRecord>

std::vector<ExpressChoice::Line> ExpressChoice::linesWhere(const QString &condition) const
{
    // The column order is fixed; the valueAt indexes below rely on it.
    QString sql = QStringLiteral("SELECT OrderID, OrderNO, ListNO, SellTag, Sheng, Shi, Money, CostPrice, EmployeeName, RecNO, "
                                 "isPrint, isOut, OrderStateNO, Express, ExpressCost FROM [Order]");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    Query q(&m_db);
    q.setSql(sql + QStringLiteral(" ORDER BY OrderID"));
    q.open();
    std::vector<Line> lines;
    const int rows = q.recordCount();
    lines.reserve(rows);
    // A line counts as printed when it is either printed or out.
    for (int r = 0; r < rows; ++r)
        lines.push_back({q.valueAt(r, 0).toLongLong(), q.valueAt(r, 1).toString(), q.valueAt(r, 2).toString(),
                         q.valueAt(r, 3).toInt(), q.valueAt(r, 4).toString(), q.valueAt(r, 5).toString(),
                         q.valueAt(r, 6).toDouble(), q.valueAt(r, 7).toDouble(), q.valueAt(r, 8).toString(),
                         q.valueAt(r, 9).toLongLong(), q.valueAt(r, 10).toBool() || q.valueAt(r, 11).toBool(),
                         q.valueAt(r, 12).toString(), q.valueAt(r, 13).toString(), q.valueAt(r, 14).toDouble()});
    return lines;
}

std::vector<ExpressChoice::Line> ExpressChoice::collectedLines() const
{
    return linesWhere(TDM::CollectedLinesCondition());
}

void ExpressChoice::loadRules()
{
    // The rules are cleared first, so repeated loads do not pile up.
    m_flagRules.clear();
    // The table's natural order: the first rule of a flag wins.
    for (const QSqlRecord &r : m_db.rows(QStringLiteral("SELECT SellTag, Express FROM ChooseExpress ORDER BY ID")))
        m_flagRules.append({r.value(0).toInt(), r.value(1).toString()});
    m_postage.load(m_db);
}

QString ExpressChoice::RuleExpressForFlag(int sellTag) const
{
    // With no rules at all, every flag gets the recommended company. With rules, a flag without
    // one gets an empty company. For example, rules (1,"A"),(1,"B") give "A" for flag 1 and an
    // empty company for flag 2.
    if (m_flagRules.isEmpty())
        return recommend();
    for (const auto &[tag, express] : m_flagRules)
        if (tag == sellTag)
            return express;
    return {};
}

namespace {

// A line without order number and trade (an address paste) is a parcel of its
// own; its key cannot be a trade number.
const QChar OwnParcel(0x1);

// For example, a pasted line with OrderID 42 and no trade gets the marker followed by "42"; the
// marker keeps it apart from any trade key.
QString parcelKey(const ExpressChoice::Line &l)
{
    const QString key = TDM::TradeKey(l.orderNO, l.listNO);
    return key.isEmpty() ? OwnParcel + QString::number(l.orderId) : key;
}

} // namespace

QHash<QString, double> ExpressChoice::orderWeights(const QList<QString> &keys) const
{
    QHash<QString, double> weights;
    if (keys.isEmpty())
        return weights;
    QStringList ownIds;
    QList<QString> trades;
    for (const QString &k : keys)
        (k.startsWith(OwnParcel) ? ownIds : trades).append(k.mid(k.startsWith(OwnParcel) ? 1 : 0));
    // IDs go in batches of 500 to bound each IN list. A parcel's weight is the sum of Qty × Weight
    // over its rows.
    for (qsizetype i = 0; i < ownIds.size(); i += 500) {
        Query q(&m_db);
        q.setSql(QStringLiteral("SELECT OrderID, Qty, Weight FROM [Order] WHERE OrderID IN (")
                 + Sql::integerList(ownIds.mid(i, 500).join(QLatin1Char(','))) + QLatin1Char(')'));
        q.open();
        for (int r = 0, rows = q.recordCount(); r < rows; ++r)
            weights[OwnParcel + q.valueAt(r, 0).toString()] += q.valueAt(r, 1).toDouble() * q.valueAt(r, 2).toDouble();
    }
    if (trades.isEmpty())
        return weights;
    const QSet<QString> wanted(trades.begin(), trades.end());
    auto add = [&](const QString &sql) {
        Query q(&m_db);
        q.setSql(sql);
        q.open();
        for (int r = 0, rows = q.recordCount(); r < rows; ++r) {
            // Rows are matched by the trade key rebuilt from each row, and rows of parcels not
            // asked for are dropped.
            const QString key = TDM::TradeKey(q.valueAt(r, 1).toString(), q.valueAt(r, 0).toString());
            if (wanted.contains(key))
                weights[key] += q.valueAt(r, 2).toDouble() * q.valueAt(r, 3).toDouble();
        }
    };
    const QString select = QStringLiteral("SELECT ListNO, OrderNO, Qty, Weight FROM [Order] WHERE ");
    // Lines still without ListNO belong to the key their OrderNO begins with.
    add(select + QStringLiteral("(ListNO IS NULL) OR (ListNO = '')"));
    // This query takes only rows with a ListNO, and the one above only rows without one, so no row
    // is counted twice.
    for (qsizetype i = 0; i < trades.size(); i += 500) {
        QStringList quoted;
        for (const QString &k : trades.mid(i, 500))
            quoted << Sql::quote(k);
        add(select + QStringLiteral("ListNO IN (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    return weights;
}

QString ExpressChoice::withoutCompanyText() const
{
    if (m_withoutCompany.isEmpty())
        return {};
    return QStringLiteral("以下%1个订单没有选到快递公司，邮资按0计算：\n%2\n\n"
                          "没有省份的订单请在“订单详情”中补填省份；其余请在“基础信息”→“邮资设定”"
                          "或“快递自动选择设定”中增加适用的规则，再计算邮资。")
        .arg(m_withoutCompany.size())
        .arg(MessageText::items(m_withoutCompany));
}

int ExpressChoice::run(const std::vector<Line> &lines, const std::function<void(int, int)> &progress)
{
    // Rules and postage are reloaded on every run.
    loadRules();
    const QSet<QString> shipped = PrintedOrShipped::shippedStates(m_db);
    const auto hasLeft = [&shipped](const Line &l) { return PrintedOrShipped::hasLeft(l.printed, l.stateNO, shipped); };
    struct Choice {
        QString express;
        double cost = 0;
        bool kept = false;   // the parcel has left with its own
    };
    // The company is decided once per order, at its first line, wherever that stands in the list.
    QHash<QString, Choice> byKey;
    QList<QString> weighed;
    QHash<QString, const Line *> firstLines;
    for (const Line &l : lines) {
        // Only a main line can decide; the first main line of each key does, and later lines
        // follow it.
        if (!TDM::IsMainOrderNO(l.orderNO, l.listNO))
            continue;
        const QString key = parcelKey(l);
        if (firstLines.contains(key))
            continue;
        firstLines.insert(key, &l);
        const QString express = RuleExpressForFlag(l.sellTag);
        byKey.insert(key, {express, 0, hasLeft(l)});
        // Only parcels given the recommended company are weighed and priced; the others keep a
        // cost of 0.
        if (express == recommend())
            weighed.append(key);
    }
    // m_recommended counts the recommended parcels that have not left.
    m_recommended = int(std::count_if(weighed.cbegin(), weighed.cend(), [&byKey](const QString &k) { return !byKey.value(k).kept; }));
    const QHash<QString, double> weights = orderWeights(weighed);
    for (const QString &key : weighed) {
        Choice &c = byKey[key];
        const Line *first = firstLines.value(key);
        // calc returns the company and sets the cost through c.cost. A parcel with no weight rows
        // weighs 0.
        c.express = m_postage.calc(first->sheng, c.cost, weights.value(key), first->shi);
    }
    // A parcel that has left keeps what it went with; the rules' answer is named where it differs.
    m_kept.clear();
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        if (!it->kept)
            continue;
        const Line *first = firstLines.value(it.key());
        QStringList changes;
        if (first->express.trimmed() != it->express.trimmed())
            changes << PrintedOrShipped::change(QStringLiteral("Express"), first->express.trimmed(), it->express.trimmed());
        // The 1.0 offset lets qFuzzyCompare, which fails near zero, treat two zero costs as equal.
        if (!qFuzzyCompare(1.0 + first->expressCost, 1.0 + it->cost))
            changes << PrintedOrShipped::change(QStringLiteral("ExpressCost"), QString::number(first->expressCost),
                                                QString::number(it->cost));
        if (!changes.isEmpty())
            m_kept << PrintedOrShipped::item(PrintedOrShipped::parcelName(first->orderNO, first->listNO, first->name, first->recNo),
                                             changes);
        it->express = first->express;
        it->cost = first->expressCost;
    }
    // Sorting gives the list a stable order, whatever order the hash yields.
    m_kept.sort();
    m_withoutCompany.clear();
    for (const Line &l : lines) {
        const QString key = parcelKey(l);
        const Choice c = byKey.value(key);
        // There is one entry per parcel, at its first line. A key with no main line has no first
        // line, so it is never listed.
        if (firstLines.value(key) != &l || c.kept || !c.express.trimmed().isEmpty())
            continue;
        // The place falls back from province to city to "没有省份".
        const QString place = !l.sheng.trimmed().isEmpty() ? l.sheng.trimmed()
            : !l.shi.trimmed().isEmpty()                    ? l.shi.trimmed()
                                                            : QStringLiteral("没有省份");
        const QString trade = TDM::TradeKey(l.orderNO, l.listNO);
        // Address-paste parcels have no trade number, so they are named by name and address ID.
        m_withoutCompany << (trade.isEmpty() ? QStringLiteral("%1（地址ID %2，%3）").arg(l.name).arg(l.recNo).arg(place)
                                             : QStringLiteral("%1（%2）").arg(trade, place));
    }

    // Statements set once and run per line: on the embedded database a run of
    // 100,000 lines spends its time writing, not preparing.
    Query first(&m_db), further(&m_db);
    // Profit is money less cost price less postage: 100 − 60 − 12 gives 28.
    first.setSql(QStringLiteral("UPDATE [Order] SET Express=:e, ExpressCost=:c, Profit=:p WHERE OrderID=:id"));
    further.setSql(QStringLiteral("UPDATE [Order] SET Express=:e WHERE OrderID=:id"));
    const int count = int(lines.size());
    int written = 0, position = 0;
    Transaction t(m_db);
    for (const Line &l : lines) {
        ++position;
        const QString key = parcelKey(l);
        const auto it = byKey.constFind(key);
        // A line whose first line is not in the run keeps its company, and so does one that has left.
        if (it != byKey.constEnd() && !hasLeft(l)) {
            // Only a parcel's first line gets cost and profit, so postage is counted once per
            // parcel; its other lines get the company alone.
            Query &q = firstLines.value(key) == &l ? first : further;
            q.setParam(QStringLiteral("e"), it->express);
            q.setParam(QStringLiteral("id"), l.orderId);
            if (&q == &first) {
                q.setParam(QStringLiteral("c"), it->cost);
                q.setParam(QStringLiteral("p"), (l.money - l.costPrice) - it->cost);
            }
            q.execSql();
            ++written;
        }
        // Progress counts every line, written or skipped, so the position ends at count.
        if (progress)
            progress(position, count);
    }
    t.commit();
    // The count returned is of updated lines, not of parcels.
    return written;
}
