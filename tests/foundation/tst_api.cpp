/*
 * Tests the shop API client: how TApi builds, signs and posts requests, how TDM reads error codes,
 * page counts and downloads, and what the ShopApi builders and answer readers produce. A
 * FakeGateway listens on localhost, checks each signature against its secret and replies with
 * recorded answers. Each init writes the gateway address into the settings file, inserts one
 * account and opens it by AppKey, and TApi takes app_key and session from that account. Network
 * failures are observed through scripted dialogs, and the saved-dump case through a file and the
 * clipboard.
 */
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/ShopApi.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/support/ProgramFolder.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {
const QString AppKey = "12345678";
const QString Secret = "s3cr3t-密钥";
const QString Session = "6100e2b0sessionkey";
const QString Seller = "示例小店";
// The dialog text expected whenever a request cannot reach the gateway.
const QString NetworkMessage = "网络出错，请检查互联网连接状况！";

// The parameter names of a query "&a=1&b=2".
QStringList queryNames(const QString &query)
{
    // Splits on '&' with empty parts skipped, because the query starts with '&', and keeps the
    // text before the first '='. So "&a=1&b=2" gives ["a", "b"].
    QStringList names;
    for (const QString &part : query.split('&', Qt::SkipEmptyParts))
        names << part.section('=', 0, 0);
    return names;
}
} // namespace

class TestApi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void systemParamsAndSignOrder();
    void signatureOfFixedParams();
    void blankValueNeitherSignedNorSent();
    void executePostsSignedUtf8Form();
    void longValuesSignedAsSent();
    void wrongSecretComesBackAsError();
    void networkFailures_data();
    void networkFailures();
    void saveWebDumpHidesSecrets();
    void noAccountSendsNoKeys();
    void accountLookup();
    void apiError_data();
    void apiError();
    void pageCount_data();
    void pageCount();
    void builders_data();
    void builders();
    void buildersAgainstGateway();
    void answerReaders();
    void downloadFile();

private:
    void setGateway(const QString &address);
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<FakeGateway> m_gw;
};

void TestApi::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->connect());
    m_gw = std::make_unique<FakeGateway>();
    // The gateway must be listening before its url is written as the gateway setting, and it must
    // know the secret so it can judge signatures.
    QVERIFY(m_gw->listen());
    m_gw->setSecret(Secret);
    m_gw->loadRecordedAnswers();
    setGateway(m_gw->url().toString());
    // The account is opened by AppKey right after it is inserted, because TApi reads app_key and
    // session from the opened account.
    DM->ADOConnection1.exec("INSERT INTO [Account] (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                            "VALUES ('淘宝', :u, :k, :s, :x)",
                            {{"u", Seller}, {"k", AppKey}, {"s", Secret}, {"x", Session}});
    DM->OpenApiKeyByAppKey(AppKey);
    // SysParams is reset for each test, so isSaveWeb set in one test does not write dumps in
    // another.
    SysParams = TSysParams();
    installWidgetPrompt();
    Dialogs::clearHistory();
}

void TestApi::cleanup()
{
    // DM goes before the gateway and the folder, while both still exist.
    delete DM;
    DM = nullptr;
    m_gw.reset();
    m_pf.reset();
}

void TestApi::setGateway(const QString &address)
{
    // The gateway address is read from the user section of the settings file, so rewriting it here
    // points later requests at a closed port or a malformed address.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, address);
}

void TestApi::systemParamsAndSignOrder()
{
    TApi api("taobao.trades.sold.get");
    api.AddParam("page_size", "40");
    api.AddParam("fields", "tid,title");
    api.AddParam("page_no", "1");
    QCOMPARE(api.param("app_key"), AppKey);
    QCOMPARE(api.param("session"), Session);
    QCOMPARE(api.param("method"), QString("taobao.trades.sold.get"));
    QCOMPARE(api.param("format"), QString("xml"));
    QCOMPARE(api.param("v"), QString("2.0"));
    QCOMPARE(api.param("sign_method"), QString("md5"));
    QCOMPARE(api.param("partner_id"), QString("top-apitools"));
    QVERIFY(QDateTime::fromString(api.param("timestamp"), "yyyy-MM-dd HH:mm:ss").isValid());
    QString sign, query;
    // The query lists every parameter as "&name=value", sorted by name, with the value not
    // encoded, so "tid,title" keeps its comma.
    api.Sign(sign, Secret, query);
    QCOMPARE(queryNames(query), (QStringList{"app_key", "fields", "format", "method", "page_no", "page_size",
                                             "partner_id", "session", "sign_method", "timestamp", "v"}));
    QVERIFY(query.contains("&fields=tid,title&"));
}

