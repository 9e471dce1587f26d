#include "platform/archiver/ArchiveCore.h"
#include "platform/ini/IniFile.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/Processes.h"
#include "platform/os/SingleInstance.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeUpdateServer.h"
#include "tests/support/Archivers.h"
#include "tests/support/KeptFiles.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/OwnHome.h"
#include "tests/support/Mounts.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include "updater/UpdaterWindow.h"
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sys/resource.h>

Q_DECLARE_METATYPE(FakeHttpServer::Response)

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// `count` names made from `pattern` with the numbers 0 to count - 1.
QStringList numbered(const QString &pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pattern.arg(i);
    return names;
}

// Opens Brislow on the program folder `app`, clicks 立即升级 once the list is
// in, and waits until the window closes.
void updateThroughWindow(const QString &app)
{
    Brislow::TfrmMain window(app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(window.closed());
}

// A port on which nobody listens.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// A program folder at version V3.22 that looks for updates on the fake server.
struct Folder {
    QTemporaryDir dir;
    QString app;

    explicit Folder(const QString &url, int stallMs = 2000)
    {
        app = dir.path() + QLatin1Char('/');
        IniFile settings(app + QStringLiteral("Setting.INI"));
        settings.writeString(QStringLiteral("USER SETTING"), QStringLiteral("UpdateURL"), url + QLatin1Char('/'));
        settings.writeInteger(QStringLiteral("USER SETTING"), QStringLiteral("UpdateStallMs"), stallMs);
        IniFile list(app + QStringLiteral("LiveUpInfo.txt"));
        list.writeString(QStringLiteral("Config"), QStringLiteral("Ver"), QStringLiteral("V3.22"));
        writeFile(app + QStringLiteral("Quillon"), "old program");
        writeFile(app + QStringLiteral("DataBase/Quillon.db"), "the shop's data");
    }
    QString path(const QString &name) const { return app + name; }
};

const QByteArray kBig(2048, 'x');   // shows a size

// A file that arrives in pieces, so progress can be watched and a transfer stopped.
FakeHttpServer::Response slowFile(const QByteArray &body, int pieceBytes, int delayMs)
{
    FakeHttpServer::Response r = FakeHttpServer::Response::text(body, 200, "application/octet-stream");
    r.pieceBytes = pieceBytes;
    r.pieceDelayMs = delayMs;
    return r;
}

// A running program of that path (a copy of sleep), owned by the test.
QProcess *startDummy(const QString &path)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QFile::remove(path);
    if (sleep.isEmpty() || !QFile::copy(sleep, path))
        return nullptr;
    auto *proc = new QProcess(qApp);
    proc->start(path, {QStringLiteral("30")});
    if (!proc->waitForStarted()) {
        delete proc;
        return nullptr;
    }
    return proc;
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void init();
    void listsNewerFilesAndRefusesHostileNames();
    void pendingMovesListNeverDelivered();
    void transferErrors_data();
    void transferErrors();
    void retryFetchesOnlyFailedRows();
    void replacesAndPostponesBusyFiles();
    void unpacksMainArchiveAndRunsFollowUps();
    void endsOnlyThisFoldersMainProgram();
    void abortDuringDownload();
    void windowUpdatesFolderToNextVersion();
    void windowRetriesAfterFailedPass();
    void windowCloseButtonAbortsTransfer();
    void windowSaysNothingWasReplaced_data();
    void windowSaysNothingWasReplaced();
    void windowRefusedMainArchiveNotCompleted_data();
    void windowRefusedMainArchiveNotCompleted();
    void windowRefusesFilesNamedLikeFolders();
    void delFilesDeletesFilesOnly();
    void delFilesKeepWhatIsKeptByAnyName_data();
    void delFilesKeepWhatIsKeptByAnyName();
    void delFilesNamesWhatCouldNotBeDeleted();
    void mainArchiveKeepsWhatIsKeptByAnyName();
    void windowSaysServerUnreachable_data();
    void windowSaysServerUnreachable();
    void windowRefusesAListTooLong_data();
    void windowRefusesAListTooLong();
    void windowAfterFailedDownload_data();
    void windowAfterFailedDownload();
    void readOnlyFolderUpdatesNothing();
    void listShowsStampsAndStatesWhole();
    void listKeepsStatesInView();
    void secondStartEnds();
    void secondFolderHasAnUpdaterOfItsOwn();
    void crossDeviceMovesReplaceLinks_data();
    void crossDeviceMovesReplaceLinks();
    void labelSaysReadingUntilAListIsRead();
    void failedUpdateIsOfferedAgain();
    void listLeftInTempIsReplacedOrNamed_data();
    void listLeftInTempIsReplacedOrNamed();
    void stopsSaidInChinese_data();
    void stopsSaidInChinese();
    void mainArchiveNamesItsLinks();
    void everyRefusalInTheLog();
    void longDelFilesShowsHowFar();
    void scratchFolderLinkIsNotFollowed();

private:
    FakeUpdateServer *m_server = nullptr;
    void serveVersion323(const QStringList &extra = {});
    void serveDelFiles(const QStringList &keys);
};

void TestUpdater::init()
{
    delete m_server;
    m_server = new FakeUpdateServer(this);
    QVERIFY(m_server->listen());
}

// An update of one small file whose list's [DelFiles] names `keys`.
void TestUpdater::serveDelFiles(const QStringList &keys)
{
    QStringList lines{"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\help\\a.txt=2026-02-01 10:00:00", "[DelFiles]"};
    for (const QString &key : keys)
        lines << key + QLatin1Char('=');
    m_server->setVersionList(lines);
    m_server->setFile(QStringLiteral("WBQ\\help\\a.txt"), "help");
}

void TestUpdater::serveVersion323(const QStringList &extra)
{
    QStringList lines = {"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon=2026-02-01 10:00:00", "WBQ\\help\\a.txt=2026-02-01 10:00:00"};
    lines << extra;
    m_server->setVersionList(lines);
    m_server->setFile(QStringLiteral("WBQ\\Quillon"), "new program " + kBig);
    m_server->setFile(QStringLiteral("WBQ\\help\\a.txt"), "help");
}

void TestUpdater::listsNewerFilesAndRefusesHostileNames()
{
    serveVersion323({"WBQ\\..\\..\\evil=1", "DataBase\\Quillon.db=1", "WBQ\\Setting.INI=1", "/etc/x=1", "WBQ\\Quillon.rar=1",
                     "WBQ/slash7.txt=1"});
    Folder folder(m_server->baseUrl());
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();

    QStringList names;
    for (const auto &r : engine.rows())
        names << r.file.FileName + QLatin1Char('=') + r.file.Ver;
    QCOMPARE(names, (QStringList{"a.txt=V3.23", "Quillon=V3.23", "Quillon.rar=V3.23"}));
    QVERIFY(engine.hasMainArchive());
    QCOMPARE(engine.refused().size(), 5);
    // A name holding "/" stays in the program folder: its refusal says what is wrong with it.
    const QString slash = engine.refused().filter(QStringLiteral("slash7")).value(0);
    QVERIFY2(slash.startsWith(QStringLiteral("WBQ/slash7.txt 未下载：文件名中不能有“/”")), qPrintable(slash));
    QCOMPARE(m_server->requestedPaths(), QStringList{"/WBQ/LiveUpInfo.txt"});
    QVERIFY(QFile::exists(folder.path("Temp/LiveUpInfo.txt")));
}

