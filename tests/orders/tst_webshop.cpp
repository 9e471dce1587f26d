// The order window's web-shop tab against the fake seller site: the account
// menu, the quick logins, history, messenger links, the collection boxes, a
// whole collection after a login, and the main window's hand-over pickup.
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "platform/widgets/ListToolBar.h"
#include "orders/OrderApiCollect.h"
#include "orders/OrderModules.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/WebShopTab.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ShellOpen.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Main.h"
#include "tests/fakes/FakeSellerRules.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

using CollectFixture::rows;

class TestWebShop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // accountMenu_data feeds accountMenu, and QTest pairs the two by name. Likewise every slot
    // ending in _data supplies the rows its namesake is run once for.
    void accountMenu_data();
    void accountMenu();
    void loginThenCollectThreePages();
    void wrongPasswordLeavesTheLoginPage();
    void secondPlatformOnlyOpensItsEntry();
    void historyReopened_data();
    void historyReopened();
    void messengerLinks_data();
    void messengerLinks();
    void handOver_data();
    void handOver();
    void stopKeyWhereverTheFocusIs_data();
    void stopKeyWhereverTheFocusIs();
    void runKeepsItsTab();
    void emptyRunSaysWhy_data();
    void emptyRunSaysWhy();
    void listRunNamesWhatItLeavesOut_data();
    void listRunNamesWhatItLeavesOut();
    void addressBoxShowsThePageCollected();
    void nextPageNotReadIsNamed_data();
    void nextPageNotReadIsNamed();
    void collectionNamesParcelsWithoutACourier();

private:
    // The window on its web-shop tab, active, with `path` of the fake site loaded.
    TfrmOrder *openOnPage(const QString &path);
    // A key as the clerk presses it: to the widget that has the focus.
    static void press(int key);
    // Texts the Dialogs history recorded since its last clearHistory, in the order they were
    // shown. Tests compare the whole list, so an extra or missing message fails them.
    QStringList shownTexts() const;
    // Detail pages asked for, answered or not.
    int detailRequests();
    // Writes an Account row into the program's database. The password is stored as DesEncryptHex
    // under DesUserKeyText, so the fake site only receives the clear password if the window turns
    // that stored value back into it.
    void addAccount(const QString &type, const QString &user, const QString &password);
    // First action of menu whose text equals text exactly, or nullptr when none does.
    QAction *menuAction(QMenu *menu, const QString &text);
    // Polls every 20 ms, for at most 20 seconds, until the location contains pathPart and the
    // browser is no longer busy. Requiring both keeps a caller from going on while the matching
    // page is still loading.
    bool waitFor(Browser *b, const QString &pathPart);

    // Fake seller site serving list, login and detail pages and recording logins and requests. It
    // listens once for the whole case, and init resets it before each test function.
    FakeSellerSite m_site;
    // Temporary folder for browser storage. It is set once in initTestCase and removed with the
    // test object.
    QTemporaryDir m_profile;
    // Window fixture, built anew in init for each test function and destroyed in cleanup.
    std::unique_ptr<WindowFixture> m_fx;
    // Scripted dialogs for one test function. They are created after the fixture and destroyed
    // before it.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestWebShop::initTestCase()
{
    // The site must listen before init asks it for host(), which every host setting is built from.
    QVERIFY(m_site.listen());
    // Browser storage goes to the temporary folder, so stored browser data stays inside m_profile
    // and is removed with it.
    Browser::setStorageFolder(m_profile.path());
    // Order modules are registered once for the case, before any window opens.
    registerOrderModules();
}

void TestWebShop::init()
{
    // Each test starts from the same site state: no recorded requests or logins, no stalled paths
    // and no open session.
    m_site.resetRecords();
    m_site.unstall();
    // Tests that load list pages without logging in turn the open session on, as openOnPage and
    // historyReopened do.
    m_site.setOpenSession(false);
    // Nine numbered orders, three to a page, give three list pages. Page 1 holds 1001 to 1003 and
    // page 3 holds 1007 to 1009, as stopKeyWhereverTheFocusIs and addressBoxShowsThePageCollected
    // expect.
    m_site.setOrders(FakeSellerSite::numberedOrders(9), 3);
    const QString host = m_site.host();
    // Every seller host points at the fake site, and messenger links at msg.test, which
    // messengerLinks expects in the URLs it checks. PageWaitSeconds starts at 30; some tests lower
    // it in the settings file.
    m_fx = std::make_unique<WindowFixture>(QStringList{"SellerHost=" + host, "LoginHost=" + host, "PaipaiHost=" + host,
                                                       "YouaHost=" + host, "MessengerHost=http://msg.test",
                                                       "PageWaitSeconds=30"});
    // Nothing below may run on a fixture that failed to build.
    QVERIFY(m_fx->isValid());
    FakeSellerRules::install();
    // The global run state is reset, so CollectRunning and anything else left by an earlier test
    // cannot leak into this one.
    CollectRun = TCollectRun();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // With the history cleared, shownTexts sees only this test function's messages.
    Dialogs::clearHistory();
}

