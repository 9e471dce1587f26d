// The product window's collecting against the fake seller site and the fake
// gateway: F8 on the web and API tabs, F10, Alt+O, a run refused while another
// goes, the boxes stored as clicked, and the window the menu opens.
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/Sql.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/ApiAccountBox.h"
#include "orders/web/ShopBrowserBar.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "products/Product.h"
#include "products/ProductModules.h"
#include "products/items/ProductCollect.h"
#include "products/items/ProductItemsModules.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/fakes/FakeSellerRules.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/support/WindowFixture.h"
#include "foundation/Api.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <QProgressBar>
#include <memory>

using CollectFixture::insertRow;

// Each private slot is a test, run in declaration order with init before and cleanup after. m_site
// and m_profile live for the whole run, while the fixture and the scripted dialogs are rebuilt for
// every test.
class TestProductCollect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuWindowHasTheTabs();
    void webRunFromTheGridTab();
    void apiRunWritesTheLog();
    void stopDuringAnItemPage();
    void secondRunIsRefused();
    void pageFileKeepsThePagingBox();
    void boxesStoredWhenClicked_data();
    void boxesStoredWhenClicked();
    void hiddenControls();
    void historyOpenedWhenTabShown_data();
    void historyOpenedWhenTabShown();
    void numIidToClipboard();
    void quickLoginReturnsToItemsOnSale();

private:
    // Opens the product window through the fixture and, when the collect tabs exist, writes "10"
    // into the web tab's Edit1, which is hidden by default, before any run.
    TfrmProduct *open();
    // Returns null when CollectTabs holds some other kind, which is why open() checks it and the
    // tests QVERIFY it.
    ProductCollect *collect(TfrmProduct *w) { return dynamic_cast<ProductCollect *>(w->CollectTabs.get()); }
    void showItemList(ProductCollect *c);
    // Counts every Product row, including any that a test inserted directly.
    int products() const { return DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(); }

    FakeSellerSite m_site;
    // Browser storage points here, so cookies and cache stay inside a temporary folder that lives
    // as long as the test object.
    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    // Records each dialog shown, through shown() and lastText(), so a test can assert that nothing
    // popped up or read the last message.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestProductCollect::initTestCase()
{
    // The fake site must listen before init builds the fixture from its host.
    QVERIFY(m_site.listen());
    Browser::setStorageFolder(m_profile.path());
    // Registering the modules once lets ModuleRegistry::childFactory find the product window in
    // menuWindowHasTheTabs.
    registerProductModules();
    registerProductItemModules();
}

void TestProductCollect::init()
{
    m_site.resetRecords();
    m_site.unstall();
    m_site.setOpenSession(true);
    // With 5 numbered items and 3 to a page, page 1 holds three items and page 2 holds two. Hence
    // 5 products after an auto-paged run, and 3 when a run stops on page 1.
    m_site.setItems(FakeSellerSite::numberedItems(5), 3);
    const QString host = m_site.host();
    // Both the seller and login hosts go to the fake site, so every web request in the tests stays
    // local.
    m_fx = std::make_unique<WindowFixture>(QStringList{"SellerHost=" + host, "LoginHost=" + host, "PageWaitSeconds=5"});
    QVERIFY(m_fx->isValid());
    // New products go to the selected type A1 (2).
    m_fx->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0), "
                "(2, 'A1', '上衣', 1)"});
    FakeSellerRules::installItemPages();
    // CollectRun is global. Resetting it keeps the CollectRunning flag that secondRunIsRefused
    // leaves set from blocking the next test.
    CollectRun = TCollectRun();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The dialog history is cleared as well, so one test's messages cannot satisfy another test's
    // checks.
    Dialogs::clearHistory();
}

void TestProductCollect::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
}

TfrmProduct *TestProductCollect::open()
{
    auto *w = m_fx->open<TfrmProduct>();
    if (collect(w))
        collect(w)->WebTab->Edit1->setText("10");
    return w;
}

void TestProductCollect::showItemList(ProductCollect *c)
{
    c->Form.PageControl1->setCurrentWidget(c->WebTab);
    // The spy is made before navigate, so a documentComplete that arrives quickly is still caught.
    QSignalSpy done(c->WebTab->WebBrowser1, &Browser::documentComplete);
    c->WebTab->WebBrowser1->navigate(m_site.url(FakeSellerSite::ItemListPath + "?page=1"));
    QVERIFY(done.wait(15000));
}