// The postponed moves are the updater's own list: a server that names it, with
// lines that would carry the database and a file out of the folder, gets it
// refused, and the list stays as the updater left it.
void TestUpdater::pendingMovesListNeverDelivered()
{
    QTemporaryDir outside;
    Folder folder(m_server->baseUrl());
    serveVersion323({"WBQ\\PendingMoves.txt=2026-02-01 10:00:00", "WBQ\\evil.txt=2026-02-01 10:00:00"});
    const QString hostile = folder.path("evil.txt") + '\t' + outside.filePath("evil.txt") + '\n' + folder.path("DataBase/Quillon.db")
                            + '\t' + outside.filePath("Quillon.db") + '\n';
    m_server->setFile(QStringLiteral("WBQ\\PendingMoves.txt"), hostile.toUtf8());
    m_server->setFile(QStringLiteral("WBQ\\evil.txt"), "evil");
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QStringList names;
    for (const auto &r : engine.rows())
        names << r.file.FileName;
    QCOMPARE(names, (QStringList{"a.txt", "evil.txt", "Quillon"}));
    QCOMPARE(engine.refused().size(), 1);
    QVERIFY2(engine.refused().first().contains(QStringLiteral("PendingMoves.txt")), qPrintable(engine.refused().first()));
    QVERIFY(engine.DownloadFiles().ok);
    QVERIFY(!engine.ReplaceFiles());
    QVERIFY(!QFile::exists(folder.path("PendingMoves.txt")));
    QCOMPARE(readFile(folder.path("DataBase/Quillon.db")), QByteArray("the shop's data"));
    QVERIFY(QDir(outside.path()).isEmpty());
}

void TestUpdater::transferErrors_data()
{
    QTest::addColumn<FakeHttpServer::Response>("answer");
    QTest::addColumn<QString>("error");   // "*": any text

    FakeHttpServer::Response stall;
    stall.stall = true;
    FakeHttpServer::Response cut = FakeHttpServer::Response::text(kBig, 200, "application/octet-stream");
    cut.cutAfter = 100;
    QTest::newRow("404") << FakeHttpServer::Response::notFound() << "Not Found";
    QTest::newRow("500") << FakeHttpServer::Response::text("oops", 500) << "Internal Server Error";
    QTest::newRow("refused connection")
        << FakeHttpServer::Response::redirect("http://127.0.0.1:" + QByteArray::number(closedPort()) + "/x")
        << "未能连接到升级服务器. (Error #10061)";
    QTest::newRow("stalled transfer") << stall << "请求超时中断.";
    QTest::newRow("redirect to another protocol") << FakeHttpServer::Response::redirect("ftp://127.0.0.1/Quillon")
                                                  << "服务器把请求转到了不支持的网址：ftp://127.0.0.1/Quillon";
    QTest::newRow("truncated download") << cut << "服务器中断了连接";
    QTest::newRow("HTML page in place of the file")
        << FakeHttpServer::Response::text("<html><body>maintenance</body></html>") << "服务器返回的是网页而不是文件";
    QTest::newRow("401: row fails without a text") << FakeHttpServer::Response::text("no", 401) << "";
}

void TestUpdater::transferErrors()
{
    QFETCH(FakeHttpServer::Response, answer);
    QFETCH(QString, error);
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), answer);
    Folder folder(m_server->baseUrl(), 300);
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QCOMPARE(engine.rows().size(), 2);

    const LiveUpdate::Pass pass = engine.DownloadFiles();
    QVERIFY(!pass.ok);
    if (error == QLatin1String("*"))
        QVERIFY(!pass.errorText.isEmpty());
    else
        QCOMPARE(pass.errorText, error);
    QCOMPARE(pass.fileName, error.isEmpty() ? QString() : QStringLiteral("Quillon"));
    QCOMPARE(engine.rows().at(0).status, LiveUpdate::Done);   // a.txt comes first
    QCOMPARE(engine.rows().at(1).status, LiveUpdate::Failed);
    QVERIFY(!QFile::exists(folder.path("Temp/Quillon")));
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
}

void TestUpdater::retryFetchesOnlyFailedRows()
{
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), FakeHttpServer::Response::notFound());
    Folder folder(m_server->baseUrl());
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(!engine.DownloadFiles().ok);

    m_server->setFile(QStringLiteral("WBQ\\Quillon"), "new program " + kBig);
    m_server->http().clearRequests();
    const LiveUpdate::Pass pass = engine.DownloadFiles();
    QVERIFY(pass.ok);
    QCOMPARE(m_server->requestedPaths(), QStringList{"/WBQ/Quillon"});
    QCOMPARE(readFile(folder.path("Temp/Quillon")), "new program " + kBig);
}

void TestUpdater::replacesAndPostponesBusyFiles()
{
    serveVersion323({"WBQ\\busy.so=1"});
    m_server->setFile(QStringLiteral("WBQ\\busy.so"), "new library");
    Folder folder(m_server->baseUrl());
    writeFile(folder.path("busy.so"), "old library");
    QFile::setPermissions(folder.path("Quillon"), QFile::permissions(folder.path("Quillon")) | QFile::ExeOwner);
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(engine.DownloadFiles().ok);

    const auto realMove = engine.moveFile;
    engine.moveFile = [&](const QString &source, const QString &target) {
        return target.endsWith(QLatin1String("busy.so")) ? false : realMove(source, target);
    };
    QVERIFY(engine.ReplaceFiles());
    engine.InstallVersionList();
    QCOMPARE(readFile(folder.path("Quillon")), "new program " + kBig);
    QVERIFY(QFile::permissions(folder.path("Quillon")) & QFile::ExeOwner);
    // Files land under their bare names.
    QCOMPARE(readFile(folder.path("a.txt")), QByteArray("help"));
    QCOMPARE(readFile(folder.path("busy.so")), QByteArray("old library"));
    // The update is in only once the busy file is: the local list waits for it.
    const auto localVersion = [&] {
        return IniFile(folder.path("LiveUpInfo.txt")).readString(QStringLiteral("Config"), QStringLiteral("Ver"));
    };
    QCOMPARE(localVersion(), QStringLiteral("V3.22"));

    // The next start of the program makes the postponed moves, the list last.
    QCOMPARE(PendingMoves::apply(folder.app).made, 2);
    QCOMPARE(readFile(folder.path("busy.so")), QByteArray("new library"));
    QCOMPARE(localVersion(), QStringLiteral("V3.23"));
}

