// Shipping through the consign page in the workbench's browser against the
// fake site: each way of filling the form, the page kinds, a lost login, a page
// that never comes, and F10.
#include "foundation/DataModule.h"
#include "orders/shipping/ConsignPage.h"
#include "orders/shipping/SaleZTC.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeConsignPages.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/orders/ShippingFixture.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace ShippingFixture;

// Holds one fake site and its page set for the whole test case, while the window fixture and
// scripted dialogs are rebuilt for each test function by init and dropped again by cleanup.
class TestConsignPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void shipsEachWay_data();
    void shipsEachWay();
    void loginPageStopsTheRun();
    void slowPageGivesUp();
    void stopEndsTheRun();

private:
    TfrmSaleZTC *openWorkbench();
    void setWaitSeconds(int seconds);

    FakeSellerSite m_site;
    std::unique_ptr<FakeConsignPages> m_pages;
    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestConsignPage::initTestCase()
{
    // The fake site must be listening before the pages are attached to its server; a failed listen
    // ends the test case here.
    QVERIFY(m_site.listen());
    m_pages = std::make_unique<FakeConsignPages>(m_site.server());
    // Browser storage goes into the temporary folder, which lives as long as the test object.
    Browser::setStorageFolder(m_profile.path());
}

void TestConsignPage::init()
{
    // Resets the fake pages before each function, since the checks below read their visits and
    // submissions.
    m_pages->reset();
    // The logistics host points the workbench at the fake site; the 30 s page wait is what
    // stopEndsTheRun measures against, and slowPageGivesUp lowers it to 1 s.
    m_fx = std::make_unique<WindowFixture>(QStringList{"LogisticsHost=" + m_site.host(), "PageWaitSeconds=30"});
    QVERIFY(m_fx->isValid());
    // State numbers the runs read: 2 for waiting to ship and 3 for shipped, the values the tests
    // compare OrderStateNO with.
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    // A new dialog script and an empty history per function, so Dialogs::history() holds only the
    // dialogs of the current run.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::clearHistory();
}

void TestConsignPage::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
}

void TestConsignPage::setWaitSeconds(int seconds)
{
    // Overrides the fixture's PageWaitSeconds in the user section of the settings file; called
    // before the workbench is opened.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"),
                                           QString::number(seconds));
}

TfrmSaleZTC *TestConsignPage::openWorkbench()
{
    // Loads all orders into the list first, so Start has lines to ship.
    auto *w = m_fx->open<TfrmSaleZTC>();
    w->bbGetAllExecute();
    return w;
}

void TestConsignPage::shipsEachWay_data()
{
    // kind is a FakeConsignPages kind as int; refusal, when not empty, is the text the fake page
    // answers with; result and state are the expected FH_Error and OrderStateNO.
    QTest::addColumn<QString>("orderNO");
    QTest::addColumn<QString>("listNO");
    QTest::addColumn<QString>("express");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("submitted");   // mode, then name=value pairs that must be in the form
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("state");

    const int form = FakeConsignPages::Form;
    QTest::newRow("listed company") << "500-1" << "500" << "圆通快递" << "123" << form << ""
                                    << QStringList{"offline:YTO", "offlineMailNoYTO=123"} << "自动发货成功" << 3;
    QTest::newRow("other company") << "501" << "501" << "龙邦" << "456" << form << ""
                                   << QStringList{"other", "logis:LeSelector=LBEX", "logis:other=456"} << "自动发货成功" << 3;
    QTest::newRow("company in no table")
        << "502" << "502" << "某某快递" << "789" << form << ""
        << QStringList{"other", "logis:LeSelector=OTHER", "logis:LeText=某某快递", "logis:other=789"} << "自动发货成功" << 3;
    QTest::newRow("no logistics") << "503" << "503" << "无需物流" << "" << form << "" << QStringList{"none"}
                                  << "自动发货成功" << 3;
    QTest::newRow("refused") << "504" << "504" << "申通" << "9" << form << "运单号不符合规则"
                             << QStringList{"offline:STO", "offlineMailNoSTO=9"} << "运单号不符合规则" << 2;
    // Shipped and OtherShop pages receive no form, so their submitted lists are empty.
    QTest::newRow("already shipped") << "505" << "505" << "申通" << "9" << int(FakeConsignPages::Shipped) << ""
                                     << QStringList{} << "已发货" << 3;
    QTest::newRow("other shop") << "506" << "506" << "申通" << "9" << int(FakeConsignPages::OtherShop) << ""
                                << QStringList{} << "非当前店铺的订单" << 2;
    // With no ListNO the trade comes from OrderNO: 123-2 ships trade 123.
    QTest::newRow("trade key from a further line") << "123-2" << "" << "EMS" << "E1" << form << ""
                                                   << QStringList{"offline:EMS", "offlineMailNoEMS=E1"} << "自动发货成功" << 3;
}

