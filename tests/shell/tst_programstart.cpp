#include "foundation/DataModule.h"
#include "foundation/HandOverRegistration.h"
#include "foundation/Des.h"
#include "foundation/PasswordHash.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Login.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"
#include "shell/ProgramIcon.h"
#include "platform/os/SingleInstance.h"
#include "tests/support/Archivers.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include "tests/support/OwnHome.h"
#include "tests/support/Users.h"
#include "tests/support/UpdatePackages.h"
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBox>
#include <QtTest>
#include <unistd.h>

Q_DECLARE_METATYPE(Dialogs::Icon)

using namespace TestUsers;

namespace {

// A stand-in for the SQL Server service manager: a script that leaves a mark
// when it is started, and optionally keeps running.
void writeManager(const ProgramFolder &pf, bool keepRunning)
{
    QDir().mkpath(pf.filePath(QStringLiteral("MSSQL")));
    QFile f(pf.filePath(QStringLiteral("MSSQL/SQLManager.exe")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    if (keepRunning)
        f.write("sleep 30\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// The folder an update's unfinished files were set aside in: where `name` lies
// now, away from the program folder's top; empty when nowhere or twice.
QString setAsideFolder(const ProgramFolder &pf, const QString &name)
{
    QStringList found;
    QDirIterator it(pf.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).absolutePath();
    return found.size() == 1 && found.first() != QDir::cleanPath(pf.path()) ? found.first() : QString();
}

// The CPU time a process has used so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A package whose second step never ends, after a first one that writes.
void writeEndlessUpdate(const ProgramFolder &pf)
{
    Archivers::installInto(pf.path());
    UpdatePackages::write(pf.filePath(QStringLiteral("pkg.dat")),
                          {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('升级中', '1')"), {}, {}, {}},
                           {2, UpdatePackages::endlessQuery(), {}, {}, {}}});
    TestFiles::write(pf.filePath(QStringLiteral("note.txt")), "note");
    UpdatePackages::writeRunTxt(pf.path(), {"[Setup]", "FileList=pkg.dat,note.txt", "[pkg.dat]", "isSQL=1", "[note.txt]",
                                            "FileAddress=.\\Docs"});
}

// Another program writing to the database: the sqlite3 shell holding a write
// transaction for `heldSeconds`, or all the while (0). Its process id.
qint64 holdDatabase(QProcess &other, const QString &database, int heldSeconds)
{
    other.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    if (!other.waitForStarted(5000))
        return 0;
    QByteArray script = "BEGIN IMMEDIATE;\nINSERT INTO T_System (SystemType, SystemNO) VALUES ('另一台', '1');\nSELECT 'held';\n";
    script += heldSeconds > 0 ? ".shell sleep " + QByteArray::number(heldSeconds) + "\nCOMMIT;\n" : ".shell sleep 600\n";
    other.write(script);
    QByteArray out;
    while (!out.contains("held")) {
        if (!other.waitForReadyRead(10000))
            return 0;
        out += other.readAllStandardOutput();
    }
    return other.processId();
}

// The clerk watching the steps' window: once a label there says `needle`, he
// clicks its 停止; `said` keeps the label's text.
void stopOnceSaid(QTimer &clerk, const QString &needle, QString &said)
{
    clerk.setInterval(20);
    QObject::connect(&clerk, &QTimer::timeout, [&clerk, needle, &said] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            const auto buttons = w->findChildren<QPushButton *>();
            const auto stop = std::find_if(buttons.cbegin(), buttons.cend(), [](QPushButton *b) {
                return b->isVisible() && b->text().startsWith(QStringLiteral("停止"));
            });
            if (!w->isVisible() || stop == buttons.cend())
                continue;
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->text().contains(needle))
                    said = l->text();
            if (said.isEmpty())
                continue;
            clerk.stop();
            QTest::mouseClick(*stop, Qt::LeftButton);
            return;
        }
    });
    clerk.start();
}

int rowsWritten()
{
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '升级中'")).toInt();
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void failures_data();
    void failures();
    void autoLoginSkipsDialog();
    void dialogLoginAfterFailedAutoLogin();
    void windowState_data();
    void windowState();
    void workAreaAfterLogin_data();
    void workAreaAfterLogin();
    void refusedDropIsReportedOnce();
    void refusedUpdateFileDoesNotStopTheStart();
    void endlessPackageStopped();
    void killedRunSetAsideAtNextStart_data();
    void killedRunSetAsideAtNextStart();
    void failingPackageInClerksWords();
    void startWhileAnotherProgramWrites_data();
    void startWhileAnotherProgramWrites();
    void stopWhileAPackageWaitsForTheDatabase();
    void shippedProgramFolderStarts();
    void secondStartDuringLoginWakesDialog();
    void chineseLookWhateverTheLocale();

private:
    QProcess m_manager;
    QTemporaryDir m_home;
};

void TestProgramStart::initTestCase()
{
    // The start installs the browser script and the shortcuts: not into the real home.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    QDir(m_home.path()).mkdir(QStringLiteral("Desktop"));
}

void TestProgramStart::init()
{
    CurrentUserId.clear();
    CurrentUserName.clear();
}

void TestProgramStart::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Dialogs::Icon>("icon");
    QTest::addColumn<int>("boxes");

    // The embedded file's cause is named in Chinese; a server keeps the network sentence.
    QTest::newRow("embedded file missing") << "connection" << "数据库文件不存在：" << "系统提示" << Dialogs::Warning << 1;
    QTest::newRow("embedded file damaged") << "damaged" << "数据库文件已损坏：" << "系统提示" << Dialogs::Warning << 1;
    QTest::newRow("server unreachable") << "server" << "连接数据库失败，请检查网络是否连通！" << "系统提示" << Dialogs::Warning << 1;
    QTest::newRow("Setting.INI missing") << "no settings" << "连接数据库失败，请检查网络是否连通！" << "系统提示" << Dialogs::Warning << 1;
    // Saved as "Unicode" by Notepad: once a database message about the network.
    QTest::newRow("Setting.INI in UTF-16") << "utf16 settings" << "无法读取配置文件" << "系统提示" << Dialogs::Warning << 1;
    QTest::newRow("unexpected error") << "throws" << "程序内部错误" << "系统提示" << Dialogs::Information << 1;
    QTest::newRow("manager not running") << "manager idle" << "正在开启SQL Server数据库，稍后请重新打开本软件！  " << "正在开启数据库..."
                                         << Dialogs::Information << 1;
    QTest::newRow("no connection, manager running")
        << "manager running" << "请先在屏幕右下角找到SQL Server服务管理并将其启动。\r待数据库服务启动后再重新打开本系统！  "
        << "未开启SQL server服务" << Dialogs::Information << 1;
    QTest::newRow("date differs") << "date" << "本机日期是\"" << "系统提示" << Dialogs::Warning << 1;
    QTest::newRow("upgrade fails") << "upgrade" << "数据库升级失败：" << "系统提示" << Dialogs::Critical << 1;
    QTest::newRow("login cancelled") << "cancel" << QString() << QString() << Dialogs::Information << 0;
    QTest::newRow("three wrong passwords") << "three" << "请重新输入密码，密码的字母必须使用正确的大小写！" << "Tollan网店管理系统"
                                           << Dialogs::Critical << 3;
}

void TestProgramStart::failures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    QFETCH(Dialogs::Icon, icon);
    QFETCH(int, boxes);