void TestUpdater::unpacksMainArchiveAndRunsFollowUps()
{
    QTemporaryDir src;
    writeFile(src.filePath("help/index.htm"), "new help");
    writeFile(src.filePath("DataBase/Quillon.db"), "empty database");
    writeFile(src.filePath("Setting.INI"), "[USER SETTING]\r\nDBType=MSSQL\r\n");
    const QString rar = src.filePath("Quillon.rar");
    QCOMPARE(ArchiveCore::pack(rar, {src.filePath("help"), src.filePath("DataBase"), src.filePath("Setting.INI")}, {}, 1), QString());

    serveVersion323({"WBQ\\Quillon.rar=1", "WBQ\\post.sh=1", "[ExeCapp]", "post.sh=done", "../../bin/sh=-c true",
                     "[DelFiles]", "old.txt=", "DataBase\\Quillon.db=", "..\\outside.txt=", "SYS.INI="});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), readFile(rar));
    m_server->setFile(QStringLiteral("WBQ\\post.sh"), "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/marker\"\n");
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    writeFile(folder.path("old.txt"), "old");
    writeFile(folder.path("SYS.INI"), "[配置]");
    writeFile(folder.dir.path() + "/../outside.txt", "outside");
    const QByteArray settings = readFile(folder.path("Setting.INI"));

    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(engine.hasMainArchive());
    QVERIFY(engine.DownloadFiles().ok);
    QVERIFY(!engine.ReplaceFiles());
    QStringList refused;
    QCOMPARE(engine.UnpackMainArchive(&refused), LiveUpdate::Unpack::Unpacked);
    QCOMPARE(readFile(folder.path("help/index.htm")), QByteArray("new help"));
    QVERIFY(!QFile::exists(folder.path("Quillon.rar")));
    QCOMPARE(refused.size(), 2);
    QCOMPARE(readFile(folder.path("DataBase/Quillon.db")), QByteArray("the shop's data"));
    QCOMPARE(readFile(folder.path("Setting.INI")), settings);

    QCOMPARE(engine.RunExeCapp().size(), 1);
    QTRY_COMPARE(readFile(folder.path("marker")), QByteArray("done\n"));
    QCOMPARE(engine.DeleteDelFiles().size(), 3);
    QVERIFY(!QFile::exists(folder.path("old.txt")));
    QVERIFY(QFile::exists(folder.path("DataBase/Quillon.db")));
    QVERIFY(QFile::exists(folder.path("SYS.INI")));
    QVERIFY(QFile::exists(folder.dir.path() + "/../outside.txt"));
    QFile::remove(folder.dir.path() + "/../outside.txt");
}

void TestUpdater::endsOnlyThisFoldersMainProgram()
{
    Folder folder(m_server->baseUrl());
    QTemporaryDir other;
    QList<QProcess *> running;
    for (const QString &p : {folder.path("Quillon"), folder.path("quillon"), other.filePath("Quillon")})
        running << startDummy(p);
    QVERIFY(!running.contains(nullptr));
    LiveUpdate engine(folder.app);
    QList<qint64> found = engine.mainProcesses();
    std::sort(found.begin(), found.end());
    QList<qint64> expected = {running[0]->processId(), running[1]->processId()};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);
    for (qint64 pid : found)
        QVERIFY(Processes::terminate(pid));
    QVERIFY(running[0]->waitForFinished(3000));
    QVERIFY(running[1]->waitForFinished(3000));
    QCOMPARE(running[2]->state(), QProcess::Running);
    running[2]->kill();
    running[2]->waitForFinished(3000);
}

void TestUpdater::abortDuringDownload()
{
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), slowFile(QByteArray(200000, 'y'), 1000, 20));
    Folder folder(m_server->baseUrl());
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QList<qint64> positions;
    engine.onProgress = [&](qint64 position, qint64) {
        positions << position;
        if (position > 0)
            engine.abort();
    };
    const LiveUpdate::Pass pass = engine.DownloadFiles();
    QCOMPARE(pass.errorText, QStringLiteral("您已中止下载"));
    QVERIFY(positions.size() >= 2);
    QVERIFY(!QFile::exists(folder.path("Temp/Quillon")));
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
}

void TestUpdater::windowUpdatesFolderToNextVersion()
{
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), slowFile("new program " + kBig, 512, 5));
    Folder folder(m_server->baseUrl());
    // Two main programs of this folder, running under names that differ in case.
    std::unique_ptr<QProcess> main1(startDummy(folder.path("Quillon")));
    std::unique_ptr<QProcess> main2(startDummy(folder.path("quillon")));
    QVERIFY(main1 && main2);
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    QList<int> progress;
    connect(window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QCOMPARE(window.Label1->text(), QStringLiteral("发现新的版本，可以进行升级了!"));
    QCOMPARE(window.Button3->text(), QStringLiteral("下次再说(&C)"));
    QCOMPARE(window.ListView1->topLevelItemCount(), 2);
    QCOMPARE(window.ListView1->topLevelItem(1)->text(0), QStringLiteral("Quillon"));
    QCOMPARE(window.ListView1->topLevelItem(1)->text(4), QStringLiteral("WBQ\\Quillon"));

    window.Button2->click();
    QVERIFY(window.closed());
    QVERIFY(main1->waitForFinished(3000));
    QVERIFY(main2->waitForFinished(3000));
    QStringList texts;
    for (const auto &shown : dialogs.shown())
        texts << shown.text;
    const QString kill = QStringLiteral("正在运行主程序将被强制关闭，以便进行升级！");
    QCOMPARE(texts, (QStringList{kill, kill, QStringLiteral("在线升级完成，请重新启动程序!")}));
    QCOMPARE(window.ListView1->topLevelItem(1)->text(2), QStringLiteral("2.01KB"));
    QCOMPARE(window.ListView1->topLevelItem(1)->text(3), QStringLiteral("完成"));
    QCOMPARE(window.ListView1->topLevelItem(0)->text(2), QString());   // small files show no size
    QVERIFY(progress.size() > 2);
    QCOMPARE(readFile(folder.path("Quillon")), "new program " + kBig);
    QCOMPARE(IniFile(folder.path("LiveUpInfo.txt")).readString(QStringLiteral("Config"), QStringLiteral("Ver")), QStringLiteral("V3.23"));
}

// A file newer than the local copy under the same version is listed with the
// server's time stamp; after a pass that fetched one file and failed on the
// next, every stamp and state reads whole, and nothing of the window is cut.
void TestUpdater::listShowsStampsAndStatesWhole()
{
    m_server->setVersionList({"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\Quillon=2026-06-01 12:00:00",
                              "WBQ\\zz.txt=2026-06-01 12:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\Quillon"), "new program " + kBig);
    Folder folder(m_server->baseUrl());
    IniFile(folder.path("LiveUpInfo.txt")).writeString(QStringLiteral("V3.22"), QStringLiteral("WBQ\\Quillon"),
                                                        QStringLiteral("2026-01-01 00:00:00"));
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_COMPARE(window.ListView1->topLevelItem(1)->text(3), QStringLiteral("失败"));
    QTreeWidget *list = window.ListView1;
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("2026-06-01 12:00:00"));
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("完成"));
    // As the list draws a cell: its text within the column less the item margins, or elided.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    int shown = 0;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 2; ++row) {
            const QString text = list->topLevelItem(row)->text(column);
            QVERIFY2(list->fontMetrics().horizontalAdvance(text) + margin <= list->columnWidth(column),
                     qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(text).arg(list->columnWidth(column))));
        }
        shown += list->columnWidth(column);
    }
    // The four columns side by side in the list, without scrolling.
    QVERIFY2(shown <= list->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(shown).arg(list->viewport()->width())));
    const QStringList cut = ScreenRoom::cutOff(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Names of any length, more rows than the list shows: 版本, 大小 and 状态 stay in
// view without scrolling sideways, a name that fits reads whole, a longer one
// gives way, and every tooltip holds the whole name.
void TestUpdater::listKeepsStatesInView()
{
    QStringList lines{"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\a.txt=2026-02-01 10:00:00",
                      "WBQ\\PrintSet\\顺丰速运标准快递单.fr3=2026-02-01 10:00:00"};
    const QString longName = QStringLiteral("a_file_name_longer_than_any_list_column_could_ever_show_whole_")
                                 .repeated(3) + QStringLiteral("顺丰.dat");
    lines << "WBQ\\" + longName + "=2026-02-01 10:00:00";
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("WBQ\\file%1.dat=2026-02-01 10:00:00").arg(i);
    m_server->setVersionList(lines);
    Folder folder(m_server->baseUrl());
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QTreeWidget *list = window.ListView1;
    QCOMPARE(list->topLevelItemCount(), 15);
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int column = 1; column < 4; ++column) {
        const int right = list->header()->sectionViewportPosition(column) + list->columnWidth(column);
        QVERIFY2(list->header()->sectionViewportPosition(column) >= 0 && right <= list->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(right).arg(list->viewport()->width())));
    }
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    bool longSeen = false;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        QCOMPARE(item->toolTip(0), item->text(0));
        QCOMPARE(item->text(1), QStringLiteral("V3.23"));
        if (item->text(0) == longName)
            longSeen = true;
        else if (item->text(0) == QStringLiteral("顺丰速运标准快递单.fr3") || item->text(0) == QStringLiteral("a.txt"))
            QVERIFY2(list->fontMetrics().horizontalAdvance(item->text(0)) + margin <= list->columnWidth(0),
                     qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(item->text(0)).arg(list->columnWidth(0))));
    }
    QVERIFY(longSeen);
    // The names have all the room the other columns leave.
    QCOMPARE(list->header()->sectionViewportPosition(3) + list->columnWidth(3), list->viewport()->width());
}

