/*
 * Qt Test cases for ItemCollector's three entry points: API collection from a FakeGateway that
 * answers two methods, page collection through two Browser objects on a FakeSellerSite, and
 * collection from a saved HTML file. init gives each test a fresh ProgramFolder and resets the
 * shared CollectRun state. It also routes prompts into m_prompts, points the settings file at the
 * gateway and adds an account row. The host callbacks record log lines, panel texts and
 * completions, and the tests compare these with the database rows. cleanup tears down the
 * collector and browsers, then the global DM, then the gateway and folder.
 */
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/ini/IniFile.h"
#include "products/items/ItemCollect.h"
#include "platform/web/Browser.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/fakes/FakeSellerRules.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/ProgramFolder.h"
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using CollectFixture::insertRow;
using CollectFixture::rows;

// Collecting the shop's items through the open API on the fake gateway and from
// the fake seller site's pages: the items-on-sale answers and pages go through a
// list rule into Product (and ClientDataSet1 for the detail pass), each item's
// answer or page through a SKU rule into Product_Stock.
class TestCollectItems : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemsOfTwoPages();
    void skusOfEachItem();
    void errorAnswerEndsTheRun_data();
    void errorAnswerEndsTheRun();
    void closedPortEndsTheRun();
    void secondRunIsRefused();
    void repeatedItemsAreCounted_data();
    void repeatedItemsAreCounted();
    void pagesWithSkusAndPictures();
    void pagesWithoutSkus();
    void neverCompletingItemPage();
    void stopDuringAnItemPage();
    void savedPageKeepsPicturesInTheirFolder();

private:
    void installRules();
    void installPageRules();
    void openItemList();
    void useBrowsers();
    QByteArray onSaleAnswer(int page, int pageSize) const;
    static QByteArray itemAnswer(const QString &numIid);
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<FakeGateway> m_gw;
    std::unique_ptr<ItemCollector> m_collector;
    FakeSellerSite m_site;
    QTemporaryDir m_profile;
    // Created only by useBrowsers and handed to the page-collecting ItemCollector; null in the API
    // tests.
    std::unique_ptr<Browser> m_page, m_detail;
    // m_log keeps each log line without its bracketed prefix; m_prompts keeps each prompt text in
    // order.
    QStringList m_log, m_prompts;
    // Last text shown on each panel, keyed by panel number.
    QHash<int, QString> m_panels;
    int m_completed = 0;
    // Item count the fake on-sale answers report; 45 gives two pages of 40.
    int m_total = 45;
    // Page answered with an error response; 0 matches no page, since pages start at 1.
    int m_errorPage = 0;
};

// The gateway is given the same secret as the account row, so signed requests match.
static const QString AppKey = QStringLiteral("12345678");
static const QString Secret = QStringLiteral("secret");

void TestCollectItems::initTestCase()
{
    // One seller site and one browser storage folder serve every test in the class.
    QVERIFY(m_site.listen());
    Browser::setStorageFolder(m_profile.path());
}

void TestCollectItems::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    // CollectRun is global; resetting it keeps a running or stop flag set by one test out of the
    // next.
    CollectRun = TCollectRun();
    m_log.clear();
    m_prompts.clear();
    m_panels.clear();
    m_completed = 0;
    m_total = 45;
    m_errorPage = 0;
    // Each prompt is recorded and answered with the button it was given, so no dialog waits for
    // input.
    Prompt::install({[this](const QString &text, const QString &, Prompt::Icon, int, Prompt::Button b) {
                         m_prompts << text;
                         return b;
                     },
                     {}, {}, {}});
    m_gw = std::make_unique<FakeGateway>();
    QVERIFY(m_gw->listen());
    m_gw->setSecret(Secret);
    // The answer depends on the page_no and page_size the collector sends, so its paging decides
    // which items come back.
    m_gw->setAnswerer("taobao.items.onsale.get", [this](const FakeGateway::Request &r) {
        return onSaleAnswer(r.field("page_no").toInt(), r.field("page_size").toInt());
    });
    m_gw->setAnswerer("taobao.item.get", [](const FakeGateway::Request &r) { return itemAnswer(r.field("num_iid")); });
    // The API client finds the gateway through the settings file, so it reaches the fake one.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, m_gw->url().toString());
    insertRow("[Account]", {{"AccountType", "淘宝"}, {"UserName", "示例小店"}, {"AppKey", AppKey}, {"AppSecret", Secret},
                            {"SessionKey", "session"}});
    installRules();

    m_collector = std::make_unique<ItemCollector>();
    m_collector->options.appKey = AppKey;
    m_site.setOpenSession(true);
    // Clears any stall and the request counts of an earlier test; the site then lists 5 numbered
    // items, 3 per list page.
    m_site.unstall();
    m_site.resetRecords();
    m_site.setItems(FakeSellerSite::numberedItems(5), 3);
    m_collector->options.typeId = 7;
    ItemCollectHost &host = m_collector->host;
    host.log = [this](const QString &line, bool clear) {
        if (clear)
            m_log.clear();
        // A log line must have ']' at index 20 followed by a space, so the stored text starts at
        // index 22.
        QVERIFY(line.startsWith('[') && line.indexOf("] ") == 20);
        m_log << line.mid(22);
    };
    host.panel = [this](int panel, int, const QString &text) { m_panels[panel] = text; };
    host.complete = [this] { ++m_completed; };
}