void TestWebShop::cleanup()
{
    // Dialogs go before the fixture, the reverse of the order init builds them in.
    m_dialogs.reset();
    m_fx.reset();
    // The clipboard hand-over globals are cleared here because handOver leaves them set.
    ClipboardPageText.clear();
    ClipboardPageWaiting = false;
}

void TestWebShop::addAccount(const QString &type, const QString &user, const QString &password)
{
    // Each value passes through Sql::quote, so a quote character in a user name cannot break the
    // statement.
    m_fx->exec({QStringLiteral("INSERT INTO Account (AccountType, UserName, [Password]) VALUES (%1, %2, %3)")
                    .arg(Sql::quote(type), Sql::quote(user), Sql::quote(DesEncryptHex(password, DesUserKeyText())))});
}

QAction *TestWebShop::menuAction(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

bool TestWebShop::waitFor(Browser *b, const QString &pathPart)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (b->locationUrl().contains(pathPart) && !b->busy())
            return true;
        // qWait keeps the event loop running, so the browser can go on loading between checks.
        QTest::qWait(20);
    }
    return false;
}

void TestWebShop::accountMenu_data()
{
    // Each account is "type:user". The kind before the colon decides which account menu it lands
    // in.
    QTest::addColumn<QStringList>("accounts");   // type:user
    QTest::addColumn<QStringList>("taobao");
    QTest::addColumn<QStringList>("paipai");
    // With no accounts, bbTaobAcc holds only the preset item and bbPaipAcc holds nothing.
    QTest::newRow("none: only the preset item") << QStringList{} << QStringList{"预设一个账号"} << QStringList{};
    // Accounts of one kind keep the order they were inserted in: shop_a before shop_c.
    QTest::newRow("one of each kind") << QStringList{"淘宝:shop_a", "拍拍:pp_b", "淘宝:shop_c"}
                                      << QStringList{"shop_a", "shop_c"} << QStringList{"pp_b"};
}

void TestWebShop::accountMenu()
{
    QFETCH(QStringList, accounts);
    QFETCH(QStringList, taobao);
    QFETCH(QStringList, paipai);
    for (const QString &a : accounts)
        addAccount(a.section(':', 0, 0), a.section(':', 1), QStringLiteral("pw"));
    auto *w = m_fx->open<TfrmOrder>();
    WebShopTab *tab = w->WebShop;
    QStringList t, p;
    for (QAction *a : tab->bbTaobAcc->actions())
        t << a->text();
    for (QAction *a : tab->bbPaipAcc->actions())
        p << a->text();
    QCOMPARE(t, taobao);
    QCOMPARE(p, paipai);
    // bbPaipAcc's menu entry is visible only when it holds accounts. bbYouaAcc stays hidden
    // because no account of its kind is ever added.
    QCOMPARE(tab->bbPaipAcc->menuAction()->isVisible(), !paipai.isEmpty());
    QVERIFY(!tab->bbYouaAcc->menuAction()->isVisible());
}