void TestUpdater::windowRetriesAfterFailedPass()
{
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\help\\a.txt"), FakeHttpServer::Response::text("no", 401));
    Folder folder(m_server->baseUrl());
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    window.Button2->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("文件下载出错，请按<升级>按钮重新下载!"));
    QCOMPARE(dialogs.shown().last().caption, QStringLiteral("错误"));
    QVERIFY(!window.closed());
    QCOMPARE(window.ListView1->topLevelItem(0)->text(3), QStringLiteral("失败"));
    QCOMPARE(window.ListView1->topLevelItem(1)->text(3), QStringLiteral("完成"));
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));

    m_server->setFile(QStringLiteral("WBQ\\help\\a.txt"), "help");
    window.Button2->click();
    QVERIFY(window.closed());
    QCOMPARE(dialogs.lastText(), QStringLiteral("在线升级完成，请重新启动程序!"));
    QCOMPARE(readFile(folder.path("a.txt")), QByteArray("help"));
}

void TestUpdater::windowCloseButtonAbortsTransfer()
{
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), slowFile(QByteArray(200000, 'y'), 1000, 20));
    Folder folder(m_server->baseUrl());
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    connect(window.ProgressBar1, &QProgressBar::valueChanged, this, [&](int v) {
        if (v > 0 && window.Button3->text() == QStringLiteral("中止关闭(&C)"))
            QTest::mouseClick(window.Button3, Qt::LeftButton);
    });
    window.Button2->click();
    QVERIFY(window.closed());
    QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("下载文件 ")), qPrintable(dialogs.lastText()));
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("失败：您已中止下载")), qPrintable(dialogs.lastText()));
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
    QVERIFY(!QFile::exists(folder.path("Temp/Quillon")));
}

// A transfer that breaks off tells the clerk which file, why, and that no file
// of the program folder was replaced.
void TestUpdater::windowSaysNothingWasReplaced_data()
{
    QTest::addColumn<FakeHttpServer::Response>("answer");
    QTest::addColumn<QString>("first");   // the first line of the box; ending in "：", its beginning before a reason
    FakeHttpServer::Response cut = FakeHttpServer::Response::text(kBig, 200, "application/octet-stream");
    cut.cutAfter = 100;
    QTest::newRow("cut short") << cut << QStringLiteral("下载文件 Quillon 失败：");
    QTest::newRow("not on the server") << FakeHttpServer::Response::notFound() << QStringLiteral("下载文件 Quillon 失败：Not Found");
}

void TestUpdater::windowSaysNothingWasReplaced()
{
    QFETCH(FakeHttpServer::Response, answer);
    QFETCH(QString, first);
    serveVersion323();
    m_server->setResponse(QStringLiteral("WBQ\\Quillon"), answer);
    Folder folder(m_server->baseUrl());
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(!dialogs.shown().isEmpty());
    const QStringList lines = dialogs.lastText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const bool reasonAfter = first.endsWith(QStringLiteral("："));
    QVERIFY2(reasonAfter ? lines.first().startsWith(first) && lines.first().size() > first.size() : lines.first() == first,
             qPrintable(lines.first()));
    QVERIFY2(lines.last().contains(QStringLiteral("没有替换任何文件")), qPrintable(dialogs.lastText()));
    QCOMPARE(dialogs.shown().last().caption, Brislow::Title);
    QVERIFY(!window.closed());
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
    QCOMPARE(readFile(folder.path("a.txt")), QByteArray("<missing>"));
}

// A main archive the extractor refuses (a link that leads out through the
// folder tree, gigabytes of zeros under ".", sparse files of 250 MB) or that
// puts nothing in place: the clerk is told why and that the update did not
// complete, never that it did; the archive is gone, so no later update unpacks
// it again.
void TestUpdater::windowRefusedMainArchiveNotCompleted_data()
{
    QTest::addColumn<QString>("archive");   // of tests/data/hostile/archiver/, or made
    QTest::addColumn<QString>("why");
    QTest::newRow("chain.zip") << "chain.zip" << "指向目标文件夹之外";
    QTest::newRow("a20b-dot-data-256m.tar.gz") << "a20b-dot-data-256m.tar.gz" << "解压后超过";
    QTest::newRow("a22-sparse-map-far.tar.gz") << "a22-sparse-map-far.tar.gz" << "解压后超过";
    QTest::newRow("a folder and nothing in it") << "made:folder only" << "压缩文件中没有文件";
    QTest::newRow("a link and nothing else") << "made:link only" << "压缩文件中的文件都未安装";
    // bzip2 of words, once priced as zeros: taken after 3.7 s (31 s at 8.8 MB).
    QTest::newRow("a30s-bz2-words-27m.tar.bz2") << "a30s-bz2-words-27m.tar.bz2" << "工作量太大";
}

void TestUpdater::windowRefusedMainArchiveNotCompleted()
{
    QFETCH(QString, archive);
    QFETCH(QString, why);
    serveVersion323({"WBQ\\Quillon.rar=2026-02-01 10:00:00"});
    QTemporaryDir made;
    if (archive == QLatin1String("made:link only"))
        TestArchives::write(made.filePath("link.tar"), {{"latest.txt", {}, "Quillon"}});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"),
                      archive == QLatin1String("made:folder only") ? TestArchives::tarHeader("Express/", 0, AE_IFDIR) + QByteArray(1024, '\0')
                      : archive == QLatin1String("made:link only")
                          ? readFile(made.filePath("link.tar"))
                          : readFile(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/archiver/") + archive));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;
    QStringList texts;
    for (const auto &shown : dialogs.shown())
        texts << shown.text;
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("解压文件 Quillon.rar 失败：")), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(why), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(QStringLiteral("在线升级未完成")), qPrintable(texts.first()));
    QCOMPARE(dialogs.shown().first().icon, Dialogs::Critical);
    QVERIFY(!QFile::exists(folder.path("Quillon.rar")));
    QVERIFY(!QFile::exists(folder.path("Temp/Quillon.rar")));
    QVERIFY(!QFile::exists(folder.path("Temp/Unpack")));
    QCOMPARE(readFile(folder.path("Quillon")), "new program " + kBig);

    // Not completed: the next check offers the update again.
    LiveUpdate again(folder.app);
    again.CheckNewFiles();
    QCOMPARE(again.rows().size(), 3);
}