void TestProductCollect::menuWindowHasTheTabs()
{
    const ModuleRegistry::ChildFactory factory = ModuleRegistry::childFactory(TfrmProduct::ModuleNO);
    QVERIFY(factory);
    // Built the way the menu builds it, and owned here, so the window is destroyed when the test
    // ends.
    std::unique_ptr<QWidget> window(factory());
    auto *w = qobject_cast<TfrmProduct *>(window.get());
    QVERIFY(w);
    QVERIFY(qobject_cast<ProductWebTab *>(w->TabSheet3));
    QVERIFY(qobject_cast<ProductApiTab *>(w->TabSheet4));
    QCOMPARE(w->PageControl1->tabText(w->PageControl1->indexOf(w->TabSheet3)), QString("网店接口"));
    QVERIFY(w->CollectConnected);
    // Only the main platform's accounts, under the account form's preset when there are none.
    auto *web = static_cast<ProductWebTab *>(w->TabSheet3);
    // With no accounts in the database, the account menu holds only the preset entry.
    QCOMPARE(web->Bar->bbTaobAcc->actions().size(), 1);
    QCOMPARE(web->Bar->bbTaobAcc->actions().first()->text(), QString("预设一个账号"));
    QCOMPARE(web->Bar->ComboBox1->count(), 2);
    QVERIFY(web->Bar->ComboBox1->currentText().endsWith("/auction/goods/goods_on_sale.htm"));
}

void TestProductCollect::webRunFromTheGridTab()
{
    // Written before open(), so the window reads it and the auto-next-page box starts checked.
    IniFile(SettingFilePath()).writeInteger("产品资料", "isAutoNextPage", 1);
    auto *w = open();
    ProductCollect *c = collect(w);
    QVERIFY(c);
    QVERIFY(w->bbCollect->isEnabled());
    QVERIFY(c->WebTab->cbAutoNextPage->isChecked());
    showItemList(c);
    // Showing the list page stores its URL under History/URL_P; QTRY polls until that write lands.
    QTRY_VERIFY(IniFile(SettingFilePath()).readString("History", "URL_P").contains("goods_on_sale.htm"));
    // F8 on the grid tab collects the page the web tab shows, then its next page.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    auto *button = qobject_cast<QToolButton *>(w->dxBarManager1->widgetForAction(w->bbCollect));
    QVERIFY(button);
    QAction *duringRun = nullptr;
    bool dataTabEnabled = true;
    // A request of the shown page's own, arriving late, before the run began, is not the run's.
    auto probe = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [&] {
        if (!duringRun && CollectRun.CollectRunning) {
            duringRun = button->defaultAction();
            dataTabEnabled = w->PageControl1->isTabEnabled(0);
        }
    });
    // The whole run, both pages included, finishes before trigger returns, so the probe can be
    // disconnected straight away.
    w->bbCollect->trigger();
    disconnect(probe);
    QVERIFY2(m_dialogs->shown().isEmpty(), qPrintable(m_dialogs->lastText()));
    // During the run the toolbar button holds the stop action and the data tab is disabled.
    // Afterwards both are back, as the lines below check.
    QCOMPARE(duringRun, c->bbStopCj);
    QVERIFY(!dataTabEnabled);
    QCOMPARE(button->defaultAction(), w->bbCollect);
    // All 5 items come from page 1 and page 2, and every one lands in the selected type 2.
    QCOMPARE(products(), 5);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product WHERE TypeID=2").toInt(), 5);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->AdoItem->recordCount(), 5);
    QCOMPARE(c->StatusPanel[0]->text(), QString("  记录数：5"));
    QCOMPARE(c->StatusPanel[1]->text(), QString("采集数:5"));
    QCOMPARE(c->StatusPanel[2]->text(), QString("更新数:0"));
    QVERIFY(c->StatusPanel[5]->text().startsWith(" [F8：开始采集]"));
    QVERIFY(!c->FProgressBar->isVisible());
    QVERIFY(!CollectRun.CollectRunning);
    QVERIFY(w->bbCollect->isEnabled());
    QVERIFY(!c->bbStopCj->isEnabled());
    QVERIFY(w->PageControl1->isTabEnabled(0));
}