void TestWebShop::loginThenCollectThreePages()
{
    // Characters that are key notation elsewhere are typed as they stand.
    const QString password = QStringLiteral("a+b{c}~%");
    // The same account exists on the fake site and in the program's database, so the login can
    // succeed only if the password arrives unchanged.
    m_site.addAccount(QStringLiteral("seller1"), password);
    addAccount(QStringLiteral("淘宝"), QStringLiteral("seller1"), password);
    auto *w = m_fx->open<TfrmOrder>();
    WebShopTab *tab = w->WebShop;
    // Switching to TabSheet3 is what gives bbPrior and bbNext the browser's texts and hides
    // Panel1. The checks after the run show that leaving for TabSheet1 restores them.
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    // On this tab the step buttons are the browser's, and the query panel is closed.
    QCOMPARE(w->bbPrior->text(), QStringLiteral("返回"));
    QCOMPARE(w->bbNext->text(), QStringLiteral("前进"));
    QVERIFY(w->Panel1->isHidden());
    // Triggering the account logs in. Reaching ListPath afterwards shows the site accepted the
    // login and moved on to the list.
    menuAction(tab->bbTaobAcc, QStringLiteral("seller1"))->trigger();
    QVERIFY(waitFor(tab->WebBrowser1, FakeSellerSite::ListPath));
    // Exactly one login is posted, with the user and the password exactly as stored.
    QCOMPARE(m_site.logins().size(), 1);
    QCOMPARE(m_site.logins().first().user, QStringLiteral("seller1"));
    QCOMPARE(m_site.logins().first().password, password);
    QVERIFY(m_site.logins().first().ok);

    // The boxes are stored as they are clicked.
    tab->RzCheckBox1->click();
    // The box's state is read back from the settings file straight after the click, not at window
    // close. With it ticked, the run reads all three list pages.
    QCOMPARE(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, "isAutoNextPage"), QStringLiteral("1"));
    // A run started before the page completes only reports that the page is still loading (see
    // emptyRunSaysWhy).
    QTRY_VERIFY(tab->Collector->pageComplete());
    // During the run the toolbar button carries the stop action.
    auto *button = qobject_cast<QToolButton *>(w->dxBarManager1->widgetForAction(w->bbCollect));
    QVERIFY(button);
    QAction *duringRun = nullptr;
    // bbStartCJ->trigger() returns only after the run has ended, so the button's state during the
    // run can only be sampled from inside it. The first server request of the run records the
    // button's default action.
    auto c = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [&] {
        if (!duringRun)
            duringRun = button->defaultAction();
    });
    w->bbStartCJ->trigger();
    // Disconnected before the lambda's captured locals leave scope.
    disconnect(c);
    QCOMPARE(duringRun, w->bbStopCj);
    QCOMPARE(button->defaultAction(), w->bbCollect);
    QVERIFY(!CollectRun.CollectRunning);
    // Nine orders at three to a page mean list pages 1, 2 and 3 are each served once, nine detail
    // pages are fetched and nine distinct orders are stored.
    QCOMPARE(m_site.listPagesServed(), (QList<int>{1, 2, 3}));
    QCOMPARE(m_site.detailRequestCount(), 9);
    QCOMPARE(rows("SELECT COUNT(DISTINCT OrderNO) FROM [Order]"), QStringList{"9"});
    // The list tab shows the collected lines.
    QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->bbPrior->text(), QStringLiteral("向前"));
    QVERIFY(!w->Panel1->isHidden());
    QCOMPARE(w->AdoItem->recordCount(), 9);
    QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:9"));
    QVERIFY(w->bbStartCJ->isEnabled());
    QVERIFY(!w->bbStopCj->isEnabled());
}

void TestWebShop::wrongPasswordLeavesTheLoginPage()
{
    m_site.addAccount(QStringLiteral("seller1"), QStringLiteral("right"));
    addAccount(QStringLiteral("淘宝"), QStringLiteral("seller1"), QStringLiteral("wrong"));
    auto *w = m_fx->open<TfrmOrder>();
    menuAction(w->WebShop->bbTaobAcc, QStringLiteral("seller1"))->trigger();
    // The login attempt may take a while to reach the site, so it is awaited for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_site.logins().size(), 1, 20000);
    QVERIFY(!m_site.logins().first().ok);
    // After a refused login the browser stays on LoginPath, and the page shows the site's error
    // text.
    QVERIFY(waitFor(w->WebShop->WebBrowser1, FakeSellerSite::LoginPath));
    QVERIFY(w->WebShop->WebBrowser1->bodyHtml().contains(QStringLiteral("密码错误")));
}

void TestWebShop::secondPlatformOnlyOpensItsEntry()
{
    addAccount(QStringLiteral("拍拍"), QStringLiteral("pp"), QStringLiteral("secret"));
    auto *w = m_fx->open<TfrmOrder>();
    menuAction(w->WebShop->bbPaipAcc, QStringLiteral("pp"))->trigger();
    Browser *b = w->WebShop->WebBrowser1;
    QVERIFY(waitFor(b, FakeSellerSite::SecondLoginPath));
    // The fake page sets data-clicked to "1" when its entry is clicked. The password never appears
    // in the page and no login reaches the site, so for this kind the window only opens the entry.
    QTRY_COMPARE(b->evaluate(QStringLiteral("document.body.getAttribute('data-clicked')")).toString(), QStringLiteral("1"));
    QVERIFY(!b->bodyHtml().contains(QStringLiteral("secret")));
    QVERIFY(m_site.logins().isEmpty());
}