// Server files named like a folder of the program (its templates, its update
// area): refused and named at once, never fetched, and no move is left for a
// start to try.
void TestUpdater::windowRefusesFilesNamedLikeFolders()
{
    serveVersion323({"WBQ\\PrintSet=2026-02-01 10:00:00", "WBQ\\Temp=2026-02-01 10:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\PrintSet"), "not a folder");
    m_server->setFile(QStringLiteral("WBQ\\Temp"), "not a folder");
    Folder folder(m_server->baseUrl());
    QDir().mkpath(folder.path("PrintSet/Express"));
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QCOMPARE(dialogs.shown().size(), 1);
    for (const char *name : {"WBQ\\PrintSet", "WBQ\\Temp"})
        QVERIFY2(dialogs.lastText().contains(QLatin1String(name)), qPrintable(dialogs.lastText()));
    QCOMPARE(window.ListView1->topLevelItemCount(), 2);
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(window.closed());
    QCOMPARE(dialogs.lastText(), QStringLiteral("在线升级完成，请重新启动程序!"));
    QVERIFY(!m_server->requestedPaths().contains(QStringLiteral("/WBQ/PrintSet")));
    QVERIFY(!m_server->requestedPaths().contains(QStringLiteral("/WBQ/Temp")));
    QVERIFY(!QFile::exists(PendingMoves::listFile(folder.app)));
    QVERIFY(QFileInfo(folder.path("PrintSet/Express")).isDir());
    QVERIFY(QFileInfo(folder.path("Temp")).isDir());
}

// [DelFiles] names files to delete. The program's folders (the shop's templates
// and the waybill-number lists that say where printing goes on, its product
// pictures, the update area), a file kept in the shop's folders and the
// updater's own files are refused, named with the other refusals in the closing
// message, and stay byte for byte; a plain file of the program goes.
void TestUpdater::delFilesDeletesFilesOnly()
{
    serveVersion323({"[DelFiles]", "PrintSet=", "GoodsPic\\=", "Temp=", "Brislow=", "UnZLib.DLL=", "Quillon=",
                     "PrintSet\\ExpressNO\\顺丰速运.txt=", "GoodsPic\\a.jpg=", "old.txt=", "Temp\\old.part="});
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    writeFile(folder.path("PrintSet/Express/顺丰速运.fr3"), "<design/>");
    writeFile(folder.path("PrintSet/Express.dat"), "[顺丰速运]\r\nExpressNO=顺丰速运\r\nExpress_LastNO=SF1000000007\r\n");
    writeFile(folder.path("PrintSet/ExpressNO/顺丰速运.txt"), "SF1000000008\r\nSF1000000009\r\n");
    writeFile(folder.path("GoodsPic/a.jpg"), "a picture");
    writeFile(folder.path("Brislow"), "the updater");
    writeFile(folder.path("old.txt"), "old");
    writeFile(folder.path("Temp/old.part"), "part");
    const auto printSet = TestFiles::tree(folder.path("PrintSet"));
    const auto goodsPic = TestFiles::tree(folder.path("GoodsPic"));
    const QByteArray extractor = readFile(folder.path("UnZLib.DLL"));

    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(dialogs.shown().size(), 1);
    const QString said = dialogs.lastText();
    QVERIFY2(said.startsWith(QStringLiteral("在线升级完成，请重新启动程序!")), qPrintable(said));
    for (const char *key : {"PrintSet", "GoodsPic\\", "Temp", "Brislow", "UnZLib.DLL", "Quillon", "PrintSet\\ExpressNO\\顺丰速运.txt",
                            "GoodsPic\\a.jpg"})
        QVERIFY2(said.contains(QString::fromUtf8(key) + QStringLiteral(" 未删除")), qPrintable(QString::fromUtf8(key) + '\n' + said));
    QVERIFY2(!said.contains(QStringLiteral("old.txt")), qPrintable(said));
    QCOMPARE(TestFiles::tree(folder.path("PrintSet")), printSet);
    QCOMPARE(TestFiles::tree(folder.path("GoodsPic")), goodsPic);
    QCOMPARE(readFile(folder.path("Brislow")), QByteArray("the updater"));
    QCOMPARE(readFile(folder.path("UnZLib.DLL")), extractor);
    QVERIFY(QFileInfo(folder.path("Temp")).isDir());
    QVERIFY(!QFile::exists(folder.path("old.txt")));
    QVERIFY(!QFile::exists(folder.path("Temp/old.part")));
    QCOMPARE(readFile(folder.path("Quillon")), "new program " + kBig);
}

// [DelFiles] keys that name the program's own files, or reach a kept file or a
// place outside the folder through a link inside it: each is refused and named,
// and every kept file keeps its bytes.
void TestUpdater::delFilesKeepWhatIsKeptByAnyName_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"Quillon", "ZLib.DLL", "XlsRead", "outlink\\victim7.txt", "piclink\\SKU002.jpg", "self\\Brislow",
                            "self\\UnZLib.DLL", "self\\Quillon", "self\\Setting.INI", "self\\PrintSet\\Express\\顺丰速运.fr3",
                            "self\\DataBase\\Quillon.db", "self\\self\\UserConfig\\system.qzv"})
        QTest::newRow(key) << QString::fromUtf8(key);
}

void TestUpdater::delFilesKeepWhatIsKeptByAnyName()
{
    QFETCH(QString, key);
    serveDelFiles({key, "old.txt"});
    Folder folder(m_server->baseUrl());
    writeFile(folder.path("old.txt"), "old");
    KeptFiles kept(folder.app);
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(engine.DownloadFiles().ok);
    engine.ReplaceFiles();
    const QStringList refused = engine.DeleteDelFiles();
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(key + QStringLiteral(" 未删除：")), qPrintable(refused.first()));
    QCOMPARE(kept.changed(), QStringList());
    QVERIFY(!QFile::exists(folder.path("old.txt")));
}

// A file [DelFiles] may delete that cannot be deleted (its folder is read-only)
// is named with why; the update goes on.
void TestUpdater::delFilesNamesWhatCouldNotBeDeleted()
{
    serveDelFiles({"locked\\old.txt", "old.txt"});
    Folder folder(m_server->baseUrl());
    writeFile(folder.path("old.txt"), "old");
    writeFile(folder.path("locked/old.txt"), "old");
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(engine.DownloadFiles().ok);
    engine.ReplaceFiles();
    TestMount mount;
    if (!mount.readOnly(folder.path("locked")))
        QSKIP(qPrintable(mount.why()));
    const QStringList refused = engine.DeleteDelFiles();
    mount.release();
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(QStringLiteral("locked\\old.txt 未删除：无法删除")), qPrintable(refused.first()));
    QVERIFY(QFile::exists(folder.path("locked/old.txt")));
    QVERIFY(!QFile::exists(folder.path("old.txt")));
}

