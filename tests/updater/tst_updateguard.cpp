/*
 * Checks that an update never touches the program's database, for five places DBAddress can put it
 * and eight ways an update writes, moves or deletes files. Each row builds a folder with
 * Setting.INI, the shipped database and a -wal log beside it. It then runs the data module's
 * post-update setup, PendingMoves, or the LiveUpdate engine against a fake server. Afterwards the
 * refusals must name the database, its bytes and log must be unchanged, and no Run.txt or move
 * list may remain.
 */
#include "foundation/DataModule.h"
#include "platform/archiver/ArchiveCore.h"
#include "platform/os/PendingMoves.h"
#include "platform/text/Gbk.h"
#include "tests/fakes/FakeUpdateServer.h"
#include "tests/support/Archivers.h"
#include "tests/support/TestFiles.h"
#include "updater/engine/LiveUpdate.h"
#include <QtTest>

// The database the program works on, wherever Setting.INI's DBAddress puts it,
// against every way an update writes, moves or deletes: each is refused and
// named, and the database and its log keep their bytes.
class TestUpdateGuard : public QObject {
    Q_OBJECT

    struct Folder {
        QTemporaryDir dir;
        // The link lies in a second temporary folder, so it is a name for the program folder from
        // outside it.
        QTemporaryDir links;   // a second name for the program folder
        QString app;
        QString database;      // as the program opens it
        QString link;

        // The database path always comes from relative, whatever form the address takes, so the
        // bytes are checked at the one real place.
        Folder(const QString &address, const QString &relative, const QString &url)
        {
            app = dir.path() + QLatin1Char('/');
            link = links.filePath(QStringLiteral("shop"));
            // This symbolic link to the program folder is what "<link>" in an address stands for.
            QFile::link(dir.path(), link);
            QString a = address;
            a.replace(QStringLiteral("<app>"), dir.path()).replace(QStringLiteral("<link>"), link);
            database = app + relative;
            TestFiles::write(app + QStringLiteral("Setting.INI"),
                             Gbk::fromUnicode(QStringLiteral("[USER SETTING]\r\nDBType=ACCESS\r\nDBAddress=%1\r\nUpdateURL=%2/\r\n")
                                                  .arg(a, url)));
            // The local list is at V3.22, so a server list at V3.23 is newer.
            TestFiles::write(app + QStringLiteral("LiveUpInfo.txt"), "[Config]\r\nVer=V3.22\r\n");
            QDir().mkpath(app + QStringLiteral("Temp"));
        }
    };

    static QByteArray shippedDatabase()
    {
        // Reads the shipped database under QN_SHIPPED_DIR; the row checks the result is not empty
        // before using it.
        return TestFiles::read(qEnvironmentVariable("QN_SHIPPED_DIR") + QStringLiteral("/DataBase/Quillon.db"));
    }

    FakeUpdateServer *m_server = nullptr;

private slots:
    // Runs before every row: each gets a fresh server, so no files or version list carry over from
    // an earlier row.
    void init()
    {
        delete m_server;
        m_server = new FakeUpdateServer(this);
        QVERIFY(m_server->listen());
    }

