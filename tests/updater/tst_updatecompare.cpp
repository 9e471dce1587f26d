/*
 * Tests the update comparison and its helpers without a network. VersionList::Compare runs on
 * local and server lists built from lines, along with the conversion errors it throws and its
 * behaviour on hostile lists under Bounded limits. Other cases cover stamp comparison, size text,
 * UpdateGuard's path refusals and PendingMoves applied at a later start. Every list goes through
 * GBK bytes and IniFile::fromBytes, as a list read from a file would.
 */
#include "platform/ini/IniFile.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/UpdateGuard.h"
#include "platform/text/Gbk.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include "updater/versionlist/VersionList.h"
#include <QTemporaryDir>
#include <QtTest>

using Files = QList<UpdateFile>;
// Registers UpdateFile as a metatype so it can be held in a QVariant.
Q_DECLARE_METATYPE(UpdateFile)

namespace {

IniFile listOf(const QStringList &lines)
{
    // The lines are joined with CRLF and encoded as GBK before parsing; an empty QStringList gives
    // empty bytes, which is a list with no sections.
    return IniFile::fromBytes(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n"))));
}

// Turns the result into one comparable string, name|Ver|path per file joined by "; ", so that a
// failing QCOMPARE shows every file; no files give "".
QString describe(const Files &files)
{
    QStringList out;
    for (const UpdateFile &f : files)
        out << f.FileName + QLatin1Char('|') + f.Ver + QLatin1Char('|') + f.FilePath;
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestUpdateCompare : public QObject {
    Q_OBJECT
private slots:
    void compare_data();
    void compare();
    void conversionErrors_data();
    void conversionErrors();
    void hostileLists_data();
    void hostileLists();
    void longListsStayLinear();
    void stamps_data();
    void stamps();
    void formatSize_data();
    void formatSize();
    void refusal_data();
    void refusal();
    void pendingMoves();
};

void TestUpdateCompare::compare_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QString>("expected");

    // The local list is at V3.22 with both files stamped at 10:00:00 exactly.
    const QStringList local322 = {"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\Quillon=2026-01-05 10:00:00",
                                  "WBQ\\help.chm=2026-01-05 10:00:00"};
    // Within the same version only the entry whose stamp is newer is listed, and its Ver column
    // holds the server's stamp instead of a version.
    QTest::newRow("same version, one newer stamp")
        << local322
        << QStringList{"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\Quillon=2026-01-05 10:00:01", "WBQ\\help.chm=2026-01-05 10:00:00"}
        << "Quillon|2026-01-05 10:00:01|WBQ\\Quillon";
    QTest::newRow("older server stamp takes nothing")
        << local322 << QStringList{"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\Quillon=2025-12-31 23:59:59"} << "";
    // The local version's section is still compared by stamp (help.chm is newer, Quillon equal).
    // The sections V3.23 and V3.24 are taken whole, with the section name as Ver.
    QTest::newRow("two versions ahead")
        << local322
        << QStringList{"[Config]", "Ver=V3.24", "[V3.22]", "WBQ\\help.chm=2026-02-01 00:00:00", "WBQ\\Quillon=2026-01-05 10:00:00",
                       "[V3.23]", "WBQ\\a.dat=2026-02-02 00:00:00", "[V3.24]", "WBQ\\Quillon.rar=2026-02-03 00:00:00"}
        << "help.chm|2026-02-01 00:00:00|WBQ\\help.chm; a.dat|V3.23|WBQ\\a.dat; Quillon.rar|V3.24|WBQ\\Quillon.rar";
    QTest::newRow("server list empty") << local322 << QStringList{} << "";
    QTest::newRow("error page instead of a list") << local322 << QStringList{"<html><body>404</body></html>"} << "";
    // Minor 1 is below the local 22, so nothing is listed even though the major number rose.
    QTest::newRow("minor number only: V4.01 lists nothing")
        << local322 << QStringList{"[Config]", "Ver=V4.01", "[V4.01]", "WBQ\\Quillon=2026-03-01 00:00:00"} << "";
    // Minor 23 is above 22, so the section V4.23 is visited, under the server's major number.
    QTest::newRow("major taken from the server")
        << local322 << QStringList{"[Config]", "Ver=V4.23", "[V4.23]", "WBQ\\x.exe=2026-03-01 00:00:00"} << "x.exe|V4.23|WBQ\\x.exe";
    // The a.exe first met in V3.23 is dropped and the later one is appended at the end, which puts
    // b.exe first.
    QTest::newRow("same name in two folders: last visit wins, at the end")
        << local322
        << QStringList{"[Config]", "Ver=V3.24", "[V3.23]", "WBQ\\a.exe=1", "WBQ\\b.exe=1", "[V3.24]", "WBQ\\new\\a.exe=1"}
        << "b.exe|V3.23|WBQ\\b.exe; a.exe|V3.24|WBQ\\new\\a.exe";
    QTest::newRow("key missing locally is listed")
        << local322 << QStringList{"[Config]", "Ver=V3.22", "[V3.22]", "WBQ\\new.dll=2000-01-01 00:00:00"}
        << "new.dll|2000-01-01 00:00:00|WBQ\\new.dll";
    // Lower-case section and key names still match, and a name of more than thirty characters
    // comes back untruncated.
    QTest::newRow("keys ignore case, names kept whole")
        << local322
        << QStringList{"[config]", "ver=V3.23", "[v3.23]", "WBQ\\a very long file name that is longer than thirty.exe=1"}
        << "a very long file name that is longer than thirty.exe|V3.23|WBQ\\a very long file name that is longer than thirty.exe";
    // With no local version the visit starts from minor 0, so both V3.0 and V3.1 are taken; a key
    // without a folder keeps the bare key as its path.
    QTest::newRow("local list without a version visits from 0")
        << QStringList{} << QStringList{"[Config]", "Ver=V3.1", "[V3.0]", "a=1", "[V3.1]", "WBQ\\b=1"} << "a|V3.0|a; b|V3.1|WBQ\\b";
}

void TestUpdateCompare::compare()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, server);
    QFETCH(QString, expected);
    QCOMPARE(describe(VersionList::Compare(listOf(local), listOf(server))), expected);
}