void TestProductCollect::apiRunWritesTheLog()
{
    FakeGateway gw;
    QVERIFY(gw.listen());
    gw.setSecret("secret");
    // The answer lists three items with ids 3000001 to 3000003, all under the same seller name as
    // the account row below.
    gw.setAnswerer("taobao.items.onsale.get", [](const FakeGateway::Request &) {
        QByteArray items;
        for (int i = 1; i <= 3; ++i)
            items += QStringLiteral("<item><num_iid>%1</num_iid><title>宝贝%2</title><nick>示例小店</nick>"
                                    "<outer_id>C%2</outer_id></item>")
                         .arg(3000000 + i)
                         .arg(i)
                         .toUtf8();
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><items_onsale_get_response><total_results>3</total_results>"
               "<items>" + items + "</items></items_onsale_get_response>";
    });
    // Points the API client at the fake gateway instead of a real service.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, gw.url().toString());
    insertRow("[Account]", {{"AccountType", "淘宝"}, {"UserName", "示例小店"}, {"AppKey", "12345678"},
                            {"AppSecret", "secret"}, {"SessionKey", "session"}});
    FakeSellerRules::installItemApi();
    auto *w = open();
    ProductCollect *c = collect(w);
    QCOMPARE(c->ApiTab->Accounts->RzComboBoxTaoID->currentText(), QString("示例小店"));
    QCOMPARE(c->ApiTab->Accounts->RzEditAppKey->text(), QString("12345678"));
    // The secret field is masked and does not show the stored secret as plain text.
    QCOMPARE(c->ApiTab->Accounts->RzEditAppSecret->echoMode(), QLineEdit::Password);
    QVERIFY(c->ApiTab->Accounts->RzEditAppSecret->text() != "secret");
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    w->bbCollect->trigger();
    QStringList log = c->ApiTab->RzMemo1->toPlainText().split('\n');
    for (QString &line : log) {
        // Each log line starts with "[" and has "] " at index 20. mid(22) then drops that
        // 22-character prefix, leaving only the message text for the comparison below.
        QVERIFY2(line.startsWith('[') && line.indexOf("] ") == 20, qPrintable(line));
        line = line.mid(22);
    }
    // Three results fit in one page, so there is one page pass and then the closing line.
    QCOMPARE(log, (QStringList{"Api开始连接", "检测到3条,约1页需要采集", "正在采集1/1页...", "采集完毕"}));
    QCOMPARE(products(), 3);
    QCOMPARE(w->AdoItem->recordCount(), 3);
    QCOMPARE(c->StatusPanel[1]->text(), QString("采集数:3"));
    QVERIFY(!CollectRun.CollectRunning);
    // After an API run the web tab is enabled again.
    QVERIFY(w->PageControl1->isTabEnabled(w->PageControl1->indexOf(w->TabSheet3)));

    // Ctrl+Alt+N asks for the SKUs of the item ids on the clipboard.
    QGuiApplication::clipboard()->setText("3000001,3000002");
    c->bbGetSkuOfNum_iid->trigger();
    QCOMPARE(gw.lastRequest().apiMethod, QString("taobao.item.skus.get"));
    // The clipboard text is passed on unchanged as num_iids, and the fields list is fixed.
    QCOMPARE(gw.lastRequest().field("num_iids"), QString("3000001,3000002"));
    QCOMPARE(gw.lastRequest().field("fields"), QString("sku_id,num_iid,properties,quantity,price,outer_id,created,modified"));
}

void TestProductCollect::stopDuringAnItemPage()
{
    QList<FakeSellerSite::Item> items = FakeSellerSite::numberedItems(5);
    // Item 4000002 never completes, so the run waits on its page long enough for F10 to arrive.
    items[1].completes = false;
    m_site.setItems(items, 3);
    // Turns on stock collection, so each finished item page can add Product_Stock rows.
    IniFile(SettingFilePath()).writeInteger("产品资料", "isCjKc", 1);
    auto *w = open();
    ProductCollect *c = collect(w);
    showItemList(c);
    QTimer stopper;
    // Every 20 ms the timer checks, and once item 4000002 has been requested while stop is
    // enabled, it presses F10 on the focused widget, or on the window if none has focus.
    connect(&stopper, &QTimer::timeout, this, [&] {
        if (m_site.itemRequests("4000002") > 0 && c->bbStopCj->isEnabled())
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F10);
    });
    stopper.start(20);
    w->bbCollect->trigger();
    stopper.stop();
    QVERIFY(m_dialogs->shown().isEmpty());
    // The run never asks for the next item, and the stock rows show that only the pages already
    // finished were stored.
    QCOMPARE(m_site.itemRequests("4000003"), 0);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 2);
    QCOMPARE(products(), 3);   // no next page after a stop
    QVERIFY(!CollectRun.CollectRunning);
    QVERIFY(w->bbCollect->isEnabled());
}

