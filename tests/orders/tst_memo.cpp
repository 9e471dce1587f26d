// Seller flags and memos: the memo page of the fake seller site behind the
// engine's "旗子" during an open-API collection, and "同步" on the detail tab
// against the fake gateway.
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/SellerMemoPage.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/orders/ApiFixture.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using CollectFixture::rows;

// Each test row gets a fresh window fixture, fake gateway and scripted dialog recorder from init,
// and loses them in cleanup. The fake seller site and the browser profile folder live for the
// whole run.
class TestMemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void memoPageFlag_data();
    void memoPageFlag();
    void stalledMemoPageWarnsAndStops();
    void collectionFlagsUnflaggedTradesOnce();
    void switchOffLoadsNoMemoPage();
    void sync_data();
    void sync();

private:

    // Started once in initTestCase. Its recorded requests, stalls and memo flags are reset in
    // init, so no row sees another row's traffic.
    FakeSellerSite m_site;
    // Temporary folder given to Browser as its storage before any page is made.
    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<FakeGateway> m_gw;
    // Created last in init, after the gateway and account are set up, so it records only the
    // dialogs that a test itself brings up.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

namespace {
// Builds a detail link that carries both biz_order_id and seller_id. The memoPageFlag rows pass it
// to RequestFlag, and the row without seller_id shows that no memo page is loaded without that
// part.
QString memoLink(const QString &tradeId)
{
    return QStringLiteral("http://x/detail?biz_order_id=%1&seller_id=88&x=1").arg(tradeId);
}
} // namespace

void TestMemo::initTestCase()
{
    // Listening must succeed before any row runs. The open session is set once here, not in init,
    // so every row runs against the same session.
    QVERIFY(m_site.listen());
    m_site.setOpenSession(true);
    // Browser storage is pointed at the temporary profile before any window exists.
    Browser::setStorageFolder(m_profile.path());
}

void TestMemo::init()
{
    // Each row starts with no recorded requests, no stalled path, an editable memo form and flag 0
    // on the site for sold-trade ids 0 to 9.
    m_site.resetRecords();
    m_site.unstall();
    m_site.setMemoEditable(true);
    for (int i = 0; i < 10; ++i)
        m_site.setMemoFlag(FakeGateway::soldTradeId(i), 0);
    // A page is waited on as long as the program waits: on a crowded machine a short
    // wait runs out and reloads a page that was merely slow.
    m_fx = std::make_unique<WindowFixture>(QStringList{"TradeHost=" + m_site.host(), "PageWaitSeconds=30"});
    // The window fixture is made with the site's host and the long page wait, and it must be valid
    // before the gateway is started.
    QVERIFY(m_fx->isValid());
    m_gw = std::make_unique<FakeGateway>();
    // The gateway, account and sold-trades rule are set up here, before any test opens its order
    // window.
    ApiFixture::startGateway(*m_gw);
    ApiFixture::addAccount();
    ApiFixture::installSoldTradesRule();
    // Collection state and settings go back to defaults, then both seller-flag switches are turned
    // on. Rows that test the off case clear isUpdateSellTag themselves.
    CollectRun = TCollectRun();
    SysParams = TSysParams();
    SysParams.isCJSellTag = true;
    SysParams.isUpdateSellTag = true;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // Dialog history from earlier rows is cleared, so the shown() counts below start from nothing.
    Dialogs::clearHistory();
}

void TestMemo::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
    m_gw.reset();
    // Defaults are restored so the switches changed by a row do not carry over to the next one.
    SysParams = TSysParams();
}

void TestMemo::memoPageFlag_data()
{
    QTest::addColumn<int>("siteFlag");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("submissions");
    QTest::addColumn<int>("pages");
    // Every row asks about trade T-100. answer is what RequestFlag returns: the site's own flag
    // when one is set, 3 when an unflagged trade is given green, 0 when updates are off, and empty
    // when the page has no memo form or cannot be built. pages counts memo-page loads, and it is 0
    // only for the link without seller_id.
    const QString link = memoLink(QStringLiteral("T-100"));
    QTest::newRow("red flag kept") << 1 << true << true << link << "1" << 0 << 1;
    QTest::newRow("unflagged gets green") << 0 << true << true << link << "3" << 1 << 1;
    QTest::newRow("unflagged, updates off") << 0 << true << false << link << "0" << 0 << 1;
    QTest::newRow("no memo form") << 0 << false << true << link << "" << 0 << 1;
    QTest::newRow("no seller id") << 0 << true << true << QStringLiteral("biz_order_id=T-100&") << "" << 0 << 0;
}

