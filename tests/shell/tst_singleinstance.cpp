/*
 * Tests a single-instance guard in which the first SingleInstance to claim a key holds a lock and
 * listens. Each later instance with that key fails to claim and instead sends an integer, which
 * reaches the first through its messageReceived signal. The cases cover a lock left behind by a
 * dead process, release when the holder is destroyed, sending with no listener, and lock and
 * socket placement under XDG_RUNTIME_DIR. Two cases start the built executable against
 * SingleInstance::programKey() and skip when it is missing or already claimed. The other cases use
 * uniqueKey() so that they never contend with each other.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/os/SingleInstance.h"
#include "tests/support/ProgramFolder.h"
#include <QHostInfo>
#include <QtTest>

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsOverToFirst();
    void lockOfDeadProcessIsTakenOver();
    void releasedWhenFirstEnds();
    void secondProgramStartEndsAndWakesFirst_data();
    void secondProgramStartEndsAndWakesFirst();
    void noFirstInstanceToWake();
    void lockAndSocketInUsersRuntimeFolder();
    void runningProgramReceivesSecondStart();

private:
    // The key joins the process id with a rising counter, for example "qn-test-4321-1" and then
    // "qn-test-4321-2". Successive calls in one process therefore differ, and test processes
    // running side by side differ by pid.
    static QString uniqueKey() { return QStringLiteral("qn-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_counter); }
    static int s_counter;
};

int TestSingleInstance::s_counter = 0;

void TestSingleInstance::secondStartHandsOverToFirst()
{
    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(first.listen());
    // The spy is attached after listen and before any send, so no message can arrive unobserved.
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(key);
    QVERIFY(!second.claim());
    QVERIFY(!second.isFirst());
    QVERIFY(!second.listen());
    QVERIFY(second.sendMessage(1124));
    // wait() runs the event loop, which the first instance needs to accept the connection and emit
    // the signal.
    QVERIFY(received.wait(3000));
    QCOMPARE(received.first().first().toInt(), 1124);

    // Two starts in quick succession each reach the first.
    SingleInstance third(key);
    QVERIFY(!third.claim());
    QVERIFY(third.sendMessage(1124));
    QVERIFY(second.sendMessage(1124));
    // Both sends may be queued before either is handled, so this polls with the event loop running
    // until all three messages have been counted.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 3000);
}

void TestSingleInstance::lockOfDeadProcessIsTakenOver()
{
    const QString key = uniqueKey();
    // A crash leaves the lock file behind with a process id nobody runs under.
    QFile lock(SingleInstance(key).lockFilePath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray("2147483646\nQuillon\n") + QHostInfo::localHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance first(key);
    // The claim must succeed even though the lock file already exists.
    QVERIFY(first.claim());
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    SingleInstance second(key);
    QVERIFY(!second.claim());
    QVERIFY(second.sendMessage(1124));
    QVERIFY(received.wait(3000));
}

void TestSingleInstance::releasedWhenFirstEnds()
{
    const QString key = uniqueKey();
    {
        SingleInstance first(key);
        QVERIFY(first.claim());
    }
    SingleInstance next(key);
    QVERIFY(next.claim());
}

void TestSingleInstance::secondProgramStartEndsAndWakesFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain start") << QStringList();
    // A page handed over from a browser: by the word, or by the bookmark's scheme.
    QTest::newRow("copy") << QStringList{QStringLiteral("copy")};
    QTest::newRow("scheme") << QStringList{QStringLiteral("quillon-copy:page")};
}

void TestSingleInstance::secondProgramStartEndsAndWakesFirst()
{
    QFETCH(QStringList, arguments);
    // This process plays the running program; the real executable starts second.
    const QString program = qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Quillon");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program has not been built");
    // This process takes the executable's own key, so the real program started below finds it
    // taken. If the key is already held, the test skips rather than disturb a program running for
    // this user.
    SingleInstance running(SingleInstance::programKey());
    if (!running.claim())
        QSKIP("the program is already running for this user");
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    QProcess second;
    second.start(program, arguments);
    QVERIFY(second.waitForStarted(5000));
    QVERIFY(received.wait(10000));
    QCOMPARE(received.first().first().toInt(), 1124);
    // It may already have ended while the wait above ran the event loop, and
    // waitForFinished answers false for a process that is no longer running.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    // A normal exit with code 0 shows that the second start treats handing over as success.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It showed nothing and created nothing.
    QCOMPARE(second.readAllStandardError().trimmed(), QByteArray());
}

void TestSingleInstance::noFirstInstanceToWake()
{
    SingleInstance lonely(uniqueKey());
    // With nobody listening, the send must fail within the 200 ms given rather than report
    // delivery.
    QVERIFY(!lonely.sendMessage(1124, 200));
}

void TestSingleInstance::lockAndSocketInUsersRuntimeFolder()
{
    // Another local user can create files in the shared temporary folder, not here.
    QTemporaryDir runtime;
    // The folder is restricted to its owner, like a per-user runtime folder.
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The guard restores the variable even when a QVERIFY below returns early.
    auto restore = qScopeGuard([&before] { qputenv("XDG_RUNTIME_DIR", before); });

    const QString key = uniqueKey();
    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(first.listen());
    // The lock file is the key plus ".lock" in the runtime folder, and the socket, checked next,
    // is named by the key alone.
    QCOMPARE(first.lockFilePath(), runtime.filePath(key + QStringLiteral(".lock")));
    QVERIFY(QFile::exists(first.lockFilePath()));
    QVERIFY(QFileInfo(runtime.filePath(key)).exists());
    // Nothing may appear in the shared temporary folder.
    QVERIFY(!QFile::exists(QDir::temp().filePath(key + QStringLiteral(".lock"))));
    QVERIFY(!QFile::exists(QDir::temp().filePath(key)));

    QSignalSpy received(&first, &SingleInstance::messageReceived);
    SingleInstance second(key);
    QVERIFY(!second.claim());
    QVERIFY(second.sendMessage(1124));
    QVERIFY(received.wait(3000));
}

void TestSingleInstance::runningProgramReceivesSecondStart()
{
    // The real program runs first from its own folder and logs in by itself; a
    // later start, ours or the program's, only wakes it.
    const QString built = qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Quillon");
    if (!QFileInfo(built).isExecutable())
        QSKIP("the program has not been built");
    {
        // The probe is destroyed at the end of this block, so the program started below can claim
        // the key itself.
        SingleInstance probe(SingleInstance::programKey());
        if (!probe.claim())
            QSKIP("the program is already running for this user");
    }
    ProgramFolder pf({QStringLiteral("UserPW=") + DesEncryptHex(QString(), DesUserKeyText())});
    QVERIFY(pf.isValid());
    const QString program = pf.filePath(QStringLiteral("Quillon"));
    QVERIFY(QFile::copy(built, program));

    QProcess first;
    first.start(program, {});
    QVERIFY(first.waitForStarted(5000));
    // The guard kills the program on every way out of the test, including failed checks.
    auto stop = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(5000);
    });
    // Up when its automatic login has replaced the shipped administrator's password.
    auto loggedIn = [&pf] {
        // Each poll opens its own connection to the program's database and answers false until
        // opening succeeds.
        Connection c(QStringLiteral("probe"));
        Connection::Params p;
        p.databaseName = pf.databasePath();
        if (!c.open(p))
            return false;
        return PasswordHash::isHash(c.scalar(QStringLiteral("SELECT UserPassword FROM UserInfo WHERE UserId='system'")).toString());
    };
    QTRY_VERIFY_WITH_TIMEOUT(loggedIn(), 15000);
    QCOMPARE(first.state(), QProcess::Running);

    SingleInstance later(SingleInstance::programKey());
    // The real program now holds the key, so this claim fails and the message goes to it.
    QVERIFY(!later.claim());
    QVERIFY(later.sendMessage(1124));

    QProcess second;
    second.start(program, {});
    // The program's second start must end by itself, with exit code 0.
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    // The short wait lets the first program handle both wake-ups before the check that they did
    // not end it.
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
