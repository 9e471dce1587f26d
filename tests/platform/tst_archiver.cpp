/*
 * Tests the archiver programs from the program folder and the unpacking core behind them.
 * ArchiverRun builds the command lines, runs ZLib.DLL or UnZLib.DLL through ConsoleProcess and
 * judges the result from the exit code and the output, while ArchiveCore::unpack is also called
 * directly with a byte limit. Many tests build an archive (through TestArchives, raw libarchive
 * calls or a hand-written ustar header), unpack it into a target that already holds files, and
 * compare the target's tree afterwards. Hostile archives must fail with a given message inside a
 * time bound from Bounded::passes and leave the target and its surroundings unchanged.
 * UnpackJournal and killed runs cover how an interrupted unpack is taken back.
 */
#include "platform/archiver/ArchiveCore.h"
#include "platform/archiver/ArchiverRun.h"
#include "platform/archiver/ConsoleProcess.h"
#include "platform/archiver/UnpackJournal.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/Mounts.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include <QDirIterator>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>

// The archiver programs as the program folder holds them, driven through the
// same runner and result rule the program uses.
class TestArchiver : public QObject {
    Q_OBJECT

private:
    // The folder comes from the QN_PROGRAM_DIR environment variable, with a "/" added so file
    // names can be appended directly.
    QString programDir() const { return qEnvironmentVariable("QN_PROGRAM_DIR") + QLatin1Char('/'); }
    // Run as an executable, as initTestCase checks; it packs.
    QString zlib() const { return programDir() + QStringLiteral("ZLib.DLL"); }
    // Run as an executable, as initTestCase checks; it unpacks.
    QString unzlib() const { return programDir() + QStringLiteral("UnZLib.DLL"); }