    ProgramFolder pf;
    QVERIFY(pf.isValid());
    if (kind == "connection" || kind == "manager running")
        pf.writeSettings({QStringLiteral("[USER SETTING]"), QStringLiteral("DBType=ACCESS"), QStringLiteral("DBAddress=.\\DataBase\\Gone.db")});
    if (kind == "manager idle")
        writeManager(pf, false);
    if (kind == "damaged") {
        QFile db(pf.databasePath());
        QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
        db.write(QByteArray(4096, 'x'));
    }
    // A port nobody listens on: refused at once.
    if (kind == "server")
        pf.writeSettings({QStringLiteral("[USER SETTING]"), QStringLiteral("DBType=MSSQL"), QStringLiteral("ServerName=127.0.0.1,9"),
                          QStringLiteral("LoginTimeout=2")});
    if (kind == "no settings")
        QVERIFY(QFile::remove(pf.filePath(QStringLiteral("Setting.INI"))));
    if (kind == "utf16 settings") {
        const QString text = Gbk::toUnicode(TestFiles::read(pf.filePath(QStringLiteral("Setting.INI"))));
        QVERIFY(text.contains(QStringLiteral("DBType")));
        QByteArray utf16("\xFF\xFE");
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        TestFiles::write(pf.filePath(QStringLiteral("Setting.INI")), utf16);
    }
    if (kind == "manager running") {
        writeManager(pf, true);
        m_manager.start(pf.filePath(QStringLiteral("MSSQL/SQLManager.exe")), {});
        QVERIFY(m_manager.waitForStarted());
        QTRY_VERIFY(QFile::exists(pf.filePath(QStringLiteral("MSSQL/started"))));
        QFile::remove(pf.filePath(QStringLiteral("MSSQL/started")));
    }
    if (kind == "upgrade") {
        // An addition the engine refuses: the table has become a view.
        exec(pf, {QStringLiteral("ALTER TABLE [Address] RENAME TO Address_old"),
                  QStringLiteral("CREATE VIEW [Address] AS SELECT ID, Addr FROM Address_old")});
    }

