/*
 * Tests postage pricing at three levels: PostageRules::rulePostage prices a single rule for a
 * weight, DM->CalcPostage and a loaded PostageRules cache pick the cheapest rule for a province
 * and must give the same answer, and the TfrmPostage window is checked for its company pick list,
 * hidden columns and trial calculation. Each lookup or window test builds its own WindowFixture,
 * and seed writes six rules into that database before any lookup. The trial calculation is driven
 * by scripted prompt answers, and the dialogs are recorded.
 */
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/Postage.h"
#include "orders/postage/forms/Postage.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QHeaderView>
#include <QtTest>
#include <memory>

// Postage of one rule, the cheapest rule for a province, and the rule window.
class TestPostage : public QObject {
    Q_OBJECT
private slots:
    void rulePostage_data();
    void rulePostage();
    void cheapestRule_data();
    void cheapestRule();
    void candidatesAreListedCheapestFirst();
    void windowPicksCompanyByNumber_data();
    void windowPicksCompanyByNumber();
    void windowTriesARule();

private:
    // Six rules; OrderNO is the priority, rule 3 excludes 广西, rule 4 has no step and rule 5 has no
    // area.
    void seed(WindowFixture &f);
};

void TestPostage::rulePostage_data()
{
    QTest::addColumn<double>("weightT");
    QTest::addColumn<double>("priceT1");
    QTest::addColumn<double>("priceT2");
    QTest::addColumn<double>("weightX");
    QTest::addColumn<double>("priceX");
    QTest::addColumn<double>("weight");
    QTest::addColumn<bool>("priced");
    QTest::addColumn<double>("postage");
    // First weight 1 kg for 10 throughout.
    QTest::newRow("at the first weight") << 0.0 << 0.0 << 0.0 << 1.0 << 5.0 << 1.0 << true << 10.0;
    // 0.5 kg over is rounded up to one 1 kg step: 10 + 5 = 15.
    QTest::newRow("half a step over") << 0.0 << 0.0 << 0.0 << 1.0 << 5.0 << 1.5 << true << 15.0;
    QTest::newRow("exactly one step over") << 0.0 << 0.0 << 0.0 << 1.0 << 5.0 << 2.0 << true << 15.0;
    // 1.5 kg over is two steps: 10 + 2 × 5 = 20.
    QTest::newRow("one and a half steps") << 0.0 << 0.0 << 0.0 << 1.0 << 5.0 << 2.5 << true << 20.0;
    // 0.2 kg over in 0.1 steps is two steps, 10 + 2 = 12, and must not become three through float
    // error.
    QTest::newRow("steps of 0.1 without float noise") << 0.0 << 0.0 << 0.0 << 0.1 << 1.0 << 1.2 << true << 12.0;
    // Up to the special weight of 0.5, priceT1 (6) applies.
    QTest::newRow("special weight") << 0.5 << 6.0 << 8.0 << 1.0 << 5.0 << 0.5 << true << 6.0;
    // Between 0.5 and the first weight, priceT2 (8) applies.
    QTest::newRow("up to the first weight") << 0.5 << 6.0 << 8.0 << 1.0 << 5.0 << 0.8 << true << 8.0;
    // A priceT2 of 0 falls back to the first price of 10.
    QTest::newRow("no price up to the first weight") << 0.5 << 6.0 << 0.0 << 1.0 << 5.0 << 0.8 << true << 10.0;
    QTest::newRow("weight 0 with a special price") << 0.0 << 6.0 << 0.0 << 1.0 << 5.0 << 0.0 << true << 6.0;
    QTest::newRow("weight 0 without") << 0.0 << 0.0 << 0.0 << 1.0 << 5.0 << 0.0 << true << 10.0;
    QTest::newRow("no step, within the first weight") << 0.0 << 0.0 << 0.0 << 0.0 << 5.0 << 0.7 << true << 10.0;
    // Without a step, a weight above the first weight cannot be priced.
    QTest::newRow("no step, above the first weight") << 0.0 << 0.0 << 0.0 << 0.0 << 5.0 << 1.1 << false << 0.0;
    QTest::newRow("negative step") << 0.0 << 0.0 << 0.0 << -1.0 << 5.0 << 3.0 << false << 0.0;
}

