// Shipping through the open API against the fake gateway: the request per
// company, the answers, the seller's keys, and a gateway that cannot be reached.
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "orders/shipping/ShipRun.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/orders/ShippingFixture.h"
#include "tests/support/ProgramFolder.h"
#include <QTcpServer>
#include <QtTest>
#include <memory>

using namespace ShippingFixture;

namespace {
// Serves both as the gateway's signing secret and as every account's AppSecret, so requests signed
// with an account's secret pass the gateway's signature check.
const QString Secret = QStringLiteral("s3cret");
}

class TestShipApi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void requestPerCompany_data();
    void requestPerCompany();
    void answers_data();
    void answers();
    void keysFollowTheSeller();
    void incompleteTradesAreNotSent();
    void unreachableGatewayEndsTheRun();
    void silentGatewayMayHaveShipped();

private:
    void addAccount(const QString &seller, const QString &appKey);
    int runAll();

    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<FakeGateway> m_gw;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Replaced by a new ApiShipper in each init, so timeoutMs and the remembered current seller do
    // not carry over from one test to the next.
    ApiShipper m_api;
    // Replaced before every run in runAll; tests read stopReport from it after the run.
    ShipRun m_run;
};

void TestShipApi::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->connect());
    m_gw = std::make_unique<FakeGateway>();
    QVERIFY(m_gw->listen());
    m_gw->setSecret(Secret);
    m_gw->loadRecordedAnswers();
    // Points the shipper at the fake gateway by writing its URL under the gateway key of the
    // settings file's user section.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, m_gw->url().toString());
    // State numbers for awaiting shipment (2) and shipped (3); the OrderStateNO checks below
    // compare against these values.
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    // Cleared here, so a test can tell whether its own run set it.
    OrdersShipped = false;
    addAccount(QStringLiteral("店A"), QStringLiteral("keyA"));
    addAccount(QStringLiteral("店B"), QStringLiteral("keyB"));
    installWidgetPrompt();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // History is cleared so that tests can assert a run showed no dialog at all.
    Dialogs::clearHistory();
    m_api = ApiShipper();
}

void TestShipApi::cleanup()
{
    m_dialogs.reset();
    delete DM;
    DM = nullptr;
    m_gw.reset();
    m_pf.reset();
}

void TestShipApi::addAccount(const QString &seller, const QString &appKey)
{
    // Seller, key and secret are bound as named parameters; AccountType and SessionKey are the
    // same for every account.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Account] (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                                           "VALUES ('淘宝', :u, :k, :s, 'session')"),
                            {{QStringLiteral("u"), seller}, {QStringLiteral("k"), appKey}, {QStringLiteral("s"), Secret}});
}

// Ships the ticked trades through m_api with a new ShipRun and returns what run gives back. The
// tests expect 1 for a trade of two lines and 0 when no ticked trade is complete, so the count is
// one per trade shipped.
int TestShipApi::runAll()
{
    // tickedTrades builds the list of ticked trades, which is kept in a local while the run walks
    // it.
    auto list = tickedTrades();
    m_run = ShipRun();
    return m_run.run(*list, [this](DataSet &trade) { return m_api.ship(trade); }, {});
}

// Each row maps a company name to the API method and company_code expected. A listed company is
// sent with its code, while a company not in the table is sent under its own name. 星辰快运 must not
// be matched to the similarly named 星晨 entry, and 无需物流 uses the dummy-send method with no code or
// number.
void TestShipApi::requestPerCompany_data()
{
    QTest::addColumn<QString>("express");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("code");
    QTest::newRow("宅急送") << "宅急送" << "001" << "taobao.logistics.offline.send" << "ZJS";
    QTest::newRow("not in the table") << "某某物流" << "77" << "taobao.logistics.offline.send" << "某某物流";
    QTest::newRow("星辰 before 星晨") << "星辰快运" << "5" << "taobao.logistics.offline.send" << "WLB-STARS";
    QTest::newRow("no logistics") << "无需物流" << "" << "taobao.logistics.dummy.send" << "";
}

