// The page collection run against the fake seller site: list pages, detail pages
// once each, paging ends, flag boxes, counts, and every way a run ends.
#include "foundation/DataModule.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeSellerRules.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using CollectFixture::rows;

// Drives a PageCollector over two browsers against a local fake seller site; init rebuilds the
// folder, site switches and collector before each test, and cleanup tears them down.
class TestPageCollect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threePagesEveryOrderOnce();
    void pagingEnds_data();
    void pagingEnds();
    void flagBoxes_data();
    void flagBoxes();
    void refreshCounts();
    void lostLoginKeepsEarlierRows();
    void timeOutStopsTheRun();
    void stopCommand();
    void handOverDuringARunWaits();
    void savedPageFile_data();
    void savedPageFile();
    void unreadableFile();

private:
    void openList(int page = 1);
    void run();
    QStringList collectedOrders() { return rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"); }

    // Settings in this folder point both the seller and login hosts at the fake site; it is
    // recreated for every test.
    std::unique_ptr<ProgramFolder> m_folder;
    FakeSellerSite m_site;
    // Browser storage for the whole test case, set once in initTestCase.
    QTemporaryDir m_profile;
    std::unique_ptr<Browser> m_page, m_detail;
    std::unique_ptr<PageCollector> m_collector;
    // Last text the collector reported per panel index: panel 1 holds the collected count and
    // panel 2 the updated count.
    QMap<int, QString> m_panels;
    // How many times the collector said no order carried a ticked flag.
    int m_noFlagReports = 0;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestPageCollect::initTestCase()
{
    // The site must listen before any address is built from its host.
    QVERIFY(m_site.listen());
    Browser::setStorageFolder(m_profile.path());
}

void TestPageCollect::init()
{
    // Thirty seconds is the usual page wait; timeOutStopsTheRun writes 1 to the settings file
    // after this.
    m_folder = std::make_unique<ProgramFolder>(
        QStringList{"SellerHost=" + m_site.host(), "LoginHost=" + m_site.host(), "PageWaitSeconds=30"});
    QVERIFY(m_folder->connect());
    FakeSellerRules::install();
    // Nine orders at three per page give list pages 1 to 3 holding 1001 to 1009.
    m_site.setOrders(FakeSellerSite::numberedOrders(9), 3);
    // The site object outlives each test, so every switch a test may flip is set back here.
    m_site.setOpenSession(true);
    m_site.expireSessionAfterDetails(-1);
    m_site.setSelfLinkingLastPage(false);
    m_site.setScriptPaging(false);
    m_site.unstall();
    m_site.resetRecords();
    m_page = std::make_unique<Browser>();
    m_detail = std::make_unique<Browser>();
    m_collector = std::make_unique<PageCollector>(m_page.get(), m_detail.get());
    // Options go back to their defaults, with paging on unless a test turns it off.
    m_collector->options = CollectOptions();
    m_collector->options.autoNextPage = true;
    m_panels.clear();
    m_noFlagReports = 0;
    m_collector->host.panel = [this](int panel, int, const QString &text) { m_panels[panel] = text; };
    m_collector->host.reportNoFlaggedOrders = [this] { ++m_noFlagReports; };
    // The global run state is reset so a stop or running flag left by an earlier test cannot leak
    // in.
    CollectRun = TCollectRun();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::clearHistory();
}

void TestPageCollect::cleanup()
{
    m_dialogs.reset();
    // The collector holds raw pointers to both browsers, so it goes before them; DM is deleted and
    // nulled before the folder is removed.
    m_collector.reset();
    m_detail.reset();
    m_page.reset();
    delete DM;
    DM = nullptr;
    m_folder.reset();
}

void TestPageCollect::openList(int page)
{
    // The spy exists before navigate so the completion signal cannot be missed.
    QSignalSpy done(m_page.get(), &Browser::documentComplete);
    // A fresh address each time, so no earlier copy of the page can answer.
    static int visit = 0;
    // The counter is static, so every call in the process gets a different query string.
    m_page->navigate(m_site.url(FakeSellerSite::ListPath + QStringLiteral("?page=%1&visit=%2").arg(page).arg(++visit)));
    QVERIFY(done.wait(15000));
    // A run reads the page text, so the page must be complete first.
    QVERIFY(m_collector->pageComplete());
}

void TestPageCollect::run()
{
    // The run finishes inside this call, so the running flag must already be clear when it
    // returns.
    m_collector->CollectFromPages(m_collector->GetCurrentPageText());
    QVERIFY(!CollectRun.CollectRunning);
}

void TestPageCollect::threePagesEveryOrderOnce()
{
    openList();
    run();
    // Page 1 was opened by openList and pages 2 and 3 by paging, and none of them twice.
    QCOMPARE(m_site.listPagesServed(), (QList<int>{1, 2, 3}));
    QStringList expected;
    for (int no = 1001; no <= 1009; ++no) {
        expected << QString::number(no);
        QCOMPARE(m_site.detailRequests(QString::number(no)), 1);
    }
    QCOMPARE(collectedOrders(), expected);
    QCOMPARE(rows("SELECT TaobaoName, ProductText, Price, Pic_ID, IsGet FROM [Order] WHERE OrderNO='1004'"),
             QStringList{"buyer_1004|宝贝1004|13|1004.jpg_sum.jpg|True"});
    // Panel 1 counts all nine orders from the three pages.
    QCOMPARE(m_panels.value(1), QStringLiteral("采集数:9"));
    // The pictures of each page were fetched after its detail pages.
    QVERIFY(QFile::exists(AppPath + "GoodsPic/1009.jpg_sum.jpg"));
    QVERIFY(QFile::exists(AppPath + "GoodsPic/1001.jpg_160x160.jpg"));
    QVERIFY(Dialogs::history().isEmpty());
}

void TestPageCollect::pagingEnds_data()
{
    // Three ways the last page can show it has no next page; each must stop after page 3 with nine
    // details.
    QTest::addColumn<bool>("selfLink");
    QTest::addColumn<bool>("scriptLinks");
    QTest::newRow("class=disabled") << false << false;
    QTest::newRow("last page links to itself") << true << false;
    QTest::newRow("script links, last one does nothing") << false << true;
}

void TestPageCollect::pagingEnds()
{
    QFETCH(bool, selfLink);
    QFETCH(bool, scriptLinks);
    m_site.setSelfLinkingLastPage(selfLink);
    m_site.setScriptPaging(scriptLinks);
    openList();
    run();
    QCOMPARE(m_site.listPagesServed(), (QList<int>{1, 2, 3}));
    QCOMPARE(m_site.detailRequestCount(), 9);
    QCOMPARE(collectedOrders().size(), 9);
}

void TestPageCollect::flagBoxes_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("orders");
    // Flags cycle 0..5 over 1001..1009.
    QTest::newRow("none ticked: all") << QList<int>{} << QStringList{"1001", "1002", "1003"};
    // Flags 0 and 1 belong to 1001 and 1002.
    QTest::newRow("red and grey") << QList<int>{0, 1} << QStringList{"1001", "1002"};
    // Flag 5 is 1006 on page 2, so page 1 yields nothing and a no-flag report is expected.
    QTest::newRow("purple, not on the page") << QList<int>{5} << QStringList{};
}