void TestWebShop::historyReopened_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<bool>("opened");
    QTest::newRow("last page") << "LIST" << true;
    // A messenger address saved as history is not reopened: the browser stays empty.
    QTest::newRow("messenger page skipped") << "http://msg.test/webww/index.php?x=1" << false;
}

void TestWebShop::historyReopened()
{
    QFETCH(QString, history);
    QFETCH(bool, opened);
    m_site.setOpenSession(true);
    const QString list = m_site.url(FakeSellerSite::ListPath + QStringLiteral("?page=2"));
    // The first row's history becomes page 2's address on the fake site, whose host is only known
    // at run time.
    if (history == QLatin1String("LIST"))
        history = list;
    // The history is written before the window opens, so the window finds it when it is created.
    IniFile(SettingFilePath()).writeString(QStringLiteral("History"), QStringLiteral("URL"), history);
    auto *w = m_fx->open<TfrmOrder>();
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    if (!opened) {
        // 200 ms gives any navigation time to start before the empty location is checked.
        QTest::qWait(200);
        QVERIFY(w->WebShop->WebBrowser1->locationUrl().isEmpty());
        return;
    }
    QVERIFY(waitFor(w->WebShop->WebBrowser1, FakeSellerSite::ListPath));
    // The reopened address is what the address box shows.
    QCOMPARE(w->WebShop->ComboBox1->currentText(), list);
    // A page completed becomes the history.
    w->WebShop->WebBrowser1->navigate(m_site.url(FakeSellerSite::ListPath + QStringLiteral("?page=3")));
    QTRY_VERIFY_WITH_TIMEOUT(IniFile(SettingFilePath()).readString("History", "URL").endsWith("page=3"), 20000);
}

void TestWebShop::messengerLinks_data()
{
    // OrderKind "0" builds a msg.test link whose uid is the buyer name percent-encoded as UTF-8.
    // That keeps "&uid=x" inside the name part of the one uid value instead of a second parameter.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<QString>("opened");
    QTest::newRow("main platform, id encoded")
        << "0" << "张 三&uid=x" << "http://msg.test/msg.aw?v=2&uid=%E5%BC%A0%20%E4%B8%89%26uid%3Dx&site=cntaobao&s=1";
    // Kind "2" builds a tencent link carrying the buyer as uin.
    QTest::newRow("second platform") << "2" << "12345" << "tencent://message/?uin=12345";
    // A NULL kind opens nothing.
    QTest::newRow("entered by hand") << "NULL" << "someone" << "";
}

void TestWebShop::messengerLinks()
{
    QFETCH(QString, kind);
    QFETCH(QString, buyer);
    QFETCH(QString, opened);
    // The kind goes into the statement unquoted, so the row value "NULL" stores SQL NULL, not the
    // text.
    m_fx->exec({QStringLiteral("INSERT INTO [Order] (OrderNO, TaobaoName, OrderKind) VALUES ('9001', %1, %2)")
                    .arg(Sql::quote(buyer), kind)});
    // ScriptedShellOpen records what would be opened instead of launching it.
    ScriptedShellOpen shell;
    auto *w = m_fx->open<TfrmOrder>();
    // The only order row, 9001, is the current one when the button handler runs.
    w->SpeedButton3Click();
    QCOMPARE(shell.opened().size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(shell.opened().first().toString(QUrl::FullyEncoded), opened);
}

void TestWebShop::handOver_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<bool>("cleared");
    // Without the marker, the clipboard is left as it is and no page text is taken.
    QTest::newRow("no marker") << "just text" << "" << false;
    // With the marker at the end, nothing follows it: the page text stays empty, but the clipboard
    // is still cleared.
    QTest::newRow("marker at the end") << "xxMarrickSoft" << "" << true;
    // Everything after the first marker, the second marker included, becomes the page text.
    QTest::newRow("two markers") << "MarrickSofthttp://a/MarrickSoft<b>" << "http://a/MarrickSoft<b>" << true;
}