void TestShipApi::requestPerCompany()
{
    QFETCH(QString, express);
    QFETCH(QString, number);
    QFETCH(QString, method);
    QFETCH(QString, code);
    // Two lines of the one trade T100: the second is inserted with seller 店A, RecNO 1, state 2 and
    // unticked, yet the checks below show the single request covers both lines.
    insert({QStringLiteral("T100-1"), QStringLiteral("T100"), express, number});
    insert({QStringLiteral("T100-2"), QStringLiteral("T100"), express, number, QStringLiteral("店A"), 1, 2, false});

    // Both lines belong to one trade, so the run counts one.
    QCOMPARE(runAll(), 1);

    QCOMPARE(m_gw->requests().size(), 1);
    const FakeGateway::Request r = m_gw->lastRequest();
    QVERIFY(r.signatureValid);
    QCOMPARE(r.apiMethod, method);
    QCOMPARE(r.field(QStringLiteral("tid")), QStringLiteral("T100"));
    QCOMPARE(r.field(QStringLiteral("company_code")), code);
    QCOMPARE(r.field(QStringLiteral("out_sid")), number);
    // When no code applies, company_code must be missing from the request, not merely empty.
    QCOMPARE(r.hasField(QStringLiteral("company_code")), !code.isEmpty());
    for (const QString &no : {QStringLiteral("T100-1"), QStringLiteral("T100-2")}) {
        QCOMPARE(value(no, QStringLiteral("OrderStateNO")).toInt(), 3);
        QCOMPARE(value(no, QStringLiteral("OrderState")).toString(), QStringLiteral("自动发货，等待买家确认"));
    }
    // Only the first line of the trade carries the success text checked here.
    QCOMPARE(value(QStringLiteral("T100-1"), QStringLiteral("FH_Error")).toString(), QStringLiteral("Api发货成功"));
    QVERIFY(OrdersShipped);
}

void TestShipApi::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");
    // Each row pairs a gateway answer with the FH_Error text expected. sub_msg is preferred over
    // msg, msg is used when sub_msg is missing, and is_success false gets a fixed text of its own.
    QTest::newRow("sub_msg") << FakeGateway::recordedAnswer(QStringLiteral("error.ship-refused.xml")) << "订单状态不允许发货";
    QTest::newRow("msg without sub_msg")
        << QByteArray("<error_response><code>27</code><msg>Invalid session</msg></error_response>") << "Invalid session";
    QTest::newRow("is_success false")
        << QByteArray("<logistics_offline_send_response><shipping><is_success>false</is_success></shipping>"
                      "</logistics_offline_send_response>")
        << "平台未接受发货";
    // Answers that cannot be read reached the platform all the same.
    QTest::newRow("a web page") << QByteArray("<html>502 Bad Gateway</html>") << "平台接口的应答无法识别，可能已发货，请到平台核实后再发货";
    QTest::newRow("an empty body") << QByteArray() << "平台接口的应答为空，可能已发货，请到平台核实后再发货";
}

void TestShipApi::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    m_gw->setAnswer(QStringLiteral("taobao.logistics.offline.send"), answer);
    insert({QStringLiteral("T7-1"), QStringLiteral("T7"), QStringLiteral("圆通"), QStringLiteral("Y1")});
    insert({QStringLiteral("T7-2"), QStringLiteral("T7"), QStringLiteral("圆通"), QStringLiteral("Y1"), QStringLiteral("店A"), 1, 2, false});

    runAll();

    QCOMPARE(value(QStringLiteral("T7-1"), QStringLiteral("FH_Error")).toString(), result);
    // Whatever the answer, neither line of the trade moves to shipped.
    QCOMPARE(value(QStringLiteral("T7-1"), QStringLiteral("OrderStateNO")).toInt(), 2);
    QCOMPARE(value(QStringLiteral("T7-2"), QStringLiteral("OrderStateNO")).toInt(), 2);
    // The failure is written on the trade only; no dialog is shown.
    QVERIFY(Dialogs::history().isEmpty());
}

void TestShipApi::keysFollowTheSeller()
{
    // List order follows RecNO: A, A, B, (no account), A.
    insert({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("圆通"), QStringLiteral("Y1"), QStringLiteral("店A"), 1});
    insert({QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("圆通"), QStringLiteral("Y2"), QStringLiteral("店A"), 2});
    insert({QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("圆通"), QStringLiteral("Y3"), QStringLiteral("店B"), 3});
    insert({QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("圆通"), QStringLiteral("Y4"), QStringLiteral("店C"), 4});
    insert({QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("圆通"), QStringLiteral("Y5"), QStringLiteral("店A"), 5});

    runAll();

    QStringList keys;
    for (const FakeGateway::Request &r : m_gw->requests())
        keys << r.field(QStringLiteral("tid")) + QLatin1Char(':') + r.field(QStringLiteral("app_key"));
    // Trade 4 sends no request. Trade 5 still goes out with keyA after keyB was used, so the key
    // follows each trade's seller and not the previous request's.
    QCOMPARE(keys, (QStringList{"1:keyA", "2:keyA", "3:keyB", "5:keyA"}));
    QCOMPARE(value(QStringLiteral("4"), QStringLiteral("FH_Error")).toString(), QStringLiteral("未找到卖家店C的API账户"));
    QCOMPARE(value(QStringLiteral("4"), QStringLiteral("OrderStateNO")).toInt(), 2);
    QCOMPARE(value(QStringLiteral("5"), QStringLiteral("OrderStateNO")).toInt(), 3);
    // The shipper remembers the seller of the last request it sent.
    QCOMPARE(m_api.FCurrentSeller, QStringLiteral("店A"));
}

