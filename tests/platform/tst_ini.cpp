/*
 * Tests IniFile against a GBK settings sample that init writes afresh before every test row. It
 * covers look-ups that ignore letter case and trim names, tolerant parsing of stray bytes and line
 * ends, number and bool conversion, and writes that change only their own lines. Writes reach the
 * file at once unless write-through is switched off, and a failed save is reported through save()
 * and errorString(). Files IniFile refuses, by size or by a UTF-16 or UTF-32 encoding, read as
 * empty and are never written over. Large stored and generated files run inside Bounded::passes,
 * and the last tests check that what was read is reused only while the file stays unchanged.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "tests/support/Bounded.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Turns UTF-8 source text into the GBK bytes a settings file holds, so the sample file and the
// expected file contents are both compared as GBK.
QByteArray gbk(const char *utf8) { return Gbk::fromUnicode(QString::fromUtf8(utf8)); }

// A settings file with the things real ones hold: comments, blank lines, padding,
// Chinese names, lines that are no keys, duplicates.
const char *const kSample =
    "; workstation settings\r\n"
    "Orphan=1\r\n"
    "[USER SETTING]\r\n"
    "DBType=ACCESS\r\n"
    "  PassWord = 9C4A17D55735D733  \r\n"
    "WindowState=1\r\n"
    "\r\n"
    "[打印预览]\r\n"
    "联系方式=电话：020-1234\r\n"
    "订单=0\r\n"
    "garbage line without equals\r\n"
    "=no key\r\n"
    ";Comment=x\r\n"
    "Dup=first\r\n"
    "Dup=second\r\n"
    "\r\n"
    "[user setting]\r\n"
    "Extra=merged\r\n";

// Gives the whole file, or an empty array when it cannot be opened, so a missing file and an empty
// one compare alike.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is truncated and rewritten. A failed open fails the running test, but QVERIFY returns
// only from this helper, so the caller carries on after it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the rows that the slot of
// the same name then fetches, once per row.
class TestIni : public QObject {
    Q_OBJECT
private slots:
    void init();
    void reads_data();
    void reads();
    void lenientFiles_data();
    void lenientFiles();
    void numbers_data();
    void numbers();
    void writesKeepTheFileLayout();
    void writesAreSavedAtOnce();
    void batchWritesWaitForSave();
    void lineBreaksCannotAddKeys();
    void saveFailureIsReported();
    void untouchedLinesKeepTheirBytes_data();
    void untouchedLinesKeepTheirBytes();
    void largeFilesStayLinear();
    void tenMegabyteFiles_data();
    void tenMegabyteFiles();
    void refusedFilesAreNeverWritten();
    void unicodeFilesAreNamed_data();
    void unicodeFilesAreNamed();
    void readOnceUntilChanged_data();
    void readOnceUntilChanged();
    void lookUpsOfALargeFileReadItOnce();

private:
    // One temporary folder for the whole object, shared by every test and removed with the object;
    // init keeps resetting the settings file inside it.
    QTemporaryDir m_dir;
    // Path of Setting.INI in m_dir; the refusal texts checked below name this file.
    QString m_path;
};

// Runs before every test function and before each of its data rows. The old file is removed and
// the GBK sample written, so each row starts from the same bytes whatever the previous row wrote
// or deleted.
void TestIni::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath("Setting.INI");
    QFile::remove(m_path);
    writeFile(m_path, gbk(kSample));
}

// The value column holds the expected text, or "<def>" where the default passed to readString must
// come back.
void TestIni::reads_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<def>" when the default comes back
    QTest::newRow("plain") << "USER SETTING" << "DBType" << "ACCESS";
    QTest::newRow("names ignore case") << "user setting" << "DBTYPE" << "ACCESS";
    QTest::newRow("padding trimmed") << "USER SETTING" << "password" << "9C4A17D55735D733";
    QTest::newRow("chinese names") << QString::fromUtf8("打印预览") << QString::fromUtf8("联系方式")
                                   << QString::fromUtf8("电话：020-1234");
    // Dup is defined twice in that section; the first definition wins, and the key name matches in
    // any case.
    QTest::newRow("duplicate key: first") << QString::fromUtf8("打印预览") << "dup" << "first";
    // Extra sits under the later [user setting] header, which differs only in case and so adds its
    // keys to the first USER SETTING section.
    QTest::newRow("duplicate section merged") << "USER SETTING" << "Extra" << "merged";
    QTest::newRow("missing key") << "USER SETTING" << "User" << "<def>";
    QTest::newRow("missing section") << "None" << "DBType" << "<def>";
    // Orphan=1 comes before every header, so it belongs to no section, not even the one with an
    // empty name.
    QTest::newRow("key before any section") << "" << "Orphan" << "<def>";
    // A line starting with ';' is a comment even when it holds '=', so ';Comment' is no key.
    QTest::newRow("comment is no key") << QString::fromUtf8("打印预览") << ";Comment" << "<def>";
    QTest::newRow("line without =") << QString::fromUtf8("打印预览") << "garbage line without equals" << "<def>";
}

void TestIni::reads()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    IniFile ini(m_path);
    // readString and valueExists must agree: the key exists exactly when the marker default did
    // not come back.
    QCOMPARE(ini.readString(section, key, "<def>"), value);
    QCOMPARE(ini.valueExists(section, key), value != "<def>");
}

// Each row is a whole file and the value its [S] K must give, or "<def>" when the default must
// come back.
void TestIni::lenientFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value"); // of [S] K
    QTest::newRow("LF line ends") << QByteArray("[S]\nK=v\nL=w\n") << "v";
    QTest::newRow("no final line end") << QByteArray("[S]\r\nK=v") << "v";
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF[S]\r\nK=") + QString::fromUtf8("中文").toUtf8()
                                << QString::fromUtf8("中文");
    QTest::newRow("GBK text") << QByteArray("[S]\r\nK=") + gbk("中文") << QString::fromUtf8("中文");
    // The unclosed [T header and the K=x after it do not become part of [S], whose K still reads
    // v.
    QTest::newRow("broken header before") << QByteArray("[T\r\nK=x\r\n[S]\r\nK=v\r\n") << "v";
    // Lines of bytes that are no text, a key-value line made of control bytes and a last byte with
    // no line end all leave [S] K readable.
    QTest::newRow("garbage bytes") << QByteArrayLiteral("\x00\xFF\x81\r\n\x01=\x02\r\n[S]\r\nK=v\r\n\xFE") << "v";
    // Only the first '=' splits key from value, so the value keeps the second one.
    QTest::newRow("value with =") << QByteArray("[S]\r\nK=a=b\r\n") << "a=b";
    QTest::newRow("empty file") << QByteArray() << "<def>";
    // A present key with nothing after '=' gives empty text, not the default.
    QTest::newRow("empty value") << QByteArray("[S]\r\nK=\r\n") << "";
    // Only the file's first bytes can be its mark; later, the line starts with a character.
    QTest::newRow("UTF-8 mark inside the file is no header")
        << QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\n[T]\r\n\xEF\xBB\xBF[S]\r\nK=v\r\n") << "<def>";
}

void TestIni::lenientFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    writeFile(m_path, file);
    // The same bytes are read from disk and through fromBytes, once with the names in the file's
    // case and once lower-cased, and both must give the value.
    QCOMPARE(IniFile(m_path).readString("S", "K", "<def>"), value);
    QCOMPARE(IniFile::fromBytes(file).readString("s", "k", "<def>"), value);
}

// integer is what readInteger returns with default 7, boolean what readBool returns with default
// true. Only text that is a whole int gives a number: a word, empty text, trailing letters and
// 99999999999, which is above 2147483647, all give the defaults. readBool is false only for text
// reading as 0; any other int, negative or 2, is true.
void TestIni::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer"); // default 7
    QTest::addColumn<bool>("boolean"); // default true
    QTest::newRow("one") << "1" << 1 << true;
    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("negative") << "-3" << -3 << true;
    QTest::newRow("two is true") << "2" << 2 << true;
    QTest::newRow("word") << "False" << 7 << true;
    QTest::newRow("empty") << "" << 7 << true;
    QTest::newRow("too large") << "99999999999" << 7 << true;
    QTest::newRow("trailing text") << "5px" << 7 << true;
}

void TestIni::numbers()
{
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    // Every row's text is ASCII, so toLatin1 keeps it byte for byte in the one-line file.
    IniFile ini = IniFile::fromBytes("[S]\r\nK=" + text.toLatin1() + "\r\n");
    QCOMPARE(ini.readInteger("S", "K", 7), integer);
    QCOMPARE(ini.readBool("S", "K", true), boolean);
    // A missing key gives whatever default is passed; readBool with false shows the default is not
    // replaced by true.
    QCOMPARE(ini.readInteger("S", "missing", 7), 7);
    QCOMPARE(ini.readBool("S", "missing", false), false);
}

// An existing key named in another case keeps its spelling in the file, and only its value
// changes. A new key goes after the last line of its section, behind the comment and the lines
// without a key. A new section is added at the end with one blank line before its header, and an
// integer is written in decimal with its sign.
void TestIni::writesKeepTheFileLayout()
{
    IniFile ini(m_path);
    ini.writeString("user setting", "windowstate", "0");     // existing key, other case
    ini.writeString(QString::fromUtf8("打印预览"), "New", "1"); // new key in a section
    ini.writeInteger(QString::fromUtf8("圆通"), "Left", -12);  // new section
    // The repeated section's header goes; its key joins the first one.
    const QByteArray expected = gbk(
        "; workstation settings\r\n"
        "Orphan=1\r\n"
        "[USER SETTING]\r\n"
        "DBType=ACCESS\r\n"
        "  PassWord = 9C4A17D55735D733  \r\n"
        "WindowState=0\r\n"
        "Extra=merged\r\n"
        "\r\n"
        "[打印预览]\r\n"
        "联系方式=电话：020-1234\r\n"
        "订单=0\r\n"
        "garbage line without equals\r\n"
        "=no key\r\n"
        ";Comment=x\r\n"
        "Dup=first\r\n"
        "Dup=second\r\n"
        "New=1\r\n"
        "\r\n"
        "[圆通]\r\n"
        "Left=-12\r\n");
    // The whole file is compared, so every untouched line, the padded password line, the comment
    // and the lines without '=' included, must keep its bytes and its CRLF end.
    QCOMPARE(readFile(m_path), expected);

    const IniFile again(m_path);
    // sections() gives each section once, in file order, spelled as its first header; keys() gives
    // trimmed key names in file order, with Extra last after the merge.
    QCOMPARE(again.sections(), QStringList({"USER SETTING", QString::fromUtf8("打印预览"), QString::fromUtf8("圆通")}));
    QCOMPARE(again.keys("USER SETTING"), QStringList({"DBType", "PassWord", "WindowState", "Extra"}));
    // The integer written as -12 reads back through a lower-cased key name.
    QCOMPARE(again.readInteger(QString::fromUtf8("圆通"), "left"), -12);
}

// Writes go through by default: each write saves the file, so the later IniFile objects read what
// ini holds while ini is still alive.
void TestIni::writesAreSavedAtOnce()
{
    QFile::remove(m_path);
    {
        IniFile ini(m_path); // missing file reads as empty
        QVERIFY(ini.sections().isEmpty());
        ini.writeBool("S", "On", true);
        ini.writeBool("S", "Off", false);
        ini.writeString("S", "Name", QString::fromUtf8("张三"));
        ini.writeString("T", "X", "1");
        ini.writeString("T", "Y", "2");
    }
    // Bools are written as 1 and 0, text values in GBK, lines end in CRLF, and one blank line
    // separates the two sections created here.
    QCOMPARE(readFile(m_path), QByteArray("[S]\r\nOn=1\r\nOff=0\r\nName=") + gbk("张三")
                                   + "\r\n\r\n[T]\r\nX=1\r\nY=2\r\n");

    IniFile ini(m_path);
    // readSectionValues finds the section in any case and gives its key-value pairs in file order.
    QCOMPARE(ini.readSectionValues("s"),
             IniFile::Values({{"On", "1"}, {"Off", "0"}, {"Name", QString::fromUtf8("张三")}}));
    // deleteKey and eraseSection match names in any case; the file read right after shows both
    // changes.
    ini.deleteKey("S", "off");
    ini.eraseSection("t");
    const IniFile after(m_path);
    QCOMPARE(after.keys("S"), QStringList({"On", "Name"}));
    QVERIFY(!after.sectionExists("T"));
    QVERIFY(after.sectionExists("s"));

    ini.deleteKey("S", "On");
    ini.deleteKey("S", "Name");
    QVERIFY(!IniFile(m_path).sectionExists("S")); // a header without keys holds no settings
    // sections() still lists the header left without keys, while sectionExists needs a key.
    QCOMPARE(IniFile(m_path).sections(), QStringList({"S"}));
}

// Starts from the sample file. With write-through off, the write stays in memory and the file
// keeps its bytes until save() returns true.
void TestIni::batchWritesWaitForSave()
{
    const QByteArray before = readFile(m_path);
    IniFile ini(m_path);
    ini.setWriteThrough(false);
    ini.writeString("USER SETTING", "UserId", "admin");
    QCOMPARE(readFile(m_path), before);
    QVERIFY(ini.save());
    QCOMPARE(IniFile(m_path).readString("USER SETTING", "UserId"), "admin");
}

// The value holds CR and LF breaks, each followed by text shaped like a key, a header or a DBType
// line. None of it may become a setting: B stays unknown and DBType keeps its sample value. The
// two spaces after "a" show that CR and LF were each stored as a space, so the value stays on one
// line.
void TestIni::lineBreaksCannotAddKeys()
{
    IniFile(m_path).writeString("S", "K", "a\r\nB=evil\n[USER SETTING]\nDBType=MSSQL");
    const IniFile ini(m_path);
    QVERIFY(!ini.valueExists("S", "B"));
    QCOMPARE(ini.readString("USER SETTING", "DBType"), "ACCESS");
    QVERIFY(ini.readString("S", "K").startsWith("a  B=evil"));
}

// The folder in the path does not exist, so the write-through save fails. ignoreMessage expects a
// warning matching the pattern, and QtTest fails the test if none comes. The value stays readable
// in memory while save() keeps failing, errorString explains why, and no file is created.
void TestIni::saveFailureIsReported()
{
    IniFile ini(m_dir.filePath("no such folder/x.ini"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot write .*x\\.ini"));
    ini.writeString("S", "K", "v");
    QCOMPARE(ini.readString("S", "K"), "v"); // kept in memory
    QVERIFY(!ini.save());
    QVERIFY(!ini.errorString().isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("no such folder/x.ini")));
}

// Reads a stored test file from under the folder named by QN_SOURCE_DIR. An unset variable or a
// missing file gives an empty array, which the checks on the file's start or size then reject.
QByteArray hostileFile(const char *name)
{
    QFile f(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/ini/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A write changes its own line and adds what it must; every other line keeps its
// bytes and its line end, also bytes that no decoding reads back the same.
void TestIni::untouchedLinesKeepTheirBytes_data()
{
    // Each row gives the file before, the section and key that get the written value, and the
    // whole file expected after.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");
    // UTF-8 with a mark, bytes that are no UTF-8, LF line ends, a header without "]".
    const QByteArray utf8 = hostileFile("writeback-fffd.ini");
    // Pins the stored file's start, since the expected result spells out that start and copies the
    // rest from the file.
    QVERIFY(utf8.startsWith("\xEF\xBB\xBF[a]\nz=\xF6\n[Ag\no2 = v2 \n\n"));
    // The new key z2 goes after the o2 line below the unclosed [Ag header, so that line still
    // counts as part of [a]. Its value is UTF-8, as the file's mark gives, and its line ends in
    // CRLF although the file uses LF. Everything from the blank line on is copied from the
    // original bytes.
    QTest::newRow("hostile UTF-8 file, new key") << utf8 << "a" << "z2"
        << QByteArray("\xEF\xBB\xBF[a]\nz=\xF6\n[Ag\no2 = v2 \nz2=") + QString::fromUtf8("中").toUtf8() + "\r\n"
               + utf8.mid(utf8.indexOf("\n\n[") + 1);
    const QByteArray marks = hostileFile("bom-repeated-header.ini");
    QVERIFY(marks.contains("\r\n\xEF\xBB\xBF[a]k=v\r\n"));
    // The y=2 text gets the new value in UTF-8; the line that starts with a mark and every other
    // byte stay as they were.
    QTest::newRow("hostile file with a mark inside, changed key") << marks << "b" << "y"
        << QByteArray(marks).replace("y=2", "y=" + QString::fromUtf8("中").toUtf8());
    // K and N hold bytes that do not decode back to themselves, and M ends in LF only. Only M's
    // line is rewritten, with the value in GBK and a CRLF end, while K and N keep their bytes.
    QTest::newRow("GBK file, changed key") << QByteArray("[S]\r\nK=\x81\x30\xFF\r\nM=v\nN=\x80\x80\r\n") << "S" << "M"
        << QByteArray("[S]\r\nK=\x81\x30\xFF\r\nM=") + gbk("中") + "\r\nN=\x80\x80\r\n";
}

// Each row writes the value through write-through, compares the whole file and reads the value
// back. All of it runs inside Bounded::passes, whose explanation in why becomes the failure
// message.
void TestIni::untouchedLinesKeepTheirBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     writeFile(m_path, before);
                     IniFile(m_path).writeString(section, key, QString::fromUtf8("中"));
                     QCOMPARE(readFile(m_path), after);
                     QCOMPARE(IniFile(m_path).readString(section, key), QString::fromUtf8("中"));
                 },
                 &why),
             qPrintable(why));
}

// Sizes at which a reader that searches its lines for each name takes many
// minutes (names share a long beginning, as generated ones do); the bound only
// catches that, it measures nothing.
void TestIni::largeFilesStayLinear()
{
    const QByteArray hostile = hostileFile("ini-30k-keys.ini");
    // A size over 200,000 bytes shows the stored file was found and read.
    QVERIFY(hostile.size() > 200000);
    // Every generated name starts with the same 60 n's and differs only in its number, as in the
    // prefix followed by 99999.
    const QByteArray prefix(60, 'n');
    QByteArray sections, keys = "[keys]\r\n";
    // Builds 100,000 sections with one key k each, and one [keys] section with 100,000 keys, all
    // with CRLF ends.
    for (int i = 0; i < 100000; ++i) {
        sections += "[" + prefix + QByteArray::number(i) + "]\r\nk=" + QByteArray::number(i) + "\r\n";
        keys += prefix + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    }
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     const IniFile manyKeys = IniFile::fromBytes(hostile);
                     // The stored file's section S holds 30000 keys, and the last of them, K29999,
                     // reads v.
                     QCOMPARE(manyKeys.keys("s").size(), 30000);
                     QCOMPARE(manyKeys.readString("S", "K29999"), "v");
                 },
                 &why),
             qPrintable(why));
    QVERIFY2(Bounded::passes(
                 [&] {
                     const IniFile longSection = IniFile::fromBytes(keys);
                     QCOMPARE(longSection.readSectionValues("keys").size(), 100000);
                     IniFile manySections = IniFile::fromBytes(sections);
                     for (int i = 0; i < 100000; ++i)
                         QVERIFY(manySections.readInteger(QString::fromLatin1(prefix.toUpper()) + QString::number(i), "K", -1) == i);
                     // The write to the last section replaces its k value, which the end of
                     // toBytes then shows.
                     manySections.writeString(QString::fromLatin1(prefix) + QStringLiteral("99999"), "k", "x");
                     QVERIFY(manySections.toBytes().endsWith("99999]\r\nk=x\r\n"));
                 },
                 &why),
             qPrintable(why));
}

// Ten megabytes of lines that hold nothing, or of sections or keys by the
// hundred thousand, are read within the bounds, and written back as they came.
void TestIni::tenMegabyteFiles_data()
{
    // A row is a file's bytes, its section count and the key count of section "a", each built to
    // about ten megabytes.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("keys");   // of section "a"
    // 5,000,000 lines of "=\n" make 10,000,000 bytes. A line with an empty name holds no key, so
    // [a] has 0 keys.
    QTest::newRow("5 million lines of \"=\"") << QByteArray("[a]\n") + QByteArray("=\n").repeated(5'000'000) << 1 << 0;
    QByteArray sections, keys = "[a]\n";
    for (int i = 0; i < 900'000; ++i)
        sections += "[s" + QByteArray::number(i) + "]\n";
    for (int i = 0; i < 800'000; ++i)
        keys += "k" + QByteArray::number(i) + "=\n";
    QTest::newRow("900,000 sections") << sections << 900'000 << 0;
    QTest::newRow("800,000 keys") << keys << 1 << 800'000;
}

void TestIni::tenMegabyteFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sections);
    QFETCH(int, keys);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     IniFile ini = IniFile::fromBytes(bytes);
                     QCOMPARE(ini.sections().size(), sections);
                     // Section "a" is asked for as "A".
                     QCOMPARE(ini.keys("A").size(), keys);
                     // In the key row the last key, K799999, exists with empty text; the other
                     // rows ask for x and get the default.
                     QCOMPARE(ini.readString("a", keys ? "K799999" : "x", "none"), keys ? "" : "none");
                     // toBytes must give back the input byte for byte, LF line ends and keyless
                     // lines included.
                     QVERIFY(ini.toBytes() == bytes);
                 },
                 &why),
             qPrintable(why));
}

// A file holding more keys than may be held reads as empty, says why, and is
// never written over: its settings are not lost to the one written now.
void TestIni::refusedFilesAreNeverWritten()
{
    // 3,400,000 lines of "k=v\n" make 13,600,000 bytes after the header; IniFile must refuse this
    // file.
    const QByteArray bytes = "[a]\r\n" + QByteArray("k=v\n").repeated(3'400'000);
    writeFile(m_path, bytes);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     IniFile ini(m_path);
                     // QVERIFY2 prints the actual refusal when its start does not match the
                     // expected text naming Setting.INI.
                     QVERIFY2(ini.refusal().startsWith(QStringLiteral("文件 Setting.INI 读取后要占用的内存超过")), qPrintable(ini.refusal()));
                     QCOMPARE(ini.readString("a", "k", "none"), "none");
                     // Even after a write, save() fails and gives the refusal as its error, so the
                     // refused file's bytes stay on disk.
                     ini.writeString("a", "new", "1");
                     QVERIFY(!ini.save());
                     QCOMPARE(ini.errorString(), ini.refusal());
                 },
                 &why),
             qPrintable(why));
    QCOMPARE(readFile(m_path), bytes);
}

// A settings file saved as "Unicode" would read as GBK garbage: it is named
// with its encoding, reads as empty and is never written over.
void TestIni::unicodeFilesAreNamed_data()
{
    // Each row is the sample's first lines in a Unicode encoding, with the encoding name the
    // refusal must give.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    const QString text = QString::fromUtf8("[USER SETTING]\r\nDBType=ACCESS\r\n");
    // The string's UTF-16 code units as they lie in memory, which is little end first on a
    // little-endian host.
    const QByteArray le(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray be = le;
    // Swaps the two bytes of each unit to build the big-end-first form.
    for (qsizetype i = 0; i + 1 < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    QByteArray utf32;
    // Every character of this ASCII text becomes four bytes: the low byte first, then zero bytes.
    for (const QChar c : text)
        utf32 += QByteArray(1, char(c.unicode() & 0xFF)) + QByteArray(1, char(c.unicode() >> 8)) + QByteArray(2, '\0');
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE") + le << "UTF-16";
    QTest::newRow("UTF-16, big end first, with its mark") << QByteArray("\xFE\xFF") + be << "UTF-16";
    // With no mark the file must still be named UTF-16.
    QTest::newRow("UTF-16 without a mark") << le << "UTF-16";
    // The explicit length 4 keeps the mark's zero bytes, which would otherwise end the literal.
    // This mark starts with the same two bytes as the UTF-16 one, yet the file must be named
    // UTF-32.
    QTest::newRow("UTF-32 with its mark") << QByteArray("\xFF\xFE\x00\x00", 4) + utf32 << "UTF-32";
}

void TestIni::unicodeFilesAreNamed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    writeFile(m_path, bytes);
    IniFile ini(m_path);
    // The refusal names both the file and the encoding from the row.
    QVERIFY2(ini.refusal().startsWith(QStringLiteral("文件 Setting.INI 是 %1 编码的").arg(encoding)), qPrintable(ini.refusal()));
    QCOMPARE(ini.readString("USER SETTING", "DBType", "none"), "none");
    // A write to the refused file stays unsaved: save() fails and the file's bytes are unchanged.
    ini.writeString("USER SETTING", "DBType", "MSSQL");
    QVERIFY(!ini.save());
    QCOMPARE(readFile(m_path), bytes);
}

// Each row names one way the file changes after being read.
void TestIni::readOnceUntilChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written here") << "here";
    QTest::newRow("rewritten in place at once, the same size") << "in place";
    QTest::newRow("rewritten in place long after") << "later";
    QTest::newRow("replaced by another file") << "replaced";
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("a copy changed without saving") << "unsaved";
}

// What was read is looked up again without reading, but never after the file
// changed: whoever changed it, however quickly, whatever its size.
void TestIni::readOnceUntilChanged()
{
    QFETCH(QString, change);
    writeFile(m_path, "[S]\r\nK=1\r\nName=old\r\n");
    // For "later" the file's time is set ten minutes back, so the rewrite moves it forward by 600
    // seconds. "in place" rewrites at once with the same size, since K=1 and K=2 are equally long.
    if (change == QLatin1String("later")) {
        QFile f(m_path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    }
    // first reads the file; the second object then looks up Name after the file has already been
    // read once.
    const IniFile first(m_path);
    QCOMPARE(first.readString("S", "K"), "1");
    QCOMPARE(IniFile(m_path).readString("S", "Name"), "old");
    QString expected = "2";
    if (change == QLatin1String("here")) {
        // The change is saved by another IniFile object.
        IniFile(m_path).writeString("S", "K", "2");
    } else if (change == QLatin1String("in place") || change == QLatin1String("later")) {
        writeFile(m_path, "[S]\r\nK=2\r\nName=old\r\n");
    } else if (change == QLatin1String("replaced")) {
        // A new file holding only K=2 takes the old file's name.
        writeFile(m_path + ".new", "[S]\r\nK=2\r\n");
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QFile::rename(m_path + ".new", m_path));
    } else if (change == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(m_path));
        // A deleted file reads as empty, so K gives the empty default.
        expected.clear();
    } else {
        // A copy changes K and erases the section without saving; the file keeps K=1, so 1 must
        // still be read.
        IniFile copy(m_path);
        copy.setWriteThrough(false);
        copy.writeString("S", "K", "2");
        copy.eraseSection("S");
        expected = "1";
    }
    // A fresh object must see the file as it is now.
    QCOMPARE(IniFile(m_path).readString("S", "K"), expected);
    QCOMPARE(first.readString("S", "K"), "1");   // an object holds what it read
}

// A settings file of megabytes looked up thousands of times, as windows look
// up their settings: read once, not once per look-up.
void TestIni::lookUpsOfALargeFileReadItOnce()
{
    // The first section holds the key that is looked up; print template sections are added until
    // the file reaches 4,000,000 bytes.
    QByteArray bytes = "[USER SETTING]\r\nApiGateway=http://127.0.0.1/router/rest\r\n";
    for (int i = 0; bytes.size() < 4000000; ++i)
        bytes += "[PrintTemplate" + QByteArray::number(i) + "]\r\nLeft=12\r\nTop=30\r\nCopies=1\r\n";
    writeFile(m_path, bytes);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     // 3000 separate IniFile objects each look up the same key.
                     for (int i = 0; i < 3000; ++i)
                         QCOMPARE(IniFile(m_path).readString("USER SETTING", "ApiGateway"), "http://127.0.0.1/router/rest");
                 },
                 &why),
             qPrintable(why));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