void TestPostage::rulePostage()
{
    QFETCH(double, weightT);
    QFETCH(double, priceT1);
    QFETCH(double, priceT2);
    QFETCH(double, weightX);
    QFETCH(double, priceX);
    QFETCH(double, weight);
    QFETCH(bool, priced);
    QFETCH(double, postage);
    PostageRule r;
    r.weightT = weightT;
    r.priceT1 = priceT1;
    r.priceT2 = priceT2;
    r.weight = 1;
    r.price = 10;
    r.weightX = weightX;
    r.priceX = priceX;
    // Starts at -1, so a priced row must actually write p.
    double p = -1;
    QCOMPARE(PostageRules::rulePostage(r, weight, p), priced);
    if (priced)
        QCOMPARE(p, postage);
}

void TestPostage::seed(WindowFixture &f)
{
    f.exec({
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(1, '广东,广西', 2, '圆通', 1, 1, 10, 5, NULL)",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(2, '广东', 1, '申通', 1, 1, 10, 8, NULL)",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(3, '广东,广西,内蒙', 3, '中通', 1, 1, 12, 1, '广西')",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(4, '内蒙', 3, '韵达', 1, 0, 12, 1, NULL)",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(5, NULL, 0, '无区域', 1, 1, 1, 1, NULL)",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) VALUES "
        "(6, '内蒙', 3, '天天', 1, 1, 12, 9, NULL)",
    });
}

void TestPostage::cheapestRule_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<double>("weight");
    QTest::addColumn<QString>("express");
    QTest::addColumn<double>("postage");
    // At 0.8 kg rules 1 and 2 both cost 10; rule 2 has the smaller priority.
    QTest::newRow("equal price, smaller priority") << "广东省" << 0.8 << "申通" << 10.0;
    // At 3 kg: rule 1 costs 10 + 2 × 5 = 20, rule 2 costs 26, and rule 3 costs 12 + 2 × 1 = 14.
    QTest::newRow("cheaper step wins above") << "广东省" << 3.0 << "中通" << 14.0;
    // Rule 3 excludes 广西, which leaves rule 1 at 20.
    QTest::newRow("excluded area") << "广西壮族自治区" << 3.0 << "圆通" << 20.0;
    // 内蒙古自治区 is matched by 内蒙; 韵达 has no step and drops out above its first weight.
    QTest::newRow("two characters, ties to the lowest ID") << "内蒙古自治区" << 1.0 << "中通" << 12.0;
    // At 2 kg rule 4 drops out; rule 3 costs 13 and rule 6 costs 21.
    QTest::newRow("rule without a step") << "内蒙古自治区" << 2.0 << "中通" << 13.0;
    // No match gives an empty company and postage 0.
    QTest::newRow("unknown province") << "火星" << 1.0 << "" << 0.0;
    // An empty area is in every rule's text: it matches none.
    QTest::newRow("empty province") << "" << 1.0 << "" << 0.0;
    QTest::newRow("blank province") << "  " << 1.0 << "" << 0.0;
}

void TestPostage::cheapestRule()
{
    QFETCH(QString, province);
    QFETCH(double, weight);
    QFETCH(QString, express);
    QFETCH(double, postage);
    WindowFixture f;
    QVERIFY(f.isValid());
    seed(f);
    double p = -1;
    // Returns the company name and writes the postage into p.
    QCOMPARE(DM->CalcPostage(province, p, weight), express);
    QCOMPARE(p, postage);
    // The rule cache of a run answers the same.
    PostageRules rules;
    // The cache reads the rules through DM's connection.
    rules.load(DM->ADOConnection1);
    p = -1;
    QCOMPARE(rules.calc(province, p, weight), express);
    QCOMPARE(p, postage);
}

void TestPostage::candidatesAreListedCheapestFirst()
{
    WindowFixture f;
    QVERIFY(f.isValid());
    seed(f);
    double p = 0;
    // CalcPostage also fills cdsPostage with the matching candidates.
    DM->CalcPostage(QStringLiteral("广东省"), p, 1);
    QStringList listed;
    for (DM->cdsPostage.first(); !DM->cdsPostage.eof(); DM->cdsPostage.next())
        listed << DM->cdsPostage.fieldByName("Express").asString() + QLatin1Char(':')
                + QString::number(DM->cdsPostage.fieldByName("Price").asFloat());
    // The rules naming 广东, the same price by priority; rule 5 (no area) is left out.
    QCOMPARE(listed, (QStringList{"申通:10", "圆通:10", "中通:12"}));
    DM->CalcPostage(QStringLiteral("火星"), p, 1);
    // A province with no match leaves the candidate set empty.
    QVERIFY(DM->cdsPostage.isEmpty());
}

void TestPostage::windowPicksCompanyByNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // A typed number is looked up as a company's SystemNO; an unknown number or a name is stored
    // as typed.
    QTest::newRow("2") << "2" << "申通";
    QTest::newRow("99") << "99" << "99";
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("name") << "顺丰" << "顺丰";
}

