// The embedded browser: the serialised page form the stored rules match, element
// calls, one completion per load, pop-ups, silent dialogs, downloads, the shared
// and persistent profile, and a page whose process died.
#include "platform/web/Browser.h"
#include "platform/web/BrowserEngine.h"
#include "platform/web/PageSerializer.h"
#include "tests/fakes/FakeHttpServer.h"
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QtTest>
#include <csignal>

namespace {

// The spy exists only from this call on, so any completion must arrive through the event loop
// after navigate or setHtml has returned; one sent from inside those calls would be missed and
// this would return false after the time-out.
bool waitComplete(Browser &b, int timeoutMs = 15000)
{
    QSignalSpy spy(&b, &Browser::documentComplete);
    // True as soon as one documentComplete arrives within the time-out, whatever its success
    // argument says.
    return spy.wait(timeoutMs);
}

// True means only that the load finished; a failed load also returns true, so callers check
// lastLoadOk or the signal's argument when success matters.
bool load(Browser &b, const QString &url)
{
    b.navigate(url);
    return waitComplete(b);
}

// The child's part of the restart test: opens one address with the profile in
// `folder` and prints the page's text.
int probe(const QString &folder, const QString &url)
{
    // Set before the first Browser in this child exists, so the page is loaded with the parent's
    // chosen folder.
    Browser::setStorageFolder(folder);
    {
        Browser b;
        // Exit code 2 tells the parent that no completion came within 15 s.
        if (!load(b, url))
            return 2;
        // The parent trims and compares this text, e.g. "set" or "sid=s42".
        QTextStream(stdout) << b.evaluate(QStringLiteral("document.body.innerText")).toString();
    }
    // The parent requires exit code 0, and a clean close here is what lets the cookies be written
    // to the folder for the next run.
    Browser::closeSharedProfile();
    return 0;
}

// The child's part of the missing-engine test: browsers shown and asked for a
// page on a machine whose engine cannot start.
int noEngine(const QString &url)
{
    // One entry per report from the engine, so the parent can count how often the user was told.
    QStringList told;
    // Installed before any Browser exists, so a report made when the first one starts the engine
    // is caught.
    BrowserEngine::setProblemHandler([&told](const QString &text) { told << text; });
    // Two browsers, both shown and both asking for a page, so a report made once per browser would
    // show as told=2.
    Browser b, other;
    b.show();
    other.show();
    other.navigate(url);
    b.navigate(url);
    // Only b is waited for; other's load has been started first.
    const bool completed = waitComplete(b);
    // Gives a late second report time to arrive before the count is printed.
    QTest::qWait(50);
    // Bools print as 1 or 0, so the parent expects "completed=1 ok=0 busy=0 script=0 told=1", then
    // the reports joined by '|' on the next line.
    QTextStream(stdout) << "completed=" << completed << " ok=" << b.lastLoadOk() << " busy=" << b.busy()
                        << " script=" << b.evaluate(QStringLiteral("1 + 1")).isValid() << " told=" << told.size() << '\n'
                        << told.join(QLatin1Char('|'));
    return 0;
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serialisedForm_data();
    void serialisedForm();
    void currentValuesAndLiteralText();
    void parsesOtherBrowsersHtml();
    void oneCompletePerLoad();
    void popupOpensHere();
    void alertIsSilent();
    void download_data();
    void download();
    void cookiesSharedAndKeptOverRestart();
    void killedRendererGivesEmpty();
    void engineThatCannotStartIsTold();

private:
    // The storage folder for every Browser in the test process; its path also gives a helper
    // location that does not exist for the missing-engine test.
    QTemporaryDir m_profile;
    // Shared by all tests; each test adds its own routes and builds addresses with url().
    FakeHttpServer m_server;
};

void TestBrowser::initTestCase()
{
    QVERIFY(m_profile.isValid());
    // Must be set before any Browser in this process is made.
    Browser::setStorageFolder(m_profile.path());
    QVERIFY(m_server.listen());
}

void TestBrowser::serialisedForm_data()
{
    // Each row is a body fragment and the exact text bodyHtml must give for it.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("http://shop.test/dir/");
    // Tag names go upper-case; a value made of letters, digits and ":_-." is written bare
    // (1:2_3-4.5), one with a space ("a b") is quoted.
    QTest::newRow("tags upper, simple values bare, others quoted")
        << R"(<div class="a b" id=x data-k="1:2_3-4.5">t</div>)"
        << R"(<DIV class="a b" id=x data-k=1:2_3-4.5>t</DIV>)";
    QTest::newRow("href and src absolute, & kept")
        << R"(<a href="d.htm?id=1&amp;s=2" class=disabled>下一页</a><img src="/p/1.jpg">)"
        << R"(<A href="http://shop.test/dir/d.htm?id=1&s=2" class=disabled>下一页</A><IMG src="http://shop.test/p/1.jpg">)";
    // Input attributes are reordered to type, CHECKED, value, name, then the rest in source order
    // (id last here).
    QTest::newRow("radio: type, CHECKED, value, name, rest")
        << R"(<input id=flag3 name=flag value=3 type=radio checked><input name=flag type=radio value=0>)"
        << R"(<INPUT type=radio CHECKED value=3 name=flag id=flag3><INPUT type=radio value=0 name=flag>)";
    QTest::newRow("password value never written")
        << R"(<input type=password name=pw value=secret id=p>)"
        << R"(<INPUT type=password name=pw id=p>)";
    // Boolean attributes are written upper-case and bare; on OPTION, SELECTED comes before value,
    // and text-area text stays escaped.
    QTest::newRow("select, textarea, boolean attributes")
        << R"(<select name=s disabled><option value=1>a</option><option value=2 selected>b</option></select><textarea name=m>x&lt;y</textarea>)"
        << R"(<SELECT name=s DISABLED><OPTION value=1>a</OPTION><OPTION SELECTED value=2>b</OPTION></SELECT><TEXTAREA name=m>x&lt;y</TEXTAREA>)";
    // Entities in text stay escaped, nbsp as &nbsp;, BR gets no closing tag.
    QTest::newRow("text escaped, void tags unclosed, comments kept")
        << "<p>a &amp; b&nbsp;&lt;c&gt;<br><!-- n --></p>"
        << "<P>a &amp; b&nbsp;&lt;c&gt;<BR><!-- n --></P>";
    // A value holding double quotes is rewritten with double quotes and &quot;.
    QTest::newRow("quote inside a value")
        << R"(<span title='say "hi"'>s</span>)"
        << R"(<SPAN title="say &quot;hi&quot;">s</SPAN>)";
    // A space becomes %20, "?x=1" keeps page.htm, dot segments go, %41 stays, the host is
    // lower-cased, port 80 dropped, the fragment kept, and "//cdn.test" gets http:.
    QTest::newRow("addresses resolved whole, a plain query as it stands")
        << R"(<a href="d.htm?id=1 2">sp</a><a href="?x=1">q</a><a href="../a/./b.htm?x=%41">dots</a><a href="http://Other.TEST:80/x?y#z">abs</a><img src="//cdn.test/p.jpg">)"
        << R"(<A href="http://shop.test/dir/d.htm?id=1%202">sp</A><A href="http://shop.test/dir/page.htm?x=1">q</A><A href="http://shop.test/a/b.htm?x=%41">dots</A><A href="http://other.test/x?y#z">abs</A><IMG src="http://cdn.test/p.jpg">)";
    // The output shows the live state a script set rather than the source attributes: the typed
    // value, CHECKED with the default value=on, and the text area's new text escaped; script text
    // is written as is.
    QTest::newRow("values a script set: typed text, a tick, a text area")
        << R"(<input type=text name=t value=old><input type=checkbox name=d><textarea name=m>x</textarea><script>document.getElementsByName('t')[0].value='typed "x" & y';document.getElementsByName('d')[0].checked=true;document.getElementsByName('m')[0].value='new <v>';</script>)"
        << R"(<INPUT type=text value="typed &quot;x&quot; & y" name=t><INPUT type=checkbox CHECKED value=on name=d><TEXTAREA name=m>new &lt;v&gt;</TEXTAREA><SCRIPT>document.getElementsByName('t')[0].value='typed "x" & y';document.getElementsByName('d')[0].checked=true;document.getElementsByName('m')[0].value='new <v>';</SCRIPT>)";
    // Template content is written with links resolved; SVG attribute names are lower-cased and a
    // self-closed CIRCLE gets a closing tag; an iframe's content is raw text to the HTML parser,
    // so its "&amp;" is escaped once more.
    QTest::newRow("a template as written with its links resolved, foreign and framed elements")
        << R"(<template><a href="t.htm">in</a><input value=v type=checkbox checked></template><svg viewBox="0 0 1 1"><circle r=1 /></svg><iframe src="f.htm">a &amp; b</iframe>)"
        << R"(<TEMPLATE><A href="http://shop.test/dir/t.htm">in</A><INPUT type=checkbox CHECKED value=v></TEMPLATE><SVG viewbox="0 0 1 1"><CIRCLE r=1></CIRCLE></SVG><IFRAME src="http://shop.test/dir/f.htm">a &amp;amp; b</IFRAME>)";
    Q_UNUSED(base);
}

void TestBrowser::serialisedForm()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    Browser b;
    // The base address page.htm in /dir/ is what the relative links in the rows resolve against.
    b.setHtml(QStringLiteral("<html><body>%1</body></html>").arg(html), QUrl(QStringLiteral("http://shop.test/dir/page.htm")));
    QVERIFY(waitComplete(b));
    // Compared whole, so any change in order, quoting or case fails the row.
    QCOMPARE(b.bodyHtml(), expected);
}