void TestApi::signatureOfFixedParams()
{
    TApi api("taobao.trade.get");
    // AddParam with an existing name replaces the value, so the signed string holds tid once, as
    // 456.
    api.AddParam("timestamp", "2024-05-01 12:00:00");   // replaces the current time
    api.AddParam("tid", "123");
    api.AddParam("tid", "456");                           // set twice: the last value, once
    QString sign, query;
    api.Sign(sign, "key", query);
    // The signature is the MD5 of the secret, then each name and value pair in name order, then
    // the secret again, written as 32 uppercase hex digits.
    const QByteArray s = "keyapp_key" + AppKey.toUtf8() + "formatxmlmethodtaobao.trade.getpartner_idtop-apitools"
                         "session" + Session.toUtf8() + "sign_methodmd5tid456timestamp2024-05-01 12:00:00v2.0key";
    QCOMPARE(sign, QString(QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex().toUpper()));
    QCOMPARE(sign.size(), 32);
}

void TestApi::blankValueNeitherSignedNorSent()
{
    TApi api("taobao.items.onsale.get");
    // A value of only blanks is left out of both the signature and the posted form, and the
    // gateway still finds the signature valid.
    api.AddParam("q", "   ");
    api.AddParam("page_no", "1");
    QString sign, query, result;
    api.Sign(sign, Secret, query);
    QVERIFY(!queryNames(query).contains("q"));
    api.Execute(result);
    QVERIFY(!result.isEmpty());
    QVERIFY(!m_gw->lastRequest().hasField("q"));
    QVERIFY(m_gw->lastRequest().signatureValid);
}

