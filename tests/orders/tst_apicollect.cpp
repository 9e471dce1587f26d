// The order window's tab "API高速接口" against the fake gateway: the request
// as the controls say, paging by the reported total, and every way a page's
// answer can fail.
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/collect/CollectRun.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "tests/orders/ApiFixture.h"
#include <QTimer>
#include "tests/support/ScreenRoom.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <memory>

using CollectFixture::rows;

// Each test runs against a FakeGateway started in init, with one account and a sold-trades rule in
// place. CollectRun and SysParams are reset to defaults, so a run's flags and settings never carry
// into the next test. setSoldTrades takes three numbers: the total the gateway reports, the page
// that answers with an error, and the page that stalls. As the rows below show, 0 means none.
class TestApiCollect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestParameters_data();
    void requestParameters();
    void minuteKeys_data();
    void minuteKeys();
    void eightyOneTradesInThreePages();
    void totalZeroAsksOnce();
    void errorAnswer_data();
    void errorAnswer();
    void stalledPageEndsTheRun();
    void unknownAppKeySendsNothing();
    void maskedAppKeyCollectsWithTheAccount();
    void stopAfterTheCurrentPage();
    void apiSettingsOpensOneAccountForm();
    void collectedLinesHaveTheirStateAtOnce();
    void stopWhileAPageLoads_data();
    void stopWhileAPageLoads();
    void cutAnswerIsNamed_data();
    void cutAnswerIsNamed();

private:
    // Each run writes its progress to the tab's memo; checks find its lines by the text after a
    // closing bracket.
    QString log(TfrmOrder &w) const { return w.ApiCollect->RzMemo1->toPlainText(); }
    // Counts every row of [Order]; each test starts from a fresh WindowFixture, so counts begin at
    // zero.
    int orderCount() { return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt(); }

    // Lives for the whole case; initTestCase points browser storage at it before any window
    // exists.
    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<FakeGateway> m_gw;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestApiCollect::initTestCase()
{
    Browser::setStorageFolder(m_profile.path());
}

void TestApiCollect::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    m_gw = std::make_unique<FakeGateway>();
    ApiFixture::startGateway(*m_gw);
    ApiFixture::addAccount();
    ApiFixture::installSoldTradesRule();
    // A finished or stopped run in an earlier test would otherwise leave its flags in these
    // globals.
    CollectRun = TCollectRun();
    SysParams = TSysParams();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::clearHistory();
}

void TestApiCollect::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
    m_gw.reset();
}

void TestApiCollect::requestParameters_data()
{
    // minutes holds what is typed into the start and end minute edits, split at '|'. Worked rows:
    // 15|45 with hours 8 and 22 gives 08:15:00 to 22:45:59, while a one-digit 7, or 60 and 99,
    // fall back to minute 00 at the start and 59 at the end. Without the range neither time is
    // sent, and 全部 sends no status.
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QString>("minutes");   // start|end as typed
    QTest::addColumn<QString>("status");    // empty: not sent
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("全部, no range") << "全部" << false << "15|45" << "" << "" << "";
    QTest::newRow("paid, range") << "买家已付款" << true << "15|45" << "WAIT_SELLER_SEND_GOODS"
                                 << "2024-05-01 08:15:00" << "2024-05-02 22:45:59";
    QTest::newRow("minute typed as 7") << "交易成功" << true << "7|7" << "TRADE_FINISHED"
                                       << "2024-05-01 08:00:00" << "2024-05-02 22:59:59";
    QTest::newRow("minute beyond 59") << "全部" << true << "60|99" << "" << "2024-05-01 08:00:00" << "2024-05-02 22:59:59";
}

