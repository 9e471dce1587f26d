/*
 * Checks how ExpressChoice sets Express, ExpressCost and Profit on [Order] rows from ChooseExpress
 * flag rules and Postage rows, and how the order and rule windows reach it. Each test gets a fresh
 * WindowFixture database with two 广东 postage rows, 圆通 and 申通. line() adds rows whose old values 旧,
 * 5 and 1 show what a run left alone; result() reads them back as Express|ExpressCost|Profit;
 * run() feeds the lines linesWhere finds to ExpressChoice::run. In the expected values an order's
 * first line gets the postage and Profit = Money - CostPrice - ExpressCost, as 100 - 60 - 14 = 26,
 * while further lines take only the company.
 */
#include "foundation/DataModule.h"
#include "orders/postage/forms/ChooseExpress.h"
#include "orders/Order.h"
#include "orders/postage/ExpressChoice.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QContextMenuEvent>
#include <QMenu>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

// The express company, postage and profit each order gets from its flag, and
// the rule window.
class TestExpressChoice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void flagRuleNamesTheCompany();
    void recommendationWeighsTheWholeOrder();
    void companyPerOrderWhateverTheListOrder();
    void missingRulesAndMissingFirstLines();
    void pastedAddressesAreOrdersOfTheirOwn();
    void parcelIsMatchedByItsArea_data();
    void parcelIsMatchedByItsArea();
    void failingWriteLeavesNothing();
    void orderWindowCommandAndCollectionRun();
    void commandWithoutPostageRulesSaysSo_data();
    void commandWithoutPostageRulesSaysSo();
    void flagColumnTakesOnlyFlagNames_data();
    void flagColumnTakesOnlyFlagNames();

private:
    // A line with OrderNO, ListNO ("" for NULL), flag, province, Qty, Weight, Money, CostPrice; returns OrderID.
    qint64 line(const QString &orderNO, const QString &listNO, int flag, double qty = 1, double weight = 0,
                double money = 100, double cost = 60, bool collected = false);
    // Express|ExpressCost|Profit of a line.
    static QString result(const QString &orderNO);
    static int run(const QString &where = {});
    std::unique_ptr<WindowFixture> m_f;
};

void TestExpressChoice::init()
{
    m_f = std::make_unique<WindowFixture>();
    QVERIFY(m_f->isValid());
    m_f->exec({
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (1, '广东', 1, '圆通', 1, 1, 10, 5)",
        "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (2, '广东', 2, '申通', 2, 1, 14, 5)",
    });
}

void TestExpressChoice::cleanup()
{
    m_f.reset();
}

// Money 100 and CostPrice 60 by default give a first line's Profit of 40 when no postage is
// charged; an empty listNO binds a null QVariant so ListNO is stored as NULL. The returned id is
// the largest OrderID, taken as the row just added.
qint64 TestExpressChoice::line(const QString &orderNO, const QString &listNO, int flag, double qty, double weight,
                               double money, double cost, bool collected)
{
    DM->ADOConnection1.exec(
        "INSERT INTO [Order] (OrderNO, ListNO, SellTag, Sheng, Qty, Weight, [Money], CostPrice, Express, ExpressCost, Profit, IsGet) "
        "VALUES (:no, :list, :flag, '广东省', :qty, :w, :m, :c, '旧', 5, 1, :get)",
        {{":no", orderNO}, {":list", listNO.isEmpty() ? QVariant() : QVariant(listNO)}, {":flag", flag}, {":qty", qty},
         {":w", weight}, {":m", money}, {":c", cost}, {":get", collected ? 1 : 0}});
    return DM->ADOConnection1.scalar("SELECT MAX(OrderID) FROM [Order]").toLongLong();
}

QString TestExpressChoice::result(const QString &orderNO)
{
    const QList<QSqlRecord> r = DM->ADOConnection1.rows("SELECT Express, ExpressCost, Profit FROM [Order] WHERE OrderNO=:no",
                                                        {{":no", orderNO}});
    if (r.isEmpty())
        return QStringLiteral("<none>");
    return QStringLiteral("%1|%2|%3").arg(r.first().value(0).toString()).arg(r.first().value(1).toDouble()).arg(r.first().value(2).toDouble());
}

