/*
 * Tests the online update check against a fake HTTP server that serves a version list at
 * /WBQ/LiveUpInfo.txt, and tests the start-up step that carries out postponed file moves. init
 * gives each test a fresh temporary program folder through the globals AppPath and TempPath. It
 * also points the UpdateURL setting at the fake server and builds an owner widget, a menu action
 * and an UpdateCheck, which cleanup deletes again. Each update test sets m_list or m_listBytes
 * before calling OnlineUpdate, and the route handler records whether the menu item was enabled
 * while the list was fetched. Dialogs and shell opening are scripted, so the tests read back what
 * would have been shown or opened. The last two tests run ProgramStart on a ProgramFolder holding
 * a PendingMoves list.
 */
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/ShellOpen.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ProgramStart.h"
#include "shell/UpdateCheck.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/ProgramFolder.h"
#include "tests/fakes/FakeUpdateServer.h"
#include <QAction>
#include <QDialog>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// The menu check is expected to show this text when the server names no newer version;
// nothingNewer, menuCheckCancelsTimer and largeLists compare against it.
const QString kNothingNew = QStringLiteral("没有发现新的版本，您目前已经是最新版本。");

// A file that cannot be opened reads as empty bytes, so a comparison with expected content fails
// instead of erroring. This also lets QTRY_COMPARE keep polling until the updater has written its
// mark.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingNewer_data();
    void nothingNewer();
    void newerFiles_data();
    void newerFiles();
    void menuCheckCancelsTimer();
    void timerChecksOnce();
    void badVersion_data();
    void badVersion();
    void largeLists_data();
    void largeLists();
    void unreachableServer_data();
    void unreachableServer();
    void postponedMovesAtNextStart();
    void hostileMovesRefusedAtStart_data();
    void hostileMovesRefusedAtStart();

private:
    void setUrl(const QString &url);
    void installUpdater();

    QTemporaryDir *m_dir = nullptr;
    FakeUpdateServer *m_server = nullptr;
    QWidget *m_owner = nullptr;
    QAction *m_item = nullptr;
    UpdateCheck *m_check = nullptr;
    // One entry per request for the list, holding m_item->isEnabled() at that moment; its size
    // counts the fetches, and its values show the item is disabled during each one.
    QList<bool> m_enabledDuringFetch;
    QStringList m_list;   // the server's version list; none when empty
    QByteArray m_listBytes;   // or these bytes as the list
};

void TestUpdateCheck::init()
{
    // AppPath must end in a slash, because every path here is built by concatenation, e.g. AppPath
    // + "Setting.INI"; the Temp folder itself is not created here.
    m_dir = new QTemporaryDir;
    AppPath = m_dir->path() + QLatin1Char('/');
    TempPath = AppPath + QStringLiteral("Temp/");
    m_server = new FakeUpdateServer;
    // baseUrl is only meaningful once the server is listening, and setUrl needs it right after.
    QVERIFY(m_server->listen());
    setUrl(m_server->baseUrl());
    m_owner = new QWidget;
    m_item = new QAction(QStringLiteral("在线升级"), m_owner);
    m_check = new UpdateCheck(m_owner, m_item);
    m_enabledDuringFetch.clear();
    m_list.clear();
    m_listBytes.clear();
    // The handler answers in priority order: raw m_listBytes first, then a 404 when m_list is
    // empty, else m_list rendered through versionListBytes.
    m_server->http().route(QStringLiteral("/WBQ/LiveUpInfo.txt"), [this](const FakeHttpServer::Request &) {
        m_enabledDuringFetch << m_item->isEnabled();
        if (!m_listBytes.isEmpty())
            return FakeHttpServer::Response::text(m_listBytes, 200, "text/plain");
        if (m_list.isEmpty())
            return FakeHttpServer::Response::notFound();
        return FakeHttpServer::Response::text(FakeUpdateServer::versionListBytes(m_list), 200, "text/plain");
    });
}

void TestUpdateCheck::cleanup()
{
    // m_item was created with m_owner as its parent, so it is deleted with it; each test therefore
    // gets a new action and a new check.
    delete m_owner;
    delete m_server;
    delete m_dir;
}

void TestUpdateCheck::setUrl(const QString &url)
{
    // Writes UpdateURL under [USER SETTING] of the folder's Setting.INI; a later call overwrites
    // it, as unreachableServer does.
    IniFile(AppPath + QStringLiteral("Setting.INI")).writeString(QStringLiteral("USER SETTING"), QStringLiteral("UpdateURL"), url);
}