void TestCollectItems::cleanup()
{
    // The collector and browsers go first, and DM is deleted and nulled before the gateway and
    // folder.
    m_collector.reset();
    m_detail.reset();
    m_page.reset();
    Prompt::install({});
    delete DM;
    DM = nullptr;
    m_gw.reset();
    m_folder.reset();
}

void TestCollectItems::installRules()
{
    FakeSellerRules::installItemApi();
}

QByteArray TestCollectItems::onSaleAnswer(int page, int pageSize) const
{
    // A page equal to m_errorPage gets an error response instead of items.
    if (page == m_errorPage)
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>7</code><msg>App Call Limited</msg>"
               "</error_response>";
    QByteArray items;
    // Page p lists items (p-1)*size+1 to min(total, p*size): with 45 items and size 40, page 1 has
    // 1–40 and page 2 has 41–45, each num_iid being 3000000 plus the number.
    for (int i = (page - 1) * pageSize + 1; i <= qMin(m_total, page * pageSize); ++i)
        items += QStringLiteral("<item><num_iid>%1</num_iid><title>宝贝%2</title><nick>示例小店</nick>"
                                "<outer_id>C%2</outer_id></item>")
                     .arg(3000000 + i)
                     .arg(i)
                     .toUtf8();
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><items_onsale_get_response><total_results>"
        + QByteArray::number(m_total) + "</total_results><items>" + items + "</items></items_onsale_get_response>";
}

QByteArray TestCollectItems::itemAnswer(const QString &numIid)
{
    QByteArray skus;
    // Two SKUs per item with quantities 10 and 20; for 3000002 the ids are 30000021 and 30000022
    // and the outer ids 3000002-1 and 3000002-2.
    for (int s = 1; s <= 2; ++s)
        skus += QStringLiteral("<sku><sku_id>%1%2</sku_id><outer_id>%1-%2</outer_id><quantity>%3</quantity></sku>")
                    .arg(numIid)
                    .arg(s)
                    .arg(s * 10)
                    .toUtf8();
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><item_get_response><item><num_iid>" + numIid.toUtf8()
        + "</num_iid><skus>" + skus + "</skus></item></item_get_response>";
}

void TestCollectItems::itemsOfTwoPages()
{
    QVERIFY(m_collector->runItemCollectFromApi());
    // 45 items at 40 per page take two requests, and each product row carries the options' typeId
    // 7.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 45);
    QCOMPARE(rows("SELECT ProductID, ProductText, ProductNO, TypeID, seller_nick FROM Product WHERE Num_iid='3000045'"),
             QStringList{"45|宝贝45|C45|7|示例小店"});
    QStringList pages;
    for (const FakeGateway::Request &r : m_gw->requests()) {
        QCOMPARE(r.apiMethod, QString("taobao.items.onsale.get"));
        QCOMPARE(r.field("page_size"), QString("40"));
        QCOMPARE(r.field("fields"), QString("cid,nick,num_iid,title,price,num,outer_id,pic_url"));
        QVERIFY(!r.hasField("q"));
        pages << r.field("page_no");
    }
    QCOMPARE(pages, (QStringList{"1", "2"}));
    // Log lines are compared exactly, so their wording and order are part of the check.
    QCOMPARE(m_log, (QStringList{"Api开始连接", "检测到45条,约2页需要采集", "正在采集1/2页...", "正在采集2/2页...", "采集完毕"}));
    QCOMPARE(m_panels.value(1), QString("采集数:45"));
    QCOMPARE(m_completed, 1);
    QVERIFY(!CollectRun.CollectRunning);
    QVERIFY(m_prompts.isEmpty());
}