void TestBrowser::currentValuesAndLiteralText()
{
    Browser b;
    b.setHtml(QStringLiteral("<body><input name=TPL_username id=TPL_username value=old>"
                             "<input type=checkbox name=c value=1><button>登录</button></body>"),
              QUrl(QStringLiteral("http://shop.test/")));
    QVERIFY(waitComplete(b));
    // A value that would break out of a pasted script stays one literal value.
    const QString tricky = QStringLiteral("a'\");alert(1);//\\ \u2028名");
    QVERIFY(b.setValueByName(QStringLiteral("TPL_username"), tricky));
    // Reading it back through the page shows the value arrived as one literal string.
    QCOMPARE(b.evaluate(QStringLiteral("document.getElementById('TPL_username').value")).toString(), tricky);
    // The length agrees with QString::size, so it counts the same UTF-16 units.
    QCOMPARE(b.valueLengthById(QStringLiteral("TPL_username")), tricky.size());
    // A missing id gives -1, a missing name gives false.
    QCOMPARE(b.valueLengthById(QStringLiteral("none")), -1);
    QVERIFY(!b.setValueByName(QStringLiteral("none"), QStringLiteral("x")));
    b.evaluate(QStringLiteral("document.getElementsByName('c')[0].click()"));
    // A click made in the page shows as CHECKED in the serialised form, with value before name.
    QVERIFY(b.bodyHtml().contains(QStringLiteral("<INPUT type=checkbox CHECKED value=1 name=c>")));
    QVERIFY(b.clickFirstByText(QStringLiteral("BUTTON"), QStringLiteral("登录")));
    // False when no BUTTON carries that text.
    QVERIFY(!b.clickFirstByText(QStringLiteral("BUTTON"), QStringLiteral("退出")));
}