// A stand-in updater that leaves a mark when it starts.
void TestUpdateCheck::installUpdater()
{
    // The script writes "started" into updater-ran beside itself; the owner-execute bit is added
    // so the file can be run as a program.
    QFile f(UpdateCheck::updaterPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-ran\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
}

void TestUpdateCheck::nothingNewer_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("automatic: silent") << false;
    QTest::newRow("from the menu") << true;
}

void TestUpdateCheck::nothingNewer()
{
    QFETCH(bool, interactive);
    // Server and local list both name V3.22, so nothing is newer. The local list lacks [Config],
    // and the test expects OnlineUpdate to write Ver=V3.22 into it, to create Temp and to keep the
    // fetched copy there.
    m_list = QStringList({"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\Quillon=2000-01-01 00:00:00"});
    // A local list without [Config] and no Temp folder yet.
    IniFile(AppPath + QStringLiteral("LiveUpInfo.txt")).writeString(QStringLiteral("V3.22"), QStringLiteral("WBQ\\Quillon"),
                                                                    QStringLiteral("2000-01-01 00:00:00"));
    ScriptedDialogs dialogs;
    m_check->OnlineUpdate(interactive);

    QVERIFY(QFileInfo(TempPath).isDir());
    QVERIFY(QFile::exists(TempPath + QStringLiteral("LiveUpInfo.txt")));
    QCOMPARE(IniFile(AppPath + QStringLiteral("LiveUpInfo.txt")).readString(QStringLiteral("Config"), QStringLiteral("Ver")),
             QStringLiteral("V3.22"));
    QVERIFY(m_check->newFiles().isEmpty());
    // Exactly one fetch happened, with the item disabled during it, and the item is enabled again
    // afterwards.
    QCOMPARE(m_enabledDuringFetch, QList<bool>{false});
    QVERIFY(m_item->isEnabled());
    if (interactive) {
        QCOMPARE(dialogs.shown().size(), 1);
        QCOMPARE(dialogs.lastText(), kNothingNew);
        QCOMPARE(dialogs.shown().first().caption, QStringLiteral("提示"));
    } else {
        QVERIFY(dialogs.shown().isEmpty());
    }
}

void TestUpdateCheck::newerFiles_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("updaterPresent");
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("automatic, updater present") << false << true << false;
    QTest::newRow("menu, updater present") << true << true << false;
    QTest::newRow("automatic, updater missing") << false << false << false;
    QTest::newRow("menu, updater missing, download") << true << false << true;
    QTest::newRow("menu, updater missing, not now") << true << false << false;
}

void TestUpdateCheck::newerFiles()
{
    QFETCH(bool, interactive);
    QFETCH(bool, updaterPresent);
    QFETCH(bool, answerYes);
    // No local list exists here, so the single entry of [V3.23] is expected to count as one new
    // file.
    m_list = QStringList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon=2026-02-01 00:00:00"});
    if (updaterPresent)
        installUpdater();
    ScriptedDialogs dialogs;
    // Two answers are queued in the order the dialogs are expected to appear: Ok for the notice
    // that the updater is missing, then Yes or No for the download question.
    dialogs.enqueue(Dialogs::Ok);
    dialogs.enqueue(answerYes ? Dialogs::Yes : Dialogs::No);
    ScriptedShellOpen opened;
    m_check->OnlineUpdate(interactive);

    QCOMPARE(m_check->newFiles().size(), 1);
    QVERIFY(m_item->isEnabled());
    if (updaterPresent) {
        // The updater runs as a separate process, so its mark appears later; QTRY_COMPARE polls
        // for it.
        QTRY_COMPARE(readFile(AppPath + QStringLiteral("updater-ran")), QByteArray("started\n"));
        QVERIFY(dialogs.shown().isEmpty());
        return;
    }
    if (!interactive) {
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(opened.opened().isEmpty());
        return;
    }
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown().at(0).text, QStringLiteral("\"在线升级程序\"丢失！"));
    QCOMPARE(dialogs.shown().at(0).caption, QStringLiteral("提示"));
    QCOMPARE(dialogs.shown().at(1).caption, QStringLiteral("询问"));
    QVERIFY(dialogs.shown().at(1).text.startsWith(QStringLiteral("是否下载安装\"在线升级程序\"？")));
    // A Yes answer is expected to open Brislow.rar under the server's /WBQ/ path, and nothing
    // else.
    if (answerYes)
        QCOMPARE(opened.opened(), QList<QUrl>{QUrl(m_server->baseUrl() + QStringLiteral("/WBQ/Brislow.rar"))});
    else
        QVERIFY(opened.opened().isEmpty());
}