void TestShipApi::incompleteTradesAreNotSent()
{
    // Trade 8 has no waybill number and trade 9 no company; trade 10 is complete but unticked.
    insert({QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("圆通"), QString(), QStringLiteral("店A"), 1});
    insert({QStringLiteral("9"), QStringLiteral("9"), QString(), QStringLiteral("N9"), QStringLiteral("店A"), 2});
    insert({QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("圆通"), QStringLiteral("N10"), QStringLiteral("店A"), 3, 2, false});

    // No trade counts, and no request goes out.
    QCOMPARE(runAll(), 0);

    QVERIFY(m_gw->requests().isEmpty());
    for (const QString &no : {QStringLiteral("8"), QStringLiteral("9")})
        QCOMPARE(value(no, QStringLiteral("FH_Error")).toString(), QStringLiteral("未能执行发货，物流信息不完整"));
    QVERIFY(value(QStringLiteral("10"), QStringLiteral("FH_Error")).isNull());   // not ticked
    QVERIFY(!OrdersShipped);
}

void TestShipApi::unreachableGatewayEndsTheRun()
{
    // A port is taken by binding a local server and then closing it, so nothing listens there when
    // the shipper connects.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey,
                                           QStringLiteral("http://127.0.0.1:%1/router/rest").arg(port));
    insert({QStringLiteral("21"), QStringLiteral("21"), QStringLiteral("圆通"), QStringLiteral("Y1"), QStringLiteral("店A"), 1});
    insert({QStringLiteral("22"), QStringLiteral("22"), QStringLiteral("圆通"), QStringLiteral("Y2"), QStringLiteral("店A"), 2});

    runAll();

    // The run tells it once, at its end, with both trades as not sent.
    QVERIFY(Dialogs::history().isEmpty());
    const QString told = m_run.stopReport();
    // The report opens with the network-error heading and lists both trades joined by 、.
    QVERIFY2(told.startsWith(QStringLiteral("网络出错")) && told.contains(QStringLiteral("21、22")), qPrintable(told));
    // Trade 21, the only one attempted, records the connection failure and stays awaiting
    // shipment. Trade 22 was never attempted and gets the not-sent text.
    QCOMPARE(value(QStringLiteral("21"), QStringLiteral("FH_Error")).toString(), QStringLiteral("发货请求失败，未能连接平台接口"));
    QCOMPARE(value(QStringLiteral("21"), QStringLiteral("OrderStateNO")).toInt(), 2);
    QCOMPARE(value(QStringLiteral("22"), QStringLiteral("FH_Error")).toString(), ShipRun::notSentText());
}

void TestShipApi::silentGatewayMayHaveShipped()
{
    // The request reaches the platform, whose answer does not come in time.
    m_gw->setStall(true);
    // A short timeout keeps the test quick while the stalled gateway holds the request past it.
    m_api.timeoutMs = 300;
    insert({QStringLiteral("31"), QStringLiteral("31"), QStringLiteral("圆通"), QStringLiteral("Y1"), QStringLiteral("店A"), 1});
    insert({QStringLiteral("32"), QStringLiteral("32"), QStringLiteral("圆通"), QStringLiteral("Y2"), QStringLiteral("店A"), 2});

    runAll();

    // Only trade 31 was requested; the run stopped before trade 32.
    QCOMPARE(m_gw->requests().size(), 1);
    const QString told = m_run.stopReport();
    QVERIFY2(told.contains(QStringLiteral("31")) && told.contains(QStringLiteral("没有在规定时间内应答"))
                 && told.contains(QStringLiteral("可能已在平台发货")),
             qPrintable(told));
    // A timeout is reported as a possible shipment, not as a network error.
    QVERIFY(!told.contains(QStringLiteral("网络出错")));
    QCOMPARE(value(QStringLiteral("31"), QStringLiteral("FH_Error")).toString(),
             QStringLiteral("平台未在规定时间内应答，可能已发货，请到平台核实后再发货"));
    // Not marked shipped: that is for the user to find out; the run went no
    // further, and the trade after it says it was not sent.
    QCOMPARE(value(QStringLiteral("31"), QStringLiteral("OrderStateNO")).toInt(), 2);
    // Trade 31 is not in the not-sent list, which holds trade 32 alone.
    QVERIFY2(!told.contains(QStringLiteral("31、")) && told.contains(QStringLiteral("以下1个订单未发送：\n32")), qPrintable(told));
    QCOMPARE(value(QStringLiteral("32"), QStringLiteral("FH_Error")).toString(), ShipRun::notSentText());
}

QTEST_MAIN(TestShipApi)
#include "tst_shipapi.moc"