void TestUpdateCompare::conversionErrors_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("server");
    QTest::addColumn<QString>("english");

    // The error text quotes only the minor part that failed to convert: "2x" from "V3.2x".
    QTest::newRow("server minor not a number")
        << QStringList{"[Config]", "Ver=V3.22"} << QStringList{"[Config]", "Ver=V3.2x"} << "'2x' is not a valid integer value";
    QTest::newRow("local minor not a number")
        << QStringList{"[Config]", "Ver=V3.22beta"} << QStringList{"[Config]", "Ver=V3.23"} << "'22beta' is not a valid integer value";
    // A local stamp left empty cannot be read as a date and time once the server's entry is
    // compared against it.
    QTest::newRow("empty stamp in the current section")
        << QStringList{"[Config]", "Ver=V3.22", "[V3.22]", "a="} << QStringList{"[Config]", "Ver=V3.22", "[V3.22]", "a=2026-01-01"}
        << "'' is not a valid date and time";
}

void TestUpdateCompare::conversionErrors()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, server);
    QFETCH(QString, english);
    try {
        VersionList::Compare(listOf(local), listOf(server));
        // Reached only if Compare returned instead of throwing.
        QFAIL("no conversion error");
    } catch (const VersionConversionError &e) {
        QCOMPARE(e.english, english);
        // Besides the English text, each error carries a Chinese one.
        QVERIFY(!e.chinese.isEmpty());
    }
}