void TestApi::executePostsSignedUtf8Form()
{
    TApi api = ShopApi::soldTrades(1, 40, "2024-05-01 00:00:00", "2024-05-31 23:59:59", "WAIT_SELLER_SEND_GOODS");
    // Reserved characters and non-ASCII text in a value must come through the form encoding
    // unchanged.
    api.AddParam("q", "红色 T恤&=+%；€");
    QString result;
    api.Execute(result);

    const FakeGateway::Request r = m_gw->lastRequest();
    QCOMPARE(r.verb, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/router/rest"));
    QVERIFY(r.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
    QVERIFY(r.formUtf8);
    QVERIFY(r.signatureValid);
    QCOMPARE(r.apiMethod, QString("taobao.trades.sold.get"));
    QCOMPARE(r.field("q"), QString("红色 T恤&=+%；€"));
    QCOMPARE(r.field("start_created"), QString("2024-05-01 00:00:00"));
    QCOMPARE(r.field("session"), Session);   // sent, of course; only the dump hides it

    // The result is the method followed by ";", the URL with sign and session masked as ******,
    // the seller line, then the raw answer, joined by CRLF.
    const QStringList lines = result.split("\r\n");
    QCOMPARE(lines.value(0), QString("taobao.trades.sold.get;"));
    QVERIFY(lines.value(1).startsWith(m_gw->url().toString() + "?sign=******&app_key=" + AppKey));
    QVERIFY(lines.value(1).contains("&session=******&"));
    QCOMPARE(lines.value(2), "SellerID:<" + Seller + ">");
    QVERIFY(result.endsWith(QString::fromUtf8(FakeGateway::recordedAnswer("taobao.trades.sold.get.xml"))));
    QVERIFY(!result.contains(Session));
    QVERIFY(!result.contains(r.field("sign")));
    QVERIFY(Dialogs::history().isEmpty());
}

void TestApi::longValuesSignedAsSent()
{
    TApi api("taobao.item.get");
    // Long values and parameter names over 20 characters must be signed exactly as they are sent.
    // The 1500-character value arrives whole.
    api.AddParam("fields", ShopApi::ItemFields);                  // far over 20 characters... of value
    api.AddParam("a_parameter_name_over_20", QString(1500, QChar(u'长')));
    QString result;
    api.Execute(result);
    QVERIFY(m_gw->lastRequest().signatureValid);
    QCOMPARE(m_gw->lastRequest().field("a_parameter_name_over_20").size(), 1500);
    QString msg;
    QVERIFY(!TDM::GetApiError(result, msg));
}

void TestApi::wrongSecretComesBackAsError()
{
    // A gateway holding another secret rejects the signature, and GetApiError reports that as
    // error code 25.
    m_gw->setSecret("another secret");
    QString result, msg;
    ShopApi::trade("123").Execute(result);
    QVERIFY(!m_gw->lastRequest().signatureValid);
    QVERIFY(TDM::GetApiError(result, msg));
    QVERIFY(msg.contains("错误代号:25"));
}

void TestApi::networkFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("closed port") << "closed";
    QTest::newRow("stalled server") << "stall";
    QTest::newRow("garbage instead of HTTP") << "garbage";
    QTest::newRow("server error status") << "500";
    QTest::newRow("malformed gateway setting") << "setting";
}

void TestApi::networkFailures()
{
    QFETCH(QString, failure);
    if (failure == "closed") {
        // Binding to port 0 and closing again gives a local port that has just been free, with
        // nothing listening on it.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        const quint16 port = s.serverPort();
        s.close();
        setGateway(QString("http://127.0.0.1:%1/router/rest").arg(port));
    } else if (failure == "stall") {
        m_gw->setStall(true);
    } else if (failure == "garbage") {
        m_gw->setRawReply("\x01\x02 this is no HTTP \xFF\r\n\r\n");
    } else if (failure == "500") {
        m_gw->setApiStatus(500);
    } else {
        setGateway("gateway without scheme");
    }
    ScriptedDialogs sd;
    TApi api = ShopApi::trade("123");
    // A short timeout keeps the stalled-server case from holding up the run.
    api.setTimeout(300);
    // The "stale" preset shows that a failed Execute empties the result.
    QString result = "stale";
    api.Execute(result);
    QCOMPARE(result, QString());
    // Each failure shows exactly one critical dialog captioned 提示. Its text is the network
    // message, then the gateway address tried, then the reason in full-width parentheses.
    QCOMPARE(sd.shown().size(), 1);
    // The address tried is named, with the reason.
    const QString told = sd.shown().first().text;
    QVERIFY2(told.startsWith(NetworkMessage + "\n接口地址：" + ApiGatewayAddress() + "（") && told.endsWith("）"),
             qPrintable(told));
    QCOMPARE(sd.shown().first().caption, QString("提示"));
    QCOMPARE(sd.shown().first().icon, Dialogs::Critical);
}

void TestApi::saveWebDumpHidesSecrets()
{
    // With isSaveWeb set, Execute writes the result plus CRLF as GBK text to a file named after
    // the method in TempPath. It also puts the masked URL line on the clipboard.
    SysParams.isSaveWeb = true;
    auto *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QString result;
    ShopApi::trade("123").Execute(result);
    const QString sign = m_gw->lastRequest().field("sign");

    QFile f(TempPath + "taobao.trade.get.txt");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString dump = Gbk::toUnicode(f.readAll());
    QCOMPARE(dump, result + "\r\n");
    QVERIFY(dump.contains("请周末送货"));
    // Neither the file nor the clipboard may contain the session key, the secret or the sign that
    // was actually sent.
    for (const QString &secret : {Session, Secret, sign}) {
        QVERIFY(!dump.contains(secret));
        QVERIFY(!clipboard->text().contains(secret));
    }
    QCOMPARE(clipboard->text(), result.split("\r\n").value(1));
}

void TestApi::noAccountSendsNoKeys()
{
    // The open account is closed before reopening it with a key that matches no row.
    DM->ADOApiKey.close();
    DM->OpenApiKeyByAppKey("no such key");
    TApi api("taobao.trade.get");
    QVERIFY(api.param("app_key").isEmpty());
    QVERIFY(api.param("session").isEmpty());
    m_gw->setSecret("");
    QString result;
    api.Execute(result);
    const FakeGateway::Request r = m_gw->lastRequest();
    QVERIFY(!r.hasField("app_key"));
    QVERIFY(!r.hasField("session"));
    // With no account, app_key and session are left out, the request is signed with an empty
    // secret, and the seller line shows "SellerID:<>".
    QVERIFY(r.signatureValid);   // signed with the empty secret
    QVERIFY(result.contains("SellerID:<>"));
}

void TestApi::accountLookup()
{
    DM->ADOConnection1.exec("INSERT INTO [Account] (UserName, AppKey, AppSecret) VALUES ('无密钥店', '', 'x')");
    DM->ADOConnection1.exec("INSERT INTO [Account] (UserName, AppKey, AppSecret) VALUES ('第二店', 'k2', 'secret2')");
    DM->OpenApiKeyBySeller("第二店");
    QCOMPARE(DM->ADOApiKey.fieldByName("AppSecret").asString(), QString("secret2"));
    // A lookup by seller finds nothing for an account whose AppKey is empty. Looking up an empty
    // AppKey returns all three rows. A key containing quotes and OR matches no row.
    DM->OpenApiKeyBySeller("无密钥店");
    QVERIFY(DM->ADOApiKey.isEmpty());
    DM->OpenApiKeyByAppKey("k2");
    QCOMPARE(DM->ADOApiKey.fieldByName("UserName").asString(), QString("第二店"));
    DM->OpenApiKeyByAppKey("");
    QCOMPARE(DM->ADOApiKey.recordCount(), 3);
    DM->OpenApiKeyByAppKey("k2') OR ('1'='1");
    QVERIFY(DM->ADOApiKey.isEmpty());
}

void TestApi::apiError_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("message");
    // An error message reads "API返回错误:" then msg and sub_msg run together, then " 错误代号:" and the
    // code. With only a code the prefix is dropped, as in the third row.
    QTest::newRow("invalid session") << QString::fromUtf8(FakeGateway::recordedAnswer("error.invalid-session.xml"))
                                     << true << "API返回错误:Invalid session 错误代号:27";
    QTest::newRow("with sub message") << QString::fromUtf8(FakeGateway::recordedAnswer("error.ship-refused.xml")) << true
                                      << "API返回错误:Remote service error订单状态不允许发货 错误代号:15";
    QTest::newRow("code only") << "<error_response><code>9</code></error_response>" << true << " 错误代号:9";
    QTest::newRow("ordinary answer") << QString::fromUtf8(FakeGateway::recordedAnswer("taobao.trade.get.xml")) << false
                                     << "";
    // Tags count only inside error_response; garbage and empty input are not errors.
    QTest::newRow("tags outside error_response") << "<code>27</code><msg>x</msg>" << false << "";
    QTest::newRow("garbage") << "\x01<error_response><code" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TestApi::apiError()
{
    QFETCH(QString, xml);
    QFETCH(bool, isError);
    QFETCH(QString, message);
    // Starting from "stale" shows that msg is cleared when no error is found.
    QString msg = "stale";
    QCOMPARE(TDM::GetApiError(xml, msg), isError);
    QCOMPARE(msg, message);
}

void TestApi::pageCount_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("total");
    // Pages are rounded up: 81 results at 40 per page give 3 pages, and 80 give 2.
    QTest::newRow("81 by 40") << "<total_results>81</total_results>" << 40 << 3 << 81;
    QTest::newRow("80 by 40") << "<total_results>80</total_results>" << 40 << 2 << 80;
    QTest::newRow("none") << "<total_results>0</total_results>" << 40 << 0 << 0;
    // The total is written only when a number is found and the page size is not zero. Otherwise t
    // keeps -7 and the page count is 0.
    QTest::newRow("no number: total kept") << "<total_results>many</total_results>" << 40 << 0 << -7;
    QTest::newRow("no tag: total kept") << "<trades/>" << 40 << 0 << -7;
    QTest::newRow("page size 0: total kept") << "<total_results>81</total_results>" << 0 << 0 << -7;
}