void TestCollectItems::skusOfEachItem()
{
    // With collectSku on, each listed item gets its own item request, and the filter travels as q
    // on the list request.
    m_total = 3;
    m_collector->options.collectSku = true;
    m_collector->options.itemFilter = QStringLiteral("T恤");
    QVERIFY(m_collector->runItemCollectFromApi());
    QCOMPARE(m_gw->requests().first().field("q"), QString("T恤"));
    QStringList items;
    for (const FakeGateway::Request &r : m_gw->requests())
        if (r.apiMethod == "taobao.item.get")
            items << r.field("num_iid");
    QCOMPARE(items, (QStringList{"3000001", "3000002", "3000003"}));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 3);
    QCOMPARE(rows("SELECT Num_iid, ProductNO_D, Qty FROM Product_Stock WHERE Sku_id LIKE '3000002%' ORDER BY Sku_id"),
             (QStringList{"3000002|3000002-1|10", "3000002|3000002-2|20"}));
    // Three items with two SKUs each give six stock rows, and ClientDataSet1 holds no records
    // afterwards.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 6);
    QCOMPARE(DM->ClientDataSet1.recordCount(), 0);
}

void TestCollectItems::errorAnswerEndsTheRun_data()
{
    QTest::addColumn<int>("errorPage");
    QTest::addColumn<int>("products");
    QTest::addColumn<QStringList>("log");
    // An error on page 1 stops before any item is stored; on page 2 the 40 items of page 1 are
    // kept.
    QTest::newRow("first page") << 1 << 0 << QStringList{"Api开始连接", "API返回错误:App Call Limited"};
    QTest::newRow("second page") << 2 << 40
                                 << QStringList{"Api开始连接", "检测到45条,约2页需要采集", "正在采集1/2页...",
                                                "正在采集2/2页...", "API返回错误:App Call Limited"};
}

void TestCollectItems::errorAnswerEndsTheRun()
{
    QFETCH(int, errorPage);
    QFETCH(int, products);
    QFETCH(QStringList, log);
    m_errorPage = errorPage;
    // The run returns true even when the API answers with an error.
    QVERIFY(m_collector->runItemCollectFromApi());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), products);
    QCOMPARE(m_log.size(), log.size());
    // Each line only has to start with the expected text, so the error line may carry more after
    // the message.
    for (int i = 0; i < log.size(); ++i)
        QVERIFY2(m_log.at(i).startsWith(log.at(i)), qPrintable(m_log.at(i)));
    QVERIFY(!CollectRun.CollectRunning);
}

void TestCollectItems::closedPortEndsTheRun()
{
    // Binding a free port and closing it leaves a port where nothing listens, so the connection
    // fails.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey,
                                           QStringLiteral("http://127.0.0.1:%1/router/rest").arg(port));
    QVERIFY(m_collector->runItemCollectFromApi());
    QCOMPARE(m_log, QStringList{"Api开始连接"});
    QCOMPARE(m_prompts.size(), 1);   // the API client's own report
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 0);
    QVERIFY(!CollectRun.CollectRunning);
    // A failed connection never reaches the complete callback.
    QCOMPARE(m_completed, 0);
}

void TestCollectItems::secondRunIsRefused()
{
    CollectRun.CollectRunning = true;   // the order window's run
    // Both entry points refuse while the flag is set: one prompt each, no request sent, and the
    // flag left as it was.
    QVERIFY(!m_collector->runItemCollectFromApi());
    QVERIFY(!m_collector->runItemCollectFromPages(QStringLiteral("http://x/goods_on_sale.htm<BODY></BODY>")));
    QCOMPARE(m_prompts, (QStringList{"采集订单的正在任务执行中，请稍候！", "采集订单的正在任务执行中，请稍候！"}));
    QVERIFY(m_gw->requests().isEmpty());
    QVERIFY(CollectRun.CollectRunning);
}

void TestCollectItems::repeatedItemsAreCounted_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("collected");
    QTest::addColumn<QString>("repeated");
    QTest::newRow("skipped") << false << "采集数:0" << "重复放弃:3";
    QTest::newRow("refreshed") << true << "采集数:0" << "更新数:3";
}