void TestUpdateCheck::menuCheckCancelsTimer()
{
    // A list with only [Config] naming V3.22 yields nothing new. start arms Timer2, and a check
    // from the menu must stop it so that no automatic check follows.
    m_list = QStringList({"[Config]", "Ver=V3.22"});
    m_check->start();
    QVERIFY(m_check->Timer2->isActive());
    ScriptedDialogs dialogs;
    m_check->OnlineUpdate(true);
    QVERIFY(!m_check->Timer2->isActive());
    QCOMPARE(dialogs.lastText(), kNothingNew);
}

void TestUpdateCheck::timerChecksOnce()
{
    ScriptedDialogs dialogs;
    // With a 1 ms interval the timer fires as soon as events run. The qWait(20) below leaves room
    // for a second firing, which would show up as a second fetch entry.
    m_check->Timer2->setInterval(1);
    m_check->start();
    QTRY_COMPARE(m_enabledDuringFetch.size(), 1);
    QTRY_VERIFY(m_item->isEnabled());
    QVERIFY(!m_check->Timer2->isActive());
    QTest::qWait(20);
    QCOMPARE(m_enabledDuringFetch.size(), 1);
    QVERIFY(dialogs.shown().isEmpty());
}

void TestUpdateCheck::badVersion_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("automatic: silent") << false;
    QTest::newRow("from the menu") << true;
}

void TestUpdateCheck::badVersion()
{
    QFETCH(bool, interactive);
    // The part after "V" is not an integer. The menu check is expected to show the integer-parse
    // message quoting 'x', while the automatic check stays silent.
    m_list = QStringList({"[Config]", "Ver=V3.x"});
    ScriptedDialogs dialogs;
    m_check->OnlineUpdate(interactive);
    QVERIFY(m_item->isEnabled());
    if (interactive)
        QCOMPARE(dialogs.lastText(), QStringLiteral("'x' 不是一个有效的整数，请重新输入！"));
    else
        QVERIFY(dialogs.shown().isEmpty());
}

// A list of 10 MB from the server is read within the bounds, on the window's
// thread, or refused as a whole, said from the menu and silent at start.
void TestUpdateCheck::largeLists_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("said");   // from the menu
    // Each list is about 10 MB: 5,000,000 × "=\n" is 10,000,000 bytes, and 3,400,000 × "a=\n" is
    // 10,200,000 bytes. Lines of "=" are expected to yield the nothing-new message, while the many
    // keys hit the memory bound and give the memory message.
    const QByteArray equals = "[Config]\r\nVer=V3.22\r\n" + QByteArray("=\n").repeated(5'000'000);
    QTest::newRow("5 million lines of \"=\", automatic") << equals << false << QString();
    QTest::newRow("5 million lines of \"=\", from the menu") << equals << true << kNothingNew;
    const QByteArray keys = "[Config]\r\nVer=V3.22\r\n[V3.22]\r\n" + QByteArray("a=\n").repeated(3'400'000);
    QTest::newRow("3.4 million keys, automatic") << keys << false << QString();
    QTest::newRow("3.4 million keys, from the menu") << keys << true << QStringLiteral("文件 LiveUpInfo.txt 读取后要占用的内存超过");
    // A file in each of 280,000 sections: more than an update can check and show.
    const QByteArray sections = MadeFiles::versionList();
    QTest::newRow("280,000 sections, automatic") << sections << false << QString();
    QTest::newRow("280,000 sections, from the menu") << sections << true << QStringLiteral("文件 LiveUpInfo.txt 读取起来工作量太大");
}

void TestUpdateCheck::largeLists()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, interactive);
    QFETCH(QString, said);
    // Setting m_listBytes makes the route handler serve these bytes in place of m_list.
    m_listBytes = list;
    QString why;
    // The lambda runs in a forked child under the default bounds of 60 s CPU and 512 MB added
    // address space. A failed QVERIFY there, a crash or a bound that is hit comes back as text in
    // why.
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     m_check->OnlineUpdate(interactive);
                     QVERIFY(m_item->isEnabled());
                     QVERIFY(m_check->newFiles().isEmpty());
                     if (said.isEmpty()) {
                         QVERIFY(dialogs.shown().isEmpty());
                     } else {
                         QCOMPARE(dialogs.shown().size(), 1);
                         QVERIFY2(dialogs.lastText().startsWith(said), qPrintable(dialogs.lastText()));
                     }
                 },
                 &why),
             qPrintable(why));
}