void TestBrowser::parsesOtherBrowsersHtml()
{
    Browser b;
    const QString html = QStringLiteral("<html><head><script>document.title='ran'</script></head><body>"
                                        "<table class=\"list\"><tr><td><a href=\"detail.htm?id=7\">详情</a></td></tr></table>"
                                        "<img src=\"x.png\" onerror=\"document.title='ran'\"></body></html>");
    // The text is serialised against the given address, not loaded into b's page.
    const QString out = b.serializeHtml(html, QStringLiteral("http://shop.test/trade/list.htm"));
    // The parser inserts TBODY, class=list goes bare, and detail.htm resolves against /trade/.
    QVERIFY2(out.contains(QStringLiteral("<TABLE class=list><TBODY><TR><TD><A href=\"http://shop.test/trade/detail.htm?id=7\">详情</A>")),
             qPrintable(out));
    // Output is recognised as the serialised form; the raw text it came from is not.
    QVERIFY(PageSerializer::isSerializedForm(out));
    QVERIFY(!PageSerializer::isSerializedForm(html));
    // Nothing of the handed-over page ran.
    QVERIFY(b.evaluate(QStringLiteral("document.title")).toString() != QStringLiteral("ran"));
}

void TestBrowser::oneCompletePerLoad()
{
    m_server.route(QStringLiteral("/frames.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text("<body>top<iframe src=\"/inner.htm\"></iframe></body>");
    });
    m_server.route(QStringLiteral("/inner.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text("<body>inner</body>");
    });
    Browser b;
    // Made before navigate, so the single completion cannot be missed.
    QSignalSpy spy(&b, &Browser::documentComplete);
    b.navigate(m_server.url(QStringLiteral("/frames.htm")).toString());
    QVERIFY(spy.wait(15000));
    // The frame is loaded by now, and gave no completion of its own.
    QTRY_VERIFY(b.evaluate(QStringLiteral("document.querySelector('iframe').contentDocument.body.innerText")).toString()
                == QStringLiteral("inner"));
    // Still one signal once the inner frame has loaded.
    QCOMPARE(spy.count(), 1);
    // The argument is the load's success.
    QCOMPARE(spy.first().first().toBool(), true);
    QVERIFY(!b.busy());

    // A failed load completes too, marked failed.
    b.navigate(QStringLiteral("http://127.0.0.1:1/none.htm"));
    // Nothing listens on port 1, so the load fails and still completes.
    QVERIFY(spy.wait(15000));
    QCOMPARE(spy.last().first().toBool(), false);
}