void TestPostage::windowPicksCompanyByNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    WindowFixture f;
    QVERIFY(f.isValid());
    // The rows typed 快递公司 supply the company pick list.
    f.exec({"INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES ('1', '圆通', '快递公司', 'a')",
            "INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES ('2', '申通', '快递公司', 'b')",
            "INSERT INTO Postage (Sheng, Express) VALUES ('广东', '圆通')"});
    auto *w = f.open<TfrmPostage>();
    QCOMPARE(w->DBGrid1->column("Express").pickList(), (QStringList{"圆通", "申通"}));
    for (const char *hidden : {"WeightT", "PriceT1", "PriceT2", "Shi", "ID"}) {
        const DataGridColumn *c = w->DBGrid1->findColumn(QString::fromLatin1(hidden));
        // A column may be absent or hidden.
        QVERIFY2(!c || !c->isVisible(), hidden);
    }
    QCOMPARE(w->DBGrid1->column("Price").color(), DataGrid::MoneyGreen);
    w->AdoItem->edit();
    w->AdoItem->fieldByName("Express").setText(typed);
    QCOMPARE(w->AdoItem->fieldByName("Express").asString(), stored);
}

void TestPostage::windowTriesARule()
{
    WindowFixture f;
    QVERIFY(f.isValid());
    seed(f);
    auto *w = f.open<TfrmPostage>();
    w->resize(1000, 600);
    // The candidate grid stays hidden until a calculation succeeds.
    QVERIFY(w->DBGrid2->isHidden());
    ScriptedDialogs dialogs;
    // Answers are taken in the order the prompts ask.
    QStringList answers{"广东省", "abc"};
    QStringList prompts;
    auto text = std::make_unique<Prompt::ScriptedText>([&](const QString &prompt, QString *text) {
        prompts << prompt;
        *text = answers.takeFirst();
        return true;
    });
    w->bbCalu->trigger();
    QCOMPARE(prompts, (QStringList{"请输入快递目的地:", "请输入货品重量(KG):"}));
    QCOMPARE(dialogs.shown().size(), 1);
    // A weight of abc gives one critical dialog, and the grid stays hidden.
    QCOMPARE(dialogs.shown().first().icon, Dialogs::Critical);
    QVERIFY(w->DBGrid2->isHidden());

    answers = QStringList{"广东省", "1.5"};
    w->bbCalu->trigger();
    // At 1.5 kg in 广东: rule 1 costs 15, rule 2 costs 18 and rule 3 costs 12 + 1 = 13.
    QCOMPARE(dialogs.lastText(), QStringLiteral("选用快递：中通;邮资：13"));
    QVERIFY(!w->DBGrid2->isHidden());
    QCOMPARE(DM->cdsPostage.recordCount(), 3);
    // The candidates under their titles, the price among them and in view.
    QStringList titles;
    for (const DataGridColumn *c : w->DBGrid2->visualColumns())
        if (c->isVisible())
            titles << c->title();
    QCOMPARE(titles, (QStringList{"快递公司", "优先次序", "邮资"}));
    const int price = w->DBGrid2->columnIndex("Price");
    // Also once the window was laid out anew.
    for (const int width : {1000, 760}) {
        w->resize(width, 600);
        // Waits until the resize has been laid out before any positions are measured.
        QTRY_VERIFY(w->DBGrid2->viewport()->width() > 0);
        QVERIFY(w->DBGrid2->columnViewportPosition(price) >= 0);
        // The whole price column must lie inside the visible viewport.
        QVERIFY(w->DBGrid2->columnViewportPosition(price) + w->DBGrid2->columnWidth(price) <= w->DBGrid2->viewport()->width());
    }
    // The first row is the cheapest candidate.
    QCOMPARE(w->DBGrid2->model()->index(0, price).data().toDouble(), 13.0);

    // Cancel at the second question: nothing is calculated.
    text.reset();
    text = std::make_unique<Prompt::ScriptedText>([&](const QString &prompt, QString *text) {
        *text = QStringLiteral("广西");
        // Answers only the destination question; the weight question is cancelled.
        return prompt.contains(QStringLiteral("目的地"));
    });
    w->bbCalu->trigger();
    // No new dialog, so nothing was calculated.
    QCOMPARE(dialogs.shown().size(), 2);
}

// QTEST_MAIN provides main and runs every slot of TestPostage.
QTEST_MAIN(TestPostage)
#include "tst_postage.moc"