    ScriptedDialogs sd;
    bool dialogShown = false;
    {
        ProgramStart start(pf.path());
        if (kind == "date")
            start.isServerDateSame = [] { return false; };
        if (kind == "throws")
            start.isServerDateSame = []() -> bool { throw std::logic_error("程序内部错误：日期"); };
        start.runLoginDialog = [&](TfrmLogin &d) {
            dialogShown = true;
            QTimer::singleShot(0, &d, [&d, kind] {
                if (kind == "cancel") {
                    d.BitBtnExit->click();
                    return;
                }
                for (int i = 0; i < 3; ++i) {
                    d.txtUserPW->setText(QStringLiteral("wrong"));
                    d.BitBtnlogin->click();
                }
            });
            return d.exec();
        };
        QCOMPARE(start.start(), false);
        QVERIFY(!start.mainWindow());
    }
    m_manager.kill();
    m_manager.waitForFinished();

    QCOMPARE(int(sd.shown().size()), boxes);
    if (boxes > 0) {
        QVERIFY2(sd.shown().first().text.startsWith(message), qPrintable(sd.shown().first().text));
        QCOMPARE(sd.shown().first().caption, caption);
        QCOMPARE(sd.shown().first().icon, icon);
    }
    QCOMPARE(dialogShown, kind == "cancel" || kind == "three");
    if (kind == "connection")
        QVERIFY(sd.shown().first().text.contains(QStringLiteral("Gone.db")));   // the driver's cause
    if (kind == "manager idle")
        QTRY_VERIFY(QFile::exists(pf.filePath(QStringLiteral("MSSQL/started"))));
    if (kind == "manager running")
        QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("MSSQL/started"))));
    if (kind == "date")
        QVERIFY(sd.shown().first().text.endsWith(QStringLiteral("\"，与服务器上的日期不一致，请改正！")));
    if (kind == "no settings")
        QVERIFY(sd.shown().first().text.contains(QStringLiteral("未找到配置文件 Setting.INI，已按默认设置连接：")
                                                 + QDir::toNativeSeparators(pf.filePath(QStringLiteral("Setting.INI")))));
    else if (kind == "utf16 settings")
        QVERIFY2(sd.shown().first().text.contains(QStringLiteral("Setting.INI")) && sd.shown().first().text.contains(QStringLiteral("UTF-16"))
                     && !sd.shown().first().text.contains(QStringLiteral("网络")),
                 qPrintable(sd.shown().first().text));
    else if (boxes > 0)
        QVERIFY(!sd.shown().first().text.contains(QStringLiteral("Setting.INI")));
}

void TestProgramStart::autoLoginSkipsDialog()
{
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    bool dialogShown = false;
    start.runLoginDialog = [&](TfrmLogin &) {
        dialogShown = true;
        return int(QDialog::Rejected);
    };
    QVERIFY(start.start());
    QVERIFY(!dialogShown);
    QVERIFY(sd.shown().isEmpty());
    QVERIFY(start.mainWindow());
    QVERIFY(start.mainWindow()->isVisible());
    QCOMPARE(start.mainWindow()->windowTitle(), QStringLiteral("Tollan网店管理系统"));
    // A display name set on the application is appended by the desktop's window
    // system to every caption ("系统登录 — ..."); the captions stand alone.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(CurrentUserId, QStringLiteral("system"));
    QCOMPARE(CurrentUserName, QStringLiteral("管理员"));
    // After the login the browser script and the shortcuts are in place.
    QVERIFY(QFile::exists(HandOver::scriptPath()));
    QVERIFY(QFile::exists(HandOver::desktopShortcutPath()));
    QVERIFY(QFile::exists(HandOver::programsShortcutPath()));
    // The legacy password of the shipped administrator has become a hash.
    QVERIFY(PasswordHash::isHash(DM->ADOConnection1.scalar(QStringLiteral("SELECT UserPassword FROM UserInfo WHERE UserId='system'")).toString()));
}

