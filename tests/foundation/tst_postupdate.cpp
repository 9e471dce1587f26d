/*
 * Tests the run that carries out a Run.txt in the program folder. That run applies SQL packages as
 * one undoable unit, copies, renames, deletes and unpacks files, and refuses any step that reaches
 * outside the folder or touches protected files. init builds a fresh temporary program folder,
 * connects DM to it and installs the archivers. Each test then writes files, archives, packages
 * and a Run.txt, calls DM->RunPostUpdateSetup or RunPostUpdateSteps, and checks the database, the
 * file tree, the returned refusals or the thrown error. cleanup deletes DM before it resets the
 * folder.
 */
#include "foundation/DataModule.h"
#include "foundation/PostUpdate.h"
#include "platform/archiver/ArchiveCore.h"
#include "platform/db/DbError.h"
#include "tests/support/Archivers.h"
#include "tests/support/KeptFiles.h"
#include "tests/support/Mounts.h"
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

    // Each Run.txt here has a [Setup] section with a comma-separated FileList, and one section per
    // listed file whose keys (isSQL, isDel, isZip with ZipParth and ZipPassword, FileAddress)
    // choose what is done with it.
    void writeRunTxt(const QStringList &lines) { UpdatePackages::writeRunTxt(AppPath, lines); }
    // Each Step is a number, a statement, a server form of it and two fields that packageApplied's
    // step 5 fills ("1" and a column list) to copy the package rows into a table; rows and
    // rowColumns are those rows and their column names.
    void writePackage(const QString &fileName, const QList<Step> &steps, const QList<QVariantList> &rows = {},
                      const QStringList &rowColumns = {})
    {
        UpdatePackages::write(AppPath + fileName, steps, rows, rowColumns);
    }
    // Runs a query on DM's connection and returns one value; the tests use it for counts and
    // single fields.
    QVariant scalar(const QString &sql) { return DM->ADOConnection1.scalar(sql); }