void TestPageCollect::flagBoxes()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, orders);
    for (int tag : ticked)
        m_collector->options.flags[tag] = true;
    m_collector->options.autoNextPage = false;
    openList();
    run();
    QCOMPARE(collectedOrders(), orders);
    QCOMPARE(m_site.detailRequestCount(), orders.size());
    // Exactly one no-flag report when nothing is collected, and none otherwise.
    QCOMPARE(m_noFlagReports, orders.isEmpty() ? 1 : 0);
}

void TestPageCollect::refreshCounts()
{
    m_collector->options.autoNextPage = false;
    openList();
    run();
    QCOMPARE(m_panels.value(1), QStringLiteral("采集数:3"));
    // Snapshot of each order's flag, to compare after the orders are written again.
    const QStringList flags = rows("SELECT OrderNO, SellTag FROM [Order] ORDER BY OrderNO");
    // One more on the page now, and 1002 dearer; 1001 and 1003 as they were.
    QList<FakeSellerSite::Order> orders = FakeSellerSite::numberedOrders(4);
    orders[1].price = QStringLiteral("19.00");
    // Four per page puts all four orders on one list page.
    m_site.setOrders(orders, 4);
    m_collector->options.refresh = true;
    openList();
    run();
    // Only 1004 is new; 1002 counts as updated, while 1001 and 1003 are unchanged and counted
    // nowhere.
    QCOMPARE(m_panels.value(1), QStringLiteral("采集数:1"));
    QCOMPARE(m_panels.value(2), QStringLiteral("更新数:1"));
    // Written again, a line keeps the flag its list row gives.
    QCOMPARE(rows("SELECT OrderNO, SellTag FROM [Order] WHERE OrderNO <> '1004' ORDER BY OrderNO"), flags);
    // Without refresh the lines found again are only marked, not counted.
    m_collector->options.refresh = false;
    openList();
    run();
    QCOMPARE(m_panels.value(1), QStringLiteral("采集数:0"));
    // All four rows are marked as repeats on the third pass.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order] WHERE isRepeat=1"), QStringList{"4"});
    QCOMPARE(collectedOrders().size(), 4);
}