void TestWebShop::handOver()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, pageText);
    QFETCH(bool, cleared);
    // A clerk who may look at the order list gets it (the clerk test has the others).
    m_fx->logInWith(QStringLiteral("clerk"), {{702, 7, true, QStringLiteral("1111")}, {701, 7, true, QStringLiteral("11111")}});
    TfrmMain main;
    main.FormShow();
    // Timer1 is stopped so pickups happen only when the test calls Timer1Timer itself.
    main.Timer1->stop();
    main.Timer1Timer();   // the start's own pickup
    // The windows the first pickup opened are removed, so the count below sees only what the
    // hand-over opens.
    for (QMdiSubWindow *sub : main.mdiArea->subWindowList())
        delete sub;
    QString board = clipboard;
    // The clipboard is replaced by lambdas over a local string, so the test neither reads nor
    // clears the system clipboard.
    main.clipboardText = [&board] { return board; };
    main.clearClipboard = [&board] { board.clear(); };
    main.bbTestClipboard->trigger();   // Ctrl+F8 reads like a hand-over
    QCOMPARE(ClipboardPageText, pageText);
    QCOMPARE(board.isEmpty(), cleared);
    // The next tick opens exactly one order window in every row. ClipboardPageWaiting is set only
    // when page text was taken.
    main.Timer1Timer();
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
    QVERIFY(qobject_cast<TfrmOrder *>(main.mdiArea->subWindowList().first()->widget()));
    QCOMPARE(ClipboardPageWaiting, !pageText.isEmpty());
    // Reset because this test does not collect.
    ClipboardPageWaiting = false;   // not collected here: the collection has tests of its own
}

TfrmOrder *TestWebShop::openOnPage(const QString &path)
{
    // With an open session, list pages load without logging in first.
    m_site.setOpenSession(true);
    auto *w = m_fx->open<TfrmOrder>();
    w->activateWindow();
    // An active window matters because press sends keys to the focused widget, or else to the
    // active window. The function returns nullptr if activation fails or the page is not complete
    // within 15 seconds, and callers QVERIFY the result.
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    // An empty path leaves the tab without a page, so a caller can start its own navigation
    // (emptyRunSaysWhy's loading row).
    if (path.isEmpty())
        return w;
    w->WebShop->WebBrowser1->navigate(m_site.url(path));
    if (!QTest::qWaitFor([w] { return w->WebShop->Collector->pageComplete(); }, 15000))
        return nullptr;
    return w;
}

void TestWebShop::press(int key)
{
    // The active window takes the key when nothing has focus. A failed QVERIFY here only returns
    // from press, not from the calling test.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key));
}

int TestWebShop::detailRequests()
{
    int n = 0;
    for (const FakeHttpServer::Request &r : m_site.server().requests())
        n += r.path.contains("trade_item_detail") ? 1 : 0;
    return n;
}

QStringList TestWebShop::shownTexts() const
{
    return Dialogs::historyTexts();
}

void TestWebShop::stopKeyWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");   // where the clerk is when he starts the run, and then presses F10
    QTest::newRow("address box") << "address";
    // A tool button takes no focus: the click leaves it in the address box.
    QTest::newRow("started from the tool bar") << "toolbar";
    QTest::newRow("page") << "page";
    QTest::newRow("another window of the program") << "other";
}

void TestWebShop::stopKeyWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    // The settings file's wait is set to 10 seconds. With the first detail page stalled, the run
    // sits in that wait long enough for F10 to arrive.
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"), 10);
    m_site.stall(FakeSellerSite::DetailPath);   // the first detail page keeps the run waiting
    TfrmOrder *w = openOnPage(FakeSellerSite::ListPath + QStringLiteral("?page=1"));
    QVERIFY(w);
    // A separate top-level window with a line edit, shown only in the "other" row.
    QWidget other;
    auto *otherEdit = new QLineEdit(&other);
    if (focus == "address" || focus == "toolbar")
        w->WebShop->ComboBox1->setFocus();
    else
        w->WebShop->WebBrowser1->setFocus();
    // Waits until focus has actually arrived before the run starts.
    QTRY_VERIFY(QApplication::focusWidget());
    bool pressed = false;
    // On the first detail request, a 50 ms timer presses F10 after the request handling has
    // returned. In the "other" row it first moves focus to the other window's edit. pressed keeps
    // this to one press.
    auto c = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [&] {
        if (pressed || !m_site.server().lastRequest().path.contains("trade_item_detail"))
            return;
        pressed = true;
        QTimer::singleShot(50, this, [&] {
            if (focus == "other") {
                other.show();
                other.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&other));
                otherEdit->setFocus();
            }
            press(Qt::Key_F10);
        });
    });
    // Both the click and F8 return only after the run has ended, which is why the connection can
    // be dropped right after.
    if (focus == "toolbar")
        QTest::mouseClick(w->dxBarManager1->widgetForAction(w->bbCollect), Qt::LeftButton);
    else
        press(Qt::Key_F8);
    disconnect(c);
    QVERIFY(pressed);
    QVERIFY(!CollectRun.CollectRunning);
    // Stopped in the first page's wait: not reloaded, no warning of a slow network;
    // the run names the page's orders it did not collect.
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("采集已停止，下列订单未采集：\r\n1001，1002，1003")});
    // One detail request, the stalled one: the page was not asked for again after the stop.
    QCOMPARE(detailRequests(), 1);
    // Nothing from the stopped page is stored.
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"0"});
    QVERIFY(w->bbStartCJ->isEnabled());
}