void TestApiCollect::requestParameters()
{
    QFETCH(QString, state);
    QFETCH(bool, range);
    QFETCH(QString, minutes);
    QFETCH(QString, status);
    QFETCH(QString, start);
    QFETCH(QString, end);
    // A total of 0 keeps the run to one request, so lastRequest is the one built from the
    // controls.
    m_gw->setSoldTrades({0, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    OrderApiCollect &tab = *w.ApiCollect;
    // Index 0 is 全部, but the tab opens on 买家已付款, and the dates stay disabled until the range box
    // is ticked.
    QCOMPARE(tab.RzComboBox4->itemText(0), QStringLiteral("全部"));
    QCOMPARE(tab.RzComboBox4->currentText(), QStringLiteral("买家已付款"));
    QVERIFY(!tab.RzDate1->isEnabled());
    tab.RzComboBox4->setCurrentIndex(tab.RzComboBox4->findText(state));
    tab.CheckBox8->setChecked(range);
    QCOMPARE(tab.RzEdtMin2->isEnabled(), range);
    tab.RzDate1->setDate(QDate(2024, 5, 1));
    tab.RzDate2->setDate(QDate(2024, 5, 2));
    // Hour combos at index 8 and 22 give hours 08 and 22 in the times sent.
    tab.RzCbbHour1->setCurrentIndex(8);
    tab.RzCbbHour2->setCurrentIndex(22);
    tab.RzEdtMin1->setText(minutes.section('|', 0, 0));
    tab.RzEdtMin2->setText(minutes.section('|', 1, 1));
    ApiFixture::collectFromApi(w);

    QCOMPARE(m_gw->requests().size(), 1);
    const FakeGateway::Request r = m_gw->lastRequest();
    QVERIFY(r.signatureValid);
    QCOMPARE(r.apiMethod, ShopApi::SoldTradesMethod);
    QCOMPARE(r.field("fields"), ShopApi::SoldTradeFields);
    QCOMPARE(r.field("page_no"), QStringLiteral("1"));
    // Pages hold 40 trades each; every page count in the tests below follows from this.
    QCOMPARE(r.field("page_size"), QStringLiteral("40"));
    QCOMPARE(r.hasField("status"), !status.isEmpty());
    QCOMPARE(r.field("status"), status);
    QCOMPARE(r.hasField("start_created"), range);
    QCOMPARE(r.field("start_created"), start);
    QCOMPARE(r.field("end_created"), end);
    // After the run the edits show the minutes actually sent, so a typed 7 reads 00 in the first
    // edit and 59 in the second.
    if (range) {
        QCOMPARE(tab.RzEdtMin1->text(), start.mid(14, 2));
        QCOMPARE(tab.RzEdtMin2->text(), end.mid(14, 2));
    }
    QVERIFY(log(w).contains(QStringLiteral("] 检测到0条,约0页需要采集")));
}

void TestApiCollect::minuteKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");
    // Worked rows of IsMinuteKeyAllowed: a digit, Backspace and Ctrl+V pass, while a letter, minus
    // and Ctrl+A are refused.
    QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7" << true;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << false;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "-" << false;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "" << true;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << "" << true;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "" << false;
}

void TestApiCollect::minuteKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QCOMPARE(OrderApiCollect::IsMinuteKeyAllowed(key, Qt::KeyboardModifiers(modifiers), text), allowed);
    // Only plain keys with text are typed into the edit; the other rows check the predicate alone.
    if (modifiers != 0 || text.isEmpty())
        return;
    // Typed into the edit itself.
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    // Ticking the range enables the minute edits; a disabled edit would take no key at all.
    w.ApiCollect->CheckBox8->setChecked(true);
    QLineEdit *edit = w.ApiCollect->RzEdtMin1;
    edit->clear();
    QTest::keyClick(edit, Qt::Key(key), Qt::NoModifier);
    QCOMPARE(edit->text(), allowed ? text : QString());
}