// Version lists that once kept the comparison counting for hours: a file holds the
// local list, a zero byte and the server's list. The comparison walks the sections
// the server's list holds, so a wide span of versions costs nothing; a minor part
// the comparison cannot count past is refused like one that is no number.
void TestUpdateCompare::hostileLists_data()
{
    QTest::addColumn<QByteArray>("lists");
    QTest::addColumn<QString>("english");   // empty: compared without an error
    QTest::addColumn<QString>("expected");
    const auto file = [](const char *name) {
        // A data file that cannot be read yields "missing". That holds no zero byte, so
        // hostileLists fails at its zero check instead of passing on empty lists.
        QFile f(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/versionlist/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    QTest::newRow("wide-range.txt") << file("wide-range.txt") << "'2147483647' is not a valid integer value" << "";
    QTest::newRow("range-100k.txt") << file("range-100k.txt") << "" << "";
    const auto pair = [](const QByteArray &local, const QByteArray &server) { return local + '\0' + server; };
    // V3.2147483646 and V3.23 are above the local 22 and are listed by ascending minor number, not
    // by file order. V3.024 is not listed and V3.21 is below 22.
    QTest::newRow("wide range with sections")
        << pair("[Config]\r\nVer=V3.22\r\n",
                "[Config]\r\nVer=V3.2147483646\r\n[V3.2147483646]\r\nWBQ\\a=1\r\n[V3.23]\r\nWBQ\\b=1\r\n"
                "[V3.024]\r\nWBQ\\c=1\r\n[V3.21]\r\nWBQ\\d=1\r\n")
        << "" << "b|V3.23|WBQ\\b; a|V3.2147483646|WBQ\\a";
    // 99999999999 does not fit in an int, so it is refused with the same text as a minor that is
    // no number.
    QTest::newRow("minor beyond an integer") << pair("[Config]\r\nVer=V3.22\r\n", "[Config]\r\nVer=V3.99999999999\r\n")
                                             << "'99999999999' is not a valid integer value" << "";
    // 10 MB: the server's list, then five million lines of "=".
    QTest::newRow("5 million lines of \"=\"")
        << pair("[Config]\r\nVer=V3.22\r\n", "[Config]\nVer=V3.23\n[V3.23]\nWBQ\\a=1\n" + QByteArray("=\n").repeated(5'000'000))
        << "" << "a|V3.23|WBQ\\a";
    // 280,000 sections of a file each: 5.4 s to compare, and the updater listed
    // and checked every file for 27 s more.
    QTest::newRow("280,000 sections") << pair("[Config]\r\nVer=V3.1\r\n", MadeFiles::versionList())
                                      << "文件 LiveUpInfo.txt 读取起来工作量太大（要升级的文件超出上限），可能已损坏或是特意构造的，已拒绝读取"
                                      << "";
}

void TestUpdateCompare::hostileLists()
{
    QFETCH(QByteArray, lists);
    QFETCH(QString, english);
    QFETCH(QString, expected);
    // The zero byte separates the two lists: left of it is the local list, right of it the
    // server's. Requiring zero > 0 rejects an empty local part and "missing".
    const qsizetype zero = lists.indexOf('\0');
    QVERIFY(zero > 0);
    QString why;
    // Bounded::passes runs the block under its limits and, on failure, writes what ran out into
    // why.
    QVERIFY2(Bounded::passes(
                 [&] {
                     const IniFile local = IniFile::fromBytes(lists.left(zero));
                     const IniFile server = IniFile::fromBytes(lists.mid(zero + 1));
                     QString error;
                     Files files;
                     try {
                         files = VersionList::Compare(local, server);
                     } catch (const VersionConversionError &e) {
                         error = e.english;
                         // A value that is no number is translated; a list refused is said in Chinese already.
                         QVERIFY(e.chinese.contains(QStringLiteral("不是一个有效的整数")) || e.chinese == e.english);
                     }
                     // error stays empty when Compare returns, which matches the rows whose
                     // english column is "".
                     QCOMPARE(error, english);
                     QCOMPARE(describe(files), expected);
                 },
                 &why),
             qPrintable(why));
}

// As many files as an update may list, half of them listed twice: removing a
// file listed twice by searching the list would take a minute; the bound only
// catches that.
void TestUpdateCompare::longListsStayLinear()
{
    QStringList server = {"[Config]", "Ver=V3.24", "[V3.23]"};
    for (int i = 0; i < 30000; ++i)
        server << QStringLiteral("WBQ\\f%1.dat=1").arg(i);
    server << "[V3.24]";
    for (int i = 0; i < 30000; i += 2)
        server << QStringLiteral("WBQ\\new\\f%1.dat=1").arg(i);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     const Files files = VersionList::Compare(listOf({"[Config]", "Ver=V3.22"}), listOf(server));
                     // The count stays 30,000: 15,000 odd-numbered files kept in place and 15,000
                     // even-numbered ones moved to the end. That is why f1 comes first and
                     // new\f29998 last.
                     QCOMPARE(files.size(), 30000);
                     QCOMPARE(files.first().FilePath, QStringLiteral("WBQ\\f1.dat"));
                     QCOMPARE(files.last().FilePath, QStringLiteral("WBQ\\new\\f29998.dat"));
                 },
                 &why),
             qPrintable(why));
}

void TestUpdateCompare::stamps_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("newer");

    QTest::newRow("one second later") << "2026-01-05 10:00:01" << "2026-01-05 10:00:00" << true;
    QTest::newRow("equal") << "2026-01-05 10:00:00" << "2026-01-05 10:00:00" << false;
    QTest::newRow("earlier") << "2026-01-04 23:59:59" << "2026-01-05 00:00:00" << false;
    // A local stamp of "0" marks a file missing locally; even a remote stamp from 1900 counts as
    // newer.
    QTest::newRow("missing locally") << "1900-01-01 00:00:00" << "0" << true;
    // A date without a time is earlier than none of the previous day, so it counts as newer than
    // 23:59:59 of that day.
    QTest::newRow("date without time") << "2026-01-06" << "2026-01-05 23:59:59" << true;
    QTest::newRow("unpadded date") << "2026-1-5 9:00:00" << "2026-01-05 08:59:59" << true;
    // The row expects a time alone to be newer than 11:00:00 on 1899-12-30.
    QTest::newRow("bare time against date") << "12:00:00" << "1899-12-30 11:00:00" << true;
}

void TestUpdateCompare::stamps()
{
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QFETCH(bool, newer);
    QCOMPARE(VersionList::IsNewerStamp(remote, local), newer);
}