void TestProgramStart::dialogLoginAfterFailedAutoLogin()
{
    ProgramFolder pf;
    exec(pf, roleRows(2, {{701, 7, true, QStringLiteral("11111")}}) + userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {2}));
    // A stored password that no longer fits: the dialog takes over.
    settings(pf, autoLogin(QStringLiteral("clerk"), QStringLiteral("old")));
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    start.runLoginDialog = [](TfrmLogin &d) {
        QTimer::singleShot(0, &d, [&d] {
            d.txtUserPW->setText(QStringLiteral("pw"));
            d.BitBtnlogin->click();
        });
        return d.exec();
    };
    QVERIFY(start.start());
    QVERIFY(sd.shown().isEmpty());
    QCOMPARE(CurrentUserName, QStringLiteral("小王"));
    QVERIFY(start.mainWindow()->isVisible());
}

void TestProgramStart::windowState_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("absent") << QStringList() << true;
    QTest::newRow("maximized") << QStringList{"WindowState=1"} << true;
    QTest::newRow("normal") << QStringList{"WindowState=0"} << false;
}

void TestProgramStart::windowState()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, maximized);
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()) + lines);
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    QVERIFY(start.start());
    QCOMPARE(start.mainWindow()->isMaximized(), maximized);
    if (!maximized)
        QCOMPARE(start.mainWindow()->size(), QSize(990, 730));
}

void TestProgramStart::workAreaAfterLogin_data()
{
    QTest::addColumn<QString>("windowState");
    QTest::newRow("maximized") << "WindowState=1";
    QTest::newRow("normal") << "WindowState=0";
}

// After every login the side bar has the width of its captions and the forms the
// rest; the width the user drags it to is kept for the next start.
void TestProgramStart::workAreaAfterLogin()
{
    QFETCH(QString, windowState);
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()) + QStringList{windowState});
    ScriptedDialogs sd;
    int dragged = 0;
    for (int run = 0; run < 3; ++run) {
        ProgramStart start(pf.path());
        QVERIFY(start.start());
        TfrmMain *main = start.mainWindow();
        QSplitter *splitter = main->Splitter1;
        QTRY_VERIFY(splitter->isVisible() && splitter->width() > 0);
        QTest::qWait(50);   // the window settles to its state
        const QList<int> sizes = splitter->sizes();
        QCOMPARE(sizes.size(), 2);
        QVERIFY2(main->mdiArea->width() >= main->width() / 2, qPrintable(QStringLiteral("%1 of %2").arg(main->mdiArea->width()).arg(main->width())));
        QCOMPARE(sizes.at(1), main->mdiArea->width());
        const int fitted = main->dxSideBar1->minimumWidth();
        if (run == 0) {
            QCOMPARE(sizes.at(0), fitted);
            // The user drags the handle 40 pixels to the right.
            QSplitterHandle *handle = splitter->handle(1);
            const QPoint grip = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, grip);
            QTest::mouseMove(handle, grip + QPoint(40, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(40, 0));
            QTRY_COMPARE(splitter->sizes().at(0), fitted + 40);
            dragged = fitted + 40;
        } else if (run == 1) {
            QCOMPARE(sizes.at(0), dragged);
            // A width from a wider screen leaves the forms half the window at least.
            IniFile(UserConfigFile).writeInteger(QStringLiteral("MainWindow"), QStringLiteral("SideBarWidth"), 5000);
        } else {
            QCOMPARE(sizes.at(1), (splitter->width() + 1) / 2);
        }
    }
}

void TestProgramStart::refusedDropIsReportedOnce()
{
    ProgramFolder pf;
    // SQLite refuses to drop an indexed column.
    exec(pf, {QStringLiteral("ALTER TABLE Product ADD TaoID int"), QStringLiteral("CREATE INDEX IX_TaoID ON Product (TaoID)")});
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    for (int run = 0; run < 2; ++run) {
        ScriptedDialogs sd;
        ProgramStart start(pf.path());
        QVERIFY(start.start());
        if (run == 0) {
            QCOMPARE(sd.shown().size(), 1);
            QVERIFY(sd.lastText().contains(QStringLiteral("[Product].TaoID")));
            QCOMPARE(sd.shown().first().icon, Dialogs::Warning);
        } else {
            QVERIFY2(sd.shown().isEmpty(), qPrintable(sd.lastText()));
        }
    }
}

