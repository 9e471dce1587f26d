/*
 * Loads the Postage table's rules into memory once and prices a parcel against them. A rule serves
 * a parcel when its area text contains the parcel's area key and its exclusion text does not, and
 * only if it can price the weight. Serving rules are ranked by price, then priority, then ID.
 * `calc` finds the cheapest in one pass, and `candidates` returns them all sorted.
 * `TDM::CalcPostage` reloads the table on every call and copies the sorted list into cdsPostage.
 * `load` or `setRules` must run first: with no rules, nothing is found.
 */
#include "foundation/Postage.h"
#include "foundation/DataModule.h"
#include "platform/db/Connection.h"
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

// Clearing first makes a second load replace the rules instead of adding to them; the fields below
// are read by position, so they must follow the SELECT's column order.
void PostageRules::load(Connection &connection)
{
    m_rules.clear();
    const QList<QSqlRecord> rows = connection.rows(QStringLiteral(
        "SELECT ID, Express, OrderNO, Sheng, ExceptArea, WeightT, Weight, WeightX, PriceT1, PriceT2, Price, PriceX "
        "FROM Postage ORDER BY ID"));
    m_rules.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        PostageRule p;
        p.id = r.value(0).toLongLong();
        p.express = r.value(1).toString();
        p.orderNO = r.value(2).toInt();
        // The NULL flags are kept apart from the text, because toString gives an empty text for
        // NULL and serves needs LIKE's NULL rules.
        p.shengNull = r.isNull(3);
        p.sheng = r.value(3).toString();
        p.exceptNull = r.isNull(4);
        p.exceptArea = r.value(4).toString();
        p.weightT = r.value(5).toDouble();
        p.weight = r.value(6).toDouble();
        p.weightX = r.value(7).toDouble();
        p.priceT1 = r.value(8).toDouble();
        p.priceT2 = r.value(9).toDouble();
        p.price = r.value(10).toDouble();
        p.priceX = r.value(11).toDouble();
        m_rules.push_back(std::move(p));
    }
}

// The trimmed province decides when it is not blank; otherwise the city goes through
// TDM::Municipality.
QString PostageRules::areaKey(const QString &province, const QString &city)
{
    // Whole characters: a byte count would cut a character in two after a Latin letter.
    if (const QString p = province.trimmed(); !p.isEmpty())
        return p.left(2);
    return TDM::Municipality(city);
}

bool PostageRules::rulePostage(const PostageRule &rule, double weight, double &postage)
{
    if (rule.weight >= weight) {
        postage = rule.weightT >= weight ? rule.priceT1 : rule.priceT2;
        if (postage == 0)
            postage = rule.price;
        return true;
    }
    // Further steps in whole grams, the excess rounded up to a step: float noise
    // would make (1.2 - 1) / 0.1 = 1.999... and an exact step would count twice.
    const qint64 step = std::llround(rule.weightX * 1000);
    // A zero or negative step cannot divide the excess, so the rule cannot price anything above
    // its first weight.
    if (step <= 0)
        return false;
    const qint64 excess = std::llround((weight - rule.weight) * 1000);
    // At least one step is charged: 1.0004 kg against a 1 kg first weight rounds to an excess of
    // 0, yet it is still above the first weight.
    const qint64 steps = std::max<qint64>(1, (excess + step - 1) / step);
    postage = rule.price + rule.priceX * double(steps);
    return true;
}

namespace {
// As LIKE '%area%' would: a NULL area never matches, a NULL exclusion never excludes.
// An empty area, which every text contains, is served by no rule.
bool serves(const PostageRule &r, const QString &area)
{
    return !area.isEmpty() && !r.shengNull && r.sheng.contains(area, Qt::CaseInsensitive)
        && (r.exceptNull || !r.exceptArea.contains(area, Qt::CaseInsensitive));
}

// The ID comes last so no two distinct rules tie; the head of the sorted list and calc's pick are
// then the same rule.
bool cheaper(const PostageCandidate &a, const PostageCandidate &b)
{
    if (a.price != b.price)
        return a.price < b.price;
    if (a.orderNO != b.orderNO)
        return a.orderNO < b.orderNO;
    return a.id < b.id;
}
} // namespace

QList<PostageCandidate> PostageRules::candidates(const QString &province, double weight, const QString &city) const
{
    const QString area = areaKey(province, city);
    QList<PostageCandidate> found;
    // rulePostage writes price only when it returns true, so a stale value is never appended.
    double price = 0;
    for (const PostageRule &r : m_rules)
        if (serves(r, area) && rulePostage(r, weight, price))
            found.append({r.express, r.orderNO, price, r.id});
    std::sort(found.begin(), found.end(), cheaper);
    return found;
}

QString PostageRules::calc(const QString &province, double &postage, double weight, const QString &city) const
{
    // The cheapest without building the list: a run asks once per order.
    const QString area = areaKey(province, city);
    PostageCandidate best;
    bool any = false;
    double price = 0;
    for (const PostageRule &r : m_rules)
        if (serves(r, area) && rulePostage(r, weight, price)) {
            const PostageCandidate c{r.express, r.orderNO, price, r.id};
            // With no best yet, the default-built candidate must not take part in the comparison.
            if (!any || cheaper(c, best))
                best = c;
            any = true;
        }
    postage = any ? best.price : 0;
    return any ? best.express : QString();
}

// The sort is cleared while the candidates are added and set to Price, OrderNO afterwards, so
// first() lands on the cheapest row. The returned company and postage come from the list itself,
// whose order also uses the ID.
QString TDM::CalcPostage(const QString &province, double &postage, double weight)
{
    PostageRules rules;
    rules.load(ADOConnection1);
    if (!cdsPostage.isActive())
        cdsPostage.createDataSet();
    cdsPostage.emptyDataSet();
    cdsPostage.setSort(QString());
    const QList<PostageCandidate> found = rules.candidates(province, weight);
    for (const PostageCandidate &c : found)
        cdsPostage.appendRecord({c.express, c.orderNO, c.price});
    cdsPostage.setSort(QStringLiteral("Price, OrderNO"));
    cdsPostage.first();
    postage = found.isEmpty() ? 0 : found.first().price;
    return found.isEmpty() ? QString() : found.first().express;
}