void TestWebShop::runKeepsItsTab()
{
    TfrmOrder *w = openOnPage(FakeSellerSite::ListPath + QStringLiteral("?page=1"));
    QVERIFY(w);
    // Purple: no order of the page carries it, so the run writes nothing.
    QTest::mouseClick(w->WebShop->FlagBoxes[5], Qt::LeftButton);
    QVERIFY(w->WebShop->FlagBoxes[5]->isChecked());
    // Counts any tab switch during either run.
    QSignalSpy switched(w->RzPageControl1, &QTabWidget::currentChanged);
    w->WebShop->WebBrowser1->setFocus();
    // Two runs in a row, so a second F8 after the refusal behaves the same as the first.
    for (int run = 0; run < 2; ++run) {
        // Cleared each round, so each run's one message is checked alone.
        Dialogs::clearHistory();
        press(Qt::Key_F8);
        QVERIFY(!CollectRun.CollectRunning);
        QCOMPARE(switched.count(), 0);
        QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet3);
        // Each F8 ran this tab's collection, not the open-API one.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("未发现指定旗子的订单，请核对旗子条件！  ")});
        QVERIFY(w->ApiCollect->RzMemo1->toPlainText().isEmpty());
        for (int i = 0; i < w->RzPageControl1->count(); ++i)
            QVERIFY(w->RzPageControl1->isTabEnabled(i));
        QVERIFY(w->TabSheet1->isEnabled());
    }
    // With the flag box unticked again, the next F8 stores page 1's three orders and shows
    // TabSheet1.
    QTest::mouseClick(w->WebShop->FlagBoxes[5], Qt::LeftButton);
    QVERIFY(!w->WebShop->FlagBoxes[5]->isChecked());
    w->WebShop->WebBrowser1->setFocus();
    Dialogs::clearHistory();
    press(Qt::Key_F8);
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"3"});
    // The lines collected are shown.
    QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet1);
}

void TestWebShop::emptyRunSaysWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("text");
    // ListPath is stalled in this row, so the page is still loading when F8 comes.
    QTest::newRow("page still loading") << FakeSellerSite::ListPath << true << "网页尚未打开完毕，请稍候再采集！";
    // SecondLoginPath gets the message for a page with nothing to collect.
    QTest::newRow("no rule for the page") << FakeSellerSite::SecondLoginPath << false
                                          << "当前页面无订单可采集，请先登录有淘宝订单的网页！\r\n"
                                             "提醒:“已卖出的宝贝、交易详情、发货管理、物流详情”等页面均可采集！";
}

void TestWebShop::emptyRunSaysWhy()
{
    QFETCH(QString, path);
    QFETCH(bool, loading);
    QFETCH(QString, text);
    if (loading)
        m_site.stall(path);
    // The loading row opens the tab without a page, navigates itself and waits until the site has
    // seen the request. That way F8 lands while the page is still loading.
    TfrmOrder *w = openOnPage(loading ? QString() : path);
    QVERIFY(w);
    if (loading) {
        w->WebShop->WebBrowser1->navigate(m_site.url(path));
        QVERIFY(m_site.server().waitForRequests(1, 10000));
    }
    // F8 is pressed from the address box, not the page.
    w->WebShop->ComboBox1->setFocus();
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
    QCOMPARE(shownTexts(), QStringList{text});
    // An empty run leaves the window on TabSheet3.
    QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet3);
}