// An update whose steps are refused (a file outside the program folder, a copy
// over the settings, an archive leading out of its folder beside entries over
// the shop's data): the start goes on, the later steps are carried out, and one
// warning names every refused file and the update, not the database.
void TestProgramStart::refusedUpdateFileDoesNotStopTheStart()
{
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    Archivers::installInto(pf.path());
    const QByteArray settingsBefore = TestFiles::read(pf.filePath(QStringLiteral("Setting.INI")));
    for (const char *name : {"out.txt", "payload.txt", "note.txt"})
        TestFiles::write(pf.filePath(QString::fromLatin1(name)), name);
    TestArchives::write(pf.filePath(QStringLiteral("evil.zip")),
                        {{"DataBase/Quillon.db", "empty"}, {"Setting.INI", "[USER SETTING]"}, {"../zip_escape.txt", "escaped"}},
                        TestArchives::Format::Zip);
    TestFiles::write(pf.filePath(QStringLiteral("Run.txt")),
                     "[Setup]\r\nFileList=out.txt,payload.txt,evil.zip,note.txt\r\n[out.txt]\r\nFileAddress=.\\..\\out.txt\r\n"
                     "[payload.txt]\r\nFileAddress=.\\Setting.INI\r\n[evil.zip]\r\nisZip=1\r\nZipParth=.\\\r\n"
                     "[note.txt]\r\nFileAddress=.\\Docs\r\n");
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    QVERIFY(start.start());
    QVERIFY(start.mainWindow());
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().first().icon, Dialogs::Warning);
    const QString said = sd.lastText();
    for (const QString &named : {QStringLiteral("out.txt"), QStringLiteral("payload.txt"), QStringLiteral("evil.zip"),
                                 QStringLiteral("../zip_escape.txt")})
        QVERIFY2(said.contains(named), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("数据库")), qPrintable(said));
    QCOMPARE(TestFiles::read(pf.filePath(QStringLiteral("Docs/note.txt"))), QByteArray("note.txt"));
    QCOMPARE(TestFiles::read(pf.filePath(QStringLiteral("Setting.INI"))), settingsBefore);
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Run.txt"))));
    QVERIFY(!QFile::exists(QDir::cleanPath(pf.filePath(QStringLiteral("../out.txt")))));
    QVERIFY(!QFile::exists(QDir::cleanPath(pf.filePath(QStringLiteral("../zip_escape.txt")))));
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Docs/zip_escape.txt"))));
}

// An update package whose step never ends (an endless recursive query): the
// start shows what it is doing, with a button that stops it. Stopped, the
// package has changed nothing, it is set aside with Run.txt and the files
// after it, the clerk is told where, and the program starts. The next start
// runs nothing of it. Run in the test's own process (a forked check can lock up
// on what the tests before it started): a stop that fails is caught by the test
// function's time-out.
void TestProgramStart::endlessPackageStopped()
{
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    writeEndlessUpdate(pf);
    QString doing;
    QTimer clerk;
    stopOnceSaid(clerk, QStringLiteral("第 2 步"), doing);
    ScriptedDialogs sd;
    {
        ProgramStart start(pf.path());
        QVERIFY(start.start());
        QVERIFY(start.mainWindow()->isVisible());
        QCOMPARE(rowsWritten(), 0);
    }
    QVERIFY2(doing.contains(QStringLiteral("pkg.dat")), qPrintable(doing));
    const QString aside = setAsideFolder(pf, QStringLiteral("pkg.dat"));
    QVERIFY(!aside.isEmpty());
    QCOMPARE(QDir(aside).entryList(QDir::Files, QDir::Name), (QStringList{"Run.txt", "note.txt", "pkg.dat"}));
    for (const char *gone : {"Run.txt", "pkg.dat", "note.txt", "Docs/note.txt"})
        QVERIFY2(!QFile::exists(pf.filePath(QString::fromLatin1(gone))), gone);
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().first().icon, Dialogs::Warning);
    for (const QString &named : {QStringLiteral("pkg.dat"), QStringLiteral("已停止"), QDir::toNativeSeparators(aside)})
        QVERIFY2(sd.lastText().contains(named), qPrintable(sd.lastText()));

    Dialogs::clearHistory();
    ProgramStart again(pf.path());
    QVERIFY(again.start());
    QVERIFY2(sd.shown().isEmpty(), qPrintable(sd.lastText()));
    QCOMPARE(rowsWritten(), 0);
}