void TestBrowser::popupOpensHere()
{
    m_server.route(QStringLiteral("/opener.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text("<body><a id=o href=\"/popped.htm\" target=\"_blank\">open</a></body>");
    });
    m_server.route(QStringLiteral("/popped.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text("<body>popped</body>");
    });
    Browser b;
    QVERIFY(load(b, m_server.url(QStringLiteral("/opener.htm")).toString()));
    // clickById does not wait for the load, hence the polling below.
    QVERIFY(b.clickById(QStringLiteral("o")));
    // The target=_blank page replaces this browser's own page instead of opening a window.
    QTRY_VERIFY_WITH_TIMEOUT(b.locationUrl().endsWith(QStringLiteral("/popped.htm")) && !b.busy(), 15000);
    QCOMPARE(b.bodyHtml(), QStringLiteral("popped"));
}

void TestBrowser::alertIsSilent()
{
    m_server.route(QStringLiteral("/alert.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text(
            "<body><script>alert('x'); if (confirm('y')) document.body.appendChild(document.createTextNode('ok'));</script></body>");
    });
    Browser b;
    QVERIFY(load(b, m_server.url(QStringLiteral("/alert.htm")).toString()));
    // The text is appended only if confirm returned true, so the dialogs neither blocked the
    // script nor answered no.
    QVERIFY(b.bodyHtml().endsWith(QStringLiteral("ok")));
}

void TestBrowser::download_data()
{
    QTest::addColumn<qint64>("cutAfter");
    QTest::addColumn<bool>("kept");
    // -1 sends the whole body; 1000 stops after 1000 of its bytes.
    QTest::newRow("whole") << qint64(-1) << true;
    QTest::newRow("cut short") << qint64(1000) << false;
}

void TestBrowser::download()
{
    QFETCH(qint64, cutAfter);
    QFETCH(bool, kept);
    // 200000 bytes, so a cut after 1000 is well short of the whole.
    const QByteArray body(200000, 'z');
    m_server.route(QStringLiteral("/file.zip"), [&](const FakeHttpServer::Request &) {
        auto r = FakeHttpServer::Response::text(body, 200, "application/zip");
        r.header("Content-Disposition", "attachment; filename=file.zip");
        r.cutAfter = cutAfter;
        return r;
    });
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.zip"));
    Browser b;
    QString suggested;
    // Receives the name taken from Content-Disposition and returns the path to save to.
    b.askSaveName = [&](const QString &name) {
        suggested = name;
        return target;
    };
    QSignalSpy finished(&b, &Browser::downloadFinished);
    b.navigate(m_server.url(QStringLiteral("/file.zip")).toString());
    QVERIFY(finished.wait(20000));
    QCOMPARE(suggested, QStringLiteral("file.zip"));
    // The second argument is whether the file was kept.
    QCOMPARE(finished.first().at(1).toBool(), kept);
    QCOMPARE(QFile::exists(target), kept);
    // No partial file is left behind in either case.
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    if (kept) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
    }
}