// An empty where lets linesWhere pick every line; the count run returns goes back unchanged.
int TestExpressChoice::run(const QString &where)
{
    ExpressChoice choice(DM->ADOConnection1);
    return choice.run(choice.linesWhere(where));
}

void TestExpressChoice::flagRuleNamesTheCompany()
{
    // Both rows share SellTag 1 and SerialNo 1, so only their order in the table tells them apart.
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')",
               "INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '中通')"});
    line("X-1", "X", 1);
    line("X-2", "X", 1);
    // Both lines count, though only X-1 gets a new cost and profit.
    QCOMPARE(run(), 2);
    // The first rule of the flag; a named company costs nothing here.
    QCOMPARE(result("X-1"), QStringLiteral("圆通|0|40"));
    QCOMPARE(result("X-2"), QStringLiteral("圆通|5|1"));
}

void TestExpressChoice::recommendationWeighsTheWholeOrder()
{
    // The recommend rule leaves flag 0 to the postage rows, which pick the cheaper company for the
    // order's weight.
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (0, 0, '灰', '让系统推荐')"});
    // 2 x 0.3 + 1 x 0.5 = 1.1 kg: 圆通 15, 申通 14.
    line("Y-1", "Y", 0, 2, 0.3, 100, 60);
    line("Y-2", "Y", 0, 1, 0.5);
    // A line not yet numbered counts by its OrderNO.
    line("Z-1", "Z", 0, 1, 0.5);
    line("Z-2", "", 0, 1, 0.5);
    QCOMPARE(run(), 4);
    // Y-1 pays 14 for the whole order, 100 - 60 - 14 = 26; Z-1 weighs 0.5 kg alone, where 圆通's 10
    // beats 申通's 14, giving 30.
    QCOMPARE(result("Y-1"), QStringLiteral("申通|14|26"));
    QCOMPARE(result("Y-2"), QStringLiteral("申通|5|1"));
    QCOMPARE(result("Z-1"), QStringLiteral("圆通|10|30"));

    // No rule at all: every first line is recommended; an unknown province gives nothing.
    m_f->exec({"DELETE FROM ChooseExpress", "UPDATE [Order] SET Sheng='火星' WHERE ListNO='Z'", "UPDATE [Order] SET SellTag=4"});
    // SellTag 4 has no rule once ChooseExpress is emptied, and no postage row exists for 火星.
    run();
    QCOMPARE(result("Y-1"), QStringLiteral("申通|14|26"));
    QCOMPARE(result("Z-1"), QStringLiteral("|0|40"));
}

void TestExpressChoice::companyPerOrderWhateverTheListOrder()
{
    // Flags 1, 2 and 3 name 圆通, 韵达 and 申通, so a further line's company shows whose flag decided
    // it.
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')",
               "INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (2, 2, '黄', '韵达')",
               "INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (3, 3, '绿', '申通')"});
    // A list order that puts another order's first line before a further line.
    const qint64 a2 = line("A-2", "A", 1);
    const qint64 b1 = line("B-1", "B", 2);
    const qint64 a1 = line("A-1", "A", 1);
    // Ten lines: -10 is a further line, not a first one.
    QList<qint64> c;
    // C-1 has flag 3 and C-2 to C-10 flag 2, so 申通 on C-10 means it followed C-1's flag, not its
    // own.
    for (int i = 1; i <= 10; ++i)
        c << line(QStringLiteral("C-%1").arg(i), "C", i == 1 ? 3 : 2);
    // Manual orders: each number is its own order.
    const qint64 m1 = line("20261213-001", "20261213-001", 1);
    const qint64 m2 = line("20261213-002", "20261213-002", 2);
    ExpressChoice choice(DM->ADOConnection1);
    std::vector<ExpressChoice::Line> lines = choice.linesWhere({});
    std::vector<ExpressChoice::Line> listed;
    // Hands the lines over as m2, A-2, C-10, B-1, A-1, m1, then C-1 to C-9, so A-2 and C-10 come
    // before their first lines; 2 + 1 + 10 + 2 = 15 lines in all.
    for (qint64 id : QList<qint64>{m2, a2, c.last(), b1, a1, m1} + c.mid(0, 9))
        for (const auto &l : lines)
            if (l.orderId == id)
                listed.push_back(l);
    QCOMPARE(choice.run(listed), 15);
    QCOMPARE(result("A-2"), QStringLiteral("圆通|5|1"));
    QCOMPARE(result("B-1"), QStringLiteral("韵达|0|40"));
    QCOMPARE(result("C-10"), QStringLiteral("申通|5|1"));
    QCOMPARE(result("C-1"), QStringLiteral("申通|0|40"));
    // Manual numbers carry no -n suffix yet each is a first line, getting its own flag's company
    // and profit 40.
    QCOMPARE(result("20261213-001"), QStringLiteral("圆通|0|40"));
    QCOMPARE(result("20261213-002"), QStringLiteral("韵达|0|40"));
}