private slots:
    // Runs before every test, so each one starts from an empty folder with a connected DM; a test
    // stops here if the folder cannot be made or connected.
    void init()
    {
        m_pf = std::make_unique<ProgramFolder>();
        QVERIFY(m_pf->isValid());
        QVERIFY(m_pf->connect());
        Archivers::installInto(AppPath);
    }
    // DM is deleted before the folder is reset, so the data module does not outlive the folder it
    // was connected to.
    void cleanup()
    {
        delete DM;
        m_pf.reset();
    }

    // Names come back upper-cased ("Abc" gives "ABC"); a statement without CREATE TABLE gives an
    // empty name.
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

    // ProgramFolderPath turns a Run.txt value into a path under the program folder: the leading
    // ".\" is dropped, backslashes become slashes and a trailing separator stays ("PrintSet/"). A
    // value that resolves outside the folder, through ".." or as an absolute path elsewhere, gives
    // an empty string.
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
        // The root is the cleaned AppPath plus one slash, so the expected paths carry no doubled
        // separator; "-" stands for the empty result.
        const QString root = QDir::cleanPath(AppPath) + QLatin1Char('/');
        QCOMPARE(ProgramFolderPath(value), path == QLatin1String("-") ? QString() : root + path);
    }

    // One Run.txt covers every kind of step: a package, a copy into a folder, an absent file, a
    // delete and a copy under a new name.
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
        // missing.txt is listed but never written, so the run must pass over a listed file that is
        // not there.
        TestFiles::write(AppPath + QStringLiteral("readme.txt"), "readme");
        TestFiles::write(AppPath + QStringLiteral("old.txt"), "old");
        TestFiles::write(AppPath + QStringLiteral("design.fr3"), "design");
        // readme.txt goes into Docs under its own name, old.txt is deleted, and design.fr3 lands
        // as PrintSet/renamed.fr3 because its FileAddress ends in a file name.
        writeRunTxt({"[Setup]", "FileList=pkg.dat,readme.txt,missing.txt,old.txt,design.fr3", "[pkg.dat]", "isSQL=1",
                     "[readme.txt]", "FileAddress=.\\Docs", "[old.txt]", "isDel=1", "[design.fr3]",
                     "FileAddress=.\\PrintSet\\renamed.fr3"});

        // The refusals it returns are not needed here; a failing package would throw DbError and
        // end the test.
        DM->RunPostUpdateSetup();

        QVERIFY(DM->TableExists(QStringLiteral("NewT")));
        // Step 2 inserted a row and step 3 deleted it again, so the new table is there but empty.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM NewT")).toInt(), 0);
        // The two package rows arrive with their SystemType and SystemNO but not their IDs 900 and
        // 901; the row with the lowest ID is the one from A1, so the rows keep their order.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '升级类型'")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE ID >= 900")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT SystemNO FROM T_System WHERE SystemType = '升级类型' ORDER BY ID LIMIT 1")).toString(),
                 QStringLiteral("A1"));
        // Both copies land under the folder given in FileAddress, and the folders are made when
        // missing.
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("Docs/readme.txt")), QByteArray("readme"));
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("PrintSet/renamed.fr3")), QByteArray("design"));
        // Every file whose step was carried out is gone from the program folder, the package and
        // Run.txt included.
        for (const char *gone : {"Run.txt", "pkg.dat", "readme.txt", "old.txt", "design.fr3"})
            QVERIFY2(!QFileInfo::exists(AppPath + QLatin1String(gone)), gone);
        // Nothing of the package is left in the temporary folder.
        QVERIFY(QDir(TempPath).isEmpty());
    }

    // Unlike packages and copied files, an archive unpacked with isZip stays in the program folder
    // after its contents are unpacked.
    void archiveUnpackedAndKept()
    {
        TestFiles::write(TempPath + QStringLiteral("src/Express/顺丰.fr3"), "sf");
        // The archive is packed with the password "zz"; an empty result means the packing worked.
        QCOMPARE(ArchiveCore::pack(AppPath + QStringLiteral("tpl.rar"), {TempPath + QStringLiteral("src/Express")},
                                   QStringLiteral("zz"), 3),
                 QString());
        // The archive holds the folder Express, so its file lands as PrintSet/Express/顺丰.fr3.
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
        // Steps 1 and 2 succeed and step 3 fails on a table that does not exist, so both earlier
        // steps must be undone.
        writePackage(QStringLiteral("bad.dat"),
                     {{1, QStringLiteral("CREATE TABLE NewT2 (ID int)"), {}, {}, {}},
                      {2, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('坏包', '1')"), {}, {}, {}},
                      {3, QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"), {}, {}, {}}});
        // SYS.INI is written so its delete step has a file to act on. That step is refused (see
        // protectedFilesRefused), and the refusal is carried into the error thrown for the
        // package.
        TestFiles::write(AppPath + QStringLiteral("SYS.INI"), "[SYSTEM]\r\n");
        writeRunTxt({"[Setup]", "FileList=SYS.INI,bad.dat", "[SYS.INI]", "isDel=1", "[bad.dat]", "isSQL=1"});
        QString error;
        try {
            DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            error = e.message();
        }
        // The error names the failing step by its number ("第 3 步") and the refused file before the
        // package.
        QVERIFY2(error.contains(QStringLiteral("第 3 步")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("更新文件 SYS.INI")), qPrintable(error));
        // Neither the table of step 1 nor the row of step 2 is left behind.
        QVERIFY(!DM->TableExists(QStringLiteral("NewT2")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '坏包'")).toInt(), 0);
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        // The connection is usable afterwards.
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('后来', '1')"));
    }

    // A step left out (a target outside the program folder, an archive that
    // cannot be unpacked or leads out of its folder): that file is named and left
    // where it is, the files after it are carried out, nothing is thrown and
    // nothing lands outside.
    void refusedStepSkipped_data()
    {
        // message is the start of the one expected refusal; its second word names the file that
        // must stay in the folder.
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
        // plain.rar was packed with the password "other", so taking it as a package fails. That
        // failure is returned as a refusal, not thrown.
        QTest::newRow("package of another password")
            << QStringList{"[Setup]", "FileList=plain.rar,note.txt", "[plain.rar]", "isSQL=1", "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新包 plain.rar 未应用：密码错误");
        // evil.zip holds one harmless entry and one "../" entry; the whole archive is refused.
        QTest::newRow("archive leading out of its folder")
            << QStringList{"[Setup]", "FileList=evil.zip,note.txt", "[evil.zip]", "isZip=1", "ZipParth=.\\",
                           "[note.txt]", "FileAddress=.\\Docs"}
            << QStringLiteral("更新文件 evil.zip 未解压：压缩文件中的 ../zip_escape.txt 指向目标文件夹之外，已拒绝解压");
    }
    void refusedStepSkipped()
    {
        QFETCH(QStringList, runTxt);
        QFETCH(QString, message);
        // The same files are made for every row: plain.rar packed with "other", evil.zip, and
        // note.txt, the listed file after the refused one, which must still be copied.
        TestFiles::write(TempPath + QStringLiteral("x.txt"), "x");
        QCOMPARE(ArchiveCore::pack(AppPath + QStringLiteral("plain.rar"), {TempPath + QStringLiteral("x.txt")}, QStringLiteral("other"), 3),
                 QString());
        TestArchives::write(AppPath + QStringLiteral("evil.zip"), {{"Docs/a.txt", "a"}, {"../zip_escape.txt", "escaped"}},
                            TestArchives::Format::Zip);
        TestFiles::write(AppPath + QStringLiteral("note.txt"), "note");
        writeRunTxt(runTxt);
        QStringList refused;
        try {
            // Refusals come back as a list; a DbError here means a refused step was thrown instead
            // of skipped.
            refused = DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith(message), qPrintable(refused.first()));
        QVERIFY(QFileInfo::exists(AppPath + QStringLiteral("Docs/note.txt")));
        // Docs/a.txt is absent, so evil.zip was not partly unpacked before its escaping entry was
        // found.
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Docs/a.txt")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        // Nothing is written at any of the outside targets: the parent folder, its escape file or
        // the temporary folder.
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(AppPath + QStringLiteral("../outside"))));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(AppPath + QStringLiteral("../zip_escape.txt"))));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(TempPath + QStringLiteral("zip_escape.txt"))));
        // The second space-separated word of the message is the file, e.g. "plain.rar" from "更新文件
        // plain.rar 未复制：…", and that file must still be in the program folder.
        const QString named = message.section(QLatin1Char(' '), 1, 1);
        QVERIFY2(QFileInfo::exists(AppPath + named), qPrintable(named));
    }

    // Run.txt naming the shop's data, as source or as target of a copy, an
    // unpack or a delete: that step is refused and named, the data stays as it
    // was, and the program's connection works on. A file whose step was refused
    // stays where it is.
    void protectedFilesRefused_data()
    {
        // named is a text that must appear among the joined refusals: the protected file for a
        // target, or the source file for a copy into a protected folder.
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
        // data.rar holds DataBase/Quillon.db and Setting.INI next to Docs/ok.txt, so unpacking it
        // at the folder root would overwrite both.
        QTest::newRow("archive unpacked over the data")
            << QStringList{"[Setup]", "FileList=data.rar", "[data.rar]", "isZip=1", "ZipParth=.\\"} << "Quillon.db";
    }
    void protectedFilesRefused()
    {
        QFETCH(QStringList, runTxt);
        QFETCH(QString, named);
        // SYS.INI and a user layout are made in the folder. The archive's sources are built under
        // TempPath/src and packed without a password.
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
        // The sources are removed, so only data.rar holds these payload files.
        QDir(TempPath + QStringLiteral("src")).removeRecursively();
        // The bytes of each protected file are read before the run so that each can be compared
        // afterwards.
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
        // The refusals are joined and searched, so the name may be in any of them.
        QVERIFY2(refused.join(QLatin1Char('\n')).contains(named), qPrintable(refused.join(QLatin1Char('\n'))));
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(TestFiles::read(AppPath + kept.at(i)) == before.at(i), qPrintable(kept.at(i)));
        // No file with "payload" in its name sits in DataBase; this catches a copy into that
        // folder under the source's own name.
        QCOMPARE(QDir(AppPath + QStringLiteral("DataBase")).entryList(QDir::Files).filter(QStringLiteral("payload")), QStringList());
        // The copy onto PendingMoves.txt was refused, so no such file was created.
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("PendingMoves.txt")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
        // For the archive, the entry that touches nothing protected still lands in Docs; only the
        // protected entries are refused.
        if (runTxt.contains(QStringLiteral("FileList=data.rar")))
            QCOMPARE(TestFiles::read(AppPath + QStringLiteral("Docs/ok.txt")), QByteArray("ok"));
        // What the update brought stays where it was once refused.
        const QString source = runTxt.at(1).section(QLatin1Char('='), 1);
        // runTxt.at(1) is the FileList line, and the text after "=" is its single file, e.g.
        // "payload.txt"; it must still be in the folder.
        QVERIFY2(QFileInfo::exists(AppPath + source), qPrintable(source));
        // The connection still takes writes after the refusals.
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('后来', '1')"));
    }

    // Steps that would delete the program's own files, or reach the shop's files
    // or a place outside the folder by another name (links inside the folder):
    // each is refused and named, the file it names stays where it is, and every
    // kept file keeps its bytes.
    void stepsKeepWhatTheyMayNotTouch_data()
    {
        // Each name must appear in a refusal as "更新文件 <name> 未" and must still be in the program
        // folder after the run.
        QTest::addColumn<QStringList>("runTxt");
        QTest::addColumn<QStringList>("named");   // each in the refusals, with " 未"
        QTest::newRow("updater deleted, extractor copied into the data")
            << QStringList{"[Setup]", "FileList=Brislow,UnZLib.DLL,ok3.txt", "[Brislow]", "isDel=1", "[UnZLib.DLL]",
                           "FileAddress=.\\DataBase\\x.bin"}
            << QStringList{"Brislow", "UnZLib.DLL"};
        QTest::newRow("program copied over the settings and into the database folder")
            << QStringList{"[Setup]", "FileList=Quillon,ZLib.DLL", "[Quillon]", "FileAddress=.\\Setting.INI", "[ZLib.DLL]",
                           "FileAddress=.\\DataBase\\"}
            << QStringList{"Quillon", "ZLib.DLL"};
        QTest::newRow("program moved into a folder, reader deleted")
            << QStringList{"[Setup]", "FileList=Quillon,XlsRead", "[Quillon]", "FileAddress=.\\Docs\\", "[XlsRead]", "isDel=1"}
            << QStringList{"Quillon", "XlsRead"};
        // outlink and self are links inside the folder: one leads out of it, the other back to the
        // folder itself. A target reached through them is judged by where it really lands.
        QTest::newRow("copy through a link out of the folder")
            << QStringList{"[Setup]", "FileList=note.txt", "[note.txt]", "FileAddress=.\\outlink\\victim7.txt"}
            << QStringList{"note.txt"};
        QTest::newRow("copy through the folder itself over the settings")
            << QStringList{"[Setup]", "FileList=note.txt", "[note.txt]", "FileAddress=.\\self\\Setting.INI"}
            << QStringList{"note.txt"};
        QTest::newRow("copy through the folder itself over the updater")
            << QStringList{"[Setup]", "FileList=note.txt", "[note.txt]", "FileAddress=.\\self\\self\\Brislow"}
            << QStringList{"note.txt"};
        QTest::newRow("copy through the folder itself into the database folder")
            << QStringList{"[Setup]", "FileList=note.txt", "[note.txt]", "FileAddress=.\\self\\DataBase\\"}
            << QStringList{"note.txt"};
        QTest::newRow("unpack through a link out of the folder")
            << QStringList{"[Setup]", "FileList=tpl.zip", "[tpl.zip]", "isZip=1", "ZipParth=.\\outlink"} << QStringList{"tpl.zip"};
        QTest::newRow("unpack through the folder itself over the settings")
            << QStringList{"[Setup]", "FileList=tpl.zip", "[tpl.zip]", "isZip=1", "ZipParth=.\\self\\self"} << QStringList{"tpl.zip"};
    }
    void stepsKeepWhatTheyMayNotTouch()
    {
        QFETCH(QStringList, runTxt);
        QFETCH(QStringList, named);
        // kept records the protected files before the run; changed() lists those whose bytes
        // differ afterwards.
        KeptFiles kept(AppPath);
        TestFiles::write(AppPath + QStringLiteral("note.txt"), "note");
        TestFiles::write(AppPath + QStringLiteral("ok3.txt"), "ok3");
        // Unpacked through outlink, victim7.txt would overwrite the file outside; unpacked through
        // self\self, Setting.INI would overwrite the settings.
        TestArchives::write(AppPath + QStringLiteral("tpl.zip"), {{"victim7.txt", "replaced"}, {"Setting.INI", "replaced"}},
                            TestArchives::Format::Zip);
        writeRunTxt(runTxt);
        QStringList refused;
        try {
            refused = DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        const QString said = refused.join(QLatin1Char('\n'));
        for (const QString &n : named) {
            // "更新文件 %1 未" matches a refused copy, delete or unpack alike.
            QVERIFY2(said.contains(QStringLiteral("更新文件 %1 未").arg(n)), qPrintable(n + QLatin1Char('\n') + said));
            QVERIFY2(QFileInfo::exists(AppPath + n), qPrintable(n));
        }
        // No protected file changed, whichever way the step tried to reach it.
        QCOMPARE(kept.changed(), QStringList());
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("DataBase/x.bin")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Docs/Quillon")));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
    }

    // A copy the folder's rights refuse is named and its file stays, to be
    // copied once the rights are mended.
    void copyRefusedByRightsKeepsItsFile()
    {
        // Docs is made first so that it can be mounted read-only; the copy into it then fails on
        // the folder's rights.
        QDir().mkpath(AppPath + QStringLiteral("Docs"));
        TestFiles::write(AppPath + QStringLiteral("note.txt"), "note");
        writeRunTxt({"[Setup]", "FileList=note.txt", "[note.txt]", "FileAddress=.\\Docs"});
        TestMount mount;
        // Read-only mounts are not possible everywhere; then the test is skipped with the reason.
        if (!mount.readOnly(AppPath + QStringLiteral("Docs")))
            QSKIP(qPrintable(mount.why()));
        const QStringList refused = DM->RunPostUpdateSetup();
        // The mount is released before any check, since a failing check returns from the test at
        // once.
        mount.release();
        QCOMPARE(refused.size(), 1);
        // The refusal says the target could not be written, and note.txt stays for a later run.
        QVERIFY2(refused.first().startsWith(QStringLiteral("更新文件 note.txt 未复制：无法写入")), qPrintable(refused.first()));
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("note.txt")), QByteArray("note"));
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Docs/note.txt")));
    }

    // A package may not end or nest the transaction its steps run in: such a
    // statement is refused, named, before any step runs; what only looks like
    // one (in a string, a comment, a trigger's or a CASE's END) runs.
    void transactionStatementsRefused_data()
    {
        // An empty named means the statement only looks like a transaction statement and the
        // package applies; otherwise the error must quote the named word.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("named");   // empty: the package applies
        QTest::newRow("COMMIT") << "COMMIT" << "COMMIT";
        QTest::newRow("commit after a statement") << "UPDATE T_System SET SystemName = 'x' WHERE 1 = 0; commit;" << "COMMIT";
        QTest::newRow("END TRANSACTION") << "END TRANSACTION" << "END TRANSACTION";
        QTest::newRow("END") << "END;" << "END";
        QTest::newRow("BEGIN") << "BEGIN" << "BEGIN";
        QTest::newRow("BEGIN TRANSACTION") << "BEGIN TRANSACTION" << "BEGIN TRANSACTION";
        QTest::newRow("BEGIN TRAN of the server") << "BEGIN TRAN" << "BEGIN TRAN";
        QTest::newRow("SAVEPOINT") << "SAVEPOINT pkg" << "SAVEPOINT";
        QTest::newRow("RELEASE") << "RELEASE pkg" << "RELEASE";
        QTest::newRow("ROLLBACK") << "ROLLBACK" << "ROLLBACK";
        QTest::newRow("ROLLBACK TO") << "ROLLBACK TO pkg" << "ROLLBACK";
        // The string, comment, trigger and CASE rows hold the words without being such statements,
        // so all four steps run.
        QTest::newRow("in a string") << "INSERT INTO T_System (SystemType, SystemNO) VALUES ('COMMIT; END', '1')" << "";
        QTest::newRow("in a comment") << "DELETE FROM NewT /* COMMIT */ -- ROLLBACK\n WHERE 1 = 0" << "";
        QTest::newRow("a trigger's END")
            << "CREATE TRIGGER NewT_T AFTER INSERT ON NewT BEGIN UPDATE NewT SET ID = ID WHERE 1 = 0; END" << "";
        QTest::newRow("a CASE's END") << "UPDATE NewT SET ID = CASE WHEN ID > 0 THEN ID ELSE 0 END" << "";
        QTest::newRow("a column named like one") << "SELECT [Commit], [End] FROM (SELECT 1 AS [Commit], 2 AS [End])" << "";
    }
    void transactionStatementsRefused()
    {
        QFETCH(QString, statement);
        QFETCH(QString, named);
        // A row that step 1 deletes: if it is still there afterwards, step 1 did not stay applied.
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('老数据', '1')"));
        writePackage(QStringLiteral("pkg.dat"),
                     {{1, QStringLiteral("DELETE FROM T_System WHERE SystemType = '老数据'"), {}, {}, {}},
                      {2, QStringLiteral("CREATE TABLE NewT (ID int)"), {}, {}, {}},
                      {3, statement, {}, {}, {}},
                      {4, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('新数据', '1')"), {}, {}, {}}});
        writeRunTxt({"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
        QString error;
        try {
            DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            error = e.message();
        }
        const int old = scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '老数据'")).toInt();
        const int added = scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '新数据'")).toInt();
        // Taken packages: the old row is deleted and the new one inserted, each exactly once.
        if (named.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(old, 0);
            QCOMPARE(added, 1);
            return;
        }
        // The error names step 3, the word in Chinese quotes (e.g. “COMMIT”) and the package file.
        QVERIFY2(error.contains(QStringLiteral("第 3 步")) && error.contains(QStringLiteral("“%1”").arg(named)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("pkg.dat")), qPrintable(error));
        // The refusal comes before any step runs or is undone with them: the old row stays, the
        // new one and NewT are absent.
        QCOMPARE(old, 1);
        QCOMPARE(added, 0);
        QVERIFY(!DM->TableExists(QStringLiteral("NewT")));
        // The program's own transactions work on.
        Transaction tx(DM->ADOConnection1);
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('后来', '1')"));
        // A transaction of the program's own is opened, written in and committed after the
        // refusal.
        tx.commit();
    }

    // Two packages, the second stopped: the first stays applied, and the
    // failure says so.
    void firstPackageStaysWhenTheSecondStops()
    {
        // Two packages, each inserting one row of its own kind.
        writePackage(QStringLiteral("a.dat"), {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('包一', '1')"), {}, {}, {}}});
        writePackage(QStringLiteral("b.dat"), {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('包二', '1')"), {}, {}, {}}});
        writeRunTxt({"[Setup]", "FileList=a.dat,b.dat", "[a.dat]", "isSQL=1", "[b.dat]", "isSQL=1"});
        QString said;
        try {
            // The callback gets a text for each thing being done; returning false for the text
            // naming b.dat stops the run there, and a PostUpdateFailure reporting stopped() is
            // thrown.
            RunPostUpdateSteps(*DM, [](const QString &doing) { return !doing.contains(QStringLiteral("b.dat")); });
        } catch (const PostUpdateFailure &e) {
            QVERIFY(e.stopped());
            // text({}) gives the failure's message.
            said = e.text({});
        }
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '包一'")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '包二'")).toInt(), 0);
        // The message says a.dat was applied and names b.dat, where the run stopped.
        QVERIFY2(said.contains(QStringLiteral("更新包 a.dat 已应用")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("b.dat")), qPrintable(said));
    }

    // Temp/ cannot be written: the package is named, as is why.
    void unwritableTempNamesThePackage()
    {
        writePackage(QStringLiteral("pkg.dat"), {{1, QStringLiteral("INSERT INTO T_System (SystemType, SystemNO) VALUES ('包', '1')"), {}, {}, {}}});
        writeRunTxt({"[Setup]", "FileList=pkg.dat", "[pkg.dat]", "isSQL=1"});
        // Temp is made so it can be mounted read-only; the package needs a temporary folder inside
        // it.
        QDir().mkpath(TempPath);
        TestMount mount;
        // Skipped where a read-only mount cannot be made.
        if (!mount.readOnly(TempPath))
            QSKIP(qPrintable(mount.why()));
        QString said;
        try {
            DM->RunPostUpdateSetup();
        } catch (const DbError &e) {
            said = e.message();
        }
        // Released before the checks, since a failing check returns from the test at once.
        mount.release();
        // The message names the package and that the temporary folder could not be made; nothing
        // of the package was inserted.
        QVERIFY2(said.startsWith(QStringLiteral("更新包 pkg.dat 未应用：无法创建临时目录")), qPrintable(said));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '包'")).toInt(), 0);
    }

    // An archive of Run.txt unpacked with Temp/ on a file system of its own,
    // onto a link in the program folder named like one of its files (to a file
    // outside the folder, or to Setting.INI): the copy replaces the link itself,
    // and what it points at keeps its bytes.
    void crossDeviceUnpackReplacesLinks_data()
    {
        // outside chooses whether note.txt links to a file outside the folder or to Setting.INI.
        QTest::addColumn<bool>("outside");
        QTest::newRow("link out of the folder") << true;
        QTest::newRow("link to Setting.INI") << false;
    }
    void crossDeviceUnpackReplacesLinks()
    {
        QFETCH(bool, outside);
        KeptFiles kept(AppPath);
        // Setting.INI is given as a relative link target, so the link points at the settings file
        // beside it.
        QVERIFY(QFile::link(outside ? kept.outsideFile() : QStringLiteral("Setting.INI"), AppPath + QStringLiteral("note.txt")));
        TestArchives::write(AppPath + QStringLiteral("tpl.zip"), {{"note.txt", "the update's note"}}, TestArchives::Format::Zip);
        writeRunTxt({"[Setup]", "FileList=tpl.zip", "[tpl.zip]", "isZip=1", "ZipParth=.\\"});
        // Temp is removed and put on a file system of its own, so moving an unpacked file into the
        // program folder crosses file systems and cannot be a plain rename.
        QDir(TempPath).removeRecursively();
        OtherFileSystem temp(TempPath);
        const QStringList refused = DM->RunPostUpdateSetup();
        // Replacing the link is allowed, so nothing is refused.
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        QCOMPARE(kept.changed(), QStringList());
        // note.txt is now a plain file with the archive's bytes, and the file it linked to is
        // unchanged.
        QVERIFY(!QFileInfo(AppPath + QStringLiteral("note.txt")).isSymLink());
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("note.txt")), QByteArray("the update's note"));
    }

    // A Run.txt of many names takes a while even when few of its files are
    // there: the window is told how far it is as it goes.
    void longRunTxtShowsHowFar()
    {
        QStringList names;
        // 200000 absent names plus note.txt make 200001 listed files.
        for (int i = 0; i < 200000; ++i)
            names << QStringLiteral("gone%1.txt").arg(i);
        TestFiles::write(AppPath + QStringLiteral("note.txt"), "note");
        names << QStringLiteral("note.txt");
        writeRunTxt({"[Setup]", "FileList=" + names.join(QLatin1Char(',')), "[note.txt]", "FileAddress=.\\Docs"});
        QStringList told;
        // The callback records every text and returns true, so the run never stops.
        RunPostUpdateSteps(*DM, [&](const QString &doing) {
            told << doing;
            return true;
        });
        // Progress texts come at least twice while the list is checked, and the last one carries
        // the total "/200001".
        const QStringList counted = told.filter(QStringLiteral("正在检查更新文件"));
        QVERIFY2(counted.size() >= 2, qPrintable(told.join(QLatin1Char('\n'))));
        QVERIFY2(counted.last().contains(QStringLiteral("/200001")), qPrintable(counted.last()));
        QCOMPARE(TestFiles::read(AppPath + QStringLiteral("Docs/note.txt")), QByteArray("note"));
    }

    // Without a Run.txt the call returns without error and creates none.
    void noRunTxtDoesNothing()
    {
        DM->RunPostUpdateSetup();
        QVERIFY(!QFileInfo::exists(AppPath + QStringLiteral("Run.txt")));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestPostUpdate)
#include "tst_postupdate.moc"
