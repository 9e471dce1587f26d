/*
 * Runs FakeHttpServer against HttpClient, or a raw QTcpSocket, over a real local socket. init
 * creates a fresh listening server before each test and cleanup destroys it, so routes and the
 * request log never carry over from one test to the next. Each test sets routes or content on the
 * server and drives a client at it. It then checks both what the client got back and what the
 * server recorded, including how many requests actually arrived.
 */
#include "platform/net/HttpClient.h"
#include "tests/fakes/FakeHttpServer.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

class TestFakeHttp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void routesSeeTheRequest();
    void unknownPathsFallBack();
    void bodyInSeveralPackets();
    void cookiesTravelBack();
    void redirectsAreFollowed();
    void stallNeverAnswers();
    void droppedPostIsNeverResent_data();
    void droppedPostIsNeverResent();
    void slowBody_data();
    void slowBody();
    void trickleEndsAtTheWholeLimit();
    void stopFlagEndsTheWait();
    void clicksWhileWaitingGoNowhere_data();
    void clicksWhileWaitingGoNowhere();
    void partialBodyIsAnError();
    void closeEndsAnAnswerWithoutLength_data();
    void closeEndsAnAnswerWithoutLength();
    void rawReplyIsNoHttp();
    void ranges_data();
    void ranges();

private:
    // Recreated in init, so each test starts with no routes and an empty request log.
    std::unique_ptr<FakeHttpServer> m_server;
};

void TestFakeHttp::init()
{
    m_server = std::make_unique<FakeHttpServer>();
    // A failed listen ends the test at once, since every test needs the port.
    QVERIFY(m_server->listen());
}

void TestFakeHttp::cleanup()
{
    m_server.reset();
}

void TestFakeHttp::routesSeeTheRequest()
{
    // The echo packs verb, path, decoded query item, each form field and the x-agent header into
    // one body, so one comparison checks how every part was parsed. Asking for "x-agent" while the
    // client sends "X-Agent" requires the lookup to match across case.
    m_server->route("/echo", [](const Request &r) {
        QByteArray out = r.verb + ' ' + r.path + " q=" + r.queryItem("q").toUtf8();
        for (const auto &f : r.formFields())
            out += ' ' + f.first.toUtf8() + '=' + f.second.toUtf8();
        return Response::text(out + " agent=" + r.header("x-agent"), 201, "text/plain");
    });
    HttpClient http;
    http.setRawHeader("X-Agent", "quillon");
    // queryItem must decode the percent-encoded UTF-8 back to the characters compared below, while
    // the logged query keeps the raw form, as checked further down.
    const HttpClient::Response got = http.get(m_server->url("/echo?q=%E8%AE%A2%E5%8D%95"));
    QVERIFY2(got.ok(), qPrintable(got.errorText));
    QCOMPARE(got.status, 201);
    QCOMPARE(got.header("Content-Type"), QByteArray("text/plain"));
    QCOMPARE(QString::fromUtf8(got.body), QString("GET /echo q=订单 agent=quillon"));

    // Name and value hold a space, "&", "=" and "+", which form encoding must escape. The echo
    // expects them back unchanged, and with no q in the query, queryItem yields an empty string.
    const HttpClient::Response posted = http.postForm(m_server->url("/echo"), {{"名", "红 T恤&=+"}, {"n", "1"}});
    QCOMPARE(QString::fromUtf8(posted.body), QString("POST /echo q= 名=红 T恤&=+ n=1 agent=quillon"));

    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->requests().first().query, QByteArray("q=%E8%AE%A2%E5%8D%95"));
    QCOMPARE(m_server->lastRequest().verb, QByteArray("POST"));
    // Comparing with HttpClient::formBody of the same pairs shows that server and client agree on
    // the exact encoded bytes.
    QCOMPARE(m_server->lastRequest().body, HttpClient::formBody({{"名", "红 T恤&=+"}, {"n", "1"}}));
}