void TestProductCollect::secondRunIsRefused()
{
    auto *w = open();
    ProductCollect *c = collect(w);
    showItemList(c);
    // Set by hand, as if a run from another window were going on.
    CollectRun.CollectRunning = true;   // the order window's run
    w->bbCollect->trigger();
    // The refusal is a dialog. The flag belonging to the other run is left set, and stop stays
    // disabled because this window never started.
    QCOMPARE(m_dialogs->lastText(), QString("采集订单的正在任务执行中，请稍候！"));
    QCOMPARE(products(), 0);
    QVERIFY(CollectRun.CollectRunning);
    QVERIFY(!c->bbStopCj->isEnabled());
}

void TestProductCollect::pageFileKeepsThePagingBox()
{
    IniFile(SettingFilePath()).writeInteger("产品资料", "isAutoNextPage", 1);
    const QString file = m_fx->folder().path() + "Temp/CurrentPage.txt";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A UTF-8 BOM is prepended. The file starts with the list page URL, then holds one item row
    // and a next-page link that a paged run could follow.
    f.write(QStringLiteral("%1<TABLE><TR class=item><TD>id=11;title=文件宝贝;code=F1;</TD></TR>"
                           "<TR><TD><A href=\"%1?page=2\">下一页</A></TD></TR></TABLE>")
                .arg(m_site.url(FakeSellerSite::ItemListPath))
                .toUtf8()
                .prepend("\xEF\xBB\xBF"));
    f.close();
    auto *w = open();
    ProductCollect *c = collect(w);
    bool pagingDuringRun = true;
    // Replaces the file chooser so Alt+O reads this file without a dialog.
    c->chooseHtmlFile = [&] { return file; };
    // When stop becomes enabled, which marks the run's start, the state of the paging box is
    // recorded.
    auto probe = connect(c->bbStopCj, &QAction::changed, this, [&] {
        if (c->bbStopCj->isEnabled())
            pagingDuringRun = c->WebTab->cbAutoNextPage->isChecked();
    });
    w->activateWindow();
    // The Alt+O shortcut only reaches the window once it is active and the grid has focus.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_O, Qt::AltModifier);
    disconnect(probe);
    // A file run turns paging off for its length, so the next-page link is not followed and only
    // item 11 is stored. The box and the setting are restored afterwards.
    QVERIFY(!pagingDuringRun);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ProductText FROM Product WHERE Num_iid='11'").toString(), QString("文件宝贝"));
    QCOMPARE(products(), 1);
    QVERIFY(c->WebTab->cbAutoNextPage->isChecked());
    QCOMPARE(IniFile(SettingFilePath()).readInteger("产品资料", "isAutoNextPage", 0), 1);
}

void TestProductCollect::boxesStoredWhenClicked_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("key");
    QTest::newRow("自动翻下一页") << "cbAutoNextPage" << "isAutoNextPage";
    QTest::newRow("采集二级编码及库存") << "cbCjKc" << "isCjKc";
    QTest::newRow("刷新已采数据") << "cbUpdate" << "isUpdate";
}

// Each click writes the box's state at once: 1 after the first and 0 after the second. The third
// click leaves it checked for the reopened window to read back.
void TestProductCollect::boxesStoredWhenClicked()
{
    QFETCH(QString, box);
    QFETCH(QString, key);
    auto *w = open();
    auto *check = collect(w)->WebTab->findChild<QCheckBox *>(box);
    QVERIFY(check);
    QVERIFY(!check->isChecked());
    check->click();
    QCOMPARE(IniFile(SettingFilePath()).readString("产品资料", key), QString("1"));
    check->click();
    QCOMPARE(IniFile(SettingFilePath()).readString("产品资料", key), QString("0"));
    check->click();
    // Read back when the window opens again.
    auto *again = open();
    QVERIFY(collect(again)->WebTab->findChild<QCheckBox *>(box)->isChecked());
}

void TestProductCollect::hiddenControls()
{
    auto *w = open();
    ProductCollect *c = collect(w);
    w->PageControl1->setCurrentWidget(c->WebTab);
    QVERIFY(c->WebTab->Edit1->isHidden());
    // A double-click on Label18 toggles Edit1 and Edit2 together, and Edit2 shows 3000 once
    // visible.
    QTest::mouseDClick(c->WebTab->Label18, Qt::LeftButton);
    QVERIFY(!c->WebTab->Edit1->isHidden());
    QVERIFY(!c->WebTab->Edit2->isHidden());
    QCOMPARE(c->WebTab->Edit2->text(), QString("3000"));
    QTest::mouseDClick(c->WebTab->Label18, Qt::LeftButton);
    QVERIFY(c->WebTab->Edit1->isHidden());

    w->PageControl1->setCurrentWidget(c->ApiTab);
    QCOMPARE(c->ApiTab->PanelApi1->maximumHeight(), 45);
    // Showing RzEdit1 grows the panel's maximum height from 45 to 73, and hiding it shrinks it
    // back.
    QTest::mouseDClick(c->ApiTab->PanelApi1, Qt::LeftButton);
    QVERIFY(!c->ApiTab->RzEdit1->isHidden());
    QCOMPARE(c->ApiTab->PanelApi1->maximumHeight(), 73);
    QTest::mouseDClick(c->ApiTab->PanelApi1, Qt::LeftButton);
    QVERIFY(c->ApiTab->RzEdit1->isHidden());
    QCOMPARE(c->ApiTab->PanelApi1->maximumHeight(), 45);
}