// The program killed while a package runs: the next start runs nothing of it,
// says which files were set aside where, and starts. A newer update that came
// meanwhile, with a package of the same name, is not taken for the killed one:
// it stays and runs.
void TestProgramStart::killedRunSetAsideAtNextStart_data()
{
    QTest::addColumn<bool>("newerUpdate");
    QTest::newRow("alone") << false;
    QTest::newRow("a newer update with a package of the same name") << true;
}

void TestProgramStart::killedRunSetAsideAtNextStart()
{
    QFETCH(bool, newerUpdate);
    const QString built = qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Quillon");
    QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    writeEndlessUpdate(pf);
    QVERIFY(QFile::copy(built, pf.filePath(QStringLiteral("Quillon"))));
    QTemporaryDir home;
    const QProcessEnvironment env = ownHome(home);
    QVERIFY(!env.isEmpty());
    QProcess quillon;
    quillon.setProcessEnvironment(env);
    quillon.start(pf.filePath(QStringLiteral("Quillon")), {});
    QVERIFY(quillon.waitForStarted(10000));
    // Busy with the endless step: more CPU time than a whole start takes.
    QTRY_VERIFY_WITH_TIMEOUT(cpuSeconds(quillon.processId()) > 3 || quillon.state() == QProcess::NotRunning, 120000);
    QCOMPARE(quillon.state(), QProcess::Running);
    quillon.kill();
    QVERIFY(quillon.waitForFinished(10000));
    if (newerUpdate) {
        // What the updater moves into place: a new file under the old name.
        QFile::remove(pf.filePath(QStringLiteral("pkg.dat")));
        UpdatePackages::write(pf.filePath(QStringLiteral("pkg.dat")),
                              {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('较新', '1')"), {}, {}, {}}});
        UpdatePackages::writeRunTxt(pf.path(), {"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
    }

    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    QVERIFY(start.start());
    QVERIFY(start.mainWindow()->isVisible());
    QCOMPARE(rowsWritten(), 0);
    const QString aside = setAsideFolder(pf, QStringLiteral("note.txt"));
    QVERIFY(!aside.isEmpty());
    const QStringList setAside = newerUpdate ? QStringList{"Run.txt", "note.txt"} : QStringList{"Run.txt", "note.txt", "pkg.dat"};
    QCOMPARE(QDir(aside).entryList(QDir::Files, QDir::Name), setAside);
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Run.txt"))));
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("pkg.dat"))));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '较新'")).toInt(),
             newerUpdate ? 1 : 0);
    QCOMPARE(sd.shown().size(), 1);
    for (const QString &named : {QStringLiteral("note.txt"), QDir::toNativeSeparators(aside)})
        QVERIFY2(sd.lastText().contains(named), qPrintable(sd.lastText()));
}