void TestFakeHttp::unknownPathsFallBack()
{
    HttpClient http;
    // With no route and no fallback the server answers 404, which the client reports as an
    // HttpStatus error rather than a network failure.
    HttpClient::Response got = http.get(m_server->url("/nowhere"));
    QCOMPARE(got.status, 404);
    QCOMPARE(got.error, HttpClient::HttpStatus);

    // The fallback takes any path without a route, and both requests stay logged, the 404
    // included.
    m_server->setFallback([](const Request &r) { return Response::text("any " + r.path); });
    got = http.get(m_server->url("/nowhere"));
    QVERIFY(got.ok());
    QCOMPARE(got.body, QByteArray("any /nowhere"));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestFakeHttp::bodyInSeveralPackets()
{
    m_server->route("/upload", [](const Request &r) { return Response::text("got " + QByteArray::number(r.body.size())); });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(client.waitForConnected(5000));
    // Content-Length promises 10 bytes but only 5 go out, so the server must keep reading.
    client.write("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n12345");
    client.flush();
    QVERIFY(!m_server->waitForRequests(1, 100));   // half a body is no request yet
    client.write("67890");
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(m_server->lastRequest().body, QByteArray("1234567890"));
    QByteArray answer;
    // QTRY_VERIFY repeats the expression, so readAll output accumulates until the answer's tail
    // has arrived.
    QTRY_VERIFY((answer += client.readAll()).endsWith("got 10"));
}

void TestFakeHttp::cookiesTravelBack()
{
    m_server->route("/login", [](const Request &) {
        // The second cookie carries attributes, yet the client must still return only its plain
        // value.
        return Response::text("welcome").setCookie("sid", "abc123").setCookie("lang", "zh", "Path=/; HttpOnly");
    });
    m_server->route("/account", [](const Request &r) {
        // A redirect rather than an error, so a client without the cookie ends on the login page's
        // body.
        if (r.cookie("sid") != "abc123")
            return Response::redirect("/login");
        return Response::text("account of " + r.cookie("sid") + " in " + r.cookie("lang"));
    });
    HttpClient http;
    QVERIFY(http.get(m_server->url("/login")).ok());
    const HttpClient::Response got = http.get(m_server->url("/account"));
    QCOMPARE(got.body, QByteArray("account of abc123 in zh"));

    HttpClient stranger;   // a client of its own has no cookies: sent to the login
    QCOMPARE(stranger.get(m_server->url("/account")).body, QByteArray("welcome"));
}

void TestFakeHttp::redirectsAreFollowed()
{
    // The chain mixes a relative target under 301 with an absolute URL under 302, so the client
    // must follow both kinds.
    m_server->setRedirect("/old", "/middle", 301);
    m_server->setRedirect("/middle", m_server->url("/new").toEncoded(), 302);
    m_server->route("/new", [](const Request &) { return Response::text("arrived"); });
    HttpClient http;
    const HttpClient::Response got = http.get(m_server->url("/old"));
    QVERIFY2(got.ok(), qPrintable(got.errorText));
    QCOMPARE(got.body, QByteArray("arrived"));
    // Under load the client may send a request again on a fresh connection;
    // what matters is the order of the hops.
    QStringList paths;
    // Consecutive duplicates collapse, so a resend on a fresh connection still yields exactly
    // three hops.
    for (const Request &r : m_server->requests())
        if (paths.isEmpty() || paths.last() != QString::fromLatin1(r.path))
            paths << QString::fromLatin1(r.path);
    QCOMPARE(paths, (QStringList{"/old", "/middle", "/new"}));
}

void TestFakeHttp::stallNeverAnswers()
{
    m_server->route("/busy", [](const Request &) {
        Response r;
        r.stall = true;
        return r;
    });
    HttpClient http;
    // No head ever arrives, so after 200 ms the client reports Timeout with status 0, and the
    // server saw the request exactly once.
    http.setTimeout(200);
    const HttpClient::Response got = http.get(m_server->url("/busy"));
    QCOMPARE(got.error, HttpClient::Timeout);
    QCOMPARE(got.status, 0);
    QCOMPARE(m_server->requests().size(), 1);
}

// A post that changes something on the server goes out once: a connection
// closed before the answer is the caller's to judge, never a second request.
void TestFakeHttp::droppedPostIsNeverResent_data()
{
    QTest::addColumn<bool>("form");
    QTest::newRow("form") << true;
    QTest::newRow("raw body") << false;
}

void TestFakeHttp::droppedPostIsNeverResent()
{
    QFETCH(bool, form);
    // drop closes the connection after the request is read, without sending any answer.
    m_server->route("/send", [](const Request &) {
        Response r;
        r.drop = true;
        return r;
    });
    HttpClient http;
    http.setTimeout(5000);
    const HttpClient::Response got = form ? http.postForm(m_server->url("/send"), {{"tid", "1001"}})
                                          : http.post(m_server->url("/send"), "tid=1001", "text/plain");
    // The failure must be a network error rather than a time-out. neverSent must be false because
    // the request did reach the server.
    QVERIFY(!got.ok());
    QVERIFY(got.error != HttpClient::Timeout);
    QVERIFY(!got.neverSent());
    // A retry would come at once; give it the time to arrive.
    QTest::qWait(300);
    QCOMPARE(m_server->requests().size(), 1);
    // Both rows send the same bytes, so the logged body is the same either way.
    QCOMPARE(m_server->lastRequest().body, QByteArray("tid=1001"));

    // The same client posts again when told to, and is answered.
    m_server->route("/send", [](const Request &) { return Response::text("ok", 200, "text/plain"); });
    const HttpClient::Response again = http.postForm(m_server->url("/send"), {{"tid", "1001"}});
    QVERIFY2(again.ok(), qPrintable(again.errorText));
    QCOMPARE(again.body, QByteArray("ok"));
    QCOMPARE(m_server->requests().size(), 2);
}

void TestFakeHttp::slowBody_data()
{
    QTest::addColumn<int>("pieceDelayMs");
    QTest::addColumn<int>("clientTimeoutMs");
    QTest::addColumn<bool>("whole");
    // Each piece keeps a patient client waiting; a gap longer than its patience ends it.
    QTest::newRow("steady pieces") << 5 << 5000 << true;
    QTest::newRow("gap past the time-out") << 60000 << 200 << false;
}

void TestFakeHttp::slowBody()
{
    QFETCH(int, pieceDelayMs);
    QFETCH(int, clientTimeoutMs);
    QFETCH(bool, whole);
    QByteArray body;
    // 400 numbers padded to 10 characters give 4000 bytes, and each position is distinct so lost
    // or reordered bytes would show. At 1000 bytes a piece that is four pieces.
    for (int i = 0; i < 400; ++i)
        body += QByteArray::number(i).rightJustified(10, '.');
    // Captured by reference: the route only runs inside this test, while body and the fetched
    // values still live.
    m_server->route("/slow", [&](const Request &) {
        Response r = Response::text(body, 200, "application/octet-stream");
        r.pieceBytes = 1000;
        r.pieceDelayMs = pieceDelayMs;
        return r;
    });
    HttpClient http;
    http.setTimeout(clientTimeoutMs);
    const HttpClient::Response got = http.get(m_server->url("/slow"));
    QCOMPARE(got.ok(), whole);
    QCOMPARE(got.status, 200);   // the head came either way
    if (whole)
        QCOMPARE(got.body, body);
    else
        QCOMPARE(got.error, HttpClient::Timeout);
}

namespace {

// A correct answer that comes one byte every `everyMs`.
Response trickled(int everyMs)
{
    // The body is 209 bytes (4 + 200 + 5), so at one byte every everyMs it lasts 209 × everyMs; at
    // 50 ms that is about 10.5 s.
    Response r = Response::text("<ok>" + QByteArray(200, 'x') + "</ok>", 200, "text/xml");
    r.pieceBytes = 1;
    r.pieceDelayMs = everyMs;
    return r;
}

} // namespace

// Each byte that arrives is no reason to wait on: the request has a limit on
// its whole time.
void TestFakeHttp::trickleEndsAtTheWholeLimit()
{
    m_server->route("/trickle", [](const Request &) { return trickled(50); });
    HttpClient http;
    // At 50 ms a byte, about 8 bytes arrive in 400 ms, each well inside any per-byte gap. Only the
    // whole-request limit can end the wait, and the head already received keeps the status at 200.
    http.setTimeout(400);
    const HttpClient::Response got = http.get(m_server->url("/trickle"));
    QCOMPARE(got.error, HttpClient::Timeout);
    QCOMPARE(got.status, 200);
}

// A window's stop ends the wait at once, long before the whole limit.
void TestFakeHttp::stopFlagEndsTheWait()
{
    m_server->route("/trickle", [](const Request &) { return trickled(5000); });
    HttpClient http;
    // Ten minutes of time-out and 5 s between bytes, so only the stop flag can end this quickly.
    http.setTimeout(600000);
    bool stop = false;
    http.setStopFlag(&stop);
    // The handler raises the flag on its first call. The client must see the flag during the wait
    // and return Aborted, and the post already sent keeps neverSent false.
    http.setProgressHandler([&stop](qint64, qint64) { stop = true; });
    const HttpClient::Response got = http.postForm(m_server->url("/trickle"), {{"tid", "1"}});
    QCOMPARE(got.error, HttpClient::Aborted);
    QVERIFY(!got.neverSent());
    QCOMPARE(m_server->requests().size(), 1);
}

void TestFakeHttp::clicksWhileWaitingGoNowhere_data()
{
    QTest::addColumn<bool>("letThrough");
    QTest::newRow("held off") << false;
    QTest::newRow("let through to a stop") << true;
}

// Clicks and keys while a request waits: dropped, so that none acts on a
// window the clerk no longer sees once the wait ends; or, where the window
// has a stop for the wait, taken at once.
void TestFakeHttp::clicksWhileWaitingGoNowhere()
{
    QFETCH(bool, letThrough);
    m_server->route("/trickle", [](const Request &) { return trickled(100); });
    // A real shown window with focus in the line edit, so the simulated click and keys travel
    // through the event loop as a clerk's would.
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("另存为"), &window);
    auto *box = new QLineEdit(&window);
    box->move(0, 40);
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicked] { ++clicked; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    box->setFocus();
    HttpClient http;
    http.setTimeout(1000);
    // letThrough decides whether input events are processed during the wait or dropped.
    http.setUserInputWhileWaiting(letThrough);
    int clicksDuringTheWait = -1;
    QString typedDuringTheWait;
    http.setProgressHandler([&](qint64 received, qint64) {
        // Acts once only, on the first call with body bytes received. The -1 sentinel turns into a
        // count after the first injection, which blocks later calls.
        if (received == 0 || clicksDuringTheWait >= 0)
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(box, QStringLiteral("abc"));
        clicksDuringTheWait = clicked;
        typedDuringTheWait = box->text();
    });
    const HttpClient::Response got = http.get(m_server->url("/trickle"));
    // 209 bytes at 100 ms each take about 21 s, past the 1 s limit, so both rows end in Timeout.
    QCOMPARE(got.error, HttpClient::Timeout);
    // A short pause delivers anything still queued. The checks below then show that held-off input
    // was dropped, not merely delayed.
    QTest::qWait(50);
    QCOMPARE(clicksDuringTheWait, letThrough ? 1 : 0);
    QCOMPARE(clicked, letThrough ? 1 : 0);
    QCOMPARE(box->text(), letThrough ? QStringLiteral("abc") : QString());
    QCOMPARE(typedDuringTheWait, box->text());
}