void TestUpdateCompare::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Sizes up to 1024 bytes give empty text, and 1025 already shows 1.00KB. A size of exactly
    // 1024 KB still shows in KB, and 1.5 MB shows 1.50MB.
    QTest::newRow("small file shows nothing") << qint64(1024) << "";
    QTest::newRow("just over a kilobyte") << qint64(1025) << "1.00KB";
    QTest::newRow("a megabyte is still kilobytes") << qint64(1024 * 1024) << "1024.00KB";
    QTest::newRow("megabytes") << qint64(3 * 1024 * 1024 / 2) << "1.50MB";
}

void TestUpdateCompare::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(VersionList::FormatSize(bytes), text);
}

void TestUpdateCompare::refusal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain key") << "WBQ\\Quillon" << false;
    QTest::newRow("sub-folder") << "help\\index.htm" << false;
    QTest::newRow("climbs out") << "WBQ\\..\\..\\etc\\passwd" << true;
    QTest::newRow("climbs out with slashes") << "../x" << true;
    QTest::newRow("absolute") << "/etc/passwd" << true;
    QTest::newRow("leading backslash") << "\\x.exe" << true;
    QTest::newRow("drive letter") << "C:\\Windows\\x.exe" << true;
    QTest::newRow("home") << "~/x" << true;
    QTest::newRow("database folder") << "DataBase\\Quillon.db" << true;
    QTest::newRow("database folder, other case") << "database/x" << true;
    QTest::newRow("user layouts") << "UserConfig" << true;
    QTest::newRow("settings") << "Setting.INI" << true;
    QTest::newRow("system settings, other case") << "sys.ini" << true;
    // Only settings names at the top of the folder are refused; the same name in a sub-folder is
    // accepted.
    QTest::newRow("a settings name deeper down is no settings file") << "PrintSet\\Setting.INI" << false;
    QTest::newRow("the updater's own list") << "pendingmoves.txt" << true;
    QTest::newRow("empty") << "" << true;
}

void TestUpdateCompare::refusal()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    // Each row gets a fresh empty temporary folder as the program folder, passed with a trailing
    // slash.
    QTemporaryDir dir;
    // refusal returns the reason for refusing, and an empty text when the path is accepted.
    QCOMPARE(!UpdateGuard(dir.path() + QLatin1Char('/')).refusal(path).isEmpty(), refused);
}

// The moves an update left for the next start are made then; one that cannot
// be made is told once and given up, with its fetched file, so that no start
// tries it again.
void TestUpdateCompare::pendingMoves()
{
    QTemporaryDir dir;
    const QString app = dir.path() + QLatin1Char('/');
    // Temp/ is made first because the fetched files wait there for their moves.
    QDir().mkpath(app + QStringLiteral("Temp"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(app + QStringLiteral("Temp/a.exe"), "new a");
    write(app + QStringLiteral("a.exe"), "old a");
    const QString list = PendingMoves::listFile(app);
    QVERIFY(PendingMoves::add(list, app + QStringLiteral("Temp/a.exe"), app + QStringLiteral("a.exe")));
    // A move whose file is gone was made by a later update: dropped without a word.
    QVERIFY(PendingMoves::add(list, app + QStringLiteral("Temp/gone.exe"), app + QStringLiteral("gone.exe")));
    write(app + QStringLiteral("Temp/b.exe"), "new b");
    // Still in the way at the next start: a folder of that name.
    QDir().mkpath(app + QStringLiteral("b.exe/inside"));
    QVERIFY(PendingMoves::add(list, app + QStringLiteral("Temp/b.exe"), app + QStringLiteral("b.exe")));

    const PendingMoves::Applied applied = PendingMoves::apply(app);
    // Only a.exe is moved: gone.exe is dropped without a word, and b.exe is refused because a
    // folder holds its place.
    QCOMPARE(applied.made, 1);
    QFile a(app + QStringLiteral("a.exe"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("new a"));
    QVERIFY(!QFile::exists(app + QStringLiteral("Temp/a.exe")));
    QCOMPARE(applied.refused.size(), 1);
    QVERIFY2(applied.refused.first().contains(app + QStringLiteral("b.exe")), qPrintable(applied.refused.first()));
    // After apply, the list file is gone and so is b.exe's fetched file, while the folder in its
    // way stays as it was.
    QVERIFY(!QFile::exists(list));
    QVERIFY(!QFile::exists(app + QStringLiteral("Temp/b.exe")));
    QVERIFY(QFileInfo(app + QStringLiteral("b.exe/inside")).isDir());

    // The next start has nothing left to try or to tell.
    const PendingMoves::Applied again = PendingMoves::apply(app);
    QCOMPARE(again.made, 0);
    QVERIFY(again.refused.isEmpty());
}

QTEST_GUILESS_MAIN(TestUpdateCompare)
#include "tst_updatecompare.moc"
