#include "foundation/DataModule.h"
#include "foundation/PostUpdate.h"
#include "platform/archiver/ArchiveCore.h"
#include "platform/db/DbError.h"
#include "tests/support/Archivers.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UpdatePackages.h"
#include <QtTest>

// Run.txt and update packages on a temporary program folder.
class TestPostUpdate : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_pf;

    using Step = UpdatePackages::Step;

    void writeRunTxt(const QStringList &lines) { UpdatePackages::writeRunTxt(AppPath, lines); }
    void writePackage(const QString &fileName, const QList<Step> &steps, const QList<QVariantList> &rows = {},
                      const QStringList &rowColumns = {})
    {
        UpdatePackages::write(AppPath + fileName, steps, rows, rowColumns);
    }
    QVariant scalar(const QString &sql) { return DM->ADOConnection1.scalar(sql); }

private slots:
    void init()
    {
        m_pf = std::make_unique<ProgramFolder>();
        QVERIFY(m_pf->isValid());
        QVERIFY(m_pf->connect());
        Archivers::installInto(AppPath);
    }
    void cleanup()
    {
        delete DM;
        m_pf.reset();
    }

    void createTableName_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::newRow("server form") << "CREATE TABLE [dbo].[NewT] ([ID] int)" << "NEWT]";
        QTest::newRow("plain") << "create table Abc(ID int)" << "ABC";
        QTest::newRow("no create") << "DELETE * FROM Abc" << "";
    }
    void createTableName()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QCOMPARE(GetCreateTableName(statement), table);
    }

    void programFolderPaths_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("path");   // relative to the program folder, "-" for refused
        QTest::newRow("dot backslash") << ".\\PrintSet\\" << "PrintSet/";
        QTest::newRow("upper case") << ".\\Docs" << "Docs";
        QTest::newRow("file") << ".\\PrintSet\\a.fr3" << "PrintSet/a.fr3";
        QTest::newRow("parent") << ".\\..\\outside" << "-";
        QTest::newRow("absolute elsewhere") << "/etc/x" << "-";
    }
    void programFolderPaths()
    {
        QFETCH(QString, value);
        QFETCH(QString, path);
        const QString root = QDir::cleanPath(AppPath) + QLatin1Char('/');
        QCOMPARE(ProgramFolderPath(value), path == QLatin1String("-") ? QString() : root + path);
    }

    void packageApplied()
    {
        const QStringList columns{"ID", "SystemType", "SystemNO", "Extra"};
        writePackage(QStringLiteral("pkg.dat"),
                     {{1, QStringLiteral("CREATE TABLE NewT (ID int, Name varchar(20))"),
                       QStringLiteral("CREATE TABLE [dbo].[NewT] ([ID] int, [Name] varchar(20))"), {}, {}},
                      {2, QStringLiteral("INSERT INTO NewT (ID, Name) VALUES (1, 'a')"), {}, {}, {}},
                      {3, QStringLiteral("DELETE * FROM NewT WHERE ID = 1"), {}, {}, {}},
                      // The table exists: skipped, not failed.
                      {4, QStringLiteral("CREATE TABLE [Order] (X int)"), {}, {}, {}},
                      // ID is skipped ("ID," occurs in "OrderID,"); SystemNO, the last name
                      // without its ",", is copied; Extra is not in the table.
                      {5, QStringLiteral("SELECT * FROM T_System"), {}, QStringLiteral("1"), QStringLiteral("OrderID,SystemNO")}},
                     {{900, QStringLiteral("升级类型"), QStringLiteral("A1"), QStringLiteral("x")},
                      {901, QStringLiteral("升级类型"), QStringLiteral("A2"), QStringLiteral("y")}},
                     columns);
        TestFiles::write(AppPath + QStringLiteral("readme.txt"), "readme");
        TestFiles::write(AppPath + QStringLiteral("old.txt"), "old");
        TestFiles::write(AppPath + QStringLiteral("design.fr3"), "design");
        writeRunTxt({"[Setup]", "FileList=pkg.dat,readme.txt,missing.txt,old.txt,design.fr3", "[pkg.dat]", "isSQL=1",
                     "[readme.txt]", "FileAddress=.\\Docs", "[old.txt]", "isDel=1", "[design.fr3]",
                     "FileAddress=.\\PrintSet\\renamed.fr3"});

        DM->RunPostUpdateSetup();

        QVERIFY(DM->TableExists(QStringLiteral("NewT")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM NewT")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '升级类型'")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE ID >= 900")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT SystemNO FROM T_System WHERE SystemType = '升级类型' ORDER BY ID LIMIT 1")).toString(),
                 QStringLiteral("A1"));
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("Docs/readme.txt")), QByteArray("readme"));
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("PrintSet/renamed.fr3")), QByteArray("design"));
        for (const char *gone : {"Run.txt", "pkg.dat", "readme.txt", "old.txt", "design.fr3"})
            QVERIFY2(!QFileInfo::exists(AppPath + QLatin1String(gone)), gone);
        // Nothing of the package is left in the temporary folder.
        QVERIFY(QDir(TempPath).isEmpty());
    }

    void archiveUnpackedAndKept()
    {
        TestFiles::write(TempPath + QStringLiteral("src/Express/顺丰.fr3"), "sf");
        QCOMPARE(ArchiveCore::pack(AppPath + QStringLiteral("tpl.rar"), {TempPath + QStringLiteral("src/Express")},
                                   QStringLiteral("zz"), 3),
                 QString());
        writeRunTxt({"[Setup]", "FileList=tpl.rar", "[tpl.rar]", "isZip=1", "ZipParth=.\\PrintSet", "ZipPassword=zz"});
        DM->RunPostUpdateSetup();
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("PrintSet/Express/顺丰.fr3")), QByteArray("sf"));
        QVERIFY(QFileInfo::exists(AppPath + QStringLiteral("tpl.rar")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
    }

    // A failing statement: an error naming the step and what was left out
    // before it, nothing of the package applied, Run.txt gone all the same.
    void failingPackageRolledBack()
    {
        writePackage(QStringLiteral("bad.dat"),
                     {{1, QStringLiteral("CREATE TABLE NewT2 (ID int)"), {}, {}, {}},
                      {2, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('坏包', '1')"), {}, {}, {}},
                      {3, QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"), {}, {}, {}}});
        TestFiles::write(AppPath + QStringLiteral("SYS.INI"), "[SYSTEM]\r\n");
        writeRunTxt({"[Setup]", "FileList=SYS.INI,bad.dat", "[SYS.INI]", "isDel=1", "[bad.dat]", "isSQL=1"});
        QString error;
        try {
            DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("第 3 步")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("更新文件 SYS.INI")), qPrintable(error));
        QVERIFY(!DM->TableExists(QStringLiteral("NewT2")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '坏包'")).toInt(), 0);
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        // The connection is usable afterwards.
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('后来', '1')"));
    }

    // A step left out (a target outside the program folder, an archive that
    // cannot be unpacked or leads out of its folder): that file is named and then
    // removed, the files after it are carried out, nothing is thrown and nothing
    // lands outside.
    void refusedStepSkipped_data()
    {
        QTest::addColumn<QStringList>("runTxt");
        QTest::addColumn<QString>("message");   // the one refusal begins so
        QTest::newRow("copy target outside")
            << QStringList{"[Setup]", "FileList=plain.rar,note.txt", "[plain.rar]", "FileAddress=.\\..\\outside",
                           "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新文件 plain.rar 未复制：目标 .\\..\\outside 不在程序目录内。");
        QTest::newRow("unpack target outside")
            << QStringList{"[Setup]", "FileList=plain.rar,note.txt", "[plain.rar]", "isZip=1", "ZipParth=/tmp",
                           "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新文件 plain.rar 未解压：解压目录 /tmp 不在程序目录内。");
        QTest::newRow("package of another password")
            << QStringList{"[Setup]", "FileList=plain.rar,note.txt", "[plain.rar]", "isSQL=1", "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新包 plain.rar 未应用：密码错误");
        QTest::newRow("archive leading out of its folder")
            << QStringList{"[Setup]", "FileList=evil.zip,note.txt", "[evil.zip]", "isZip=1", "ZipParth=.\\",
                           "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新文件 evil.zip 未解压：压缩文件中的 ../zip_escape.txt 指向目标文件夹之外，已拒绝解压");
    }
    void refusedStepSkipped()
    {
        QFETCH(QStringList, runTxt);
        QFETCH(QString, message);
        TestFiles::write(TempPath + QStringLiteral("x.txt"), "x");
        QCOMPARE(ArchiveCore::pack(AppPath + QStringLiteral("plain.rar"), {TempPath + QStringLiteral("x.txt")}, QStringLiteral("other"), 3),
                 QString());
        TestArchives::write(AppPath + QStringLiteral("evil.zip"), {{"Docs/a.txt", "a"}, {"../zip_escape.txt", "escaped"}},
                            TestArchives::Format::Zip);
        TestFiles::write(AppPath + QStringLiteral("note.txt"), "note");
        writeRunTxt(runTxt);
        QStringList refused;
        try {
            refused = DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith(message), qPrintable(refused.first()));
        QVERIFY(QFileInfo::exists(AppPath + QStringLiteral("Docs/note.txt")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Docs/a.txt")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(AppPath + QStringLiteral("../outside"))));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(AppPath + QStringLiteral("../zip_escape.txt"))));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(TempPath + QStringLiteral("zip_escape.txt"))));
        const QString named = message.section(QLatin1Char(' '), 1, 1);
        QVERIFY2(!QFileInfo::exists(AppPath + named), qPrintable(named));
    }

    // Run.txt naming the shop's data, as source or as target of a copy, an
    // unpack or a delete: that step is refused and named, the data stays as it
    // was, and the program's connection works on. A file the update brought
    // whose step was refused is removed; the shop's own files stay.
    void protectedFilesRefused_data()
    {
        QTest::addColumn<QStringList>("runTxt");
        QTest::addColumn<QString>("named");   // in the refusal
        QTest::newRow("copy over the database")
            << QStringList{"[Setup]", "FileList=payload.txt", "[payload.txt]", "FileAddress=.\\DataBase\\Quillon.db"} << "Quillon.db";
        QTest::newRow("copy into the database folder")
            << QStringList{"[Setup]", "FileList=payload.txt", "[payload.txt]", "FileAddress=.\\DataBase"} << "payload.txt";
        QTest::newRow("copy over the settings")
            << QStringList{"[Setup]", "FileList=payload.txt", "[payload.txt]", "FileAddress=.\\Setting.INI"} << "Setting.INI";
        QTest::newRow("copy into the user layouts")
            << QStringList{"[Setup]", "FileList=payload.txt", "[payload.txt]", "FileAddress=.\\UserConfig\\system.qzv"} << "system.qzv";
        QTest::newRow("copy over the updater's list")
            << QStringList{"[Setup]", "FileList=payload.txt", "[payload.txt]", "FileAddress=.\\PendingMoves.txt"} << "PendingMoves.txt";
        QTest::newRow("system settings deleted")
            << QStringList{"[Setup]", "FileList=SYS.INI", "[SYS.INI]", "isDel=1"} << "SYS.INI";
        QTest::newRow("settings carried away")
            << QStringList{"[Setup]", "FileList=Setting.INI", "[Setting.INI]", "FileAddress=.\\Docs"} << "Setting.INI";
        QTest::newRow("archive unpacked over the data")
            << QStringList{"[Setup]", "FileList=data.rar", "[data.rar]", "isZip=1", "ZipParth=.\\"} << "Quillon.db";
    }
    void protectedFilesRefused()
    {
        QFETCH(QStringList, runTxt);
        QFETCH(QString, named);
        TestFiles::write(AppPath + QStringLiteral("SYS.INI"), "[SYSTEM]\r\n");
        TestFiles::write(AppPath + QStringLiteral("UserConfig/system.qzv"), "layout");
        TestFiles::write(AppPath + QStringLiteral("payload.txt"), "payload");
        TestFiles::write(TempPath + QStringLiteral("src/DataBase/Quillon.db"), "payload");
        TestFiles::write(TempPath + QStringLiteral("src/Setting.INI"), "payload");
        TestFiles::write(TempPath + QStringLiteral("src/Docs/ok.txt"), "ok");
        QCOMPARE(ArchiveCore::pack(AppPath + QStringLiteral("data.rar"),
                                   {TempPath + QStringLiteral("src/DataBase"), TempPath + QStringLiteral("src/Setting.INI"),
                                    TempPath + QStringLiteral("src/Docs")},
                                   {}, 3),
                 QString());
        QDir(TempPath + QStringLiteral("src")).removeRecursively();
        const QStringList kept{"DataBase/Quillon.db", "Setting.INI", "SYS.INI", "UserConfig/system.qzv"};
        QList<QByteArray> before;
        for (const QString &k : kept)
            before << TestFiles::read(AppPath + k);
        writeRunTxt(runTxt);
        QStringList refused;
        try {
            refused = DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY2(refused.join(QLatin1Char('\n')).contains(named), qPrintable(refused.join(QLatin1Char('\n'))));
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(TestFiles::read(AppPath + kept.at(i)) == before.at(i), qPrintable(kept.at(i)));
        QCOMPARE(QDir(AppPath + QStringLiteral("DataBase")).entryList(QDir::Files).filter(QStringLiteral("payload")), QStringList());
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("PendingMoves.txt")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        if (runTxt.contains(QStringLiteral("FileList=data.rar")))
            QCOMPARE(TestFiles::read(AppPath + QStringLiteral("Docs/ok.txt")), QByteArray("ok"));
        // What the update brought is gone once refused.
        const QString source = runTxt.at(1).section(QLatin1Char('='), 1);
        if (source == QLatin1String("payload.txt") || source == QLatin1String("data.rar"))
            QVERIFY2(!QFileInfo::exists(AppPath + source), qPrintable(source));
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('后来', '1')"));
    }

    void noRunTxtDoesNothing()
    {
        DM->RunPostUpdateSetup();
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
    }
};

QTEST_GUILESS_MAIN(TestPostUpdate)
#include "tst_postupdate.moc"