void TestMemo::memoPageFlag()
{
    QFETCH(int, siteFlag);
    QFETCH(bool, editable);
    QFETCH(bool, update);
    QFETCH(QString, request);
    QFETCH(QString, answer);
    QFETCH(int, submissions);
    QFETCH(int, pages);
    // The site state and the update switch are set before the window opens.
    m_site.setMemoFlag(QStringLiteral("T-100"), siteFlag);
    m_site.setMemoEditable(editable);
    SysParams.isUpdateSellTag = update;
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    QCOMPARE(w.MemoPage->RequestFlag(request), answer);
    QCOMPARE(m_site.memoPageRequests(), pages);
    QCOMPARE(m_site.memoSubmissions().size(), submissions);
    // A single submission carries the same flag 3 that the call returned in the green row.
    if (submissions == 1) {
        QCOMPARE(m_site.memoSubmissions().first().tradeId, QStringLiteral("T-100"));
        QCOMPARE(m_site.memoSubmissions().first().flag, 3);
    }
    // None of these rows stalls, so collection is not stopped and no dialog appears, not even when
    // the page lacks a form.
    QVERIFY(!CollectRun.StopCollect);
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestMemo::stalledMemoPageWarnsAndStops()
{
    // The memo path never answers. RequestFlag waits out its rounds, returns an empty flag, sets
    // StopCollect and shows exactly one warning.
    m_site.stall(FakeSellerSite::MemoPath);
    // Every round of a page that never comes is waited out: short rounds here.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"), QStringLiteral("2"));
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    QCOMPARE(w.MemoPage->RequestFlag(memoLink(QStringLiteral("T-1"))), QString());
    // Only the stall raises the global StopCollect flag. Every memoPageFlag row checks that it
    // stays clear.
    QVERIFY(CollectRun.StopCollect);
    QCOMPARE(m_dialogs->shown().size(), 1);
    // Text, caption and icon of the warning are all compared exactly.
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("网速太慢，打开网页失败，请重试！"));
    QCOMPARE(m_dialogs->shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(m_dialogs->shown().first().icon, Dialogs::Warning);
    // The ids go percent-encoded into the page's address.
    QCOMPARE(SellerMemoPage::BuildMemoUrl(QStringLiteral("biz_order_id=a b&seller_id=9/9&")),
             m_site.host() + QStringLiteral("/trade/memo/update_sell_memo.htm?biz_order_id=a%20b&seller_id=9%2F9&return_url=about:blank"));
}

void TestMemo::collectionFlagsUnflaggedTradesOnce()
{
    // The gateway offers the three sold trades that the query below expects. On the site, trade 0
    // already carries flag 1.
    m_gw->setSoldTrades({3, 0, 0});
    m_site.setMemoFlag(FakeGateway::soldTradeId(0), 1);
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    // Trade 0 keeps its 1 in SellTag. Trades 1 and 2, unflagged, are stored with 3.
    QCOMPARE(rows(QStringLiteral("SELECT OrderNO, SellTag FROM [Order] ORDER BY OrderNO")),
             (QStringList{FakeGateway::soldTradeId(0) + "|1", FakeGateway::soldTradeId(1) + "|3",
                          FakeGateway::soldTradeId(2) + "|3"}));
    // Two submissions, not three: the trade that was already flagged is not submitted, and each
    // unflagged trade is submitted once.
    QCOMPARE(m_site.memoSubmissions().size(), 2);
    QCOMPARE(m_site.memoFlag(FakeGateway::soldTradeId(1)), 3);
    QCOMPARE(m_site.memoFlag(FakeGateway::soldTradeId(0)), 1);
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestMemo::switchOffLoadsNoMemoPage()
{
    // With updating off, collection still stores both trades but loads no memo page at all, not
    // even to read the existing flags.
    SysParams.isUpdateSellTag = false;
    m_gw->setSoldTrades({2, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt(), 2);
    QCOMPARE(m_site.memoPageRequests(), 0);
}

void TestMemo::sync_data()
{
    QTest::addColumn<int>("orderKind");
    QTest::addColumn<QString>("seller");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("sent");        // memo.update requests
    QTest::addColumn<int>("sellTag");     // after, the line held 1
    QTest::addColumn<QString>("message"); // part of the message shown; empty: none
    // An empty memo is stored as NULL and must be sent with a reset field. A filled memo is sent
    // without reset.
    QTest::newRow("empty memo resets") << 0 << ApiFixture::Seller << "" << false << 1 << 4 << "";
    QTest::newRow("memo sent") << 0 << ApiFixture::Seller << "请发顺丰" << false << 1 << 4 << "";
    // The recorded error answer leaves the line's flag at 1, and the dialog text begins with the
    // API error prefix.
    QTest::newRow("error keeps the flag") << 0 << ApiFixture::Seller << "x" << true << 1 << 1 << "API返回错误:";
    // Order kind 2 belongs to another platform, so nothing goes to the gateway and nothing is
    // said.
    QTest::newRow("other platform") << 2 << ApiFixture::Seller << "x" << false << 0 << 1 << "";
    // A seller with no account keys sends nothing, and the dialog names that seller.
    QTest::newRow("seller without keys") << 0 << "别家店" << "x" << false << 0 << 1 << "别家店";
}

void TestMemo::sync()
{
    QFETCH(int, orderKind);
    QFETCH(QString, seller);
    QFETCH(QString, memo);
    QFETCH(bool, error);
    QFETCH(int, sent);
    QFETCH(int, sellTag);
    QFETCH(QString, message);
    // Another shop first, so the API tab's account is not the line's.
    ApiFixture::addAccount(QStringLiteral("另一店"), QStringLiteral("other-key"));
    // The line starts at SellTag 1, not flagged as the radio choice. An empty memo is written as
    // NULL rather than as an empty string.
    CollectFixture::insertRow(QStringLiteral("[Order]"),
                              {{"OrderNO", "T-200"}, {"ListNO", "T-200"}, {"OrderKind", orderKind}, {"SellerID", seller},
                               {"SellTag", 1}, {"Memo", memo.isEmpty() ? QVariant() : QVariant(memo)}, {"IsGet", 0},
                               {"isPrint", 0}});
    // Only the error row swaps the memo.update answer for a recorded invalid-session reply. The
    // other rows get the gateway's usual answer.
    if (error)
        m_gw->setAnswer(ShopApi::MemoUpdateMethod, FakeGateway::recordedAnswer(QStringLiteral("error.invalid-session.xml")));
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    // The line must be current in the list before the detail tab's sync button acts on it.
    QVERIFY(w.AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("T-200")}));
    w.RzPageControl1->setCurrentWidget(w.TabSheet2);
    // Radio index 4 is the chosen flag. The request must carry flag 4, and on success SellTag
    // becomes 4.
    w.RadioGroup3->setItemIndex(4);
    QVERIFY(w.SpeedButton2->isEnabled());
    w.SpeedButton2->click();

    // Each sent update is checked: it must be signed, use the main account's session rather than
    // the other shop added first, name tid T-200, carry flag 4 and hold the line's memo.
    const QList<FakeGateway::Request> updates = m_gw->memoUpdates();
    QCOMPARE(updates.size(), sent);
    if (sent == 1) {
        const FakeGateway::Request &r = updates.first();
        QVERIFY(r.signatureValid);
        QCOMPARE(r.field("session"), ApiFixture::Session);
        QCOMPARE(r.field("tid"), QStringLiteral("T-200"));
        QCOMPARE(r.field("flag"), QStringLiteral("4"));
        QCOMPARE(r.hasField("reset"), memo.isEmpty());
        QCOMPARE(r.field("memo"), memo);
    }
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT SellTag FROM [Order] WHERE OrderNO='T-200'")).toInt(), sellTag);
    // message is matched as part of the last dialog text, because the error text carries more
    // after its prefix.
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->shown().isEmpty());
    } else {
        QCOMPARE(m_dialogs->shown().size(), 1);
        QVERIFY2(m_dialogs->lastText().contains(message), qPrintable(m_dialogs->lastText()));
    }
}

QTEST_MAIN(TestMemo)
#include "tst_memo.moc"
