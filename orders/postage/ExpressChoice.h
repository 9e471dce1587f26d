#pragma once
#include "foundation/Postage.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Connection;

// Chooses each order's express company from its flag: the ChooseExpress rule of
// the flag names it, or "让系统推荐" takes the cheapest postage rule for the
// province and the order's total weight. The first line of an order gets the
// company, the postage as ExpressCost and the profit; its other lines get the
// company. A line without order number (a pasted address) is an order of its
// own. Rules and weights are read once per run, and the run writes in one
// transaction: a failing write leaves every line as it was.
//
// A parcel whose first line is printed or shipped keeps its company and postage
// (PrintedOrShipped): the run writes none of its printed or shipped lines, gives
// its other lines the company it kept, and names it when the rules now choose
// otherwise.
class ExpressChoice {
public:
    static QString recommend() { return QStringLiteral("让系统推荐"); }

    struct Line {
        qint64 orderId = 0;
        QString orderNO;
        QString listNO;
        int sellTag = 0;
        QString sheng;
        QString shi;   // looked at for a municipality written without its province
        double money = 0;
        double costPrice = 0;
        QString name;     // the consignee, and the parcel key: a pasted address is named by them
        qint64 recNo = 0;
        // What it went out with, if it did.
        bool printed = false;   // waybill or packing list
        QString stateNO;
        QString express;
        double expressCost = 0;
    };

    explicit ExpressChoice(Connection &connection) : m_db(connection) {}

    // The lines of a condition on [Order] ("" for all), in OrderID order.
    std::vector<Line> linesWhere(const QString &condition) const;
    // The lines "SELECT * FROM [Order] WHERE (IsGet=1) OR (isRepeat=1)" finds: after a collection run.
    std::vector<Line> collectedLines() const;

    // Returns the lines written. `progress` (position, count) runs after each line.
    int run(const std::vector<Line> &lines, const std::function<void(int, int)> &progress = {});
    // Of the last run: the orders whose company the postage rules were to recommend,
    // and whether there were any postage rules to ask.
    int recommended() const { return m_recommended; }
    bool hadPostageRules() const { return !m_postage.rules().empty(); }
    // The parcels of the last run that got no company (no rule for their flag,
    // no postage rule for their province, or no province), each with its
    // province; and what the clerk is told of them (empty when none).
    const QStringList &withoutCompany() const { return m_withoutCompany; }
    QString withoutCompanyText() const;
    // The printed or shipped parcels the last run left whose company or postage
    // the rules now choose otherwise, each with what it left (PrintedOrShipped::item).
    const QStringList &kept() const { return m_kept; }

    // The company of a flag: the first rule of the flag in table order; an empty
    // rule table recommends; no rule for the flag gives an empty company.
    QString RuleExpressForFlag(int sellTag) const;

private:
    void loadRules();
    QHash<QString, double> orderWeights(const QList<QString> &keys) const;
    Connection &m_db;
    QList<std::pair<int, QString>> m_flagRules;
    PostageRules m_postage;
    int m_recommended = 0;
    QStringList m_withoutCompany;
    QStringList m_kept;
};