// The main archive's entries placed through links inside the folder: one that
// leads out of it, to the pictures, or to the folder itself reaches nothing kept;
// each is refused and named, and the rest is placed.
void TestUpdater::mainArchiveKeepsWhatIsKeptByAnyName()
{
    QTemporaryDir src;
    writeFile(src.filePath("help/index.htm"), "new help");
    writeFile(src.filePath("outlink/victim7.txt"), "replaced");
    writeFile(src.filePath("piclink/SKU002.jpg"), "replaced");
    writeFile(src.filePath("self/Setting.INI"), "replaced");
    writeFile(src.filePath("self/self/Brislow"), "replaced");
    const QString rar = src.filePath("Quillon.rar");
    QCOMPARE(ArchiveCore::pack(rar, {src.filePath("help"), src.filePath("outlink"), src.filePath("piclink"), src.filePath("self")}, {}, 1),
             QString());
    m_server->setVersionList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon.rar=2026-02-01 10:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), readFile(rar));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    KeptFiles kept(folder.app);
    LiveUpdate engine(folder.app);
    engine.CheckNewFiles();
    QVERIFY(engine.hasMainArchive());
    QVERIFY(engine.DownloadFiles().ok);
    engine.ReplaceFiles();
    QStringList refused;
    QCOMPARE(engine.UnpackMainArchive(&refused), LiveUpdate::Unpack::Unpacked);
    QCOMPARE(readFile(folder.path("help/index.htm")), QByteArray("new help"));
    const QString said = refused.join(QLatin1Char('\n'));
    QCOMPARE(refused.size(), 4);
    for (const char *entry : {"victim7.txt", "SKU002.jpg", "Setting.INI", "Brislow"})
        QVERIFY2(said.contains(QLatin1String(entry)), qPrintable(said));
    QCOMPARE(kept.changed(), QStringList());
}

// A check that reaches no version list says so on the label, naming the server
// and why, and offers nothing; it never says the program is up to date.
// A list of a file in each of 280,000 sections (27 s of checking and listing)
// is refused by name within seconds; nothing is listed or offered, and the
// window does not say the program is current.
void TestUpdater::windowRefusesAListTooLong_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("said");
    QTest::newRow("280,000 sections") << MadeFiles::versionList() << QByteArray("text/plain")
                                      << QStringLiteral("读取起来工作量太大（要升级的文件超出上限）");
    QTest::newRow("a web page answering 200")
        << QByteArray("<html><head><title>维护中</title></head><body>网站维护中</body></html>") << QByteArray("text/html")
        << QStringLiteral("不是版本列表");
    QTest::newRow("a list without its version") << QByteArray("[V3.23]\r\nWBQ\\Quillon=2026-02-01 10:00:00\r\n")
                                                << QByteArray("text/plain") << QStringLiteral("不是版本列表");
}

void TestUpdater::windowRefusesAListTooLong()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, said);
    m_server->setResponse(QStringLiteral("WBQ\\LiveUpInfo.txt"), FakeHttpServer::Response::text(list, 200, contentType));
    Folder folder(m_server->baseUrl());
    // CPU time in this process: the window waits on the fake server, which a
    // process of its own would not have (and a resolver thread left by an
    // earlier test would leave a forked one stuck).
    const auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpu();
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown().size(), 1, 60000);
    QVERIFY2(cpu() - before < 15, qPrintable(QString::number(cpu() - before)));
    QVERIFY2(dialogs.lastText().contains(said), qPrintable(dialogs.lastText()));
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    QVERIFY(!window.Button2->isEnabled());
    QVERIFY2(!window.Label1->text().contains(QStringLiteral("最新版本")), qPrintable(window.Label1->text()));
}

void TestUpdater::windowSaysServerUnreachable_data()
{
    QTest::addColumn<QString>("url");      // empty: the fake server
    QTest::addColumn<bool>("trickle");     // the fake server sends its list, slower than the list may take
    QTest::addColumn<QString>("said");     // the label's sentence
    QTest::addColumn<QString>("reason");   // in the label
    const QString unreachable = QStringLiteral("无法连接升级服务器");
    QTest::newRow("connection refused") << QStringLiteral("http://127.0.0.1:%1").arg(closedPort()) << false << unreachable
                                        << QStringLiteral("连接被拒绝");
    QTest::newRow("no version list on the server") << QString() << false << unreachable << QStringLiteral("404");
    // A name that never resolves; where the resolver cannot be asked, the wait runs out instead.
    QTest::newRow("host unresolvable") << QStringLiteral("http://update.quillon.invalid") << false << unreachable << QString();
    // It answered, only too slowly: never "no answer".
    QTest::newRow("list sent slowly but whole") << QString() << true << QStringLiteral("发送版本列表太慢") << QStringLiteral("2 秒内");
}

void TestUpdater::windowSaysServerUnreachable()
{
    QFETCH(QString, url);
    QFETCH(bool, trickle);
    QFETCH(QString, said);
    QFETCH(QString, reason);
    const QString server = url.isEmpty() ? m_server->baseUrl() : url;
    if (trickle)
        m_server->setResponse(QStringLiteral("WBQ\\LiveUpInfo.txt"),
                              slowFile(FakeUpdateServer::versionListBytes({"[Config]", "Ver=V3.22"}) + QByteArray(400, ';'), 10, 100));
    Folder folder(server);
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Label1->text().contains(QUrl(server).host()), 15000);
    const QString label = window.Label1->text();
    QVERIFY2(label.contains(said), qPrintable(label));
    QVERIFY2(!trickle || !label.contains(QStringLiteral("没有响应")), qPrintable(label));
    QVERIFY2(label.contains(reason), qPrintable(label));
    QVERIFY2(!label.contains(QStringLiteral("最新版本")), qPrintable(label));
    QVERIFY(!window.Button2->isEnabled());
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    QVERIFY(dialogs.shown().isEmpty());
    const QStringList cut = ScreenRoom::cutOff(&window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// After a download that failed (the server lacks the file, the disk is full)
// the bar shows no finished transfer and the button no longer offers to stop
// one; a full disk is named as the backup names it.
void TestUpdater::windowAfterFailedDownload_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("said");
    QTest::newRow("not on the server") << false << QStringLiteral("下载文件 Quillon 失败：Not Found");
    QTest::newRow("disk full") << true << QStringLiteral("下载文件 Quillon 失败：磁盘空间不足");
}

void TestUpdater::windowAfterFailedDownload()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, said);
    serveVersion323();
    FakeHttpServer::Response notFound = FakeHttpServer::Response::text(QByteArray(3000, 'n'), 404);
    if (fullDisk)
        m_server->setFile(QStringLiteral("WBQ\\Quillon"), QByteArray(256 * 1024, 'p'));
    else
        m_server->setResponse(QStringLiteral("WBQ\\Quillon"), notFound);
    Folder folder(m_server->baseUrl());
    TestMount mount;
    if (fullDisk && !mount.smallDisk(folder.path("Temp"), 64 * 1024))
        QSKIP(qPrintable(mount.why()));
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_COMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.lastText().startsWith(said), qPrintable(dialogs.lastText()));
    QVERIFY(!window.closed());
    QCOMPARE(window.ListView1->topLevelItem(1)->text(3), QStringLiteral("失败"));
    QVERIFY2(window.ProgressBar1->value() < window.ProgressBar1->maximum(),
             qPrintable(QStringLiteral("%1 of %2").arg(window.ProgressBar1->value()).arg(window.ProgressBar1->maximum())));
    QCOMPARE(window.Button3->text(), QStringLiteral("下次再说(&C)"));
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
}

