#include "platform/archiver/ArchiveCore.h"
#include "platform/archiver/ArchiverRun.h"
#include "tests/support/TestFiles.h"
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>

// The archiver programs as the program folder holds them, driven through the
// same runner and result rule the program uses.
class TestArchiver : public QObject {
    Q_OBJECT

private:
    QString programDir() const { return qEnvironmentVariable("QN_PROGRAM_DIR") + QLatin1Char('/'); }
    QString zlib() const { return programDir() + QStringLiteral("ZLib.DLL"); }
    QString unzlib() const { return programDir() + QStringLiteral("UnZLib.DLL"); }

    // A tar archive with one entry, made here since our packer refuses to write such names.
    static void writeTar(const QString &path, const QString &name, const QByteArray &data, const QString &linkTarget = {})
    {
        archive *a = archive_write_new();
        archive_write_set_format_pax_restricted(a);
        QCOMPARE(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        if (linkTarget.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, data.size());
        } else {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, linkTarget.toUtf8().constData());
        }
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        if (linkTarget.isEmpty())
            archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
    // A stub archiver: a shell script that prints what it is told and exits with `code`.
    QString stub(const QTemporaryDir &dir, const QString &script)
    {
        const QString path = dir.filePath(QStringLiteral("stub.sh"));
        TestFiles::write(path, "#!/bin/sh\n" + script.toUtf8() + "\n");
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(zlib()).isExecutable(), qPrintable(zlib()));
        QVERIFY2(QFileInfo(unzlib()).isExecutable(), qPrintable(unzlib()));
    }

    void commandLines()
    {
        QCOMPARE(ArchiverRun::compressArguments(5, QStringLiteral("pw"), QStringLiteral("/t/a b.rar"),
                                                {QStringLiteral("/s/1.txt"), QStringLiteral("/s/2 \"x\".txt")}),
                 (QStringList{"a", "-y", "-m5", "-ppw", "-ep1", "/t/a b.rar", "/s/1.txt", "/s/2 \"x\".txt"}));
        QCOMPARE(ArchiverRun::extractArguments(QString(), QStringLiteral("/t/a.rar"), QStringLiteral("/u/")),
                 (QStringList{"x", "-y", "-p", "/t/a.rar", "/u/"}));
    }

    void progressOf_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("percent");
        QTest::newRow("plain") << "42%\n" << 42;
        QTest::newRow("blanks") << "  7 %" << 7;
        QTest::newRow("two in one piece") << "12%\n13%\n" << 12;
        QTest::newRow("not a number") << "Adding a.txt 50%" << 0;
    }
    void progressOf()
    {
        QFETCH(QString, output);
        QFETCH(int, percent);
        QCOMPARE(ArchiverRun::progressOf(output), percent);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << QString();
        QTest::newRow("password") << QStringLiteral("807214");
    }
    void roundTrip()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src/PrintSet"));
        TestFiles::write(src + QStringLiteral("/Express/圆通.fr3"), "waybill");
        TestFiles::write(src + QStringLiteral("/Express/sub/deep.txt"), QByteArray(300000, 'x'));
        TestFiles::write(src + QStringLiteral("/Invoice/发货单.fr3"), "invoice");
        TestFiles::write(dir.filePath(QStringLiteral("src/loose.txt")), "loose");
        const QString archive = dir.filePath(QStringLiteral("out/模板 备份.rar"));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));

        ArchiverRun pack;
        QList<int> seen;
        pack.onProgress = [&](ConsoleProcess &, int p) { seen << p; };
        QVERIFY2(pack.run(zlib(), ArchiverRun::compressArguments(3, password, archive,
                                                                {src + QStringLiteral("/Express"), src + QStringLiteral("/Invoice"),
                                                                 dir.filePath(QStringLiteral("src/loose.txt"))})),
                 qPrintable(pack.errorText()));
        QVERIFY(!seen.isEmpty());
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));

        const QString target = dir.filePath(QStringLiteral("target"));
        TestFiles::write(target + QStringLiteral("/Express/圆通.fr3"), "old");   // replaced
        TestFiles::write(target + QStringLiteral("/keep.txt"), "keep");          // untouched
        ArchiverRun unpack;
        QVERIFY2(unpack.run(unzlib(), ArchiverRun::extractArguments(password, archive, target + QLatin1Char('/'))),
                 qPrintable(unpack.errorText()));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Express/圆通.fr3")), QByteArray("waybill"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Express/sub/deep.txt")), QByteArray(300000, 'x'));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Invoice/发货单.fr3")), QByteArray("invoice"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/loose.txt")), QByteArray("loose"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/keep.txt")), QByteArray("keep"));
        // The path above a source never enters the archive.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/src")));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/PrintSet")));
        // No scratch folder is left behind.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
                 (QStringList{"Express", "Invoice", "keep.txt", "loose.txt"}));
    }

    void existingArchiveIsReplaced()
    {
        QTemporaryDir dir;
        TestFiles::write(dir.filePath(QStringLiteral("a.txt")), "a");
        TestFiles::write(dir.filePath(QStringLiteral("b.txt")), "b");
        const QString archive = dir.filePath(QStringLiteral("x.rar"));
        ArchiverRun run;
        QVERIFY(run.run(zlib(), ArchiverRun::compressArguments(3, {}, archive, {dir.filePath(QStringLiteral("a.txt"))})));
        QVERIFY(run.run(zlib(), ArchiverRun::compressArguments(3, {}, archive, {dir.filePath(QStringLiteral("b.txt"))})));
        QVERIFY(run.run(unzlib(), ArchiverRun::extractArguments({}, archive, dir.filePath(QStringLiteral("u")))));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("u/b.txt"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("u/a.txt"))));
    }

    void defaultExtension()
    {
        QTemporaryDir dir;
        TestFiles::write(dir.filePath(QStringLiteral("a.txt")), "a");
        ArchiverRun run;
        QVERIFY(run.run(zlib(), ArchiverRun::compressArguments(3, {}, dir.filePath(QStringLiteral("backup")),
                                                               {dir.filePath(QStringLiteral("a.txt"))})));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("backup.rar"))));
    }

    // Bad archives: an error, the run fails, and the target keeps what it had.
    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong password") << "password";
        QTest::newRow("no password given") << "nopassword";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("not an archive") << "garbage";
        QTest::newRow("dot-dot entry") << "dotdot";
        QTest::newRow("absolute entry") << "absolute";
        QTest::newRow("link out") << "link";
    }
    void refused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.rar"));
        const QString target = dir.filePath(QStringLiteral("target"));
        TestFiles::write(target + QStringLiteral("/data.bin"), "old");
        QString password = QStringLiteral("right");
        if (kind == QLatin1String("password") || kind == QLatin1String("nopassword") || kind == QLatin1String("truncated")) {
            QByteArray big(400000, '\0');
            for (int i = 0; i < big.size(); ++i)
                big[i] = char((i * 7919) >> 3);
            TestFiles::write(dir.filePath(QStringLiteral("data.bin")), big);
            ArchiverRun pack;
            QVERIFY(pack.run(zlib(), ArchiverRun::compressArguments(3, kind == QLatin1String("truncated") ? QString() : password,
                                                                    archive, {dir.filePath(QStringLiteral("data.bin"))})));
            if (kind == QLatin1String("password"))
                password = QStringLiteral("wrong");
            else if (kind == QLatin1String("nopassword"))
                password.clear();
            else {
                password.clear();
                QFile f(archive);
                QVERIFY(f.resize(f.size() / 2));
            }
        } else if (kind == QLatin1String("garbage")) {
            TestFiles::write(archive, "this is no archive at all");
        } else if (kind == QLatin1String("dotdot")) {
            writeTar(archive, QStringLiteral("../escaped.txt"), "x");
        } else if (kind == QLatin1String("absolute")) {
            writeTar(archive, dir.filePath(QStringLiteral("escaped.txt")), "x");
        } else {
            writeTar(archive, QStringLiteral("sub/link"), {}, QStringLiteral("../../escaped.txt"));
        }
        ArchiverRun unpack;
        QVERIFY(!unpack.run(unzlib(), ArchiverRun::extractArguments(password, archive, target)));
        QVERIFY(!unpack.errorText().isEmpty());
        QCOMPARE(TestFiles::read(target + QStringLiteral("/data.bin")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"data.bin"});
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("safe");
        QTest::newRow("sibling") << "a/link" << "b.txt" << true;
        QTest::newRow("up one from a folder") << "a/link" << "../b.txt" << true;
        QTest::newRow("up out") << "link" << "../b.txt" << false;
        QTest::newRow("absolute") << "link" << "/etc/passwd" << false;
        QTest::newRow("backslashes out") << "a\\link" << "..\\..\\b" << false;
        QTest::newRow("down and up") << "link" << "a/../../b" << false;
    }
    void linkTargets()
    {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(bool, safe);
        QCOMPARE(ArchiveCore::isSafeLinkTarget(entry, target), safe);
    }

    // The result rule against a program that says what the test wants.
    void resultRule_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        QTest::newRow("progress, exit 0") << "echo 50%; echo 100%; exit 0" << true;
        QTest::newRow("progress then error") << "echo 50%; sleep 0.05; echo bad >&2; exit 0" << false;
        QTest::newRow("error then progress") << "echo bad >&2; sleep 0.05; echo 100%; exit 0" << true;
        QTest::newRow("progress, non-zero exit") << "echo 100%; exit 3" << false;
        QTest::newRow("only errors") << "echo bad >&2; exit 1" << false;
        QTest::newRow("silent success") << "exit 0" << false;
    }
    void resultRule()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        ArchiverRun run;
        QCOMPARE(run.run(stub(dir, script), {QStringLiteral("x")}), ok);
    }

    void missingProgram()
    {
        ArchiverRun run;
        QVERIFY(!run.run(QStringLiteral("/nonexistent/UnZLib.DLL"), {QStringLiteral("x")}));
    }

    void stopKillsTheChild()
    {
        QTemporaryDir dir;
        ConsoleProcess p(stub(dir, QStringLiteral("echo 1%; exec sleep 30")), {});
        bool terminated = false;
        p.OnOutput = [](ConsoleProcess &sender, const QString &) { sender.StopRequested = true; };
        p.OnTerminated = [&](ConsoleProcess &) { terminated = true; };
        p.Run();
        QVERIFY(terminated);
        QVERIFY(!p.Running);
        QCOMPARE(p.exitCode(), -1);   // killed, not ended by itself
    }
};

QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