void TestWebShop::listRunNamesWhatItLeavesOut_data()
{
    using Detail = FakeSellerSite::Detail;
    QTest::addColumn<QList<FakeSellerSite::Order>>("orders");
    QTest::addColumn<QStringList>("collected");
    QTest::addColumn<QString>("message");   // the run's one message; empty: none

    // Builds a fake order from its number. For example, "8001" gets buyer "buyer_8001", product
    // "宝贝8001", price "10.00" and a whole detail page unless detail says otherwise. other names
    // the order whose page an OfOtherOrder link opens.
    auto order = [](const char *no, Detail detail = Detail::Whole, const char *other = "") {
        const QString n = QString::fromLatin1(no);
        return FakeSellerSite::Order{n, 0, "buyer_" + n, "宝贝" + n, "10.00", true, detail, QString::fromLatin1(other)};
    };
    // Message opening for detail pages lacking the OrderNO begin mark. The left-out numbers follow
    // it.
    const QString notFound = QStringLiteral("下列订单未采集（采集规则“交易详情”的关键字“OrderNO”的开始标识“单号：”在页面中没有找到）：\r\n");
    // Message opening for detail links that opened another order's page. Each number is followed
    // by the order it opened.
    const QString otherPage = QStringLiteral("下列订单的详情链接打开的是其他订单的详情页，均未采集：\r\n");
    QTest::newRow("a detail page without the key's begin mark")
        << QList<FakeSellerSite::Order>{order("8001"), order("8009", Detail::WithoutNumberLabel)} << QStringList{"8001"}
        << notFound + "8009";
    QTest::newRow("a detail link answering with another order's page")
        << QList<FakeSellerSite::Order>{order("8301", Detail::OfOtherOrder, "8302"), order("8302")} << QStringList{"8302"}
        << otherPage + "8301（打开的是订单8302）";
    QTest::newRow("a detail page its script fills after the sign was in the script")
        << QList<FakeSellerSite::Order>{order("8001"), order("8005", Detail::FilledByScript)} << QStringList{"8001", "8005"}
        << QString();
    QTest::newRow("a detail page whose sign lives in its script")
        << QList<FakeSellerSite::Order>{order("8001"), order("8006", Detail::SignOnlyInScript)} << QStringList{"8001", "8006"}
        << QString();
    QTest::newRow("both left out, one message")
        << QList<FakeSellerSite::Order>{order("8001"), order("8009", Detail::WithoutNumberLabel),
                                        order("8301", Detail::OfOtherOrder, "8302"), order("8302")}
        << QStringList{"8001", "8302"} << notFound + "8009\r\n\r\n" + otherPage + "8301（打开的是订单8302）";
}

// F8 on a sold-items list: an order the run lists and leaves out is named with
// its reason in the run's one message, and counts as not collected.
void TestWebShop::listRunNamesWhatItLeavesOut()
{
    QFETCH(QList<FakeSellerSite::Order>, orders);
    QFETCH(QStringList, collected);
    QFETCH(QString, message);
    // Ten to a page puts every row's orders on one list page.
    m_site.setOrders(orders, 10);
    TfrmOrder *w = openOnPage(FakeSellerSite::ListPath);
    QVERIFY(w);
    w->WebShop->WebBrowser1->setFocus();
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), collected);
    // The last stored order carries its own product text. A row that opened another order's page
    // thus cannot have saved that page under the wrong number.
    QCOMPARE(rows("SELECT ProductText FROM [Order] WHERE OrderNO = '" + collected.last() + "'"),
             QStringList{"宝贝" + collected.last()});
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Left-out orders are not counted in the status text.
    QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:%1").arg(collected.size()));
}

// After a start the last page comes back; an address typed over it is the page
// F8 goes to, never the one still shown behind it.
void TestWebShop::addressBoxShowsThePageCollected()
{
    m_site.setOpenSession(true);
    const QString second = m_site.url(FakeSellerSite::ListPath + QStringLiteral("?page=2"));
    const QString third = m_site.url(FakeSellerSite::ListPath + QStringLiteral("?page=3"));
    // Page 2 is stored as history, so the window reopens it on start.
    IniFile(SettingFilePath()).writeString(QStringLiteral("History"), QStringLiteral("URL"), second);
    auto *w = m_fx->open<TfrmOrder>();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    QVERIFY(waitFor(w->WebShop->WebBrowser1, QStringLiteral("page=2")));
    QTRY_VERIFY(w->WebShop->Collector->pageComplete());
    QComboBox *box = w->WebShop->ComboBox1;
    QCOMPARE(box->currentText(), second);

    // The clerk types another address and presses F8 before Enter.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    // Selecting all makes the typed address replace the shown one.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), third);
    // F8 here refuses with the still-loading message, stores nothing and goes to the typed page 3.
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"0"});
    QCOMPARE(shownTexts(), QStringList{"网页尚未打开完毕，请稍候再采集！"});
    QVERIFY(waitFor(w->WebShop->WebBrowser1, QStringLiteral("page=3")));
    QTRY_VERIFY(w->WebShop->Collector->pageComplete());
    QCOMPARE(box->currentText(), third);
    Dialogs::clearHistory();

    w->WebShop->WebBrowser1->setFocus();
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
    // Page 3 of nine orders at three to a page holds 1007, 1008 and 1009.
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), (QStringList{"1007", "1008", "1009"}));
    QCOMPARE(box->currentText(), third);
}