void TestBrowser::cookiesSharedAndKeptOverRestart()
{
    m_server.route(QStringLiteral("/set.htm"), [](const FakeHttpServer::Request &) {
        auto r = FakeHttpServer::Response::text("<body>set</body>");
        r.setCookie("sid", "s42", "Path=/");   // a session cookie: kept all the same
        return r;
    });
    m_server.route(QStringLiteral("/check.htm"), [](const FakeHttpServer::Request &req) {
        return FakeHttpServer::Response::text("<body>sid=" + req.cookie("sid") + "</body>");
    });
    {
        // Both browsers use the one shared profile, so the cookie set by one is sent with two's
        // request.
        Browser one, two;
        QVERIFY(load(one, m_server.url(QStringLiteral("/set.htm")).toString()));
        QVERIFY(load(two, m_server.url(QStringLiteral("/check.htm")).toString()));
        QCOMPARE(two.evaluate(QStringLiteral("document.body.innerText")).toString(), QStringLiteral("sid=s42"));
    }

    // Two runs of the program on one profile folder: the second still has the login.
    QTemporaryDir folder;
    QString told;   // what the last run said besides its page, for a failure's message
    auto run = [&](const QString &path) {
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({QStringLiteral("--probe"), folder.path(), m_server.url(path).toString()});
        // A local event loop rather than waitForFinished, with a 60 s cap set by the timer below.
        QEventLoop loop;
        connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        p.start();
        loop.exec();   // the server answers the child meanwhile
        // Holds exit status and code, e.g. "exit 0/0 ", then up to the last 2000 characters of the
        // child's error output.
        told = QStringLiteral("exit %1/%2 ").arg(int(p.exitStatus())).arg(p.exitCode())
               + QString::fromLocal8Bit(p.readAllStandardError()).right(2000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // The first run gets the cookie and prints "set".
    QCOMPARE(run(QStringLiteral("/set.htm")), QStringLiteral("set"));
    // A run that did not end cleanly may not have written its cookies out.
    QVERIFY2(told.startsWith(QStringLiteral("exit 0/0 ")), qPrintable(told));
    // A fresh process on the same folder asks for the page that echoes the cookie.
    const QString second = run(QStringLiteral("/check.htm"));
    QVERIFY2(second == QStringLiteral("sid=s42"), qPrintable(second + QLatin1Char('\n') + told));
}

void TestBrowser::killedRendererGivesEmpty()
{
    m_server.route(QStringLiteral("/plain.htm"), [](const FakeHttpServer::Request &) {
        return FakeHttpServer::Response::text("<body>plain</body>");
    });
    Browser b;
    QVERIFY(load(b, m_server.url(QStringLiteral("/plain.htm")).toString()));
    QCOMPARE(b.bodyHtml(), QStringLiteral("plain"));
    // The render process's id, used to kill it from outside.
    const qint64 pid = b.page()->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy died(b.page(), &QWebEnginePage::renderProcessTerminated);
    ::kill(pid_t(pid), SIGKILL);
    // Waits until the page itself reports the termination before the calls are timed.
    QVERIFY(died.wait(15000));
    QElapsedTimer clock;
    clock.start();
    // With the process gone the body reads as empty and a script gives an invalid result.
    QCOMPARE(b.bodyHtml(), QString());
    QVERIFY(!b.evaluate(QStringLiteral("1 + 1")).isValid());
    // Told at once, not after a call's time-out (10 s and more) ran out: a busy
    // machine stretches the moment, not to that.
    QVERIFY(clock.elapsed() < 8000);
    // A new load brings the page back.
    QVERIFY(load(b, m_server.url(QStringLiteral("/plain.htm")).toString()));
    QCOMPARE(b.bodyHtml(), QStringLiteral("plain"));
}

void TestBrowser::engineThatCannotStartIsTold()
{
    // The engine's helper process is missing: the engine would abort the program.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the engine at a helper inside a folder that does not exist in the temporary profile
    // directory.
    env.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"), m_profile.filePath(QStringLiteral("none/QtWebEngineProcess")));
    p.setProcessEnvironment(env);
    // The child runs noEngine with the server's address.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--no-engine"), m_server.url(QStringLiteral("/x.htm")).toString()});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A normal exit with code 0 shows the program was not aborted by the engine.
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError())));
    const QStringList lines = out.split(QLatin1Char('\n'));
    // The loads fail at once, scripts give nothing, and the user is told once, in Chinese.
    QCOMPARE(lines.value(0), QStringLiteral("completed=1 ok=0 busy=0 script=0 told=1"));
    // The second line is the first report the handler received.
    QVERIFY2(lines.value(1).startsWith(QStringLiteral("网页浏览组件无法启动：找不到程序 QtWebEngineProcess")), qPrintable(out));
}

int main(int argc, char **argv)
{
    // Must be set before the QApplication is made for the web engine to start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The restart test starts this same program as "--probe <folder> <url>".
    if (argc == 4 && QByteArray(argv[1]) == "--probe")
        return probe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // The missing-engine test starts it as "--no-engine <url>".
    if (argc == 3 && QByteArray(argv[1]) == "--no-engine")
        return noEngine(QString::fromLocal8Bit(argv[2]));
    // With no such arguments the tests run as usual.
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browser.moc"