void TestPageCollect::lostLoginKeepsEarlierRows()
{
    // The session ends after two detail pages, so the login check fails on the third.
    m_site.expireSessionAfterDetails(2);
    openList();
    run();
    // Rows saved before the login was lost stay in the table.
    QCOMPARE(collectedOrders(), (QStringList{"1001", "1002"}));
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("未检测到登录标识，可能已退出网店，采集被迫中止！\r\n请重新登录网店，再继续采集！"));
    QCOMPARE(Dialogs::history().last().caption, QStringLiteral("采集异常"));
    // Completed all the same: the rows are ticked as collected.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order] WHERE IsGet=1"), QStringList{"2"});
    // After the abort no further list page is requested.
    QCOMPARE(m_site.listPagesServed(), QList<int>{1});
}

void TestPageCollect::timeOutStopsTheRun()
{
    // Every detail load stalls, so each one times out.
    m_site.stall(FakeSellerSite::DetailPath);
    // The wait is written to the settings file after init, and the one-second wait is what the run
    // applies.
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"), 1);
    openList();
    run();
    // One load and four reloads of a second each, then the warning.
    QCOMPARE(m_site.detailRequestCount(), 0);
    // First the slow-network warning, then the stop message.
    QCOMPARE(Dialogs::history().size(), 2);
    QCOMPARE(Dialogs::history().first().text, QStringLiteral("网速太慢，打开网页失败，请重试！"));
    // The run's message names what the stop left.
    QCOMPARE(Dialogs::history().last().text, QStringLiteral("采集已停止，下列订单未采集：\r\n1001，1002，1003"));
    QVERIFY(CollectRun.StopCollect);
    QVERIFY(collectedOrders().isEmpty());
    QCOMPARE(m_site.listPagesServed(), QList<int>{1});
    // At least one list page and five detail attempts.
    QVERIFY(m_site.server().requests().size() >= 6);
}

void TestPageCollect::stopCommand()
{
    // F10 while the third detail page loads.
    auto c = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [this] {
        if (m_site.server().lastRequest().query.contains("bizOrderId=1003"))
            CollectRun.StopCollect = true;
    });
    openList();
    run();
    // Disconnected so the lambda cannot fire in later tests.
    disconnect(c);
    QCOMPARE(collectedOrders(), (QStringList{"1001", "1002"}));
    QCOMPARE(m_site.listPagesServed(), QList<int>{1});
    // A stop leaves the page's queued pictures undownloaded.
    QVERIFY(!QFile::exists(AppPath + "GoodsPic/1001.jpg_sum.jpg"));
}