void TestFakeHttp::partialBodyIsAnError()
{
    m_server->route("/file", [](const Request &) {
        Response r = Response::text(QByteArray(5000, 'x'), 200, "application/octet-stream");
        // cutAfter ends the answer after 1200 of the 5000 announced bytes.
        r.cutAfter = 1200;
        return r;
    });
    QTemporaryDir dir;
    const QString target = dir.filePath("file.bin");
    // An earlier file at the target: a failed download must leave it untouched.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();

    HttpClient http;
    const HttpClient::Response got = http.getToFile(m_server->url("/file"), target);
    QVERIFY(!got.ok());
    QVERIFY(!got.errorText.isEmpty());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("previous"));
}

void TestFakeHttp::closeEndsAnAnswerWithoutLength_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("lengthGiven");
    QTest::newRow("post, no length") << QByteArray("POST") << false;
    QTest::newRow("post, length") << QByteArray("POST") << true;
    QTest::newRow("get, no length") << QByteArray("GET") << false;
    QTest::newRow("download, no length") << QByteArray("FILE") << false;
}

// An answer without Content-Length ends where the server closes the
// connection. However soon after the request the close comes, the answer is
// the whole of what arrived, and a post is still sent once only (Qt may ask
// for a get twice).
void TestFakeHttp::closeEndsAnAnswerWithoutLength()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, lengthGiven);
    // 26 bytes of tag plus 3000 give a 3026-byte body, the same in every round.
    const QByteArray body = "<trades_sold_get_response>" + QByteArray(3000, 'x');
    m_server->route("/api", [&](const Request &) {
        Response r = Response::text(body, 200, "text/xml");
        r.noLength = !lengthGiven;
        return r;
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("answer.xml"));
    // Sixty rounds, each with a fresh client, give an early close many chances to show. For POST,
    // the log size must equal i, so every post arrived exactly once.
    for (int i = 1; i <= 60; ++i) {
        HttpClient http;
        // "FILE" is no HTTP verb here: it selects getToFile, which fetches with a get and writes
        // the body to the file.
        const HttpClient::Response got = verb == "POST"   ? http.postForm(m_server->url("/api"), {{"page_no", QString::number(i)}})
                                         : verb == "FILE" ? http.getToFile(m_server->url("/api"), file)
                                                          : http.get(m_server->url("/api"));
        QVERIFY2(got.ok(), qPrintable(QStringLiteral("request %1: %2").arg(i).arg(got.errorText)));
        QCOMPARE(got.status, 200);
        if (verb == "FILE") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), body);
        } else {
            QCOMPARE(got.body, body);
        }
        if (verb == "POST")
            QCOMPARE(m_server->requests().size(), i);
    }
}