void TestApi::pageCount()
{
    QFETCH(QString, xml);
    QFETCH(int, pageSize);
    QFETCH(int, pages);
    QFETCH(int, total);
    int t = -7;
    QCOMPARE(TDM::GetApiPageCount(xml, pageSize, t), pages);
    QCOMPARE(t, total);
}

void TestApi::builders_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("method");
    // Only the builder's own parameters are listed, in the order they are added.
    QTest::addColumn<QStringList>("params");   // name=value after the system parameters
    QTest::newRow("sold trades") << "soldTrades" << "taobao.trades.sold.get"
                                 << QStringList{"fields=" + ShopApi::SoldTradeFields, "page_no=2", "page_size=40",
                                                "start_created=2024-05-01 08:30:00", "end_created=2024-05-02 23:59:59",
                                                "status=TRADE_FINISHED"};
    QTest::newRow("sold trades, all states, no range") << "soldTradesAll" << "taobao.trades.sold.get"
                                                       << QStringList{"fields=" + ShopApi::SoldTradeFields, "page_no=1",
                                                                      "page_size=40"};
    QTest::newRow("trade") << "trade" << "taobao.trade.get"
                           << QStringList{"fields=buyer_alipay_no,buyer_message,seller_memo", "tid=31"};
    QTest::newRow("memo") << "memo" << "taobao.trade.memo.update" << QStringList{"tid=31", "flag=3", "memo=加急"};
    QTest::newRow("memo reset") << "memoReset" << "taobao.trade.memo.update"
                                << QStringList{"tid=31", "flag=0", "reset=true"};
    QTest::newRow("item") << "item" << "taobao.item.get" << QStringList{"fields=" + ShopApi::ItemFields, "num_iid=20"};
    QTest::newRow("item props") << "itemProps" << "taobao.itemprops.get"
                                << QStringList{"fields=pid,name,must,multi,prop_values", "cid=50", "pid=1627207"};
    QTest::newRow("items on sale") << "onSale" << "taobao.items.onsale.get"
                                   << QStringList{"fields=cid,nick,num_iid,title,price,num,outer_id,pic_url", "page_no=1",
                                                  "page_size=40", "order_by=modified:desc", "q=T恤"};
    QTest::newRow("skus") << "skus" << "taobao.item.skus.get"
                          << QStringList{"fields=sku_id,num_iid,properties,quantity,price,outer_id,created,modified",
                                         "num_iids=20,21"};
    QTest::newRow("offline send") << "offline" << "taobao.logistics.offline.send"
                                  << QStringList{"company_code=YTO", "out_sid=YT1000", "tid=31"};
    QTest::newRow("dummy send") << "dummy" << "taobao.logistics.dummy.send" << QStringList{"tid=31"};
}