void TestCollectItems::repeatedItemsAreCounted()
{
    QFETCH(bool, refresh);
    QFETCH(QString, collected);
    QFETCH(QString, repeated);
    m_total = 3;
    QVERIFY(m_collector->runItemCollectFromApi());
    // Renaming one of the 3 stored items shows whether the second run rewrites it: skipped repeats
    // keep the new name, refreshed ones get the answer's title back, and both count nothing as
    // newly collected.
    DM->ADOConnection1.exec("UPDATE Product SET ProductText='改名' WHERE Num_iid='3000001'");
    m_collector->options.refresh = refresh;
    QVERIFY(m_collector->runItemCollectFromApi());
    QCOMPARE(m_panels.value(1), collected);
    QCOMPARE(m_panels.value(2), repeated);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 3);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ProductText FROM Product WHERE Num_iid='3000001'").toString(),
             refresh ? QString("宝贝1") : QString("改名"));
}

void TestCollectItems::installPageRules()
{
    // Removes the rules installed by init so that only the page rules apply.
    DM->ADOConnection1.exec("DELETE FROM CJRuleConfig");
    DM->ADOConnection1.exec("DELETE FROM CJRule");
    FakeSellerRules::installItemPages();
}

void TestCollectItems::useBrowsers()
{
    installPageRules();
    m_page = std::make_unique<Browser>();
    m_detail = std::make_unique<Browser>();
    // The collector is rebuilt around the two browsers, keeping the host callbacks and options set
    // so far.
    const ItemCollectHost host = m_collector->host;
    const ItemCollectOptions options = m_collector->options;
    m_collector = std::make_unique<ItemCollector>(m_page.get(), m_detail.get());
    m_collector->host = host;
    m_collector->options = options;
    m_collector->options.autoNextPage = true;
    // Polled often, waited on as long as the program waits (30 s): a shorter wait
    // runs out on a crowded machine and reloads a page that was merely slow.
    m_collector->options.detailPollMs = 10;
    m_collector->options.detailPolls = 3000;
}

void TestCollectItems::openItemList()
{
    QSignalSpy done(m_page.get(), &Browser::documentComplete);
    // The rising visit number gives each navigation a different URL.
    static int visit = 0;
    m_page->navigate(m_site.url(FakeSellerSite::ItemListPath + QStringLiteral("?page=1&visit=%1").arg(++visit)));
    // Waits up to 15 s for the list page to finish loading.
    QVERIFY(done.wait(15000));
}

void TestCollectItems::pagesWithSkusAndPictures()
{
    useBrowsers();
    m_collector->options.collectSku = true;
    openItemList();
    // Collection starts from the text of the page the browser holds.
    QVERIFY(m_collector->runItemCollectFromPages(m_collector->currentPageText()));
    QVERIFY2(m_prompts.isEmpty(), qPrintable(m_prompts.join('|')));
    QCOMPARE(rows("SELECT Num_iid, ProductText, ProductNO, TypeID FROM Product ORDER BY Num_iid").size(), 5);
    QCOMPARE(rows("SELECT ProductText, Pic_ID FROM Product WHERE Num_iid='4000005'"),
             QStringList{"宝贝5|4000005.jpg_sum.jpg"});
    QCOMPARE(rows("SELECT Num_iid, ProductNO_D, Color, Spec, Qty FROM Product_Stock WHERE Sku_id='40000041'"),
             QStringList{"4000004|P4-R|红|M|4"});
    // Five items with two SKUs each give ten stock rows, and each item page is requested exactly
    // once.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 10);
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(m_site.itemRequests(QString::number(4000000 + n)), 1);
    // Pictures go to GoodsPic under the program folder, saved under more than one name per item.
    QVERIFY(QFile::exists(AppPath + "GoodsPic/4000001.jpg_sum.jpg"));
    QVERIFY(QFile::exists(AppPath + "GoodsPic/4000005.jpg_160x160.jpg"));
    QVERIFY(!CollectRun.CollectRunning);
    QCOMPARE(m_completed, 1);
}

void TestCollectItems::pagesWithoutSkus()
{
    useBrowsers();
    openItemList();
    QVERIFY(m_collector->runItemCollectFromPages(m_collector->currentPageText()));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 5);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 0);
    // Without collectSku no item page is opened.
    QCOMPARE(m_site.itemRequests("4000001"), 0);
    QCOMPARE(m_panels.value(1), QString("采集数:5"));
}