// A check that gets no version list says which server it could not reach and
// why, from the menu; it never says the program is current, and starts nothing.
// The automatic check stays silent.
void TestUpdateCheck::unreachableServer_data()
{
    QTest::addColumn<QString>("url");      // empty: the fake server, which has no list
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("interactive");
    // Listening and then closing leaves a port that was just free, so a connection to it is
    // expected to be refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    QTest::newRow("connection refused, from the menu") << closed << QStringLiteral("连接被拒绝") << true;
    QTest::newRow("connection refused, automatic") << closed << QString() << false;
    // An empty url keeps the fake server; m_list stays empty, so the handler answers 404, and the
    // message must contain it.
    QTest::newRow("no version list, from the menu") << QString() << QStringLiteral("404") << true;
    // Where the resolver cannot be asked, the wait runs out instead: a reason all the same.
    QTest::newRow("host unresolvable, from the menu") << QStringLiteral("http://update.quillon.invalid") << QString() << true;
    QTest::newRow("host unresolvable, automatic") << QStringLiteral("http://update.quillon.invalid") << QString() << false;
}

void TestUpdateCheck::unreachableServer()
{
    QFETCH(QString, url);
    QFETCH(QString, reason);
    QFETCH(bool, interactive);
    const QString server = url.isEmpty() ? m_server->baseUrl() : url;
    setUrl(server);
    // The stall limit is written to Setting.INI so that a connection that never answers ends
    // within 3 s instead of hanging the test.
    IniFile(AppPath + QStringLiteral("Setting.INI")).writeInteger(QStringLiteral("USER SETTING"), QStringLiteral("UpdateStallMs"), 3000);
    // With the updater in place, a check that went on as if files were new would leave
    // updater-ran, which is checked below.
    installUpdater();
    ScriptedDialogs dialogs;
    m_check->OnlineUpdate(interactive);
    QVERIFY(m_item->isEnabled());
    QVERIFY(!QFile::exists(AppPath + QStringLiteral("updater-ran")));
    if (!interactive) {
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        return;
    }
    QCOMPARE(dialogs.shown().size(), 1);
    const QString said = dialogs.lastText();
    QVERIFY2(said.startsWith(QStringLiteral("无法连接升级服务器 ") + server), qPrintable(said));
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("最新版本")), qPrintable(said));
    QCOMPARE(dialogs.shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(dialogs.shown().first().icon, Dialogs::Warning);
}

// The moves an update postponed are made at the next start. One that fails
// then (its target has become a folder) is told once and given up, with its
// fetched file: the following start says nothing.
void TestUpdateCheck::postponedMovesAtNextStart()
{
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    // PrintSet already exists as a folder with a subfolder, so moving the file Temp/PrintSet onto
    // it is expected to fail, while the move to libnew.so succeeds.
    QDir().mkpath(pf.filePath(QStringLiteral("Temp")));
    QDir().mkpath(pf.filePath(QStringLiteral("PrintSet/Express")));
    for (const char *name : {"Temp/libnew.so", "Temp/PrintSet"}) {
        QFile fetched(pf.filePath(QString::fromLatin1(name)));
        QVERIFY(fetched.open(QIODevice::WriteOnly));
        fetched.write("new");
    }
    const QString list = PendingMoves::listFile(pf.path());
    QVERIFY(PendingMoves::add(list, pf.filePath(QStringLiteral("Temp/libnew.so")), pf.filePath(QStringLiteral("libnew.so"))));
    QVERIFY(PendingMoves::add(list, pf.filePath(QStringLiteral("Temp/PrintSet")), pf.filePath(QStringLiteral("PrintSet"))));

    // There are two starts. The first reports the failed move once, naming its target, and the
    // second says nothing. After both, libnew.so holds "new", the PrintSet folder is kept,
    // Temp/PrintSet is gone and the list file is deleted.
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogs dialogs;
        ProgramStart start(pf.path());
        // The moves come first, whatever happens after them.
        start.runLoginDialog = [](TfrmLogin &) { return int(QDialog::Rejected); };
        start.start();
        if (run == 0) {
            QCOMPARE(dialogs.shown().size(), 1);
            QVERIFY2(dialogs.lastText().contains(pf.filePath(QStringLiteral("PrintSet"))), qPrintable(dialogs.lastText()));
        } else {
            QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        }
        QCOMPARE(readFile(pf.filePath(QStringLiteral("libnew.so"))), QByteArray("new"));
        QVERIFY(QFileInfo(pf.filePath(QStringLiteral("PrintSet/Express"))).isDir());
        QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Temp/PrintSet"))));
        QVERIFY(!QFile::exists(list));
    }
}