// A package statement the database refuses: the clerk reads which package and
// step in Chinese, without the engine's English; nothing of the package stays
// in the database, it is set aside, and the program starts.
void TestProgramStart::failingPackageInClerksWords()
{
    // With Qt's Chinese texts loaded, as the program runs: its words after the
    // engine's make the engine's English no Chinese.
    QVERIFY(installProgramLook());
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    Archivers::installInto(pf.path());
    UpdatePackages::write(pf.filePath(QStringLiteral("pkg.dat")),
                          {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('升级中', '1')"), {}, {}, {}},
                           {2, QStringLiteral("VACUUM"), {}, {}, {}}});
    UpdatePackages::writeRunTxt(pf.path(), {"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    QVERIFY(start.start());
    QVERIFY(start.mainWindow()->isVisible());
    QCOMPARE(sd.shown().size(), 1);
    const QString said = sd.lastText();
    QCOMPARE(sd.shown().first().icon, Dialogs::Critical);
    for (const QString &named : {QStringLiteral("pkg.dat"), QStringLiteral("第 2 步")})
        QVERIFY2(said.contains(named), qPrintable(said));
    for (const char *english : {"VACUUM", "cannot", "transaction", "Unable"})
        QVERIFY2(!said.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(said));
    QCOMPARE(rowsWritten(), 0);
    QVERIFY(!setAsideFolder(pf, QStringLiteral("pkg.dat")).isEmpty());
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Run.txt"))));
}

// Another program holds a write transaction on the database while the program
// starts, as a second workstation meets it: a start with nothing to write goes
// on; work that must write (a column to add, an update's package) waits for it
// and goes on once it is done; one that waits in vain says in Chinese what
// holds the database and ends. A package waited for in vain blames no
// statement, changes nothing, and stays with its Run.txt for the next start,
// which applies it.
void TestProgramStart::startWhileAnotherProgramWrites_data()
{
    QTest::addColumn<bool>("columnToAdd");
    QTest::addColumn<bool>("package");
    QTest::addColumn<int>("heldSeconds");   // 0: all the while
    QTest::newRow("nothing to write, held all the while") << false << false << 0;
    QTest::newRow("a column to add, released while waiting") << true << false << 7;
    QTest::newRow("a column to add, held all the while") << true << false << 0;
    QTest::newRow("a package, released while waiting") << false << true << 7;
    QTest::newRow("a package, held all the while") << false << true << 0;
}

void TestProgramStart::startWhileAnotherProgramWrites()
{
    QFETCH(bool, columnToAdd);
    QFETCH(bool, package);
    QFETCH(int, heldSeconds);
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    if (columnToAdd)
        exec(pf, {QStringLiteral("ALTER TABLE [Order] DROP COLUMN Agents")});
    if (package) {
        Archivers::installInto(pf.path());
        UpdatePackages::write(pf.filePath(QStringLiteral("pkg.dat")),
                              {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('升级中', '1')"), {}, {}, {}}});
        UpdatePackages::writeRunTxt(pf.path(), {"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
    }
    QProcess other;
    const qint64 holder = holdDatabase(other, pf.databasePath(), heldSeconds);
    QVERIFY(holder > 0);

    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    start.lockWaitMs = 12000;
    const bool started = start.start();
    other.kill();
    other.waitForFinished(3000);
    const bool mustFail = (columnToAdd || package) && heldSeconds == 0;
    QVERIFY2(started == !mustFail, qPrintable(sd.lastText()));
    if (!mustFail) {
        QVERIFY2(sd.shown().isEmpty(), qPrintable(sd.lastText()));
        if (columnToAdd)
            QVERIFY(DM->ADOConnection1.columns(QStringLiteral("Order")).contains(QStringLiteral("Agents")));
        if (package) {
            QCOMPARE(rowsWritten(), 1);
            QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Run.txt"))));
        }
        return;
    }
    QCOMPARE(sd.shown().size(), 1);
    const QString said = sd.lastText();
    QVERIFY2(said.contains(QStringLiteral("sqlite3")) && said.contains(QString::number(holder)), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(pf.databasePath())), qPrintable(said));
    for (const char *english : {"locked", "Unable", "database is"})
        QVERIFY2(!said.contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(said));
    if (!package)
        return;
    QVERIFY2(said.contains(QStringLiteral("pkg.dat")), qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("语句")) && !said.contains(QStringLiteral("执行失败")), qPrintable(said));
    for (const char *kept : {"Run.txt", "pkg.dat"})
        QVERIFY2(QFile::exists(pf.filePath(QString::fromLatin1(kept))), kept);

    // The next start, the other program gone, applies it.
    ScriptedDialogs next;
    ProgramStart again(pf.path());
    QVERIFY2(again.start(), qPrintable(next.lastText()));
    QVERIFY2(next.shown().isEmpty(), qPrintable(next.lastText()));
    QCOMPARE(rowsWritten(), 1);
    QVERIFY(!QFile::exists(pf.filePath(QStringLiteral("Run.txt"))));
}

// While a package waits for another program's write, the window says so, and
// 停止 ends the wait: the package is set aside as any stopped one, the clerk is
// told, and the program starts.
void TestProgramStart::stopWhileAPackageWaitsForTheDatabase()
{
    ProgramFolder pf;
    settings(pf, autoLogin(QStringLiteral("system"), QString()));
    Archivers::installInto(pf.path());
    UpdatePackages::write(pf.filePath(QStringLiteral("pkg.dat")),
                          {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('升级中', '1')"), {}, {}, {}}});
    UpdatePackages::writeRunTxt(pf.path(), {"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
    QProcess other;
    QVERIFY(holdDatabase(other, pf.databasePath(), 0) > 0);
    QString said;
    QTimer clerk;
    stopOnceSaid(clerk, QStringLiteral("正在等待"), said);
    ScriptedDialogs sd;
    {
        ProgramStart start(pf.path());
        start.lockWaitMs = 60000;
        QVERIFY2(start.start(), qPrintable(sd.lastText()));
        QVERIFY(start.mainWindow()->isVisible());
        QCOMPARE(rowsWritten(), 0);
    }
    other.kill();
    other.waitForFinished(3000);
    QVERIFY2(said.contains(QStringLiteral("数据库正被其他程序写入")) && said.contains(QStringLiteral("pkg.dat")), qPrintable(said));
    QCOMPARE(sd.shown().size(), 1);
    QVERIFY2(sd.lastText().contains(QStringLiteral("pkg.dat")) && sd.lastText().contains(QStringLiteral("已停止")), qPrintable(sd.lastText()));
    QVERIFY(!setAsideFolder(pf, QStringLiteral("pkg.dat")).isEmpty());
}

// The program folder as shipped, with an older copy of its database: the start
// upgrades it and shows the main window.
void TestProgramStart::shippedProgramFolderStarts()
{
    const QString shipped = qEnvironmentVariable("QN_SHIPPED_DIR") + QLatin1Char('/');
    QVERIFY(QFile::exists(shipped + QStringLiteral("DataBase/Quillon.db")));
    QTemporaryDir dir;
    const QString app = dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(app + QStringLiteral("DataBase")));
    for (const char *name : {"Setting.INI", "SYS.INI", "DataBase/Quillon.db"})
        QVERIFY(QFile::copy(shipped + QString::fromLatin1(name), app + QString::fromLatin1(name)));
    QFile::setPermissions(app + QStringLiteral("DataBase/Quillon.db"), QFile::ReadOwner | QFile::WriteOwner);
    IniFile(app + QStringLiteral("Setting.INI"))
        .writeString(QStringLiteral("USER SETTING"), QStringLiteral("UserPW"), DesEncryptHex(QString(), DesUserKeyText()));
    {
        Connection old(QStringLiteral("older"));
        Connection::Params p;
        p.databaseName = app + QStringLiteral("DataBase/Quillon.db");
        QVERIFY(old.open(p));
        old.exec(QStringLiteral("ALTER TABLE [Order] DROP COLUMN Agents"));
    }

    ScriptedDialogs sd;
    ProgramStart start(app);
    start.runLoginDialog = [](TfrmLogin &) { return int(QDialog::Rejected); };
    QVERIFY(start.start());
    QVERIFY(sd.shown().isEmpty());
    QVERIFY(start.mainWindow()->isVisible());
    QCOMPARE(DatabaseType, QStringLiteral("ACCESS"));
    QVERIFY(DM->ADOConnection1.columns(QStringLiteral("Order")).contains(QStringLiteral("Agents")));
}

void TestProgramStart::secondStartDuringLoginWakesDialog()
{
    ProgramFolder pf;
    const QString key = QStringLiteral("quillon-test-login-") + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    QVERIFY(first.claim());
    QVERIFY(first.listen());
    ScriptedDialogs sd;
    ProgramStart start(pf.path());
    start.listenTo(first);
    bool minimized = false;
    bool woken = false;
    start.runLoginDialog = [&](TfrmLogin &d) {
        d.showMinimized();
        minimized = d.isMinimized();
        // What a later start of the program does.
        SingleInstance(key).sendMessage(1124);
        woken = QTest::qWaitFor([&d] { return !d.isMinimized() && d.isVisible(); }, 5000);
        return int(QDialog::Rejected);
    };
    QVERIFY(!start.start());
    QVERIFY(minimized);
    QVERIFY(woken);
}

void TestProgramStart::chineseLookWhateverTheLocale()
{
    const QLocale before;
    QVERIFY(installProgramLook());
    QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
    // Qt's own texts (file dialogs, calendar, standard buttons) come out in Chinese.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(QApplication::windowIcon().pixmap(32).toImage(), ProgramIcon::icon().pixmap(32).toImage());
    TfrmMain main;
    QCOMPARE(main.windowIcon().pixmap(32).toImage(), ProgramIcon::icon().pixmap(32).toImage());
    QLocale::setDefault(before);
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