void TestPageCollect::handOverDuringARunWaits()
{
    // The hand-over is the raw page as another browser has it.
    m_site.setOrders(FakeSellerSite::numberedOrders(3, 2001) + FakeSellerSite::numberedOrders(3, 1001), 3);
    m_collector->options.autoNextPage = false;
    // Handed over while the second detail page loads; Timer1 ticks meanwhile.
    auto c = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [this] {
        // The waiting flag makes this fire only once, whatever later requests come in.
        if (!m_site.server().lastRequest().query.contains("bizOrderId=2002") || ClipboardPageWaiting)
            return;
        // The hand-over text is the page address followed straight by its HTML.
        ClipboardPageText = m_site.url(FakeSellerSite::ListPath + "?page=2")
            + "<html><body><table class=\"orders\">"
              "<tr class=\"order\"><td>订单号：1002</td><td>flag=1;</td>"
              "<td><a href=\"../detail/trade_item_detail.htm?bizOrderId=1002\">详情</a></td></tr>"
              "</table><a href=\"/member/logout.jhtml\">退出</a></body></html>";
        ClipboardPageWaiting = true;
        // Queued through the event loop, so PickUpHandover is called while the run is still going.
        QTimer::singleShot(0, m_collector.get(), &PageCollector::PickUpHandover);
    });
    openList();
    run();
    disconnect(c);
    QCOMPARE(collectedOrders(), (QStringList{"2001", "2002", "2003"}));
    QVERIFY(ClipboardPageWaiting);   // it waited for the run's end
    m_collector->options.autoNextPage = true;
    // Picked up after the run has ended, the hand-over collects 1002 from the handed page only.
    m_collector->PickUpHandover();
    QVERIFY(!ClipboardPageWaiting);
    QVERIFY(ClipboardPageText.isEmpty());
    QCOMPARE(collectedOrders(), (QStringList{"1002", "2001", "2002", "2003"}));
    // Collected without paging, and the box kept its state.
    QCOMPARE(m_site.listPagesServed(), QList<int>{1});
    QVERIFY(m_collector->options.autoNextPage);
}

void TestPageCollect::savedPageFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // %1 takes the address and %2 the charset named in the meta tag.
    const QString page = QStringLiteral("%1<html><head><meta charset=\"%2\"></head><body>"
                                        "<table><tr class=\"order\"><td>订单号：1003</td><td>flag=2;</td>"
                                        "<td><a href=\"../detail/trade_item_detail.htm?bizOrderId=1003\">详情</a></td></tr></table>"
                                        "<a href=\"list_sold_items.htm?page=2\">下一页</a></body></html>");
    // ADDRESS is swapped for the site host in savedPageFile.
    const QString address = QStringLiteral("ADDRESS") + FakeSellerSite::ListPath;
    // The same page once as GBK bytes, once as UTF-8 bytes.
    QTest::newRow("GBK") << Gbk::fromUnicode(page.arg(address, QStringLiteral("gbk")));
    QTest::newRow("UTF-8 marked") << page.arg(address, QStringLiteral("utf-8")).toUtf8();
}

void TestPageCollect::savedPageFile()
{
    QFETCH(QByteArray, bytes);
    // The placeholder is ASCII, so it has the same bytes in both encodings.
    bytes.replace("ADDRESS", m_site.host().toUtf8());
    const QString path = AppPath + QStringLiteral("saved.htm");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY(m_collector->CollectFile(path));
    QCOMPARE(collectedOrders(), QStringList{"1003"});
    // The product text matches the fake site's text for 1003.
    QCOMPARE(rows("SELECT ProductText FROM [Order]"), QStringList{"宝贝1003"});
    // The next-page link in the file is not followed.
    QVERIFY(m_site.listPagesServed().isEmpty());   // no paging from a file
    QVERIFY(m_collector->options.autoNextPage);
}

void TestPageCollect::unreadableFile()
{
    // A missing file returns false, shows a dialog and leaves no run behind.
    QVERIFY(!m_collector->CollectFile(AppPath + QStringLiteral("missing.htm")));
    QVERIFY(m_dialogs->lastText().startsWith(QStringLiteral("无法读取文件")));
    QVERIFY(!CollectRun.CollectRunning);
}

int main(int argc, char **argv)
{
    // This attribute must be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPageCollect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagecollect.moc"