    void databaseKeptWhereverItLies_data()
    {
        QTest::addColumn<QString>("address");    // DBAddress; <app> the program folder, <link> a link to it
        QTest::addColumn<QString>("relative");   // where the database lies in the program folder
        QTest::addColumn<QString>("way");
        // Each place pairs the DBAddress value with where that puts the database inside the
        // program folder.
        const QList<std::pair<const char *, std::pair<const char *, const char *>>> places{
            {"database folder", {".\\DataBase\\Quillon.db", "DataBase/Quillon.db"}},
            {"program folder", {".\\Quillon.db", "Quillon.db"}},
            {"folder of its own", {".\\ShopData\\Quillon.db", "ShopData/Quillon.db"}},
            {"absolute path", {"<app>/Shop2/Quillon.db", "Shop2/Quillon.db"}},
            {"absolute path through a link", {"<link>/Shop3/Quillon.db", "Shop3/Quillon.db"}},
        };
        // Five places times eight ways give forty rows.
        for (const auto &[place, where] : places)
            for (const char *way : {"server file", "[DelFiles]", "pending move", "Run.txt copy", "FileAddress", "unpacked entry",
                                    "main-archive entry", "log file"})
                QTest::addRow("%s: %s", place, way) << QString::fromUtf8(where.first) << QString::fromUtf8(where.second)
                                                    << QString::fromLatin1(way);
    }
    void databaseKeptWhereverItLies()
    {
        QFETCH(QString, address);
        QFETCH(QString, relative);
        QFETCH(QString, way);
        Folder folder(address, relative, m_server->baseUrl());
        const QByteArray data = shippedDatabase(), log = "committed orders not yet in the file";
        QVERIFY(!data.isEmpty());
        TestFiles::write(folder.database, data);
        TestFiles::write(folder.database + QStringLiteral("-wal"), log);
        Archivers::installInto(folder.app);
        // For DataBase/Quillon.db: named is Quillon.db, top is DataBase and key is
        // DataBase\Quillon.db. For a database at the root, top and named are both Quillon.db.
        const QString named = QFileInfo(relative).fileName();
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        const QString key = QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QByteArray empty = "the server's empty database";

        QStringList refused;
        // By default the refusals must name the database file; the server-file and log-file rows
        // expect other names.
        QString expected = named;
        if (way == "Run.txt copy" || way == "FileAddress" || way == "unpacked entry") {
            QStringList run;
            if (way == "Run.txt copy") {
                // Run.txt names the database itself as a file to place under .\Docs.
                run = {"[Setup]", "FileList=" + key, "[" + key + "]", "FileAddress=.\\Docs", "isDel=1"};
            } else if (way == "FileAddress") {
                TestFiles::write(folder.app + QStringLiteral("payload.db"), empty);
                // A harmless payload whose FileAddress aims at the database's own key.
                run = {"[Setup]", "FileList=payload.db", "[payload.db]", "FileAddress=.\\" + key};
            } else {
                TestFiles::write(folder.app + QStringLiteral("Temp/src/") + relative, empty);
                // pack returns an empty text on success. Packing the top folder makes the entry's
                // path inside the archive equal relative.
                QCOMPARE(ArchiveCore::pack(folder.app + QStringLiteral("data.zip"), {folder.app + QStringLiteral("Temp/src/") + top}, {}, 3),
                         QString());
                // The source is removed, so the empty database exists only inside data.zip.
                QDir(folder.app + QStringLiteral("Temp/src")).removeRecursively();
                run = {"[Setup]", "FileList=data.zip", "[data.zip]", "isZip=1", "ZipParth=.\\"};
            }
            TestFiles::write(folder.app + QStringLiteral("Run.txt"), Gbk::fromUnicode(run.join(QStringLiteral("\r\n"))));
            // The globals point at this row's folder before the data module is built and runs the
            // setup.
            AppPath = folder.app;
            TempPath = folder.app + QStringLiteral("Temp/");
            TDM dm;
            refused = dm.RunPostUpdateSetup();
        } else if (way == "pending move") {
            TestFiles::write(folder.app + QStringLiteral("Temp/Quillon.db"), empty);
            // The move would carry the fetched file from Temp/ onto the database.
            QVERIFY(PendingMoves::add(PendingMoves::listFile(folder.app), folder.app + QStringLiteral("Temp/Quillon.db"), folder.database));
            refused = PendingMoves::apply(folder.app).refused;
            // Refused or not, the fetched file must not be left behind.
            QVERIFY(!QFileInfo::exists(folder.app + QStringLiteral("Temp/Quillon.db")));
        } else {
            // Every server row also brings readme.txt, so the check after the steps shows the rest
            // of the update went through.
            QStringList list{"[Config]", "Ver=V3.23", "[V3.23]", "WBQ\\readme.txt=2026-02-01 10:00:00"};
            m_server->setFile(QStringLiteral("WBQ\\readme.txt"), "readme");
            if (way == "server file") {
                // Files land under their bare names: the database itself, or the folder that holds it.
                list << "WBQ\\" + top + "=2026-02-01 10:00:00";
                m_server->setFile("WBQ\\" + top, empty);
                // The file lands under its bare name, so the refusal names top: the database file
                // itself or the folder that holds it.
                expected = top;
            } else if (way == "main-archive entry") {
                TestFiles::write(folder.app + QStringLiteral("Temp/src/") + relative, empty);
                const QString rar = folder.app + QStringLiteral("Temp/src.rar");
                QCOMPARE(ArchiveCore::pack(rar, {folder.app + QStringLiteral("Temp/src/") + top}, {}, 3), QString());
                QDir(folder.app + QStringLiteral("Temp/src")).removeRecursively();
                list << "WBQ\\Quillon.rar=2026-02-01 10:00:00";
                m_server->setFile(QStringLiteral("WBQ\\Quillon.rar"), TestFiles::read(rar));
                QFile::remove(rar);
            } else if (way == "[DelFiles]") {
                list << "[DelFiles]" << key + "=";
            } else {
                // The log-file row asks to delete the -wal beside the database, and expects that
                // name in the refusals.
                list << "[DelFiles]" << key + "-wal=";
                expected = named + QStringLiteral("-wal");
            }
            m_server->setVersionList(list);
            // The steps run in update order: check, download, replace, unpack, follow-up programs,
            // deletes. Each step's refusals are added to the one list.
            LiveUpdate engine(folder.app);
            engine.CheckNewFiles();
            refused << engine.refused();
            QVERIFY(engine.DownloadFiles().ok);
            engine.ReplaceFiles();
            engine.UnpackMainArchive(&refused);
            refused << engine.RunExeCapp() << engine.DeleteDelFiles();
            QCOMPARE(TestFiles::read(folder.app + QStringLiteral("readme.txt")), QByteArray("readme"));
        }
        const QString said = refused.join(QLatin1Char('\n'));
        // All refusals are joined so that one contains check finds the expected name among them.
        QVERIFY2(said.contains(expected), qPrintable(said));
        QVERIFY2(TestFiles::read(folder.database) == data, qPrintable(folder.database));
        QCOMPARE(TestFiles::read(folder.database + QStringLiteral("-wal")), log);
        QVERIFY(!QFileInfo::exists(PendingMoves::listFile(folder.app)));
        QVERIFY(!QFileInfo::exists(folder.app + QStringLiteral("Run.txt")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateGuard)
#include "tst_updateguard.moc"
