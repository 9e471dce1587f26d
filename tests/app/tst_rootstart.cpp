// The real program started by root, as the shops start it after "./run": its
// browser engine must start, whoever runs it.
#include "foundation/Des.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/OwnHome.h"
#include <QProcess>
#include <QtTest>
#include <unistd.h>

// Runs the built program as its own process with a fresh home and settings folder, and judges it
// only by the lines its test driver plugin writes to standard output and error.
class TestRootStart : public QObject {
    Q_OBJECT
private slots:
    void webShopTabOpensAsRoot();
};

void TestRootStart::webShopTabOpensAsRoot()
{
    // The case only exists for root, so any other user skips rather than passes a check that could
    // not fail.
    if (geteuid() != 0)
        QSKIP("needs root: the browser engine refuses its sandbox only to root (CI runs as root)");
    // An unset QN_PROGRAM_DIR gives "/Quillon", which fails the next check with that path in the
    // message.
    const QString built = qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Quillon");
    QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));

    FakeHttpServer site;
    QVERIFY(site.listen());
    int requests = 0;
    // The lambda takes requests by reference, so the count is read after the program has run; each
    // fetch of /shop.htm adds one.
    site.route(QStringLiteral("/shop.htm"), [&requests](const FakeHttpServer::Request &) {
        ++requests;
        return FakeHttpServer::Response::text("<html><body>卖家中心</body></html>");
    });
    // Logs in by itself; the web-shop tab reopens the page last seen.
    ProgramFolder pf({QStringLiteral("UserPW=") + DesEncryptHex(QString(), DesUserKeyText()), QStringLiteral("[History]"),
                      QStringLiteral("URL=") + site.url(QStringLiteral("/shop.htm")).toString()});
    QVERIFY(pf.isValid());
    const QString program = pf.filePath(QStringLiteral("Quillon"));
    // The program runs from a copy inside the prepared folder, beside the settings lines written
    // above, not from the build directory.
    QVERIFY(QFile::copy(built, program));

    QTemporaryDir home;
    QProcessEnvironment env = ownHome(home);
    // An empty environment means ownHome could not set up the temporary home.
    QVERIFY(!env.isEmpty());
    // As a shop starts it: nothing tells the engine to leave its sandbox.
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    // Only "--no-sandbox" is cut from the engine flags; any other flags the runner set stay.
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).remove(QStringLiteral("--no-sandbox")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QN_TEST_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quillondriver"));

    QProcess quillon;
    quillon.setProcessEnvironment(env);
    QString out, err;
    connect(&quillon, &QProcess::readyReadStandardOutput, this, [&] { out += QString::fromUtf8(quillon.readAllStandardOutput()); });
    connect(&quillon, &QProcess::readyReadStandardError, this, [&] { err += QString::fromUtf8(quillon.readAllStandardError()); });
    quillon.start(program, {});
    QVERIFY(quillon.waitForStarted(10000));
    // The guard kills the program on every way out of the test, including a failed QVERIFY
    // returning early.
    auto stop = qScopeGuard([&quillon] {
        quillon.kill();
        quillon.waitForFinished(10000);
    });

    // Either outcome ends the wait, so a crash stops it at once instead of running out the 120 s;
    // the next check tells the two apart.
    QTRY_VERIFY_WITH_TIMEOUT(out.contains(QStringLiteral("driver: page loaded")) || quillon.state() == QProcess::NotRunning,
                             120000);
    QVERIFY2(quillon.state() == QProcess::Running, qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("driver: web-shop tab shown")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("driver: page loaded ok ")), qPrintable(out));
    // At least one request proves the page came from the fake site, not from a cache or an error
    // page.
    QVERIFY(requests >= 1);
    // Still there a moment later, and it said once why the engine has no sandbox.
    QTest::qWait(1500);
    QVERIFY2(quillon.state() == QProcess::Running, qPrintable(out + err));
    // Exactly one notice: none means the program never said it, two means it said it more than
    // once.
    QCOMPARE(err.count(QStringLiteral("Running as root: the browser engine is started without its sandbox.")), 1);
}

QTEST_GUILESS_MAIN(TestRootStart)
#include "tst_rootstart.moc"