void TestWebShop::nextPageNotReadIsNamed_data()
{
    QTest::addColumn<int>("waitSeconds");
    QTest::addColumn<bool>("stopWhileLoading");
    QTest::addColumn<QString>("told");
    // With a 1 second wait, a stalled page 2 overruns it.
    QTest::newRow("later than its wait") << 1 << false << QStringLiteral("第1页之后的页面在1秒内没有打开");
    // With a 30 second wait, only F10 ends the run while page 2 loads.
    QTest::newRow("F10 while it loads") << 30 << true << QStringLiteral("采集已停止，第1页之后的页面均未采集");
}

// F8 with 自动翻页 ticked on a list whose later pages answer after PageWaitSeconds
// (or F10 while page 2 loads): page 1's orders are collected once each, and
// the run stops naming the page it did not read, never reading page 1 again
// in its place.
void TestWebShop::nextPageNotReadIsNamed()
{
    QFETCH(int, waitSeconds);
    QFETCH(bool, stopWhileLoading);
    QFETCH(QString, told);
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"), waitSeconds);
    // Fifteen orders from 8901, five to a page: page 1 is 8901 to 8905, and every later page
    // stalls.
    m_site.setOrders(FakeSellerSite::numberedOrders(15, 8901), 5);
    m_site.stallListPagesFrom(2);
    TfrmOrder *w = openOnPage(FakeSellerSite::ListPath + QStringLiteral("?page=1"));
    QVERIFY(w);
    QCheckBox *autoNext = w->WebShop->RzCheckBox1;
    // ScreenRoom::clickSeen clicks 6 px in from the left edge, half the box's height down, and
    // reports whether the click arrived.
    QVERIFY(ScreenRoom::clickSeen(autoNext, QPoint(6, autoNext->height() / 2)));
    QVERIFY(autoNext->isChecked());
    bool pressed = false;
    // In the stop row only, F10 is pressed 100 ms after the site receives the request for page 2.
    auto c = connect(&m_site.server(), &FakeHttpServer::requestReceived, this, [&] {
        if (!stopWhileLoading || pressed || m_site.server().lastRequest().queryItem(QStringLiteral("page")) != QLatin1String("2"))
            return;
        pressed = true;
        QTimer::singleShot(100, this, [] { press(Qt::Key_F10); });
    });
    w->WebShop->WebBrowser1->setFocus();
    press(Qt::Key_F8);
    // The run's end is waited for, not checked once.
    QTRY_VERIFY(!CollectRun.CollectRunning);
    disconnect(c);
    QCOMPARE(pressed, stopWhileLoading);
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), (QStringList{"8901", "8902", "8903", "8904", "8905"}));
    // Five detail requests: each page-1 order is fetched once, and none again.
    QCOMPARE(m_site.detailRequestCount(), 5);
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    // The single message names the unread page by its page=2 address and has no "不止一次" text. The
    // whole message is printed on failure.
    QVERIFY2(shown.first().contains(told) && shown.first().contains(QStringLiteral("page=2"))
                 && !shown.first().contains(QStringLiteral("不止一次")),
             qPrintable(shown.first()));
}

// F8 on a list of three orders with a postage rule for 广东 only: the choice
// after the run leaves them without a courier, and the run's message says so.
void TestWebShop::collectionNamesParcelsWithoutACourier()
{
    // The only postage rule is for 广东.
    m_fx->exec({QStringLiteral("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX)"
                               " VALUES (1, '广东', 1, '圆通', 1, 1, 10, 5)")});
    TfrmOrder *w = openOnPage(FakeSellerSite::ListPath + QStringLiteral("?page=1"));
    QVERIFY(w);
    w->WebShop->WebBrowser1->setFocus();
    press(Qt::Key_F8);
    QTRY_VERIFY(!CollectRun.CollectRunning);
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"3"});
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    // The message counts the three orders without a courier and names 1001 among them.
    QVERIFY2(shown.first().contains(QStringLiteral("以下3个订单没有选到快递公司，邮资按0计算")) && shown.first().contains(QStringLiteral("1001")),
             qPrintable(shown.first()));
}

int main(int argc, char **argv)
{
    // The attribute only takes effect when set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebShop test;
    // argc and argv go to qExec, so the command line can pick test functions and rows.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webshop.moc"