void TestConsignPage::shipsEachWay()
{
    QFETCH(QString, orderNO);
    QFETCH(QString, listNO);
    QFETCH(QString, express);
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(QString, refusal);
    QFETCH(QStringList, submitted);
    QFETCH(QString, result);
    QFETCH(int, state);
    // Cuts OrderNO at its first dash: 123-2 gives index 3 and trade 123; an OrderNO with no dash
    // gives index -1, and left(-1) keeps the whole string.
    const QString trade = listNO.isEmpty() ? orderNO.left(orderNO.indexOf('-')) : listNO;
    m_pages->setKind(trade, FakeConsignPages::Kind(kind));
    if (!refusal.isEmpty())
        m_pages->refuse(trade, refusal);
    insert({orderNO, listNO, express, number});
    if (!listNO.isEmpty())   // a further line of the same trade, not listed itself
        insert({listNO + "-9", listNO, express, number, QStringLiteral("店A"), 1, 2, false});

    TfrmSaleZTC *w = openWorkbench();
    w->bbStartExecute();

    // Every row, including the ones that submit nothing, must have loaded the consign page of its
    // trade.
    QVERIFY(m_pages->visits().contains(trade));
    if (submitted.isEmpty()) {
        QVERIFY(m_pages->submissions().isEmpty());
    } else {
        QVERIFY(!m_pages->submissions().isEmpty());
        const FakeConsignPages::Submission s = m_pages->submissions().first();
        QCOMPARE(s.trade, trade);
        QCOMPARE(s.mode, submitted.first());
        for (const QString &pair : submitted.mid(1)) {
            // Splits at the first '=': logis:LeSelector=LBEX compares field logis:LeSelector with
            // LBEX.
            const int eq = int(pair.indexOf('='));
            QCOMPARE(s.field(pair.left(eq)), pair.mid(eq + 1));
        }
    }
    QCOMPARE(value(orderNO, "FH_Error").toString(), result);
    QCOMPARE(value(orderNO, "OrderStateNO").toInt(), state);
    // The further line takes the same state as the line that was shipped.
    if (!listNO.isEmpty())
        QCOMPARE(value(listNO + "-9", "OrderStateNO").toInt(), state);
    if (result == QStringLiteral("已发货"))   // the state text stays as it was
        QCOMPARE(value(orderNO, "OrderState").toString(), QStringLiteral("等待发货"));
    // No row may raise a dialog, and the window must be closable again once the run is over.
    QVERIFY(Dialogs::history().isEmpty());
    QVERIFY(w->FCanClose);
}

void TestConsignPage::loginPageStopsTheRun()
{
    insert({"601", "601", "圆通", "Y1", QStringLiteral("店A"), 1});
    insert({"602", "602", "圆通", "Y2", QStringLiteral("店A"), 2});
    insert({"603", "603", "圆通", "Y3", QStringLiteral("店A"), 3});
    // Only 602's page is a login page; the run must stop there without writing to it or to any
    // order after it.
    m_pages->setKind("602", FakeConsignPages::Login);

    TfrmSaleZTC *w = openWorkbench();
    w->bbStartExecute();

    QCOMPARE(value("601", "OrderStateNO").toInt(), 3);
    QVERIFY(value("602", "FH_Error").isNull());
    QVERIFY(value("603", "FH_Error").isNull());
    QVERIFY(!m_pages->visits().contains("603"));
    QVERIFY(Dialogs::history().isEmpty());
    // The browser is left on the login page rather than moved on.
    QVERIFY(TDM::GetBrowserHtml(w->WebBrowser1).contains(QStringLiteral("安全控件登录")));
}

void TestConsignPage::slowPageGivesUp()
{
    // A 1 s wait keeps the five loads of the stalled page short.
    setWaitSeconds(1);
    // The list opens on 700, so every visit of 701 is the run's.
    insert({"700", "700", "圆通", "Y0", QStringLiteral("店A"), 1});
    insert({"701", "701", "圆通", "Y1", QStringLiteral("店A"), 2});
    insert({"702", "702", "圆通", "Y2", QStringLiteral("店A"), 3});
    m_pages->setKind("701", FakeConsignPages::Never);

    TfrmSaleZTC *w = openWorkbench();
    w->bbStartExecute();

    QCOMPARE(value("700", "OrderStateNO").toInt(), 3);
    // Giving up shows exactly one dialog, the slow-network message, and ends the run before 702.
    QCOMPARE(Dialogs::history().size(), 1);
    QCOMPARE(Dialogs::history().first().text, QStringLiteral("网速太慢，打开网页失败，请重试！"));
    QCOMPARE(m_pages->visits().count("701"), 5);   // the first load and four reloads
    QVERIFY(!m_pages->visits().contains("702"));
    QVERIFY(value("701", "FH_Error").isNull());
    QVERIFY(w->FCanClose);
}

void TestConsignPage::stopEndsTheRun()
{
    insert({"801", "801", "圆通", "Y1", QStringLiteral("店A"), 1});
    insert({"802", "802", "圆通", "Y2", QStringLiteral("店A"), 2});
    m_pages->setKind("801", FakeConsignPages::Never);

    TfrmSaleZTC *w = openWorkbench();
    // Both flags start as failures for the checks below, so a timer that never fires fails the
    // test.
    bool closedDuringRun = true, stopShown = false;
    // The timer can only fire during the run if bbStartExecute keeps the event loop turning; at
    // 500 ms it checks that Stop shows, that closing is refused while running, then presses Stop.
    QTimer::singleShot(500, w, [&] {
        stopShown = w->bbStop->isVisible();
        w->close();
        closedDuringRun = !w->isVisible();
        w->bbStop->trigger();
    });
    QElapsedTimer t;
    t.start();
    w->bbStartExecute();

    // Stopped, not waited out (a stalled page is waited on for 30 s).
    QVERIFY(t.elapsed() < 25000);
    QVERIFY(stopShown);
    QVERIFY(!closedDuringRun);
    // Stopping ends the run: 802 is never loaded and 801, stuck on its page, gets no FH_Error.
    QVERIFY(!m_pages->visits().contains("802"));
    QVERIFY(value("801", "FH_Error").isNull());
    QVERIFY(Dialogs::history().isEmpty());
    QVERIFY(w->FCanClose);
    // Afterwards Start is back, visible and enabled.
    QVERIFY(w->bbStart->isVisible() && w->bbStart->isEnabled());
}

QTEST_MAIN(TestConsignPage)
#include "tst_consignpage.moc"