void TestExpressChoice::missingRulesAndMissingFirstLines()
{
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')"});
    line("D-1", "D", 5);
    line("D-2", "D", 5);
    line("E-1", "E", 1);
    line("E-2", "E", 1);
    // No rule for flag 5: an empty company, also on the further line.
    QCOMPARE(run("ListNO='D'"), 2);
    // D-1 is still charged nothing, so its profit is the full 100 - 60 = 40.
    QCOMPARE(result("D-1"), QStringLiteral("|0|40"));
    QCOMPARE(result("D-2"), QStringLiteral("|5|1"));
    // E-2 alone: its first line is not in the run, it keeps its company.
    QCOMPARE(run("OrderNO='E-2'"), 0);
    QCOMPARE(result("E-2"), QStringLiteral("旧|5|1"));
}

void TestExpressChoice::pastedAddressesAreOrdersOfTheirOwn()
{
    // Adds a 广西 row for 中通 at 12 so the second pasted address has a price; no ChooseExpress rule
    // exists, so both are recommended.
    m_f->exec({"INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (3, '广西', 1, '中通', 1, 1, 12, 6)",
               // Pasted addresses: no order number, no trade number.
               "INSERT INTO [Order] (EmployeeName, Sheng, Qty, Weight, [Money], CostPrice, Express, ExpressCost, Profit) "
               "VALUES ('赵六', '广东省', 2, 0.8, 100, 60, '旧', 5, 1)",
               "INSERT INTO [Order] (EmployeeName, Sheng, ListNO, Qty, Weight, [Money], CostPrice, Express, ExpressCost, Profit) "
               "VALUES ('王五', '广西壮族自治区', '', 1, 0.5, 50, 20, '旧', 5, 1)"});
    // One row has ListNO NULL and the other an empty string, and each still counts as a first
    // line: run sets 2.
    QCOMPARE(run(), 2);
    // Reads the row by EmployeeName, since these rows have no OrderNO; value(0) on no row gives an
    // empty record.
    auto byName = [](const char *name) {
        const QSqlRecord r = DM->ADOConnection1.rows("SELECT Express, ExpressCost, Profit FROM [Order] WHERE EmployeeName=:n",
                                                     {{":n", QString::fromUtf8(name)}}).value(0);
        return QStringLiteral("%1|%2|%3").arg(r.value(0).toString()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble());
    };
    // Each is weighed alone: 1.6 kg to 广东 (申通 14 below 圆通 15), 0.5 kg to 广西.
    QCOMPARE(byName("赵六"), QStringLiteral("申通|14|26"));
    // 王五: 50 - 20 - 12 = 18, with 广西壮族自治区 matched to the 广西 row.
    QCOMPARE(byName("王五"), QStringLiteral("中通|12|18"));
}

void TestExpressChoice::parcelIsMatchedByItsArea_data()
{
    // Only 浙江省 and 上海 get postage rows in the test, so 北京市 and 杭州市 alone must come out with no
    // company and Profit 100 = 100 - 0.
    QTest::addColumn<QString>("sheng");
    QTest::addColumn<QString>("shi");
    QTest::addColumn<QString>("result");
    QTest::newRow("province") << "浙江省" << "杭州市" << "中通快递|8|92";
    QTest::newRow("municipality as its province") << "上海" << "上海市" << "圆通|12|88";
    // 上海市浦东新区世纪大道100号 pasted: 上海市 is stored as the city.
    QTest::newRow("municipality without province") << "" << "上海市" << "圆通|12|88";
    QTest::newRow("municipality, province blank") << "  " << "北京市" << "|0|100";
    // 杭州市 lies in 浙江省, which has a rule, yet without a province it is not looked up.
    QTest::newRow("no province, a city") << "" << "杭州市" << "|0|100";
    QTest::newRow("no province, no city") << "" << "" << "|0|100";
}