// A program folder the updater cannot write: it says so and neither asks the
// server nor offers the files of a list an earlier check left in Temp/.
void TestUpdater::readOnlyFolderUpdatesNothing()
{
    serveVersion323();
    Folder folder(m_server->baseUrl());
    writeFile(folder.path("Temp/LiveUpInfo.txt"),
              FakeUpdateServer::versionListBytes({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon=2026-02-01 10:00:00"}));
    TestMount mount;
    if (!mount.readOnly(folder.dir.path()))
        QSKIP(qPrintable(mount.why()));
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(!dialogs.shown().isEmpty());
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("无法写入程序目录")), qPrintable(dialogs.lastText()));
    QVERIFY2(!window.Label1->text().contains(QStringLiteral("发现新的版本")), qPrintable(window.Label1->text()));
    QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    QVERIFY(!window.Button2->isEnabled());
    QVERIFY(m_server->requestedPaths().isEmpty());
    QCOMPARE(readFile(folder.path("Quillon")), QByteArray("old program"));
}

void TestUpdater::secondStartEnds()
{
    // Its own name: the main program's window is never taken for a running updater.
    QVERIFY(SingleInstance::keyFor(Brislow::MutexName) != SingleInstance::programKey());
    Folder folder(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    const QString program = folder.path("Brislow");
    QVERIFY(QFile::copy(qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Brislow"), program));
    const SingleInstance probe(Brislow::instanceKey(folder.app));
    QFile::remove(probe.socketFilePath());   // left by an earlier run
    QProcess first;
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probe.socketFilePath()), 10000);
    QProcess second;
    second.start(program, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(3000);
}

// Two program folders, two updaters: one started from the second folder runs
// for that folder; a second start from the first folder ends at once.
void TestUpdater::secondFolderHasAnUpdaterOfItsOwn()
{
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    Folder a(url), b(url);
    for (const Folder *f : {&a, &b})
        QVERIFY(QFile::copy(qEnvironmentVariable("QN_PROGRAM_DIR") + QStringLiteral("/Brislow"), f->path("Brislow")));
    const SingleInstance probeA(Brislow::instanceKey(a.app));
    const SingleInstance probeB(Brislow::instanceKey(b.app));
    QProcess first, other, again;
    const auto end = qScopeGuard([&] {
        for (QProcess *p : {&first, &other}) {
            p->kill();
            p->waitForFinished(3000);
        }
    });
    first.start(a.path("Brislow"), {});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probeA.socketFilePath()), 10000);
    other.start(b.path("Brislow"), {});
    QVERIFY(other.waitForStarted());
    // A second start from the first folder ends at once; the one from the other folder runs on.
    again.start(a.path("Brislow"), {});
    QVERIFY(again.waitForFinished(10000));
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY2(!other.waitForFinished(1000), "the other folder's updater ended");
    QVERIFY(probeA.socketFilePath() != probeB.socketFilePath());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(probeB.socketFilePath()), 10000);
}

// A link at the program folder's root named like a file the update brings, to
// a file outside the folder or to Setting.INI, with Temp/ on a file system of
// its own: every move into the folder copies, and on every route (a fetched
// file, an entry of the main archive, a move left for the next start) the link
// itself is replaced; what it points at keeps its bytes.
void TestUpdater::crossDeviceMovesReplaceLinks_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("outside");   // the link leads out of the folder; else to Setting.INI
    for (const char *route : {"fetched file", "main archive", "next start"}) {
        QTest::addRow("%s, link out of the folder", route) << QString::fromLatin1(route) << true;
        QTest::addRow("%s, link to Setting.INI", route) << QString::fromLatin1(route) << false;
    }
}

void TestUpdater::crossDeviceMovesReplaceLinks()
{
    QFETCH(QString, route);
    QFETCH(bool, outside);
    const QByteArray note = "the update's note";
    if (route == QLatin1String("main archive")) {
        QTemporaryDir src;
        writeFile(src.filePath("note.txt"), note);
        writeFile(src.filePath("help/index.htm"), "new help");
        QCOMPARE(ArchiveCore::pack(src.filePath("Quillon.rar"), {src.filePath("note.txt"), src.filePath("help")}, {}, 1), QString());
        m_server->setVersionList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon.rar=2026-02-01 10:00:00"});
        m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), readFile(src.filePath("Quillon.rar")));
    } else {
        m_server->setVersionList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\note.txt=2026-02-01 10:00:00"});
        m_server->setFile(QStringLiteral("WBQ\\note.txt"), note);
    }
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    KeptFiles kept(folder.app);
    QVERIFY(QFile::link(outside ? kept.outsideFile() : QStringLiteral("Setting.INI"), folder.path("note.txt")));
    OtherFileSystem temp(folder.path("Temp"));
    ScriptedDialogs dialogs;
    if (route == QLatin1String("next start")) {
        LiveUpdate engine(folder.app);
        engine.CheckNewFiles();
        QVERIFY(engine.DownloadFiles().ok);
        engine.moveFile = [](const QString &, const QString &) { return false; };   // busy now
        QVERIFY(engine.ReplaceFiles());
        const PendingMoves::Applied applied = PendingMoves::apply(folder.app);
        QVERIFY2(applied.refused.isEmpty(), qPrintable(applied.refused.join(QLatin1Char('\n'))));
    } else {
        updateThroughWindow(folder.app);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("在线升级完成")), qPrintable(dialogs.lastText()));
    }
    QCOMPARE(kept.changed(), QStringList());
    QVERIFY(!QFileInfo(folder.path("note.txt")).isSymLink());
    QCOMPARE(readFile(folder.path("note.txt")), note);
}

// Until the server's list is read and compared, the window says it is being
// read: a clerk who closes it while a silent server is asked is never told he
// is up to date.
void TestUpdater::labelSaysReadingUntilAListIsRead()
{
    FakeHttpServer::Response silent;
    silent.stall = true;
    m_server->setResponse(QStringLiteral("WBQ\\LiveUpInfo.txt"), silent);
    Folder folder(m_server->baseUrl(), 3000);
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    // What the clerk reads half a second into the server's silence, while the
    // window waits for it.
    QString during;
    bool offered = true;
    connect(&m_server->http(), &FakeHttpServer::requestReceived, this, [&] {
        QTimer::singleShot(500, this, [&] {
            during = window.Label1->text();
            offered = window.Button2->isEnabled();
        });
    });
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.Label1->text().contains(QStringLiteral("无法连接升级服务器")), 15000);
    QVERIFY2(during.contains(QStringLiteral("正在读取升级服务器的版本列表")), qPrintable(during));
    QVERIFY(!offered);
    QVERIFY2(!window.Label1->text().contains(QStringLiteral("最新版本")), qPrintable(window.Label1->text()));
}