void TestProductCollect::historyOpenedWhenTabShown_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opened");
    // Only an item list URL is reopened when the tab is shown. Any other page is ignored, and the
    // combo keeps its default list address.
    QTest::newRow("items on sale") << FakeSellerSite::ItemListPath + "?page=2" << true;
    QTest::newRow("messenger page") << QString("/webww/index.php") << false;
}

void TestProductCollect::historyOpenedWhenTabShown()
{
    QFETCH(QString, path);
    QFETCH(bool, opened);
    IniFile(SettingFilePath()).writeString("History", "URL_P", m_site.url(path));
    auto *w = open();
    ProductCollect *c = collect(w);
    // The spy is made before the tab switch, since the switch itself starts the navigation.
    QSignalSpy done(c->WebTab->WebBrowser1, &Browser::documentComplete);
    w->PageControl1->setCurrentWidget(c->WebTab);
    if (opened) {
        QVERIFY(done.wait(15000));
        QCOMPARE(c->WebTab->WebBrowser1->locationUrl(), m_site.url(path));
        QCOMPARE(c->WebTab->Bar->ComboBox1->currentText(), m_site.url(path));
    } else {
        // 300 ms with no documentComplete is taken as proof that no navigation started.
        QVERIFY(!done.wait(300));
        QVERIFY(c->WebTab->Bar->ComboBox1->currentText().endsWith(FakeSellerSite::ItemListPath));
    }
}

void TestProductCollect::numIidToClipboard()
{
    m_fx->exec({"INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID, Num_iid) VALUES (1, 'a', 'A', 2, '4000009')"});
    auto *w = open();
    QCOMPARE(w->AdoItem->recordCount(), 1);
    QGuiApplication::clipboard()->setText("old");
    // Replaces the clipboard's "old" text with the current record's Num_iid.
    collect(w)->bbGetNum_iid->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("4000009"));
}

void TestProductCollect::quickLoginReturnsToItemsOnSale()
{
    // With the open session turned off, the site demands a login before the item list.
    m_site.setOpenSession(false);
    // The password holds braces and a percent sign, and the site compares it exactly, so any
    // mangling on the way shows up as a mismatch.
    const QString password = QStringLiteral("p{+}%");
    m_site.addAccount("seller1", password);
    for (const char *type : {"淘宝", "拍拍"})
        m_fx->exec({QStringLiteral("INSERT INTO Account (AccountType, UserName, [Password]) VALUES (%1, %2, %3)")
                        .arg(Sql::quote(QString::fromUtf8(type)), Sql::quote(type == QByteArray("淘宝") ? "seller1" : "pp"),
                             Sql::quote(DesEncryptHex(password, DesUserKeyText())))});
    auto *w = open();
    ProductCollect *c = collect(w);
    w->PageControl1->setCurrentWidget(c->WebTab);
    // Only the main platform's accounts are offered.
    QCOMPARE(c->WebTab->Bar->bbTaobAcc->actions().size(), 1);
    // The second platform's account menu stays hidden, so only the one account is offered.
    QVERIFY(!c->WebTab->Bar->bbPaipAcc->menuAction()->isVisible());
    c->WebTab->Bar->bbTaobAcc->actions().first()->trigger();
    // Waits until the browser has come back to the item list and gone idle after logging in.
    QTRY_VERIFY_WITH_TIMEOUT(c->WebTab->WebBrowser1->locationUrl().contains(FakeSellerSite::ItemListPath)
                                 && !c->WebTab->WebBrowser1->busy(),
                             20000);
    // There is exactly one login attempt, and it carries the decrypted password unchanged and
    // succeeds.
    QCOMPARE(m_site.logins().size(), 1);
    QCOMPARE(m_site.logins().first().password, password);
    QVERIFY(m_site.logins().first().ok);
}

QTEST_MAIN(TestProductCollect)
#include "tst_productcollect.moc"