// 计算邮资、选用快递 recommends from the rules of the parcel's area only: a
// parcel without a province gets no company by accident, and a municipality
// written without a province is looked up by its city.
void TestExpressChoice::parcelIsMatchedByItsArea()
{
    QFETCH(QString, sheng);
    QFETCH(QString, shi);
    QFETCH(QString, result);
    m_f->exec({"INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (3, '浙江省', 1, '中通快递', 1, 1, 8, 2)",
               "INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (4, '上海', 1, '圆通', 1, 1, 12, 2)"});
    // P1 has flag 0 and no ChooseExpress rule, so the company comes from the postage rows for its
    // area alone.
    DM->ADOConnection1.exec("INSERT INTO [Order] (OrderNO, ListNO, SellTag, Sheng, Shi, Qty, Weight, [Money], CostPrice) "
                            "VALUES ('P1', 'P1', 0, :sheng, :shi, 1, 0.5, 100, 0)",
                            {{":sheng", sheng}, {":shi", shi}});
    QCOMPARE(run(), 1);
    // this-> is needed because the fetched QString result hides the static result().
    QCOMPARE(this->result(QStringLiteral("P1")), result);
}

void TestExpressChoice::failingWriteLeavesNothing()
{
    // The trigger aborts any update of G-2, which is added after F-1 and G-1.
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')",
               "CREATE TRIGGER refuse BEFORE UPDATE ON [Order] WHEN NEW.OrderNO = 'G-2' BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    line("F-1", "F", 1);
    line("G-1", "G", 1);
    line("G-2", "G", 1);
    // run throws DbError, and afterwards F-1 and G-1 also keep 旧|5|1: no line keeps a value from
    // the failed run.
    QVERIFY_THROWS_EXCEPTION(DbError, run());
    for (const char *no : {"F-1", "G-1", "G-2"})
        QCOMPARE(result(QString::fromLatin1(no)), QStringLiteral("旧|5|1"));
}

void TestExpressChoice::orderWindowCommandAndCollectionRun()
{
    m_f->exec({"INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')"});
    line("H-1", "H", 1);
    line("H-2", "H", 1, 1, 0, 100, 60, true);
    line("J-1", "J", 1, 1, 0, 100, 60, true);
    auto *w = m_f->open<TfrmOrder>();
    // The list may not be active as soon as the window opens, so the test waits up to 5 s.
    QVERIFY(QTest::qWaitFor([w] { return w->AdoItem->isActive(); }, 5000));
    // The window unticks the list when it opens; a run ticks what it collected.
    m_f->exec({"UPDATE [Order] SET IsGet=1 WHERE OrderNO IN ('H-2', 'J-1')"});
    // After a collection run: only the collected lines; H-2's first line was not collected.
    w->ChooseExpressAndPostage();
    QCOMPARE(result("J-1"), QStringLiteral("圆通|0|40"));
    // H-2 stays as it was, like E-2 earlier, because its first line H-1 was not in the run.
    QCOMPARE(result("H-1"), QStringLiteral("旧|5|1"));
    QCOMPARE(result("H-2"), QStringLiteral("旧|5|1"));
    // The dataset's controls must be enabled again after the run.
    QVERIFY(!w->AdoItem->controlsDisabled());

    // The command runs over every listed line and shows the result.
    QVERIFY(w->bbPostage->isEnabled());
    w->bbPostage->trigger();
    QCOMPARE(result("H-1"), QStringLiteral("圆通|0|40"));
    QCOMPARE(result("H-2"), QStringLiteral("圆通|5|1"));
    // Locating H-2 in the window's dataset and reading 圆通 shows the list was reloaded after the
    // command.
    QVERIFY(w->AdoItem->locate("OrderNO", {"H-2"}));
    QCOMPARE(w->AdoItem->fieldByName("Express").asString(), QStringLiteral("圆通"));
}