void TestFakeHttp::rawReplyIsNoHttp()
{
    m_server->route("/raw", [](const Request &) {
        Response r;
        // Bytes with no status line, ended by a blank line, so the client gets a reply it cannot
        // parse.
        r.raw = "\x01\x02 this is no HTTP \xFF\r\n\r\n";
        return r;
    });
    HttpClient http;
    http.setTimeout(2000);
    const HttpClient::Response got = http.get(m_server->url("/raw"));
    // The client must fail on the reply itself, not by waiting out its time-out.
    QVERIFY(!got.ok());
    QVERIFY(got.error != HttpClient::Timeout);
}

void TestFakeHttp::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentRange");
    const QByteArray all = "0123456789abcdefghij";
    QTest::newRow("none") << QByteArray() << 200 << all << QByteArray();
    QTest::newRow("first bytes") << QByteArray("bytes=0-3") << 206 << QByteArray("0123") << QByteArray("bytes 0-3/20");
    QTest::newRow("resume from") << QByteArray("bytes=15-") << 206 << QByteArray("fghij") << QByteArray("bytes 15-19/20");
    QTest::newRow("last past the end") << QByteArray("bytes=18-99") << 206 << QByteArray("ij") << QByteArray("bytes 18-19/20");
    QTest::newRow("suffix") << QByteArray("bytes=-2") << 206 << QByteArray("ij") << QByteArray("bytes 18-19/20");
    QTest::newRow("beyond the end") << QByteArray("bytes=20-") << 416 << QByteArray() << QByteArray("bytes */20");
    QTest::newRow("several ranges: whole") << QByteArray("bytes=0-1,4-5") << 200 << all << QByteArray();
    QTest::newRow("backwards: whole") << QByteArray("bytes=5-2") << 200 << all << QByteArray();
    QTest::newRow("other unit: whole") << QByteArray("lines=1-2") << 200 << all << QByteArray();
}

void TestFakeHttp::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentRange);
    // setContent serves fixed bytes and applies the Range header itself.
    m_server->setContent("/pkg.zip", "0123456789abcdefghij", "application/zip");
    HttpClient http;
    if (!range.isEmpty())
        http.setRawHeader("Range", range);
    const HttpClient::Response got = http.get(m_server->url("/pkg.zip"));
    QCOMPARE(got.status, status);
    QCOMPARE(got.body, body);
    QCOMPARE(got.header("Content-Range"), contentRange);
    // Every answer but 416 must advertise byte ranges; the 416 row is not checked for it.
    if (status != 416)
        QCOMPARE(got.header("Accept-Ranges"), QByteArray("bytes"));
}

QTEST_MAIN(TestFakeHttp)
#include "tst_fakehttp.moc"