// A list of postponed moves that no updater wrote: only a move of a fetched
// file (Temp/) to a place an update may write is made at the start; the shop's
// data stays where and as it is, and nothing appears outside the folder.
void TestUpdateCheck::hostileMovesRefusedAtStart_data()
{
    QTest::addColumn<QString>("source");   // "@" stands for a folder outside the program folder
    QTest::addColumn<QString>("target");
    QTest::newRow("database moved out") << "DataBase/Quillon.db" << "@/Quillon.db";
    QTest::newRow("file of the folder moved out") << "evil.txt" << "@/evil.txt";
    QTest::newRow("fetched file out of the folder") << "Temp/payload" << "@/payload";
    QTest::newRow("fetched file over the database") << "Temp/payload" << "DataBase/Quillon.db";
    QTest::newRow("fetched file over the settings") << "Temp/payload" << "Setting.INI";
    QTest::newRow("fetched file over the system settings") << "Temp/payload" << "SYS.INI";
    QTest::newRow("fetched file into the user layouts") << "Temp/payload" << "UserConfig/system.qzv";
    QTest::newRow("climbing out of the update area") << "Temp/../Setting.INI" << "copied.ini";
}

void TestUpdateCheck::hostileMovesRefusedAtStart()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    QTemporaryDir outside;
    // "@" maps to the outside folder, and mid(1) keeps the slash, so "@/Quillon.db" becomes
    // outside.path() + "/Quillon.db".
    const auto place = [&](const QString &p) {
        return p.startsWith(QLatin1Char('@')) ? outside.path() + p.mid(1) : pf.filePath(p);
    };
    // An empty SYS.INI is created so that it can be compared as one of the kept files.
    QFile(pf.filePath(QStringLiteral("SYS.INI"))).open(QIODevice::WriteOnly);
    for (const QString &name : {QStringLiteral("Temp/payload"), QStringLiteral("evil.txt"), QStringLiteral("Temp/libnew.so")}) {
        QFile f(pf.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    const QStringList kept{QStringLiteral("DataBase/Quillon.db"), QStringLiteral("Setting.INI"), QStringLiteral("SYS.INI")};
    // Bytes are taken before the start; a file that is missing reads as empty in both snapshots
    // and still compares.
    QList<QByteArray> before;
    for (const QString &k : kept)
        before << readFile(pf.filePath(k));
    const QString list = pf.filePath(QStringLiteral("PendingMoves.txt"));
    QVERIFY(PendingMoves::add(list, place(source), place(target)));
    // A valid move follows the refused one, and it is expected to be made anyway.
    QVERIFY(PendingMoves::add(list, pf.filePath(QStringLiteral("Temp/libnew.so")), pf.filePath(QStringLiteral("libnew.so"))));

    ScriptedDialogs dialogs;
    ProgramStart start(pf.path());
    bool loginShown = false;
    // loginShown proves the start went on to the login after refusing the move, instead of
    // stopping there.
    start.runLoginDialog = [&](TfrmLogin &) {
        loginShown = true;
        return int(QDialog::Rejected);
    };
    start.start();
    QVERIFY(loginShown);
    for (int i = 0; i < kept.size(); ++i)
        QVERIFY2(readFile(pf.filePath(kept.at(i))) == before.at(i), qPrintable(kept.at(i)));
    // Nothing may be created outside the folder, and neither hostile target inside it may appear.
    QVERIFY(QDir(outside.path()).isEmpty());
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("UserConfig/system.qzv"))));
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("copied.ini"))));
    QCOMPARE(readFile(pf.filePath(QStringLiteral("libnew.so"))), QByteArray("Temp/libnew.so"));
    QVERIFY(!QFile::exists(list));
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