void TestExpressChoice::commandWithoutPostageRulesSaysSo_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("express");
    QTest::addColumn<bool>("warned");
    // With no Postage rows the recommended flag 0 line gets no company and one warning.
    QTest::newRow("no postage rules") << QStringList{"DELETE FROM Postage"} << QString() << true;
    QTest::newRow("postage rules") << QStringList() << QStringLiteral("圆通") << false;
    // A flag naming its company needs no postage rule.
    QTest::newRow("flag names the company")
        << QStringList{"DELETE FROM Postage", "INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (0, 0, '灰', '中通')"}
        << QStringLiteral("中通") << false;
}

// 计算邮资、选用快递 from the list's pop-up menu: where the choice needs postage
// rules and there are none, the clerk is told where to set them.
void TestExpressChoice::commandWithoutPostageRulesSaysSo()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, express);
    QFETCH(bool, warned);
    m_f->exec(setup);
    line("K-1", "K", 0, 1, 0.5);
    auto *w = m_f->open<TfrmOrder>();
    QVERIFY(QTest::qWaitFor([w] { return w->AdoItem->isActive() && w->AdoItem->recordCount() == 1; }, 5000));
    ScriptedDialogs dialogs;
    DataGrid *grid = w->DBGrid1;
    // QTest mouse presses do not produce context menu events, so one is sent to the viewport by
    // hand between press and release, at the centre of the first cell.
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(w->PopupMenu1->isVisible());
    // Clicks the bbPostage entry where the menu draws it.
    QTest::mouseClick(w->PopupMenu1, Qt::LeftButton, {}, w->PopupMenu1->actionGeometry(w->bbPostage).center());
    // The company part of result: |0|40 gives an empty string, 中通|0|40 gives 中通.
    QTRY_COMPARE(result("K-1").section(QLatin1Char('|'), 0, 0), express);
    // A short wait lets a warning shown after the write reach the script before it is checked.
    QTest::qWait(50);
    if (!warned) {
        // On failure the message shows the text of the last dialog.
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        return;
    }
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().icon, Dialogs::Warning);
    // The warning must name 邮资设定, where postage rules are set.
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("邮资设定")), qPrintable(dialogs.lastText()));
}

void TestExpressChoice::flagColumnTakesOnlyFlagNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("flag");
    // The flag is the name's place in the pick list, 灰 0, 红 1, 黄 2, 绿 3, 蓝 4 as in the rows used
    // above; 橙 is not in the list and leaves -1.
    QTest::newRow("blue") << "蓝" << true << 4;
    QTest::newRow("grey") << "灰" << true << 0;
    QTest::newRow("orange") << "橙" << false << -1;
}

void TestExpressChoice::flagColumnTakesOnlyFlagNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, stored);
    QFETCH(int, flag);
    // The T_System row of type 快递公司 is where the Express pick list takes 圆通 from, after 让系统推荐; the
    // ChooseExpress row with flag -1 and name 无 is the record being edited.
    m_f->exec({"INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES ('1', '圆通', '快递公司', 'a')",
               "INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (-1, -1, '无', '圆通')"});
    ScriptedDialogs dialogs;
    auto *w = m_f->open<TfrmChooseExpress>();
    QCOMPARE(w->DBGrid1->column("SellTag_Name").pickList(), (QStringList{"灰", "红", "黄", "绿", "蓝", "紫"}));
    QCOMPARE(w->DBGrid1->column("Express").pickList(), (QStringList{"让系统推荐", "圆通"}));
    w->AdoItem->edit();
    w->AdoItem->fieldByName("SellTag_Name").setText(typed);
    QCOMPARE(w->AdoItem->fieldByName("SellTag").asInteger(), flag);
    // SerialNo follows SellTag on every typed name, including the rejected one, which leaves both
    // at -1.
    QCOMPARE(w->AdoItem->fieldByName("SerialNo").asInteger(), flag);
    QCOMPARE(w->AdoItem->fieldByName("SellTag_Name").asString(), stored ? typed : QStringLiteral("无"));
    QCOMPARE(dialogs.shown().size(), stored ? 0 : 1);
    if (!stored) {
        QCOMPARE(dialogs.lastText(), QStringLiteral("[旗子]的值输入错误，请核对！"));
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("警告"));
    }
}

QTEST_MAIN(TestExpressChoice)
#include "tst_expresschoice.moc"
