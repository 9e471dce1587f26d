/*
 * Checks TOBRARCompress, which runs archiver programs found in the program folder, and the
 * single-file design container written by ZipPackFile, ZipBuildPackage and ZipCompressStream and
 * read back by ZipUnpackFile. initTestCase points AppPath and TempPath into a temporary directory
 * and installs a Prompt handler that records each message instead of showing it. init clears that
 * record and calls Archivers::installInto before each test, so a program that one test replaced or
 * deleted is in place again for the next. Replacements are small shell scripts under the program's
 * own name, letting a test see the arguments passed or force error output.
 */
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/RarCompress.h"
#include "foundation/ZipFile.h"
#include "platform/db/DataSet.h"
#include "platform/text/Gbk.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/TestFiles.h"
#include <QtTest>
#include <zlib.h>

// The archiver component on the program folder's programs (real ones and a
// stub), and the single-file container.
class TestArchiveHelpers : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every Prompt message raised during the current test, stored as caption, a bar, then text;
    // init empties it.
    QStringList m_messages;

    // All test files live under the temporary directory, which QTemporaryDir removes when the test
    // object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Replaces a program of the folder by a script.
    void stubProgram(const QString &name, const QByteArray &script)
    {
        // AppPath already ends in a slash, so plain concatenation gives the path the component
        // looks up for that program.
        const QString p = AppPath + name;
        // The old file is removed first so the script is written as a new file rather than into
        // the program it replaces.
        QFile::remove(p);
        TestFiles::write(p, "#!/bin/sh\n" + script + "\n");
        // Owner-only read, write and execute: without the execute bit the script could not be
        // started as a program.
        QFile(p).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The trailing slash matters because program paths and TempPath are formed by appending
        // names to AppPath.
        AppPath = path(QStringLiteral("app/"));
        TempPath = AppPath + QStringLiteral("Temp/");
        QDir().mkpath(TempPath);
        Prompt::Handlers h;
        // Answering Ok to every message keeps a test from waiting on a dialog, and the record lets
        // missingProgramAborts compare the exact text.
        h.message = [this](const QString &text, const QString &caption, Prompt::Icon, int, Prompt::Button) {
            m_messages << caption + QLatin1Char('|') + text;
            return Prompt::Ok;
        };
        Prompt::install(h);
    }
    void init()
    {
        m_messages.clear();
        Archivers::installInto(AppPath);
    }

    void commandLineOfCompress()
    {
        // The stub appends each argument it receives, one per line, to ZLib.DLL.args beside itself
        // ($0 is the script's own path), then prints 100% as its progress output.
        stubProgram(QStringLiteral("ZLib.DLL"), "for a in \"$@\"; do echo \"$a\" >> \"$0.args\"; done; echo 100%");
        TOBRARCompress rar;
        rar.CompressLevel = 5;
        rar.Password = QStringLiteral("pw");
        rar.RARFileName = path(QStringLiteral("out dir/a.rar"));
        rar.SourceFiles = {path(QStringLiteral("1.txt")), path(QStringLiteral("2.txt"))};
        QVERIFY(rar.Compress());
        // Arguments must arrive in this order, each as one argument: a, -y, the level as -m5, the
        // password joined to -p, -ep1, the archive, then the sources; the space in out dir must
        // not split the archive path.
        QCOMPARE(QString::fromUtf8(TestFiles::read(AppPath + QStringLiteral("ZLib.DLL.args"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"a", "-y", "-m5", "-ppw", "-ep1", path(QStringLiteral("out dir/a.rar")),
                              path(QStringLiteral("1.txt")), path(QStringLiteral("2.txt"))}));
    }

    void onlyErrorOutputFails_data()
    {
        QTest::addColumn<bool>("compress");
        QTest::newRow("Compress") << true;
        QTest::newRow("Extract") << false;
    }
    void onlyErrorOutputFails()
    {
        QFETCH(bool, compress);
        // The stub exits 0 and writes only to standard error, so the call has to fail on the error
        // output alone, not on the exit code.
        stubProgram(compress ? QStringLiteral("ZLib.DLL") : QStringLiteral("UnZLib.DLL"), "echo 'CRC failed' >&2; exit 0");
        TOBRARCompress rar;
        rar.RARFileName = path(QStringLiteral("x.rar"));
        rar.UnPath = path(QStringLiteral("u/"));
        rar.SourceFiles = {path(QStringLiteral("1.txt"))};
        QVERIFY(!(compress ? rar.Compress() : rar.Extract()));
        // errorText holds that output without the newline that echo added.
        QCOMPARE(rar.errorText(), QStringLiteral("CRC failed"));
    }

    void missingProgramAborts_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("ZLib.DLL") << "ZLib.DLL";
        QTest::newRow("UnZLib.DLL") << "UnZLib.DLL";
    }
    void missingProgramAborts()
    {
        QFETCH(QString, program);
        // With the needed program gone, the call throws AbortOperation rather than returning
        // false, after raising one message.
        QFile::remove(AppPath + program);
        TOBRARCompress rar;
        bool aborted = false;
        try {
            // The row's program name picks Compress or Extract; the result is discarded because
            // only the throw is checked.
            program == QLatin1String("ZLib.DLL") ? rar.Compress() : rar.Extract();
        } catch (const AbortOperation &) {
            aborted = true;
        }
        QVERIFY(aborted);
        // Exactly one message: caption 错误 and a text naming the missing program file.
        QCOMPARE(m_messages, QStringList{QStringLiteral("错误|在当前目录没找到 %1 文件!").arg(program)});
    }

    void roundTripWithProgress()
    {
        // 500000 bytes of one letter with the real programs, large enough that OnCompressing is
        // called at least once.
        TestFiles::write(path(QStringLiteral("src/a.txt")), QByteArray(500000, 'a'));
        TOBRARCompress pack;
        pack.Password = QStringLiteral("807214");
        pack.RARFileName = path(QStringLiteral("p.rar"));
        pack.SourceFiles = {path(QStringLiteral("src/a.txt"))};
        QList<int> progress;
        // Collects each value reported while compressing; the console argument is not used here.
        pack.OnCompressing = [&](TRedirectedConsole &, int p) { progress << p; };
        QVERIFY2(pack.Compress(), qPrintable(pack.errorText()));
        QVERIFY(!progress.isEmpty());

        TOBRARCompress unpack;
        unpack.Password = QStringLiteral("807214");
        unpack.RARFileName = pack.RARFileName;
        unpack.UnPath = path(QStringLiteral("dest/"));
        QVERIFY2(unpack.Extract(), qPrintable(unpack.errorText()));
        QCOMPARE(TestFiles::read(path(QStringLiteral("dest/a.txt"))), QByteArray(500000, 'a'));
        // Same archive with another password: Extract must report failure.
        unpack.Password = QStringLiteral("wrong");
        QVERIFY(!unpack.Extract());
    }

    // The container: password rule, stored name, levels, damaged files.
    void container_data()
    {
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("opens");
        // Packing always uses the password secret: a value with blanks around it still opens, an
        // empty or different one does not when protected, and an unprotected container ignores the
        // password given.
        QTest::newRow("protected, same password") << true << " secret " << 2 << true;
        QTest::newRow("protected, wrong password") << true << "other" << 2 << false;
        QTest::newRow("protected, empty password") << true << "" << 3 << false;
        QTest::newRow("unprotected, any password") << false << "other" << 4 << true;
        // Level 1 stores without compression; level 9 is outside the known levels and must still
        // pack and open.
        QTest::newRow("stored, no compression") << false << "" << 1 << true;
        QTest::newRow("unknown level is fastest") << true << "secret" << 9 << true;
    }
    void container()
    {
        QFETCH(bool, isProtected);
        QFETCH(QString, password);
        QFETCH(int, level);
        QFETCH(bool, opens);
        // Chinese text plus 10000 z bytes: multibyte content must come back unchanged, and the run
        // of equal bytes gives the compressor something to shrink.
        QByteArray design = "<design>报表</design>";
        design += QByteArray(10000, 'z');
        TestFiles::write(path(QStringLiteral("c/a.fr3")), design);
        // The packing password is fixed so rows differ only in protection, level and the password
        // used to unpack.
        QVERIFY(ZipPackFile(path(QStringLiteral("c/a.fr3")), path(QStringLiteral("c/a.fr7")), QStringLiteral("secret"), level,
                            isProtected));
        const QString target = path(QStringLiteral("c/out/"));
        QDir().mkpath(target);
        // A file left by an earlier row would otherwise satisfy the existence check below.
        QFile::remove(target + QStringLiteral("a.fr3"));
        QCOMPARE(ZipUnpackFile(path(QStringLiteral("c/a.fr7")), target, QString(), password), opens);
        QCOMPARE(QFileInfo::exists(target + QStringLiteral("a.fr3")), opens);
        if (opens)
            QCOMPARE(TestFiles::read(target + QStringLiteral("a.fr3")), design);
    }

    void containerTrailer()
    {
        // Layout read back here: the content, then an INI-style trailer, then the trailer's length
        // as 4 little-endian bytes; with content abc (3 bytes) the length must equal the total
        // size minus 3 minus 4.
        const QByteArray package = ZipBuildPackage("abc", QStringLiteral("设计.fr3"), QStringLiteral("p"), true);
        const quint32 length = qFromLittleEndian<quint32>(package.constData() + package.size() - 4);
        QCOMPARE(package.left(3), QByteArray("abc"));
        QCOMPARE(qsizetype(length), package.size() - 3 - 4);
        const QByteArray ini = package.mid(3, length);
        // Trailer lines are CRLF-separated under [file1]; filesize is the content's 3 bytes and
        // isjm=1 follows from the protected flag passed as true.
        QVERIFY(ini.startsWith("[file1]\r\nfilename="));
        QVERIFY(ini.contains("\r\npassword=p\r\nfilesize=3\r\nfileDate="));
        QVERIFY(ini.contains("\r\nisjm=1\r\n"));
        QByteArray back;
        // Compressing the whole package at level 3 and inflating it with the original size as the
        // expected length gives the same bytes back.
        QVERIFY(ZipDecompressStream(ZipCompressStream(package, 3), back, package.size()));
        QCOMPARE(back, package);
    }

    // A design packed on Chinese Windows: the trailer's name is GBK, as the
    // platform's INI writer wrote it, and unpacks under its true name.
    void containerMadeOnWindows()
    {
        const QByteArray design = "<design/>";
        // Built by hand in the layout ZipBuildPackage produces: the stored name in GBK, filesize 9
        // for the 9-byte design, an empty password and isjm=0, followed by the trailer length as 4
        // little-endian bytes.
        const QByteArray trailer = "[file1]\r\nfilename=" + Gbk::fromUnicode(QStringLiteral("顺丰速运.fr3"))
                                   + "\r\npassword=\r\nfilesize=9\r\nfileDate=2024-3-7 10:00:00\r\nisjm=0\r\n";
        char length[4];
        qToLittleEndian<quint32>(quint32(trailer.size()), length);
        const QString archive = path(QStringLiteral("w/a.fr7"));
        TestFiles::write(archive, ZipCompressStream(design + trailer + QByteArray(length, 4), 2));
        // No password is given and none is needed since isjm=0; the file must be written under the
        // name decoded from GBK.
        QVERIFY(ZipUnpackFile(archive, path(QStringLiteral("w/")), QString(), QString()));
        QCOMPARE(TestFiles::read(path(QStringLiteral("w/顺丰速运.fr3"))), design);
    }

    void containerFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("cut off") << "cut";
        QTest::newRow("not zlib") << "garbage";
        QTest::newRow("stored name leads out") << "escape";
        QTest::newRow("inflates past the limit") << "swell";
        QTest::newRow("inflates past what memory holds") << "bomb";
    }
    void containerFailures()
    {
        // Each kind prepares f/x.fr7 differently, then the unpack must fail, leave f/out empty and
        // create nothing outside it; missing writes nothing, so the archive is simply absent.
        QFETCH(QString, kind);
        const QString archive = path(QStringLiteral("f/x.fr7"));
        QDir().mkpath(path(QStringLiteral("f/out")));
        QFile::remove(archive);
        if (kind == QLatin1String("cut")) {
            TestFiles::write(path(QStringLiteral("f/a.fr3")), QByteArray(50000, 'q'));
            // A valid unprotected container, then cut to half its size so the compressed stream
            // ends early.
            QVERIFY(ZipPackFile(path(QStringLiteral("f/a.fr3")), archive, {}, 3, false));
            QFile f(archive);
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == QLatin1String("garbage")) {
            TestFiles::write(archive, "not a container");
        } else if (kind == QLatin1String("escape")) {
            // A well-formed container whose stored name climbs out of the target folder with ../.
            TestFiles::write(archive, ZipCompressStream(ZipBuildPackage("x", QStringLiteral("../escaped.fr3"), {}, false), 3));
        } else if (kind == QLatin1String("swell")) {
            // Lowers the unpack limit to 2 MB through the settings file; the 3 MB of zeros below
            // exceed it while compressing to under 20000 bytes.
            TestFiles::write(AppPath + QStringLiteral("Setting.INI"), "[USER SETTING]\r\nMaxUnpackMB=2\r\n");
            TestFiles::write(archive, ZipCompressStream(ZipBuildPackage(QByteArray(3 << 20, '\0'), QStringLiteral("a.fr3"), {}, false), 4));
            QVERIFY(QFileInfo(archive).size() < 20000);
        } else if (kind == QLatin1String("bomb")) {
            // 1 GB of nothing in a megabyte, under the default limit of 4 GB.
            QFile f(archive);
            QVERIFY(f.open(QIODevice::WriteOnly));
            z_stream z{};
            QCOMPARE(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
            const QByteArray zeros(1 << 20, '\0');
            QByteArray out(1 << 16, Qt::Uninitialized);
            // Feeds 1 MiB of zeros to deflate 1025 times (mb runs 0 to 1024), about 1 GiB of
            // input, finishing the stream on the last pass.
            for (int mb = 0; mb <= 1024; ++mb) {
                z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
                z.avail_in = uInt(zeros.size());
                const int flush = mb == 1024 ? Z_FINISH : Z_NO_FLUSH;
                // Drains output in 64 KiB blocks; a block left partly empty means deflate has
                // taken all input for this pass.
                do {
                    z.next_out = reinterpret_cast<Bytef *>(out.data());
                    z.avail_out = uInt(out.size());
                    deflate(&z, flush);
                    f.write(out.constData(), out.size() - z.avail_out);
                } while (z.avail_out == 0);
            }
            deflateEnd(&z);
            f.close();
            // 2 << 20 is 2 MiB: the file stays that small while it inflates to about 1 GiB.
            QVERIFY(QFileInfo(archive).size() < (2 << 20));
        }
        QString why;
        // The unpack runs inside Bounded::passes, whose failure reason lands in why and is printed
        // with the check.
        QVERIFY2(Bounded::passes([&] { QVERIFY(!ZipUnpackFile(archive, path(QStringLiteral("f/out/")), QString(), QString())); }, &why),
                 qPrintable(why));
        // The lowered limit is removed before the remaining checks so it does not carry into later
        // rows.
        QFile::remove(AppPath + QStringLiteral("Setting.INI"));
        QVERIFY(QDir(path(QStringLiteral("f/out"))).isEmpty());
        // escaped.fr3 would appear in f/ had the ../ in the stored name been followed.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("f/escaped.fr3"))));
    }
};

QTEST_GUILESS_MAIN(TestArchiveHelpers)
#include "tst_archivehelpers.moc"