// Maps each row name to one ShopApi builder. A blank memo becomes flag 0 with reset=true, tids are
// trimmed (" 31 " becomes "31"), and an empty date range or status adds no parameter.
static TApi buildRequest(const QString &which)
{
    if (which == "soldTrades")
        return ShopApi::soldTrades(2, 40, "2024-05-01 08:30:00", "2024-05-02 23:59:59", "TRADE_FINISHED");
    if (which == "soldTradesAll")
        return ShopApi::soldTrades(1, 40, "", "", "");
    if (which == "trade")
        return ShopApi::trade("31");
    if (which == "memo")
        return ShopApi::updateMemo("31", 3, "加急");
    if (which == "memoReset")
        return ShopApi::updateMemo("31", 0, "  ");
    if (which == "item")
        return ShopApi::item("20");
    if (which == "itemProps")
        return ShopApi::itemProps("50", "1627207");
    if (which == "onSale")
        return ShopApi::itemsOnSale(1, 40, "T恤");
    if (which == "skus")
        return ShopApi::itemSkus("20,21");
    if (which == "offline")
        return ShopApi::offlineSend(" 31 ", "YT1000", "YTO");
    return ShopApi::dummySend("31 ");
}

void TestApi::builders()
{
    QFETCH(QString, which);
    QFETCH(QString, method);
    QFETCH(QStringList, params);
    const TApi api = buildRequest(which);
    QCOMPARE(api.method(), method);
    QCOMPARE(api.param("method"), method);
    QStringList own;
    // The first eight params are the system ones, app_key to timestamp, so whatever follows them
    // was added by the builder.
    for (const auto &p : api.params().mid(8))
        own << p.first + "=" + p.second;
    QCOMPARE(own, params);
}

