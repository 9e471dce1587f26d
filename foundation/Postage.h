#pragma once
#include <QList>
#include <QString>
#include <vector>

class Connection;

// The postage rules of the Postage table, read once and priced in memory, so a
// run over many orders reads the table once.
struct PostageRule {
    qint64 id = 0;
    QString express;
    int orderNO = 0;        // priority: the smaller wins a price tie
    QString sheng;          // destination areas, matched as a part
    QString exceptArea;     // areas not served, matched as a part
    bool shengNull = true;
    bool exceptNull = true;
    double weightT = 0, weight = 0, weightX = 0;   // kg
    double priceT1 = 0, priceT2 = 0, price = 0, priceX = 0;
};

struct PostageCandidate {
    QString express;
    int orderNO = 0;
    double price = 0;
    qint64 id = 0;
};

class PostageRules {
public:
    void load(Connection &connection);
    void setRules(std::vector<PostageRule> rules) { m_rules = std::move(rules); }
    const std::vector<PostageRule> &rules() const { return m_rules; }

    // The area a parcel is matched by: its province's first two characters
    // (广东省 -> 广东); without a province, a municipality's city (上海市 -> 上海).
    // Empty, which matches no rule, when it has neither.
    static QString areaKey(const QString &province, const QString &city = {});
    // A rule's postage for a weight in kg; false when the rule cannot price it
    // (above the first weight without a positive further-weight step).
    static bool rulePostage(const PostageRule &rule, double weight, double &postage);
    // Every rule serving the area, cheapest first (then priority, then ID).
    QList<PostageCandidate> candidates(const QString &province, double weight, const QString &city = {}) const;
    // The cheapest company and its postage; empty and 0 when no rule serves the area.
    QString calc(const QString &province, double &postage, double weight, const QString &city = {}) const;

private:
    std::vector<PostageRule> m_rules;
};