// A main archive that fails leaves the update incomplete: the local list stays
// as it was, and Brislow started again offers the update once more.
void TestUpdater::failedUpdateIsOfferedAgain()
{
    serveVersion323({"WBQ\\Quillon.rar=2026-02-01 10:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), "not an archive at all");
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(dialogs.lastText().contains(QStringLiteral("在线升级未完成")), qPrintable(dialogs.lastText()));
    QCOMPARE(IniFile(folder.path("LiveUpInfo.txt")).readString(QStringLiteral("Config"), QStringLiteral("Ver")), QStringLiteral("V3.22"));

    Brislow::TfrmMain alone(folder.app);
    alone.show();
    QTRY_VERIFY(alone.Button2->isEnabled());
    QCOMPARE(alone.Label1->text(), QStringLiteral("发现新的版本，可以进行升级了!"));
    QCOMPARE(alone.ListView1->topLevelItemCount(), 3);
}

// A version list an earlier check left in Temp/ that the clerk cannot write (a
// check as root left it) is replaced, as the folder allows; what cannot be
// replaced is named as the file it is, never as a folder that cannot be written.
void TestUpdater::listLeftInTempIsReplacedOrNamed_data()
{
    QTest::addColumn<bool>("folderInItsPlace");
    QTest::newRow("left by a check as another user") << false;
    QTest::newRow("a folder in its place") << true;
}

void TestUpdater::listLeftInTempIsReplacedOrNamed()
{
    QFETCH(bool, folderInItsPlace);
    serveVersion323();
    Folder folder(m_server->baseUrl());
    const QString left = folder.path("Temp/LiveUpInfo.txt");
    if (folderInItsPlace)
        writeFile(left + "/x.txt", "x");
    else
        writeFile(left, "[Config]\r\nVer=V3.22\r\n");
    Clerk clerk;
    QVERIFY(clerk.takeOver(folder.dir.path()));
    if (!folderInItsPlace)
        QVERIFY(Clerk::keepFromClerk(left));
    std::unique_ptr<LiveUpdate> engine;
    {
        const Clerk::As as;
        engine = std::make_unique<LiveUpdate>(folder.app);
        engine->CheckNewFiles();
    }
    QCOMPARE(engine->folderError(), QString());
    if (folderInItsPlace) {
        const QString said = engine->serverError();
        QVERIFY2(said.contains(QDir::toNativeSeparators(left)) && !said.contains(QStringLiteral("文件夹 ")), qPrintable(said));
        QVERIFY(m_server->requestedPaths().isEmpty());
        return;
    }
    QCOMPARE(engine->serverError(), QString());
    QCOMPARE(engine->rows().size(), 2);
    QCOMPARE(IniFile(left).readString(QStringLiteral("Config"), QStringLiteral("Ver")), QStringLiteral("V3.23"));
}

// The clerk's own stop and a connection ended on this side are said in Chinese.
void TestUpdater::stopsSaidInChinese_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<QString>("said");
    QTest::newRow("中止关闭") << int(HttpClient::Aborted) << int(QNetworkReply::OperationCanceledError) << QStringLiteral("您已中止下载");
    QTest::newRow("10053") << int(HttpClient::NetworkError) << int(QNetworkReply::OperationCanceledError)
                           << QStringLiteral("连接被本机中断 (Error #10053)");
}

void TestUpdater::stopsSaidInChinese()
{
    QFETCH(int, error);
    QFETCH(int, networkError);
    QFETCH(QString, said);
    HttpClient::Response r;
    r.error = HttpClient::Error(error);
    r.networkError = networkError;
    r.errorText = QStringLiteral("Operation canceled");
    QCOMPARE(LiveUpdate::transferError(r), said);
}

// A link in the main archive is not installed, and is named: beside files in
// the closing message of a completed update, alone as an update not completed.
void TestUpdater::mainArchiveNamesItsLinks()
{
    QTemporaryDir src;
    TestArchives::write(src.filePath("Quillon.rar"), {{"help.txt", "new help", {}}, {"latest.txt", {}, "help.txt"}});
    m_server->setVersionList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon.rar=2026-02-01 10:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), readFile(src.filePath("Quillon.rar")));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;
    const QString said = dialogs.lastText();
    QVERIFY2(said.startsWith(QStringLiteral("在线升级完成")) && said.contains(QStringLiteral("latest.txt")), qPrintable(said));
    QCOMPARE(readFile(folder.path("help.txt")), QByteArray("new help"));
    QVERIFY(!QFileInfo(folder.path("latest.txt")).isSymLink() && !QFileInfo::exists(folder.path("latest.txt")));
}

// A closing message names the first refusals and how many there are; all of
// them are in the update's log, which it names.
void TestUpdater::everyRefusalInTheLog()
{
    serveDelFiles(numbered(QStringLiteral("DataBase\\old%1.db"), 25));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;
    const QString said = dialogs.lastText();
    QVERIFY2(said.contains(QStringLiteral("等 25 项")), qPrintable(said));
    const QString log = folder.path(LiveUpdate::LogName);
    QVERIFY2(said.contains(QDir::toNativeSeparators(log)), qPrintable(said));
    const QString written = QString::fromUtf8(readFile(log));
    for (int i = 0; i < 25; ++i)
        QVERIFY2(written.contains(QStringLiteral("DataBase\\old%1.db 未删除").arg(i)), qPrintable(written));
}

// A [DelFiles] of many names: the window shows how far the deleting is and
// goes on painting meanwhile.
void TestUpdater::longDelFilesShowsHowFar()
{
    serveDelFiles(numbered(QStringLiteral("old\\f%1.txt"), 50000));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    writeFile(folder.path("old/f49999.txt"), "old");
    ScriptedDialogs dialogs;
    Brislow::TfrmMain window(folder.app);
    window.show();
    QTRY_VERIFY(window.Button2->isEnabled());
    QStringList seen;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (window.Label1->text().contains(QStringLiteral("正在删除")))
            seen << QStringLiteral("%1 %2/%3").arg(window.Label1->text()).arg(window.ProgressBar1->value()).arg(window.ProgressBar1->maximum());
    });
    look.start(20);
    QTest::mouseClick(window.Button2, Qt::LeftButton);
    QTRY_VERIFY(window.closed());
    look.stop();
    QVERIFY2(seen.size() >= 2, qPrintable(seen.join(QLatin1Char('\n'))));
    QVERIFY2(seen.first() != seen.last(), qPrintable(seen.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(folder.path("old/f49999.txt")));
}

// The main archive is unpacked into Temp/Unpack, emptied first: a link in its
// place (to a folder outside) goes itself, and the folder it leads to keeps
// what it holds.
void TestUpdater::scratchFolderLinkIsNotFollowed()
{
    QTemporaryDir src;
    writeFile(src.filePath("help/index.htm"), "new help");
    QCOMPARE(ArchiveCore::pack(src.filePath("Quillon.rar"), {src.filePath("help")}, {}, 1), QString());
    m_server->setVersionList({"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\Quillon.rar=2026-02-01 10:00:00"});
    m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), readFile(src.filePath("Quillon.rar")));
    Folder folder(m_server->baseUrl());
    Archivers::installInto(folder.app);
    KeptFiles kept(folder.app);
    QDir().mkpath(folder.path("Temp"));
    QVERIFY(QFile::link(QFileInfo(kept.outsideFile()).absolutePath(), folder.path("Temp/Unpack")));
    ScriptedDialogs dialogs;
    updateThroughWindow(folder.app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("在线升级完成")), qPrintable(dialogs.lastText()));
    QCOMPARE(readFile(folder.path("help/index.htm")), QByteArray("new help"));
    QCOMPARE(kept.changed(), QStringList());
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