void TestApi::buildersAgainstGateway()
{
    // Every method, signed and answered by the gateway with its recorded answer.
    for (const QString which : {"soldTrades", "trade", "memo", "item", "itemProps", "onSale", "skus", "offline", "dummy"}) {
        TApi api = buildRequest(which);
        QString result, msg;
        api.Execute(result);
        QVERIFY2(m_gw->lastRequest().signatureValid, qPrintable(which));
        QVERIFY2(!TDM::GetApiError(result, msg), qPrintable(which + ": " + msg));
        // Every successful result begins with its method name and ";" on a line of its own.
        QVERIFY2(result.startsWith(api.method() + ";\r\n"), qPrintable(which));
    }
    QCOMPARE(m_gw->requests().size(), 9);
}

void TestApi::answerReaders()
{
    QString result;
    ShopApi::trade("31").Execute(result);
    // The notes are read from the trade answer the gateway recorded for this tid.
    const ShopApi::TradeNotes notes = ShopApi::readTradeNotes(result);
    QCOMPARE(notes.buyerMessage, QString("请周末送货"));
    QCOMPARE(notes.sellerMemo, QString("客服:小王 红色 M码"));

    ShopApi::offlineSend("31", "YT1000", "YTO").Execute(result);
    QCOMPARE(ShopApi::readShipResult(result).shipped, true);

    // The dummy send is answered with a refusal, so readShipResult reports not shipped and gives
    // the sub message as the reason.
    m_gw->setAnswer("taobao.logistics.dummy.send", FakeGateway::recordedAnswer("error.ship-refused.xml"));
    ShopApi::dummySend("31").Execute(result);
    const ShopApi::ShipResult refused = ShopApi::readShipResult(result);
    QCOMPARE(refused.shipped, false);
    QCOMPARE(refused.reason, QString("订单状态不允许发货"));

    // An empty result, as left by a network failure, counts as not shipped.
    QCOMPARE(ShopApi::readShipResult(QString()).shipped, false);   // network failure: nothing shipped
    QCOMPARE(ShopApi::FlagNames().value(3), QString("绿"));
}

void TestApi::downloadFile()
{
    // The length is given so the constructor does not stop early at any byte.
    const QByteArray content("\x89PNG\r\n\x1a\n picture bytes", 22);
    m_gw->setRoute("/pic/1.png", content);
    const QString target = TempPath + "1.png";
    QVERIFY(TDM::DownloadFile(m_gw->url("/pic/1.png").toString(), target));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    f.close();

    // A failed download leaves what was there.
    QVERIFY(!TDM::DownloadFile(m_gw->url("/pic/missing.png").toString(), target));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    f.close();
    QVERIFY(!TDM::DownloadFile("not an address", TempPath + "2.png"));
    QVERIFY(!QFile::exists(TempPath + "2.png"));
    QVERIFY(!TDM::DownloadFile(m_gw->url("/pic/1.png").toString(), TempPath + "no/such/folder/1.png"));
}

// A GUI application is needed because saveWebDumpHidesSecrets reads the clipboard.
QTEST_MAIN(TestApi)
#include "tst_api.moc"