    // A tar archive made here, since our packer refuses to write such entries.
    static void writeArchive(const QString &path, const QList<Entry> &entries) { TestArchives::write(path, entries); }
    // Writes a one-entry archive; linkTarget is passed as the entry's third field, and the tests
    // use it for link entries.
    static void writeTar(const QString &path, const QString &name, const QByteArray &data, const QString &linkTarget = {})
    {
        // Entry is brace-initialised as {name, data, link target}, with any later fields left at
        // their defaults.
        writeArchive(path, {{name, data, linkTarget}});
    }
    // Every path under `folder`, links not followed, "/" marking folders.
    static QStringList tree(const QString &folder)
    {
        // Paths relative to `folder`, sorted, so two trees compare equal whatever order the file
        // system lists them in.
        QStringList out;
        // Hidden and System are included so that dot-named scratch folders, and links whose
        // targets are missing, still show up in the list.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo fi = it.fileInfo();
            // A link to a folder reports isDir() as true, so the isSymLink() test keeps it without
            // a "/"; because links aren't followed, nothing under it is listed.
            out << QDir(folder).relativeFilePath(it.filePath()) + (fi.isDir() && !fi.isSymLink() ? QStringLiteral("/") : QString());
        }
        // Sorted so the result can be compared with a literal list.
        out.sort();
        return out;
    }
    // The program folder's UnZLib.DLL, under a MaxUnpackMB of `maxMB`, refuses the
    // archive within the bounds, saying `error`, and makes nothing.
    void refusedInBound(const QString &archive, int maxMB, const QString &error, int seconds = Bounded::Seconds)
    {
        // Each call gets a fresh temporary folder, so a limit written for one row never reaches
        // another.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program/"));
        QDir().mkpath(program);
        // A private copy of the programs is used because the limit is read from Setting.INI in the
        // program's own folder, and the shared program folder must stay unchanged.
        Archivers::installInto(program);
        // For example, maxMB 10 writes "MaxUnpackMB=10" under [USER SETTING], with CRLF line
        // endings.
        TestFiles::write(program + QStringLiteral("Setting.INI"), "[USER SETTING]\r\nMaxUnpackMB=" + QByteArray::number(maxMB) + "\r\n");
        const QString target = dir.filePath(QStringLiteral("target"));
        QString why;
        // Bounded::passes runs the lambda within `seconds` and puts the reason for any overrun
        // into `why`. A QVERIFY that fails inside the lambda only returns from the lambda, but
        // QTest still records the failure.
        QVERIFY2(Bounded::passes(
                     [&] {
                         ArchiverRun unpack;
                         // The target is never created beforehand, so it has to be the unpacker
                         // that makes it if anything gets made.
                         QVERIFY(!unpack.run(program + QStringLiteral("UnZLib.DLL"), ArchiverRun::extractArguments({}, archive, target)));
                         QVERIFY2(unpack.errorText().contains(error), qPrintable(unpack.errorText()));
                     },
                     &why, seconds),
                 qPrintable(why));
        // A missing folder lists as empty too, so this passes whether the target was never made or
        // was made and then removed.
        QCOMPARE(tree(target), QStringList());
    }
    // A stub archiver: a shell script that prints what it is told and exits with `code`.
    QString stub(const QTemporaryDir &dir, const QString &script)
    {
        const QString path = dir.filePath(QStringLiteral("stub.sh"));
        // The script runs under /bin/sh, so the test rows can use shell syntax such as ">&2" and
        // "exit 3".
        TestFiles::write(path, "#!/bin/sh\n" + script.toUtf8() + "\n");
        // Owner-only read, write and execute; without the execute bit the runner could not start
        // the script.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Both programs are checked once up front, so a missing build shows up as this failure
        // rather than as a failure in every later test.
        QVERIFY2(QFileInfo(zlib()).isExecutable(), qPrintable(zlib()));
        QVERIFY2(QFileInfo(unzlib()).isExecutable(), qPrintable(unzlib()));
    }

    void commandLines()
    {
        // The expected list shows each argument as its own list element: the level becomes "-m5",
        // the password "-ppw", and the spaces and quotes in paths stay unescaped.
        QCOMPARE(ArchiverRun::compressArguments(5, QStringLiteral("pw"), QStringLiteral("/t/a b.rar"),
                                                {QStringLiteral("/s/1.txt"), QStringLiteral("/s/2 \"x\".txt")}),
                 (QStringList{"a", "-y", "-m5", "-ppw", "-ep1", "/t/a b.rar", "/s/1.txt", "/s/2 \"x\".txt"}));
        // With an empty password a bare "-p" is still passed; the target is passed unchanged,
        // trailing "/" included.
        QCOMPARE(ArchiverRun::extractArguments(QString(), QStringLiteral("/t/a.rar"), QStringLiteral("/u/")),
                 (QStringList{"x", "-y", "-p", "/t/a.rar", "/u/"}));
    }

    void progressOf_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("percent");
        // Each row gives a piece of output and the percentage progressOf should return for it.
        QTest::newRow("plain") << "42%\n" << 42;
        QTest::newRow("blanks") << "  7 %" << 7;
        // Only the first percentage in a piece counts here: 12, not 13.
        QTest::newRow("two in one piece") << "12%\n13%\n" << 12;
        // Text before the number makes it not count as progress, so the result is 0.
        QTest::newRow("not a number") << "Adding a.txt 50%" << 0;
    }
    void progressOf()
    {
        QFETCH(QString, output);
        QFETCH(int, percent);
        // A pure function of the text, so no process is needed.
        QCOMPARE(ArchiverRun::progressOf(output), percent);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << QString();
        // Each row runs the same pack and unpack, once without a password and once with one.
        QTest::newRow("password") << QStringLiteral("807214");
    }
    void roundTrip()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src/PrintSet"));
        // Non-ASCII names, nested folders and a 300,000-byte file together check that names and
        // contents come back unchanged.
        TestFiles::write(src + QStringLiteral("/Express/圆通.fr3"), "waybill");
        TestFiles::write(src + QStringLiteral("/Express/sub/deep.txt"), QByteArray(300000, 'x'));
        TestFiles::write(src + QStringLiteral("/Invoice/发货单.fr3"), "invoice");
        TestFiles::write(dir.filePath(QStringLiteral("src/loose.txt")), "loose");
        // The archive name has a space and non-ASCII characters, and its folder is created before
        // packing.
        const QString archive = dir.filePath(QStringLiteral("out/模板 备份.rar"));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));

        ArchiverRun pack;
        QList<int> seen;
        // Every progress report is recorded so that its order can be checked afterwards.
        pack.onProgress = [&](ConsoleProcess &, int p) { seen << p; };
        // Two folders and one loose file are passed. The checks below show that only each source's
        // own name enters the archive, with nothing from the path above it.
        QVERIFY2(pack.run(zlib(), ArchiverRun::compressArguments(3, password, archive,
                                                                {src + QStringLiteral("/Express"), src + QStringLiteral("/Invoice"),
                                                                 dir.filePath(QStringLiteral("src/loose.txt"))})),
                 qPrintable(pack.errorText()));
        QVERIFY(!seen.isEmpty());
        // Progress must never go backwards.
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));

        const QString target = dir.filePath(QStringLiteral("target"));
        // A file that is already there with other contents, which the unpack must overwrite.
        TestFiles::write(target + QStringLiteral("/Express/圆通.fr3"), "old");   // replaced
        // A file the archive doesn't hold, which the unpack must leave alone.
        TestFiles::write(target + QStringLiteral("/keep.txt"), "keep");          // untouched
        ArchiverRun unpack;
        // The target is passed with a trailing "/", unlike most other tests.
        QVERIFY2(unpack.run(unzlib(), ArchiverRun::extractArguments(password, archive, target + QLatin1Char('/'))),
                 qPrintable(unpack.errorText()));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Express/圆通.fr3")), QByteArray("waybill"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Express/sub/deep.txt")), QByteArray(300000, 'x'));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/Invoice/发货单.fr3")), QByteArray("invoice"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/loose.txt")), QByteArray("loose"));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/keep.txt")), QByteArray("keep"));
        // The path above a source never enters the archive.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/src")));
        // Neither the source's parent "src" nor "PrintSet" may appear, so -ep1 really did cut the
        // path.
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
        // The first pack writes a.txt to x.rar.
        QVERIFY(run.run(zlib(), ArchiverRun::compressArguments(3, {}, archive, {dir.filePath(QStringLiteral("a.txt"))})));
        // The second pack to the same name must replace the archive rather than add to it, so only
        // b.txt comes back.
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
        // The archive path is given without an extension.
        QVERIFY(run.run(zlib(), ArchiverRun::compressArguments(3, {}, dir.filePath(QStringLiteral("backup")),
                                                               {dir.filePath(QStringLiteral("a.txt"))})));
        // The packer adds ".rar".
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("backup.rar"))));
    }

    // Bad archives: an error, the run fails, and the target keeps what it had.
    void refused_data()
    {
        QTest::addColumn<QString>("kind");
        // An empty string is contained in every error, so such rows only check that some error is
        // given.
        QTest::addColumn<QString>("said");   // part of the error, where it matters
        QTest::newRow("wrong password") << "password" << "";
        QTest::newRow("no password given") << "nopassword" << "";
        QTest::newRow("truncated") << "truncated" << "";
        QTest::newRow("not an archive") << "garbage" << "";
        QTest::newRow("dot-dot entry") << "dotdot" << "";
        QTest::newRow("absolute entry") << "absolute" << "";
        QTest::newRow("link out") << "link" << "";
        // Once said as "压缩文件中的  指向目标文件夹之外": a name of nothing.
        QTest::newRow("entry without a name") << "nameless" << "压缩文件中第 1 个条目没有名称";
    }
    void refused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.rar"));
        const QString target = dir.filePath(QStringLiteral("target"));
        TestFiles::write(target + QStringLiteral("/data.bin"), "old");
        QString password = QStringLiteral("right");
        // These three kinds start from a real archive made by the packer, so the unpacker gets
        // past the format check.
        if (kind == QLatin1String("password") || kind == QLatin1String("nopassword") || kind == QLatin1String("truncated")) {
            // 400,000 bytes filled with a changing pattern instead of one repeated byte.
            QByteArray big(400000, '\0');
            for (int i = 0; i < big.size(); ++i)
                big[i] = char((i * 7919) >> 3);
            TestFiles::write(dir.filePath(QStringLiteral("data.bin")), big);
            ArchiverRun pack;
            // The truncated kind is packed without a password and the other two with "right".
            QVERIFY(pack.run(zlib(), ArchiverRun::compressArguments(3, kind == QLatin1String("truncated") ? QString() : password,
                                                                    archive, {dir.filePath(QStringLiteral("data.bin"))})));
            // The "password" kind unpacks with a different password, and "nopassword" with none.
            if (kind == QLatin1String("password"))
                password = QStringLiteral("wrong");
            else if (kind == QLatin1String("nopassword"))
                password.clear();
            else {
                // The truncated kind unpacks without a password, since it was packed without one.
                password.clear();
                QFile f(archive);
                // Cutting the archive to half its size keeps the start of the archive intact and
                // loses the rest of the data.
                QVERIFY(f.resize(f.size() / 2));
            }
        } else if (kind == QLatin1String("garbage")) {
            // Plain text with no archive signature.
            TestFiles::write(archive, "this is no archive at all");
        } else if (kind == QLatin1String("dotdot")) {
            // An entry name that climbs out of the target.
            writeTar(archive, QStringLiteral("../escaped.txt"), "x");
        } else if (kind == QLatin1String("absolute")) {
            writeTar(archive, dir.filePath(QStringLiteral("escaped.txt")), "x");
        } else if (kind == QLatin1String("nameless")) {
            // A ustar header with its name field empty (the library writes none such).
            QByteArray header(512, '\0');
            // The ustar header fields filled in are mode, owner, group, size (one byte, in octal),
            // mtime, type '0' (regular file) and the "ustar" magic with version "00"; the name
            // field at offset 0 stays all zeros.
            std::memcpy(header.data() + 100, "0000644", 7);
            std::memcpy(header.data() + 108, "0000000", 7);
            std::memcpy(header.data() + 116, "0000000", 7);
            std::memcpy(header.data() + 124, "00000000001", 11);
            std::memcpy(header.data() + 136, "00000000000", 11);
            header[156] = '0';
            std::memcpy(header.data() + 257, "ustar\0" "00", 8);
            // ustar computes the checksum with its own eight bytes counted as spaces, so they are
            // set to spaces before the sum.
            std::memset(header.data() + 148, ' ', 8);
            unsigned sum = 0;
            for (const char c : header)
                sum += static_cast<unsigned char>(c);
            // Writes six octal digits and a NUL into the checksum field; the eighth byte stays a
            // space.
            std::snprintf(header.data() + 148, 8, "%06o", sum);
            // The header, then one 512-byte data block holding "x", then two zero blocks that end
            // the archive.
            TestFiles::write(archive, header + QByteArray("x").leftJustified(512, '\0') + QByteArray(1024, '\0'));
        } else {
            // A symbolic link at sub/link whose "../../" goes up past sub and then past the
            // target.
            writeTar(archive, QStringLiteral("sub/link"), {}, QStringLiteral("../../escaped.txt"));
        }
        ArchiverRun unpack;
        // The archive and the target are the same for every kind; only the archive's contents and
        // the password differ.
        QVERIFY(!unpack.run(unzlib(), ArchiverRun::extractArguments(password, archive, target)));
        QVERIFY(!unpack.errorText().isEmpty());
        QVERIFY2(unpack.errorText().contains(said), qPrintable(unpack.errorText()));
        if (kind == QLatin1String("password") || kind == QLatin1String("nopassword")) {
            // Said in the clerk's words: the library's English stays out.
            QString said = unpack.errorText();
            // The archive and entry names are taken out first, because they contain Latin letters
            // legitimately.
            said.remove(QStringLiteral("a.rar")).remove(QStringLiteral("data.bin"));
            QVERIFY2(said.contains(QStringLiteral("密码错误")), qPrintable(unpack.errorText()));
            // Three Latin letters in a row would mean English text from the library got into the
            // message shown to the user.
            QVERIFY2(!said.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(unpack.errorText()));
        }
        // The file that was there before keeps its contents.
        QCOMPARE(TestFiles::read(target + QStringLiteral("/data.bin")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("escaped.txt"))));
        // The target holds exactly what it held before: no new entries and no scratch folder.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"data.bin"});
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("safe");
        // Each row gives an entry's path, its link target, and whether
        // ArchiveCore::isSafeLinkTarget should accept it.
        QTest::newRow("sibling") << "a/link" << "b.txt" << true;
        // From inside "a", "../b.txt" resolves to b.txt at the top of the target, which is still
        // inside.
        QTest::newRow("up one from a folder") << "a/link" << "../b.txt" << true;
        // From the top, "../" leaves the target at once.
        QTest::newRow("up out") << "link" << "../b.txt" << false;
        QTest::newRow("absolute") << "link" << "/etc/passwd" << false;
        // Backslashes are treated as separators here, so "..\\..\\b" climbs out from "a".
        QTest::newRow("backslashes out") << "a\\link" << "..\\..\\b" << false;
        // "a/.." comes back to the top, and the second ".." then leaves it.
        QTest::newRow("down and up") << "link" << "a/../../b" << false;
        QTest::newRow("down and up, inside by its text") << "a/b/link" << "c/../d" << false;
        // From a/b, going up two levels reaches the top, which counts as inside.
        QTest::newRow("up to the top") << "a/b/link" << "../../d" << true;
    }
    void linkTargets()
    {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(bool, safe);
        QCOMPARE(ArchiveCore::isSafeLinkTarget(entry, target), safe);
    }

    // Archives made by hand and by tools that once broke the extractor. Those
    // whose links lead out of the target, or whose names no file system holds,
    // fail at once, and nothing is written, copied or linked, inside or outside;
    // the others unpack under their true names.
    void hostileArchives_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");       // empty: unpacked
        QTest::addColumn<QStringList>("added");   // to the target
        // Every row in this loop expects the same links-out message and no change to the target.
        for (const char *name : {"chain.tar", "chain2.tar", "chain.zip", "chain.7z", "hardchain.tar"})
            QTest::newRow(name) << QString::fromLatin1(name) << "指向目标文件夹之外" << QStringList();
        // One name 20,000 and 50,000 folders deep.
        for (const char *name : {"deep-20000.tar.gz", "deep-50k.tar.gz"})
            QTest::newRow(name) << QString::fromLatin1(name) << "名称太长" << QStringList();
        // A million empty files in 1.1 MB.
        QTest::newRow("million-empty.tar.xz") << "million-empty.tar.xz" << "条目" << QStringList();
        // 19,999 files in one folder 2,040 levels deep: no path in the target can hold them.
        QTest::newRow("a10-deep-20k-files.tar.gz") << "a10-deep-20k-files.tar.gz" << "名称太长" << QStringList();
        // One 8 MB file and 400 hard links to it: 3.2 GB of copies from 10.8 KB.
        QTest::newRow("a11-hardlink-copies.tar.gz") << "a11-hardlink-copies.tar.gz" << "解压后超过" << QStringList();
        // 256 MB of zeros in an entry named ".", which makes nothing; 2,000 sparse
        // files of 1 byte each, placed 250 MB out (488 GB apparent).
        QTest::newRow("a20b-dot-data-256m.tar.gz") << "a20b-dot-data-256m.tar.gz" << "解压后超过" << QStringList();
        QTest::newRow("a22-sparse-map-far.tar.gz") << "a22-sparse-map-far.tar.gz" << "解压后超过" << QStringList();
        // 27 MB of words as bzip2 streams in 735 KB: 3.7 s of inflating, priced as zeros.
        QTest::newRow("a30s-bz2-words-27m.tar.bz2") << "a30s-bz2-words-27m.tar.bz2" << "工作量太大（解压出的数据超出上限）" << QStringList();
        // Made on Chinese Windows: GBK names without the UTF-8 flag.
        QTest::newRow("gbk-names.zip") << "gbk-names.zip" << "" << QStringList{"outer/target/Express/", "outer/target/Express/顺丰速运.fr3"};
    }
    void hostileArchives()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QFETCH(QStringList, added);
        QTemporaryDir dir;
        const QString outer = dir.filePath(QStringLiteral("outer"));
        // A file next to the target, which an escaping entry could overwrite or link to.
        TestFiles::write(outer + QStringLiteral("/secret.txt"), "secret");
        TestFiles::write(outer + QStringLiteral("/target/data.bin"), "old");
        // These archives are read from the source tree named by QN_SOURCE_DIR, not built by the
        // test.
        const QString archive = qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/archiver/") + file;
        QVERIFY(QFileInfo::exists(archive));
        QString why;
        QVERIFY2(Bounded::passes(
                     [&] {
                         ArchiverRun unpack;
                         const bool unpacked = unpack.run(unzlib(), ArchiverRun::extractArguments({}, archive, outer + QStringLiteral("/target")));
                         // Success has to match the row: an empty error means the run must
                         // succeed, and a non-empty one means it must fail.
                         QVERIFY2(unpacked == error.isEmpty(), qPrintable(unpack.errorText()));
                         QVERIFY2(unpack.errorText().contains(error), qPrintable(unpack.errorText()));
                     },
                     &why),
                 qPrintable(why));
        // The whole temporary folder is compared, so anything written beside the target, or
        // secret.txt going missing, also fails the test.
        QStringList expected = QStringList{"outer/", "outer/secret.txt", "outer/target/", "outer/target/data.bin"} + added;
        expected.sort();
        QCOMPARE(tree(dir.path()), expected);
    }

    // Links are resolved against what the target holds, on disk and from the
    // archive's own earlier entries.
    void linksResolved_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("error");        // empty: unpacked
        QTest::addColumn<QStringList>("target");   // afterwards; "up" and "out" are there before
        const QStringList before{"data.bin", "out", "up"};
        // lib/libx.so links to libx.so.1 beside it, and docs is a link to lib, so docs/readme
        // lands as lib/readme. lib/copy is a hard link (fourth field true) to a file from earlier
        // in the same archive.
        QTest::newRow("links inside, followed")
            << QList<Entry>{{"lib/libx.so.1", "elf"}, {"lib/libx.so", {}, "libx.so.1"}, {"docs", {}, "lib"}, {"docs/readme", "hi"},
                            {"lib/copy", {}, "lib/libx.so.1", true}}
            << "" << before + QStringList{"docs", "lib/", "lib/copy", "lib/libx.so", "lib/libx.so.1", "lib/readme"};
        // "up" points at the parent of the target, so up/x would land outside.
        QTest::newRow("through a link on disk") << QList<Entry>{{"up/x", "x"}} << "指向目标文件夹之外" << before;
        QTest::newRow("through a link on disk to a folder outside") << QList<Entry>{{"out/x", "x"}} << "指向目标文件夹之外" << before;
        QTest::newRow("link through a link on disk") << QList<Entry>{{"l", {}, "out/x"}} << "指向目标文件夹之外" << before;
        QTest::newRow("link up from its own folder") << QList<Entry>{{"a/l", {}, "../../x"}} << "指向目标文件夹之外" << before;
        QTest::newRow("up after down") << QList<Entry>{{"a/b/l", {}, "c/../../x"}} << "指向目标文件夹之外" << before;
        QTest::newRow("absolute link") << QList<Entry>{{"l", {}, "/etc"}} << "指向目标文件夹之外" << before;
        // A hard link may point only at a file the archive itself made, not at one that was
        // already on disk.
        QTest::newRow("hard link to a file on disk") << QList<Entry>{{"copy", {}, "data.bin", true}} << "指向目标文件夹之外" << before;
        QTest::newRow("hard link through a link") << QList<Entry>{{"copy", {}, "out/secret.txt", true}} << "指向目标文件夹之外" << before;
        // data.bin is a file, so a path through it cannot be made and the archive is reported as
        // damaged.
        QTest::newRow("file into a file") << QList<Entry>{{"data.bin/x", "x"}} << "已损坏" << before;
    }
    void linksResolved()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, error);
        QFETCH(QStringList, target);
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("target"));
        TestFiles::write(t + QStringLiteral("/data.bin"), "old");
        TestFiles::write(dir.filePath(QStringLiteral("elsewhere/secret.txt")), "secret");
        // A relative link that points at the target's parent folder.
        QVERIFY(QFile::link(QStringLiteral(".."), t + QStringLiteral("/up")));
        // An absolute link to a folder outside the target that holds secret.txt.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), t + QStringLiteral("/out")));
        const QString archive = dir.filePath(QStringLiteral("a.tar"));
        writeArchive(archive, entries);
        // The core is called directly with a limit of 1 GiB; the result is empty on success and an
        // error text otherwise.
        const QString e = ArchiveCore::unpack(archive, t, {}, qint64(1) << 30);
        QVERIFY2(error.isEmpty() ? e.isEmpty() : e.contains(error), qPrintable(e));
        target.sort();
        QCOMPARE(tree(t), target);
        // Whatever the row, the outside folder keeps just its one file.
        QCOMPARE(tree(dir.filePath(QStringLiteral("elsewhere"))), QStringList{"secret.txt"});
        // Only the successful row made lib/readme, and it holds the data written through the docs
        // link.
        if (error.isEmpty())
            QCOMPARE(TestFiles::read(t + QStringLiteral("/lib/readme")), QByteArray("hi"));
    }

    // A few bytes of archive that unpack to more than the limit, or than the disk
    // holds, are refused before anything is written; the archiver programs take
    // the limit from the program folder's Setting.INI.
    void unpackedSizeIsBounded()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.tar"));
        // hole.bin has no data but a size of 3 MiB (its fifth field), so the archive stays small
        // while it unpacks to just over 3 MiB.
        writeArchive(archive, {{"small.txt", "s"}, {"hole.bin", {}, {}, false, qint64(3) << 20}});
        QVERIFY(QFileInfo(archive).size() < 100000);
        const QString program = dir.filePath(QStringLiteral("program/"));
        QDir().mkpath(program);
        Archivers::installInto(program);
        // A 2 MB limit is below hole.bin's 3 MiB, so the unpack is refused.
        TestFiles::write(program + QStringLiteral("Setting.INI"), "[USER SETTING]\r\nMaxUnpackMB=2\r\n");
        ArchiverRun unpack;
        QVERIFY(!unpack.run(program + QStringLiteral("UnZLib.DLL"), ArchiverRun::extractArguments({}, archive, dir.filePath(QStringLiteral("t")))));
        QVERIFY2(unpack.errorText().contains(QStringLiteral("MaxUnpackMB")), qPrintable(unpack.errorText()));
        // The refusal comes before anything is written, so the target isn't even created.
        QCOMPARE(tree(dir.filePath(QStringLiteral("t"))), QStringList());
        // At 4 MB the same archive fits, and the same ArchiverRun object is used again.
        TestFiles::write(program + QStringLiteral("Setting.INI"), "[USER SETTING]\r\nMaxUnpackMB=4\r\n");
        QVERIFY2(unpack.run(program + QStringLiteral("UnZLib.DLL"), ArchiverRun::extractArguments({}, archive, dir.filePath(QStringLiteral("t")))),
                 qPrintable(unpack.errorText()));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("t/hole.bin"))).size(), qint64(3) << 20);

        // A disk of 1 MB holds no 3 MB.
        TestMount mount;
        // Mounting a small disk may not be possible on this machine; then the rest of the test is
        // skipped with the reason given.
        if (!mount.smallDisk(dir.filePath(QStringLiteral("u")), 1 << 20))
            QSKIP(qPrintable(mount.why()));
        // The limit here is 1 TiB, so only the 1 MiB of free space can cause the refusal.
        const QString e = ArchiveCore::unpack(archive, dir.filePath(QStringLiteral("u")), {}, qint64(1) << 40);
        QVERIFY2(e.contains(QStringLiteral("磁盘空间不足")), qPrintable(e));
        QCOMPARE(tree(dir.filePath(QStringLiteral("u"))), QStringList());
    }

    // An archive that unpacks to more than the floor may unpack to at most
    // MaxRatio times its own size; below the floor any ratio goes. Holes cost
    // neither disk nor time, so the bounds are tried on them.
    void expansionIsBounded_data()
    {
        QTest::addColumn<int>("holeMB");
        QTest::addColumn<bool>("unpacked");
        // Each row's hole sits 16 MB on one side of RatioFloorMB, and the archive holding it stays
        // under 100,000 bytes.
        QTest::newRow("below the floor") << ArchiveCore::RatioFloorMB - 16 << true;
        QTest::newRow("past the floor") << ArchiveCore::RatioFloorMB + 16 << false;
    }
    void expansionIsBounded()
    {
        QFETCH(int, holeMB);
        QFETCH(bool, unpacked);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("a.tar"));
        writeArchive(archive, {{"hole.bin", {}, {}, false, qint64(holeMB) << 20}});
        QVERIFY(QFileInfo(archive).size() < 100000);
        // The 1 TiB limit means MaxUnpackMB plays no part, so only the ratio can refuse.
        const QString e = ArchiveCore::unpack(archive, dir.filePath(QStringLiteral("t")), {}, qint64(1) << 40);
        if (unpacked) {
            QVERIFY2(e.isEmpty(), qPrintable(e));
            QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("t/hole.bin"))).size(), qint64(holeMB) << 20);
        } else {
            // The message names the MaxRatio the core actually uses, so the test follows that
            // constant.
            QVERIFY2(e.contains(QStringLiteral("上限为 %1 倍").arg(ArchiveCore::MaxRatio)), qPrintable(e));
            QCOMPARE(tree(dir.filePath(QStringLiteral("t"))), QStringList());
        }
    }

    // 4 GB of zeros in a 4 MB .tar.gz, under the default MaxUnpackMB: refused by
    // its ratio before the library reads through it.
    void zerosBombRefused()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("zeros.tar.gz"));
        // One entry of 4032 MiB of zeros, a little under 4 GiB.
        TestArchives::zeros(archive, "zeros.bin", 1, qint64(4032) << 20);
        // Under 10 MB packed: a ratio of more than 400.
        QVERIFY2(QFileInfo(archive).size() < (10 << 20), qPrintable(QString::number(QFileInfo(archive).size())));
        const QString target = dir.filePath(QStringLiteral("target"));
        QString why;
        // The time bound shows the refusal happens before all 4 GB are inflated.
        QVERIFY2(Bounded::passes(
                     [&] {
                         ArchiverRun unpack;
                         QVERIFY(!unpack.run(unzlib(), ArchiverRun::extractArguments({}, archive, target)));
                         QVERIFY2(unpack.errorText().contains(QStringLiteral("上限为 %1 倍").arg(ArchiveCore::MaxRatio)),
                                  qPrintable(unpack.errorText()));
                     },
                     &why),
                 qPrintable(why));
        QCOMPARE(tree(target), QStringList());
    }

    // An update as it is shipped: the programs, the templates and a fresh
    // database, which compresses far more than the rest, unpack as they were.
    void updatePackageWithDatabaseUnpacks()
    {
        QTemporaryDir dir;
        // The database and SYS.INI come from the folder named by QN_SHIPPED_DIR, while the
        // programs and templates come from the program folder.
        const QString shipped = qEnvironmentVariable("QN_SHIPPED_DIR") + QLatin1Char('/');
        const QStringList sources{programDir() + QStringLiteral("Brislow"), programDir() + QStringLiteral("UnZLib.DLL"),
                                  programDir() + QStringLiteral("PrintSet"), shipped + QStringLiteral("DataBase"),
                                  shipped + QStringLiteral("SYS.INI")};
        const QString archive = dir.filePath(QStringLiteral("Quillon.rar"));
        ArchiverRun pack;
        // Level 5, with sources that include both files and folders.
        QVERIFY2(pack.run(zlib(), ArchiverRun::compressArguments(5, {}, archive, sources)), qPrintable(pack.errorText()));
        const QString target = dir.filePath(QStringLiteral("target/"));
        ArchiverRun unpack;
        QVERIFY2(unpack.run(unzlib(), ArchiverRun::extractArguments({}, archive, target)), qPrintable(unpack.errorText()));
        // The database has to come back byte for byte.
        QCOMPARE(TestFiles::read(target + QStringLiteral("DataBase/Quillon.db")), TestFiles::read(shipped + QStringLiteral("DataBase/Quillon.db")));
        QCOMPARE(TestFiles::read(target + QStringLiteral("Brislow")), TestFiles::read(programDir() + QStringLiteral("Brislow")));
        // The template folder's whole tree must match its source.
        QCOMPARE(tree(target + QStringLiteral("PrintSet")), tree(programDir() + QStringLiteral("PrintSet")));
    }

    // A few kilobytes of names many folders deep make more folders than any real
    // archive. Each takes a block of the disk and counts against the limit, so the
    // planning stops before it holds more of them than the limit allows.
    void foldersCountAgainstTheLimit()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("deep.tar"));
        QList<Entry> entries;
        // Each name is d<i>/ followed by "a/" 1,000 times and then f: 20 top folders and 20,000
        // nested ones.
        for (int i = 0; i < 20; ++i)
            entries.append({QStringLiteral("d%1/").arg(i) + QStringLiteral("a/").repeated(1000) + QStringLiteral("f"), "x"});
        writeArchive(archive, entries);
        // The names compress well, keeping the archive under 500,000 bytes.
        QVERIFY(QFileInfo(archive).size() < 500000);
        QString why;
        QVERIFY2(Bounded::passes(
                     [&] {
                         // 20,000 folders of 4 KB.
                         const QString e = ArchiveCore::unpack(archive, dir.filePath(QStringLiteral("t")), {}, qint64(64) << 20);
                         QVERIFY2(e.contains(QStringLiteral("MaxUnpackMB")), qPrintable(e));
                     },
                     &why),
                 qPrintable(why));
        // Planning stops before any folder is made.
        QCOMPARE(tree(dir.filePath(QStringLiteral("t"))), QStringList());
    }

    // Entries without a size count too: links, folders, empty files and one name
    // repeated, by the million in a few megabytes, are refused by their number;
    // a few thousand of them by the unpacked size. Nothing is made.
    void everyEntryCounts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxMB");
        QTest::addColumn<QString>("error");
        // A million entries against the 20,000 the message names.
        QTest::newRow("a million links") << "link" << 1000000 << 4096 << "超过 20000 个条目";
        QTest::newRow("a million entries of one name") << "same" << 1000000 << 4096 << "超过 20000 个条目";
        QTest::newRow("a million folders") << "folder" << 1000000 << 4096 << "超过 20000 个条目";
        // 3,000 entries go past a 10 MB limit (10,485,760 bytes) only when each is charged more
        // than about 3,495 bytes, though none of them holds data.
        QTest::newRow("empty files beyond the size limit") << "empty" << 3000 << 10 << "MaxUnpackMB";
        QTest::newRow("links beyond the size limit") << "link" << 3000 << 10 << "MaxUnpackMB";
    }
    void everyEntryCounts()
    {
        QFETCH(QString, kind);
        QFETCH(int, count);
        QFETCH(int, maxMB);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("many.tar.gz"));
        {
            // One entry object is reused and cleared on each pass, so nothing from the previous
            // entry carries over.
            archive_entry *e = archive_entry_new();
            struct archive *w = archive_write_new();
            archive_write_set_format_ustar(w);
            archive_write_add_filter_gzip(w);
            // The fastest gzip level keeps the writing of a million entries short.
            archive_write_set_options(w, "gzip:compression-level=1");
            // The path is encoded in the local file-name encoding for libarchive.
            QCOMPARE(archive_write_open_filename(w, QFile::encodeName(archive).constData()), ARCHIVE_OK);
            for (int i = 0; i < count; ++i) {
                archive_entry_clear(e);
                archive_entry_set_perm(e, 0644);
                const QByteArray n = QByteArray::number(i);
                if (kind == QLatin1String("link")) {
                    archive_entry_set_pathname(e, "l" + n);
                    archive_entry_set_filetype(e, AE_IFLNK);
                    archive_entry_set_symlink(e, "target.txt");
                } else if (kind == QLatin1String("folder")) {
                    archive_entry_set_pathname(e, "d" + n + "/");
                    archive_entry_set_filetype(e, AE_IFDIR);
                } else {
                    // The "same" kind writes one name a million times, and each copy still counts
                    // as an entry.
                    archive_entry_set_pathname(e, kind == QLatin1String("same") ? QByteArray("same.txt") : "f" + n);
                    archive_entry_set_filetype(e, AE_IFREG);
                    // Empty regular files, so the size check can't be the reason for refusal.
                    archive_entry_set_size(e, 0);
                }
                // A header with no data follows each entry, since no entry here has a size.
                QCOMPARE(archive_write_header(w, e), ARCHIVE_OK);
            }
            QCOMPARE(archive_write_close(w), ARCHIVE_OK);
            archive_write_free(w);
            // The writer is freed before the file is read back.
            archive_entry_free(e);
        }
        QVERIFY(QFileInfo(archive).size() < (10 << 20));
        // The limit and message come from the row, and the run must end within the default time
        // bound.
        refusedInBound(archive, maxMB, error);
    }

    // All the work an archive causes counts: a hard link's copy as much as its
    // source, every part of a path resolved, however the entries are named.
    void workIsCounted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("maxMB");
        QTest::addColumn<QString>("error");
        QTest::newRow("a11-hardlink-copies.tar.gz, MaxUnpackMB=100") << "a11" << 100 << "MaxUnpackMB";
        QTest::newRow("19,999 files 1,900 folders deep") << "deep" << 4096 << "工作量太大";
        QTest::newRow("19,997 links each through 2,000 ./") << "dots" << 4096 << "工作量太大";
        // Data inflated and skipped: entries named "." and GNU dump folders carry
        // data nothing is made of.
        QTest::newRow("a20b-dot-data-256m.tar.gz, MaxUnpackMB=100") << "a20b" << 100 << "MaxUnpackMB";
        QTest::newRow("9 GB of zeros under . in 144 gzip members") << "dot-gz" << 4096 << "解压后超过";
        QTest::newRow("9 GB of zeros under . in 144 gzip members, MaxUnpackMB=100") << "dot-gz" << 100 << "MaxUnpackMB";
        QTest::newRow("10 GB of zeros under . as tar.bz2") << "dot-bz2" << 4096 << "解压后超过";
        QTest::newRow("1 TB of zeros under . as tar.bz2") << "tb-bz2" << 4096 << "解压后超过";
        QTest::newRow("a GNU dump folder carrying 256 MB, MaxUnpackMB=100") << "dumpdir" << 100 << "MaxUnpackMB";
        // Paths of about 4,000 bytes, each handed to the system again and again.
        QTest::newRow("19,999 files under 15 folders of 250-character names") << "long" << 4096 << "工作量太大";
        QTest::newRow("19,999 files under 15 folders of 250-character names, MaxUnpackMB=100") << "long" << 100 << "工作量太大";
        // Each decompressor at its price on its dearest data: words cost bzip2
        // twenty times what zeros cost (8.8 MB: 31.5 s; the zip: taken after 18 s).
        QTest::newRow("270 MB of words as bzip2 streams in a tar.bz2 of 8.9 MB") << "bz2-words" << 4096 << "工作量太大";
        QTest::newRow("a zip of ten bzip2 entries of 25 MB of words, 7 MB") << "zip-bz2-words" << 4096 << "工作量太大";
    }
    void workIsCounted()
    {
        QFETCH(QString, kind);
        QFETCH(int, maxMB);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString archive = dir.filePath(QStringLiteral("made.tar"));
        // Some kinds use an archive from the source tree; the others build one in the temporary
        // folder.
        const QString hostile = qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/archiver/");
        if (kind == QLatin1String("a11")) {
            archive = hostile + QStringLiteral("a11-hardlink-copies.tar.gz");
        } else if (kind == QLatin1String("a20b")) {
            archive = hostile + QStringLiteral("a20b-dot-data-256m.tar.gz");
        } else if (kind == QLatin1String("dot-gz")) {
            // 36 entries of 256 MiB of zeros, each named ".": 9 GiB with nothing to make.
            TestArchives::zeros(archive, ".", 36, qint64(256) << 20);
            QVERIFY(QFileInfo(archive).size() < (10 << 20));
        } else if (kind == QLatin1String("dot-bz2")) {
            // 40 × 256 MiB = 10 GiB, compressed with bzip2.
            TestArchives::zeros(archive, ".", 40, qint64(256) << 20, ARCHIVE_FILTER_BZIP2);
        } else if (kind == QLatin1String("tb-bz2")) {
            // One entry of 1 TiB of zeros under bzip2, kept under 2 MB.
            TestArchives::zeros(archive, ".", 1, qint64(1) << 40, ARCHIVE_FILTER_BZIP2);
            QVERIFY(QFileInfo(archive).size() < (2 << 20));
        } else if (kind == QLatin1String("dumpdir")) {
            // An entry of type 'D', a GNU dump folder, carrying 256 MiB of data that makes
            // nothing.
            TestArchives::zeros(archive, "dump/", 1, qint64(256) << 20, ARCHIVE_FILTER_GZIP, 'D');
        } else if (kind == QLatin1String("long")) {
            TestArchives::longPaths(archive);
            QVERIFY(QFileInfo(archive).size() < (1 << 20));
        } else if (kind == QLatin1String("bz2-words")) {
            TestArchives::bzip2Words(archive, 10, 27 << 20);
            QVERIFY(QFileInfo(archive).size() < (10 << 20));
        } else if (kind == QLatin1String("zip-bz2-words")) {
            // This kind is a zip, so it gets its own file name.
            archive = dir.filePath(QStringLiteral("made.zip"));
            TestArchives::zipOfBzip2Words(archive, 10, 25 << 20);
            QVERIFY(QFileInfo(archive).size() < (10 << 20));
        } else if (kind == QLatin1String("deep")) {
            QList<Entry> entries;
            // 1,900 repeats of "a/" make a 3,800-byte folder path that all 19,999 files share.
            const QString folder = QStringLiteral("a/").repeated(1900);
            // 19,999 entries stay just under the 20,000 the count refusal names, so only the work
            // done can refuse them.
            for (int i = 0; i < 19999; ++i)
                entries.append({folder + QStringLiteral("f%1").arg(i), {}});
            writeArchive(archive, entries);
        } else {
            QList<Entry> entries{{QStringLiteral("x"), "x"}};
            // 2,000 repeats of "./" before x make a 4,001-byte link target that leads back to x
            // each time it is resolved.
            const QString through = QStringLiteral("./").repeated(2000) + QStringLiteral("x");
            // Together with x this makes 19,998 entries, again below the entry limit.
            for (int i = 0; i < 19997; ++i)
                entries.append({QStringLiteral("l%1").arg(i), {}, through});
            writeArchive(archive, entries);
        }
        // Ten times what the refusal takes (2.5 s of work); the tar.bz2 once took 31.5 s.
        const bool priced = kind.contains(QLatin1String("words"));
        // The bzip2 rows with words get 25 seconds; all the others get the default bound.
        refusedInBound(archive, maxMB, error, priced ? 25 : Bounded::Seconds);
    }

    // A run stopped by its caller (which kills it) while it unpacks or while it
    // places the files leaves the target as it was: no scratch folder, no part of
    // the archive, the file it was replacing back in place.
    void killedRunLeavesNothing_data()
    {
        QTest::addColumn<bool>("whilePlacing");
        QTest::newRow("while unpacking") << false;
        QTest::newRow("while placing") << true;
    }
    void killedRunLeavesNothing()
    {
        QFETCH(bool, whilePlacing);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("many.tar"));
        // The entry keep.txt replaces a file already in the target, so the test can check the old
        // one is put back.
        QList<Entry> entries{{QStringLiteral("keep.txt"), "new"}};
        // 19,000 files of 1 KB under d make the run long enough to stop it in the middle.
        for (int i = 0; i < 19000; ++i)
            entries.append({QStringLiteral("d/f%1").arg(i), QByteArray(1024, 'x')});
        writeArchive(archive, entries);
        const QString target = dir.filePath(QStringLiteral("target"));
        TestFiles::write(target + QStringLiteral("/keep.txt"), "old");
        ConsoleProcess p(unzlib(), ArchiverRun::extractArguments({}, archive, target));
        // Placing has begun once the archive's folder is there.
        p.OnOutput = [&](ConsoleProcess &sender, const QString &) {
            if (!whilePlacing)
                sender.StopRequested = true;
        };
        // The idle callback checks the disk between outputs, and stops only once d exists in the
        // target.
        p.OnIdle = [&](ConsoleProcess &sender) {
            if (whilePlacing && QFileInfo::exists(target + QStringLiteral("/d")))
                sender.StopRequested = true;
        };
        p.Run();
        // An exit code of -1 marks a killed run.
        QCOMPARE(p.exitCode(), -1);   // killed, not ended by itself
        // The target may take time to come back to its earlier state, so it is polled for up to 30
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(tree(target), QStringList{"keep.txt"}, 30000);
        QCOMPARE(TestFiles::read(target + QStringLiteral("/keep.txt")), QByteArray("old"));
    }

    // What a run killed with its guard left is taken back by the next unpacking
    // into the same folder, from the run's journal.
    void leftoversTakenBackByTheNextRun()
    {
        QTemporaryDir dir;
        // The path is made canonical so the journalled paths hold no link that may be in the
        // temporary folder's path.
        const QString target = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/target");
        TestFiles::write(target + QStringLiteral("/keep.txt"), "old");
        // A dot-named scratch folder inside the target, like the one an unpack leaves behind.
        const QString scratch = target + QStringLiteral("/.unzlib-left01");
        QVERIFY(QDir().mkpath(scratch));
        {
            // Each step is written to the journal before it is done on disk, so the journal always
            // covers what exists.
            UnpackJournal journal(scratch);
            QVERIFY(journal.isOpen());
            QVERIFY(journal.note({UnpackJournal::Done::Folder, target + QStringLiteral("/d"), {}}));
            QVERIFY(QDir().mkdir(target + QStringLiteral("/d")));
            QVERIFY(journal.note({UnpackJournal::Done::Made, target + QStringLiteral("/d/f"), {}}));
            TestFiles::write(target + QStringLiteral("/d/f"), "half");
            // The old keep.txt is moved into the scratch folder, and the journal records where it
            // went.
            QVERIFY(journal.note({UnpackJournal::Done::SetAside, target + QStringLiteral("/keep.txt"), scratch + QStringLiteral("/old1")}));
            QVERIFY(QFile::rename(target + QStringLiteral("/keep.txt"), scratch + QStringLiteral("/old1")));
            // A new keep.txt is made in its place; after this the run looks half finished.
            QVERIFY(journal.note({UnpackJournal::Done::Made, target + QStringLiteral("/keep.txt"), {}}));
            TestFiles::write(target + QStringLiteral("/keep.txt"), "new");
        }   // the run ends here, without its commit
        const QString archive = dir.filePath(QStringLiteral("a.tar"));
        writeArchive(archive, {{QStringLiteral("other.txt"), "o"}});
        // An unrelated archive unpacked into the same target must first undo the journalled steps:
        // remove d and d/f, put the old keep.txt back, and remove the scratch folder.
        QCOMPARE(ArchiveCore::unpack(archive, target, {}, qint64(1) << 30), QString());
        // Only the restored file and the new entry remain.
        QCOMPARE(tree(target), (QStringList{"keep.txt", "other.txt"}));
        QCOMPARE(TestFiles::read(target + QStringLiteral("/keep.txt")), QByteArray("old"));
    }

    // Names as long as a path may be are refused with a part of the name, not all
    // of it.
    void longNamesAreCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // A single 4,095-byte name, too long once the target path comes before it.
        QTest::newRow("one part of 4,095 bytes, too long with the target before it") << QString(4095, QLatin1Char('n')) << "名称太长";
        // 8 + 4,087 = 4,095 bytes; its "../../" is reported first.
        QTest::newRow("4,095 bytes leading out") << "a/../../" + QString(4087, QLatin1Char('n')) << "指向目标文件夹之外";
        // 4,096 bytes, one more than the row above.
        QTest::newRow("4,096 bytes") << QString(4096, QLatin1Char('n')) << "名称太长";
    }
    void longNamesAreCut()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("long.tar"));
        writeArchive(archive, {{name, "x"}});
        const QString e = ArchiveCore::unpack(archive, dir.filePath(QStringLiteral("t")), {}, qint64(1) << 30);
        QVERIFY2(e.contains(error), qPrintable(e));
        // Under 200 characters: the message quotes only part of the name.
        QVERIFY2(e.size() < 200, qPrintable(e));
        QCOMPARE(tree(dir.filePath(QStringLiteral("t"))), QStringList());
    }

    // A failure while the files are moved into place takes back what was moved.
    void failureTakesBackWhatWasPlaced()
    {
        QTemporaryDir dir;
        const QString t = dir.filePath(QStringLiteral("target"));
        TestFiles::write(t + QStringLiteral("/first.txt"), "old");
        const QString archive = dir.filePath(QStringLiteral("a.tar"));
        // A 300-character name is longer than the 255 bytes common file systems allow for one
        // name, so that entry fails after the entries before it.
        writeArchive(archive, {{"first.txt", "new"}, {"dir/second.txt", "2"}, {QString(300, QLatin1Char('n')) + ".txt", "long"}});
        ArchiverRun unpack;
        QVERIFY(!unpack.run(unzlib(), ArchiverRun::extractArguments({}, archive, t)));
        QVERIFY(!unpack.errorText().isEmpty());
        // dir/second.txt and its folder are removed, and the scratch folder is gone too.
        QCOMPARE(tree(t), QStringList{"first.txt"});
        // first.txt is back with its old contents.
        QCOMPARE(TestFiles::read(t + QStringLiteral("/first.txt")), QByteArray("old"));
    }

    // The result rule against a program that says what the test wants.
    void resultRule_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        // The stub's output and exit code stand in for the archiver, and the rows show what
        // ArchiverRun::run returns for each.
        QTest::newRow("progress, exit 0") << "echo 50%; echo 100%; exit 0" << true;
        // An error after the progress fails the run even with exit 0; the sleep keeps the order of
        // stdout and stderr.
        QTest::newRow("progress then error") << "echo 50%; sleep 0.05; echo bad >&2; exit 0" << false;
        // Progress after an earlier error counts as success.
        QTest::newRow("error then progress") << "echo bad >&2; sleep 0.05; echo 100%; exit 0" << true;
        QTest::newRow("progress, non-zero exit") << "echo 100%; exit 3" << false;
        QTest::newRow("only errors") << "echo bad >&2; exit 1" << false;
        // Exit 0 with no output at all is still a failure.
        QTest::newRow("silent success") << "exit 0" << false;
    }
    void resultRule()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        ArchiverRun run;
        // The argument "x" is ignored by the stub.
        QCOMPARE(run.run(stub(dir, script), {QStringLiteral("x")}), ok);
    }

    void missingProgram()
    {
        ArchiverRun run;
        // A program that can't be started makes run return false.
        QVERIFY(!run.run(QStringLiteral("/nonexistent/UnZLib.DLL"), {QStringLiteral("x")}));
    }

    void stopKillsTheChild()
    {
        QTemporaryDir dir;
        // exec replaces the shell with sleep, so killing the process ends the sleep itself and the
        // run doesn't have to wait 30 seconds.
        ConsoleProcess p(stub(dir, QStringLiteral("echo 1%; exec sleep 30")), {});
        bool terminated = false;
        // The stop is asked for on the first output, "1%".
        p.OnOutput = [](ConsoleProcess &sender, const QString &) { sender.StopRequested = true; };
        p.OnTerminated = [&](ConsoleProcess &) { terminated = true; };
        p.Run();
        // The termination callback has run by the time Run returns.
        QVERIFY(terminated);
        // Running is false once Run returns.
        QVERIFY(!p.Running);
        QCOMPARE(p.exitCode(), -1);   // killed, not ended by itself
    }
};

QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