void TestCollectItems::neverCompletingItemPage()
{
    QList<FakeSellerSite::Item> items = FakeSellerSite::numberedItems(5);
    // The second item's page never finishes loading.
    items[1].completes = false;
    m_site.setItems(items, 3);
    useBrowsers();
    m_collector->options.collectSku = true;
    m_collector->options.detailPolls = 20;   // rounds of 200 ms
    openItemList();
    QVERIFY(m_collector->runItemCollectFromPages(m_collector->currentPageText()));
    // When the polls run out, the run prompts and sets StopCollect, skips item 3 and the next list
    // page, and keeps item 1's two SKUs and the first page's 3 products.
    QCOMPARE(m_prompts, QStringList{"网速太慢，打开网页失败，请重试！"});
    QVERIFY(CollectRun.StopCollect);
    QCOMPARE(m_site.itemRequests("4000003"), 0);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock WHERE Num_iid='4000001'").toInt(), 2);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 3);   // no next page
    QVERIFY(!CollectRun.CollectRunning);
}

void TestCollectItems::stopDuringAnItemPage()
{
    QList<FakeSellerSite::Item> items = FakeSellerSite::numberedItems(5);
    items[1].completes = false;
    m_site.setItems(items, 3);
    useBrowsers();
    m_collector->options.collectSku = true;
    QTimer stopper;
    // The stop is set only after item 2's page has been requested, so it lands while that page is
    // loading.
    connect(&stopper, &QTimer::timeout, this, [this] {
        if (m_site.itemRequests("4000002") > 0)
            CollectRun.StopCollect = true;
    });
    stopper.start(20);
    openItemList();
    QVERIFY(m_collector->runItemCollectFromPages(m_collector->currentPageText()));
    // A stop raises no prompt, unlike the timeout in neverCompletingItemPage.
    QVERIFY(m_prompts.isEmpty());
    QCOMPARE(m_site.itemRequests("4000002"), 1);
    QCOMPARE(m_site.itemRequests("4000003"), 0);
    // Only item 1's two SKUs were stored before the stop.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 2);
    // Stopped: no pictures are fetched.
    QVERIFY(!QFile::exists(AppPath + "GoodsPic/4000001.jpg_sum.jpg"));
    QVERIFY(!CollectRun.CollectRunning);
}

void TestCollectItems::savedPageKeepsPicturesInTheirFolder()
{
    installPageRules();
    const QString pic = m_site.url(FakeSellerSite::PicturePath);
    // The saved page holds one picture inside the picture path and one whose name climbs out of it
    // with ..\..\.
    const QString page = m_site.url(FakeSellerSite::ItemListPath)
        + QStringLiteral("<TABLE><TR class=item><TD>id=1;title=好;code=A;<IMG src=\"%1good.jpg\"></TD></TR>"
                         "<TR class=item><TD>id=2;title=坏;code=B;<IMG src=\"%1..\\..\\evil.jpg\"></TD></TR></TABLE>")
              .arg(pic);
    const QString file = m_folder->path() + "Temp/saved.htm";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Written as UTF-8 with a byte order mark.
    f.write(page.toUtf8().prepend("\xEF\xBB\xBF"));
    f.close();
    m_collector->options.autoNextPage = true;
    QVERIFY(m_collector->runItemCollectFromFile(file));
    // Collecting from a file leaves autoNextPage as it was set.
    QVERIFY(m_collector->options.autoNextPage);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 2);
    QVERIFY(QFile::exists(AppPath + "GoodsPic/good.jpg_sum.jpg"));
    QVERIFY(QFile(AppPath + "GoodsPic/good.jpg_sum.jpg").size() > 0);
    // Only good.jpg's two files land in GoodsPic; the climbing name is saved neither there nor in
    // the program folder.
    QCOMPARE(QDir(AppPath + "GoodsPic").entryList(QDir::Files).size(), 2);   // the good one, small and big
    QVERIFY(!QFile::exists(AppPath + "evil.jpg_sum.jpg"));
    QVERIFY(!QFile::exists(AppPath + "GoodsPic/evil.jpg_sum.jpg"));
}

QTEST_MAIN(TestCollectItems)
#include "tst_collectitems.moc"