void TestApiCollect::eightyOneTradesInThreePages()
{
    // 81 trades at 40 per page make 3 pages (40, 40, 1), each signed. Both the first and last
    // trade ids land, and every OrderNO is distinct.
    m_gw->setSoldTrades({81, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    // The chosen account's keys fill the tab; the secret never shows.
    OrderApiCollect &tab = *w.ApiCollect;
    // Choosing the seller fills the AppKey edit, while the secret edit shows neither the secret
    // nor the SecretMarker prefix.
    tab.RzComboBoxTaoID->setCurrentIndex(tab.RzComboBoxTaoID->findText(ApiFixture::Seller));
    QCOMPARE(tab.RzEditAppKey->text(), ApiFixture::AppKey);
    QVERIFY(!tab.RzEditAppSecret->text().contains(ApiFixture::Secret));
    QVERIFY(!tab.RzEditAppSecret->text().startsWith(SecretMarker()));
    ApiFixture::collectFromApi(w);

    QCOMPARE(m_gw->soldPagesRequested(), (QList<int>{1, 2, 3}));
    for (const FakeGateway::Request &r : m_gw->requests())
        QVERIFY(r.signatureValid);
    QCOMPARE(orderCount(), 81);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(DISTINCT OrderNO) FROM [Order]")).toInt(), 81);
    QCOMPARE(rows(QStringLiteral("SELECT OrderNO FROM [Order] WHERE OrderNO IN ('%1', '%2')")
                      .arg(FakeGateway::soldTradeId(0), FakeGateway::soldTradeId(80))).size(), 2);
    const QString text = log(w);
    for (const char *line : {"] Api开始连接", "] 检测到81条,约3页需要采集", "] 正在采集1/3页...", "] 正在采集3/3页...", "] 采集完毕"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), qPrintable(text));
    QVERIFY(text.startsWith(QLatin1Char('[')));
    // The status panel count, the re-enabled start button and the lack of any message box show the
    // run ended normally.
    QCOMPARE(w.StatusPanel[1]->text(), QStringLiteral("采集数:81"));
    QVERIFY(w.bbStartCJ->isEnabled());
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestApiCollect::totalZeroAsksOnce()
{
    // With a reported total of 0, only page 1 is asked for, yet the log still reports 0 pages and
    // the end of collecting.
    m_gw->setSoldTrades({0, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    QCOMPARE(m_gw->soldPagesRequested(), QList<int>{1});
    QVERIFY(log(w).contains(QStringLiteral("] 检测到0条,约0页需要采集")));
    QVERIFY(log(w).contains(QStringLiteral("] 采集完毕")));
    QCOMPARE(orderCount(), 0);
    // Unlike the page run, nothing collected is no message.
    QVERIFY(m_dialogs->shown().isEmpty());
}

void TestApiCollect::errorAnswer_data()
{
    // page is where the gateway answers with an error; kept is how many orders earlier pages left
    // stored. On page 2 of 81 trades, page 1's 40 rows stay and page 3 is never asked for.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QList<int>>("requested");
    QTest::newRow("first page") << 1 << 0 << QList<int>{1};
    QTest::newRow("second page") << 2 << 40 << QList<int>{1, 2};
}

void TestApiCollect::errorAnswer()
{
    QFETCH(int, page);
    QFETCH(int, kept);
    QFETCH(QList<int>, requested);
    m_gw->setSoldTrades({81, page, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    QCOMPARE(m_gw->soldPagesRequested(), requested);
    QCOMPARE(orderCount(), kept);
    const QString text = log(w);
    QVERIFY2(text.contains(QStringLiteral("] API返回错误:Invalid sessionsession expired 错误代号:27")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("采集完毕")));
    if (page == 2)
        QVERIFY(text.contains(QStringLiteral("] 正在采集2/3页...")));
    // The error ends the run: CollectRunning is false and no completion line is logged.
    QVERIFY(!CollectRun.CollectRunning);
}

void TestApiCollect::stalledPageEndsTheRun()
{
    // Page 2 of 3 stalls, and the executeApi hook gives each call a short timeout so the stall
    // becomes a network error within the test. Page 1's 40 orders stay, one message names the
    // gateway address, and the start button is usable again.
    m_gw->setSoldTrades({81, 0, 2});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    w.ApiCollect->executeApi = [](TApi &api) {
        api.setTimeout(300);
        QString answer;
        api.Execute(answer);
        return answer;
    };
    ApiFixture::collectFromApi(w);
    QCOMPARE(m_gw->soldPagesRequested(), (QList<int>{1, 2}));
    QCOMPARE(orderCount(), 40);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QVERIFY2(m_dialogs->lastText().startsWith(QStringLiteral("网络出错，请检查互联网连接状况！\n接口地址：") + ApiGatewayAddress()),
             qPrintable(m_dialogs->lastText()));
    QVERIFY(!log(w).contains(QStringLiteral("采集完毕")));
    QVERIFY(w.bbStartCJ->isEnabled());
}

void TestApiCollect::unknownAppKeySendsNothing()
{
    // An AppKey with no account behind it sends no request, and the log names the key; an empty
    // key sends nothing either.
    m_gw->setSoldTrades({5, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    w.RzPageControl1->setCurrentWidget(w.TabSheet4);
    w.ApiCollect->RzEditAppKey->setText(QStringLiteral("no-such-key"));
    w.bbStartCJ->trigger();
    QVERIFY(m_gw->requests().isEmpty());
    QVERIFY(log(w).contains(QStringLiteral("no-such-key")));
    w.ApiCollect->RzEditAppKey->clear();
    w.bbStartCJ->trigger();
    QVERIFY(m_gw->requests().isEmpty());
    QCOMPARE(orderCount(), 0);
}

// A clerk whose role collects orders but may not look at 账户设置 sees the
// chosen account's AppKey masked, and collects with that account all the same.
void TestApiCollect::maskedAppKeyCollectsWithTheAccount()
{
    m_gw->setSoldTrades({3, 0, 0});
    m_fx->logInWith(QStringLiteral("kefu"), {{701, 7, true, QStringLiteral("001000")}});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    OrderApiCollect &tab = *w.ApiCollect;
    tab.RzComboBoxTaoID->setCurrentIndex(tab.RzComboBoxTaoID->findText(ApiFixture::Seller));
    QVERIFY(!tab.RzEditAppKey->displayText().isEmpty());
    QVERIFY2(!tab.RzEditAppKey->displayText().contains(ApiFixture::AppKey), qPrintable(tab.RzEditAppKey->displayText()));
    QVERIFY(tab.RzEditAppKey->isReadOnly());
    ApiFixture::collectFromApi(w);

    // The mask is only on screen: every request carries the account's real app_key with a valid
    // signature, and the log never prints the key.
    QCOMPARE(orderCount(), 3);
    QVERIFY(!m_gw->requests().isEmpty());
    for (const FakeGateway::Request &r : m_gw->requests()) {
        QVERIFY(r.signatureValid);
        QCOMPARE(r.field("app_key"), ApiFixture::AppKey);
    }
    QVERIFY2(!log(w).contains(ApiFixture::AppKey), qPrintable(log(w)));
}

void TestApiCollect::stopAfterTheCurrentPage()
{
    // 120 trades make 3 pages. When page 2 is asked for, the hook slows its answer, and a 20 ms
    // timer presses stop once the gateway has seen that request, so the stop lands while page 2
    // loads. Only page 1's 40 orders are kept.
    m_gw->setSoldTrades({120, 0, 0});
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    // F10 is the stop shortcut; stopWhileAPageLoads presses it as a key.
    QCOMPARE(w.bbStopCj->shortcut(), QKeySequence(Qt::Key_F10));
    QTimer clerk;
    w.ApiCollect->executeApi = [&](TApi &api) {
        // F10 once the second page is asked for, while its answer trickles in.
        if (api.param(QStringLiteral("page_no")) == QLatin1String("2")) {
            m_gw->setTrickle(5000);
            QObject::connect(&clerk, &QTimer::timeout, &w, [&] {
                if (m_gw->soldPagesRequested().size() == 2) {
                    clerk.stop();
                    w.bbStopCj->trigger();
                }
            });
            clerk.start(20);
        }
        QString answer;
        api.Execute(answer);
        return answer;
    };
    ApiFixture::collectFromApi(w);
    // No page after the stop; the one on its way is given up and writes nothing.
    QCOMPARE(m_gw->soldPagesRequested(), (QList<int>{1, 2}));
    QCOMPARE(orderCount(), 40);
    QVERIFY(!CollectRun.CollectRunning);
    QVERIFY(w.bbStartCJ->isEnabled());
}

void TestApiCollect::apiSettingsOpensOneAccountForm()
{
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    // Two clicks on SpeedButton1 still leave a single account form.
    w.ApiCollect->SpeedButton1->click();
    w.ApiCollect->SpeedButton1->click();
    const QList<TfrmAccount *> forms = w.findChildren<TfrmAccount *>();
    QCOMPARE(forms.size(), 1);
    QVERIFY(forms.first()->isVisible());
    // An account added there is offered on the tab once the form closes.
    TfrmAccount &a = *forms.first();
    a.bbAddClick();
    a.AdoItem->fieldByName(QStringLiteral("UserName")).setText(QStringLiteral("新店"));
    a.AdoItem->fieldByName(QStringLiteral("AppKey")).setText(QStringLiteral("k-new"));
    a.bbSaveClick();
    a.close();
    QTRY_VERIFY(w.ApiCollect->RzComboBoxTaoID->findText(QStringLiteral("新店")) >= 0);
}

// A rule that collects the state's text but not its number: the run's lines
// carry the number when the list shows them, as 刷新 would give it.
void TestApiCollect::collectedLinesHaveTheirStateAtOnce()
{
    // The rule with the highest ID gets an OrderState field read from status_text, with no field
    // for the state's number.
    const int rule = DM->ADOConnection1.scalar(QStringLiteral("SELECT MAX(ID) FROM CJRule")).toInt();
    CollectFixture::addField(rule, "OrderState", {{"Begin1", "<status_text>"}, {"End1", "</status_text>"}});
    // One trade is answered directly; both the stored OrderStateNO and the list's current row must
    // show the number right after the run.
    m_gw->setAnswer(QStringLiteral("taobao.trades.sold.get"),
                    QStringLiteral("<trades_sold_get_response><total_results>1</total_results><trades><trade>"
                                   "<tid>3300000000000001</tid><buyer_nick>买家甲</buyer_nick>"
                                   "<status_text>买家已付款，等待卖家发货</status_text>"
                                   "<orders><order><title>宝贝</title><num>1</num><price>10.00</price></order></orders>"
                                   "</trade></trades></trades_sold_get_response>")
                        .toUtf8());
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    QCOMPARE(rows(QStringLiteral("SELECT OrderNO, OrderState, OrderStateNO FROM [Order]")),
             QStringList{QStringLiteral("3300000000000001|买家已付款，等待卖家发货|2")});
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("OrderStateNO")).asString(), QStringLiteral("2"));
}

void TestApiCollect::stopWhileAPageLoads_data()
{
    // The same scenario runs twice: once with the F10 key and once with a click on the tool-bar
    // button.
    QTest::addColumn<QString>("how");
    QTest::newRow("F10") << "F10";
    QTest::newRow("停止 on the tool bar") << "button";
}

// F8 on the API tab, then F10 (or 停止) while page 2 of 3 is on its way: the
// run names the pages it did not read, the tab stays in front with the
// keyboard where it was, so the next F8 starts the API run again at once.
void TestApiCollect::stopWhileAPageLoads()
{
    QFETCH(QString, how);
    m_gw->setSoldTrades({100, 0, 0});
    // 100 trades make 3 pages, and page 2 never answers, so the stop arrives while it is loading.
    m_gw->setStallWhen([](const FakeGateway::Request &r) { return r.field(QStringLiteral("page_no")) == QLatin1String("2"); });
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.RzPageControl1->setCurrentWidget(w.TabSheet4);
    OrderApiCollect &tab = *w.ApiCollect;
    tab.RzComboBoxTaoID->setCurrentIndex(tab.RzComboBoxTaoID->findText(ApiFixture::Seller));
    tab.RzComboBox4->setFocus();
    QTRY_VERIFY(tab.RzComboBox4->hasFocus());
    QTimer clerk;
    bool stopped = false;
    // The timer waits until page 2 has been asked for and stops the run once; stopped keeps it
    // from firing again.
    QObject::connect(&clerk, &QTimer::timeout, &w, [&] {
        if (m_gw->soldPagesRequested().size() < 2 || stopped)
            return;
        stopped = true;
        if (how == "F10") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        } else {
            // While a run is going, the collect button's default action is bbStopCj, and clickSeen
            // clicks it on screen.
            auto *button = qobject_cast<QToolButton *>(w.dxBarManager1->widgetForAction(w.bbCollect));
            QVERIFY(button && button->defaultAction() == w.bbStopCj);
            QVERIFY(ScreenRoom::clickSeen(button));
        }
    });
    clerk.start(20);
    // F8 goes to the focused widget, as a key pressed by the clerk would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QTRY_VERIFY(!CollectRun.CollectRunning);
    clerk.stop();
    QVERIFY(stopped);
    QCOMPARE(m_gw->soldPagesRequested(), (QList<int>{1, 2}));
    QCOMPARE(orderCount(), 40);
    // Page 1's 40 orders stay, and both the log and the message name pages 2 to 3 as not
    // collected.
    const QString left = QStringLiteral("采集已停止，第2页至第3页的订单未采集。");
    QVERIFY2(log(w).contains(left) && !log(w).contains(QStringLiteral("采集完毕")), qPrintable(log(w)));
    QVERIFY(!m_dialogs->shown().isEmpty());
    QVERIFY2(m_dialogs->lastText().contains(left), qPrintable(m_dialogs->lastText()));

    // The keys reach the window again: F8 starts the next run.
    QWidget *focus = QApplication::focusWidget();
    // Focus must still be inside the API tab, or the next F8 would not reach the window.
    QVERIFY2(focus && w.TabSheet4->isAncestorOf(focus), focus ? qPrintable(focus->objectName()) : "no focus");
    // With the stall cleared, the second run reads all 3 pages: the first run's 2 requests plus 3
    // make 5.
    m_gw->setStallWhen({});
    QCOMPARE(w.RzPageControl1->currentWidget(), w.TabSheet4);
    QTest::keyClick(focus, Qt::Key_F8);
    QTRY_VERIFY(!CollectRun.CollectRunning);
    QCOMPARE(m_gw->soldPagesRequested().size(), 5);
}

void TestApiCollect::cutAnswerIsNamed_data()
{
    // Worked rows: 18 trades fit on one page, so cutting page 1 keeps nothing and the message says
    // no orders were collected. 92 trades make 3 pages, so cutting page 2 keeps page 1's 40.
    QTest::addColumn<int>("trades");
    QTest::addColumn<int>("cutPage");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("left");
    QTest::newRow("the first page, 18 trades") << 18 << 1 << 0 << QStringLiteral("订单均未采集。");
    QTest::newRow("the second page of 92 trades") << 92 << 2 << 40 << QStringLiteral("第2页至第3页的订单未采集。");
}

// The gateway closes the connection halfway through a trade list, without a
// Content-Length: the page is an error that names what was not read, never a
// page of fewer trades.
void TestApiCollect::cutAnswerIsNamed()
{
    QFETCH(int, trades);
    QFETCH(int, cutPage);
    QFETCH(int, kept);
    QFETCH(QString, left);
    m_gw->setSoldTrades({trades, 0, 0});
    m_gw->setCutWhen([cutPage](const FakeGateway::Request &r) { return r.field(QStringLiteral("page_no")).toInt() == cutPage; });
    TfrmOrder &w = *ApiFixture::openOrderWindow(*m_fx);
    ApiFixture::collectFromApi(w);
    // The cut page is the last one asked for; the run does not go on past it.
    QCOMPARE(m_gw->soldPagesRequested().last(), cutPage);
    QCOMPARE(orderCount(), kept);
    QVERIFY2(!log(w).contains(QStringLiteral("采集完毕")), qPrintable(log(w)));
    // One message opens with the incomplete-answer sentence and ends with the part that was not
    // read.
    QCOMPARE(m_dialogs->shown().size(), 1);
    QVERIFY2(m_dialogs->lastText().startsWith(QStringLiteral("平台接口的应答不完整（连接在应答中途中断），无法读取。"))
                 && m_dialogs->lastText().endsWith(left),
             qPrintable(m_dialogs->lastText()));
}

// Q_OBJECT is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(TestApiCollect)
#include "tst_apicollect.moc"
