#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/WorkbookPatch.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/sheet/WorkbookWriter.h"
#include "platform/sheet/XlsDump.h"
#include "platform/sheet/XlsStream.h"
#include "platform/text/Gbk.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

namespace {

QString hostile(const QString &name)
{
    return qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/") + name;
}

// One part of a saved workbook; null when it is not there.
QByteArray zipPart(const QString &path, const char *name)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return {};
    QByteArray out;
    if (unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        out = QByteArray("");
        char buf[4096];
        int got;
        while ((got = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            out.append(buf, got);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return out;
}

// A workbook of the given parts, with a workbook part, its relations and the
// content types where they are not given: one sheet, xl/worksheets/sheet1.xml.
void writeParts(const QString &path, QMap<QString, QByteArray> parts)
{
    parts.insert(QStringLiteral("[Content_Types].xml"),
                 parts.value(QStringLiteral("[Content_Types].xml"),
                             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>"));
    parts.insert(QStringLiteral("xl/workbook.xml"),
                 parts.value(QStringLiteral("xl/workbook.xml"),
                             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                             "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"));
    parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"),
                 parts.value(QStringLiteral("xl/_rels/workbook.xml.rels"),
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"));
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        zip_fileinfo info{};
        QCOMPARE(zipOpenNewFileInZip64(zip, it.key().toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       1, 1),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, it.value().constData(), unsigned(it.value().size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

QByteArray sheetOf(const QByteArray &rows)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
        + "</sheetData></worksheet>";
}

// Workbooks made in the test that broke the readers as the files of
// tests/data/hostile/ did, too large to keep there. Each puts its trick in the
// named part; the sheet holds one cell.
QByteArray generatedPart(const QString &kind)
{
    if (kind == QLatin1String("nested shared strings")) {
        // 20 million levels deep, below the part limit.
        return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si>" + QByteArray("<a>").repeated(20'000'000);
    }
    if (kind == QLatin1String("attributes")) {
        QByteArray attributes;
        for (int i = 0; i < 1'000'000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        return sheetOf("<row r=\"1\"" + attributes + "><c r=\"A1\"><v>1</v></c></row>");
    }
    if (kind == QLatin1String("rows of 100 attributes")) {
        // 90,000 rows each at the attribute limit: every pair compared, 3 to 5 s.
        QByteArray attributes;
        for (int i = 0; i < 99; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        return sheetOf(("<row" + attributes + "/>").repeated(90'000));
    }
    if (kind == QLatin1String("entities")) {
        // One entity of 4,000 characters, a million times: 4 billion.
        return "<!DOCTYPE worksheet [<!ENTITY a \"" + QByteArray(4000, 'A') + "\">]>"
            + sheetOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + QByteArray("&a;").repeated(1'000'000)
                      + "</t></is></c></row>");
    }
    if (kind == QLatin1String("cells")) {
        // 4 million empty cells in 16 MB, row 2 among them.
        return sheetOf(("<row>" + QByteArray("<c/>").repeated(16000) + "</row>").repeated(260));
    }
    if (kind == QLatin1String("namespaces in the shared strings")) {
        // 99 prefixes declared on each of 250 nested elements, then a million texts.
        QByteArray declarations;
        for (int p = 0; p < 99; ++p)
            declarations += " xmlns:p" + QByteArray::number(p) + "=\"urn:" + QByteArray::number(p) + "\"";
        return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si>"
            + ("<n" + declarations + ">").repeated(250) + QByteArray("<t>x</t>").repeated(1'000'000)
            + QByteArray("</n>").repeated(250) + "</si></sst>";
    }
    if (kind == QLatin1String("one text referenced 400,000 times")) {
        // 4 billion characters for whoever reads the cells, from a few megabytes.
        return sheetOf(("<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(16000) + "</row>").repeated(25));
    }
    if (kind == QLatin1String("rows out of order"))
        return sheetOf("<row r=\"3\"><c r=\"A3\"><v>3</v></c></row><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    if (kind == QLatin1String("row past the last"))
        return sheetOf("<row r=\"1048576\"><c r=\"A1048576\"><v>1</v></c></row><row><c><v>2</v></c></row>");
    if (kind == QLatin1String("cell past the last"))
        return sheetOf("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>");
    return {};
}

QString partOf(const QString &kind)
{
    return kind == QLatin1String("nested shared strings") || kind == QLatin1String("namespaces in the shared strings")
        ? QStringLiteral("xl/sharedStrings.xml")
        : QStringLiteral("xl/worksheets/sheet1.xml");
}

// The file of a hostile row: one of tests/data/hostile/, or one made for it in `dir`.
QString hostileFile(const QString &row, const QTemporaryDir &dir)
{
    if (!row.startsWith(QLatin1String("made:")))
        return hostile(row);
    const QString kind = row.mid(5);
    const QString path = dir.filePath(QStringLiteral("made.xlsx"));
    if (kind == QLatin1String("200,000 directory records")) {
        MadeFiles::write(path, MadeFiles::workbookOfRecords());
        return path;
    }
    if (kind == QLatin1String("an address of 3 million characters")) {
        MadeFiles::write(dir.filePath(QStringLiteral("订单.csv")), MadeFiles::longAddressOrders());
        return dir.filePath(QStringLiteral("订单.csv"));
    }
    QMap<QString, QByteArray> parts{{partOf(kind), generatedPart(kind)}};
    if (kind == QLatin1String("one text referenced 400,000 times"))
        parts.insert(QStringLiteral("xl/sharedStrings.xml"), "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                                                                 + QByteArray(10'000, 'x') + "</t></si></sst>");
    if (!parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
        parts.insert(QStringLiteral("xl/worksheets/sheet1.xml"), sheetOf("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"));
    writeParts(path, parts);
    return path;
}

} // namespace

class TestSheet : public QObject {
    Q_OBJECT
private slots:
    void writtenCellsReadBack();
    void sheetTitles_data();
    void sheetTitles();
    void overlongTextIsCut_data();
    void overlongTextIsCut();
    void unwritableFileFails();
    void notAWorkbookFails();
    void columnLetters_data();
    void columnLetters();
    void hostileWorkbooks_data();
    void hostileWorkbooks();
    void cellsThatCannotBeValues_data();
    void cellsThatCannotBeValues();
    void sharedStringIndexes_data();
    void sharedStringIndexes();
    void laidOutSizeIsBounded();
    void filesAtTheBound_data();
    void filesAtTheBound();
    void hostileTemplates_data();
    void hostileTemplates();
    void templateCellsKeptAsWritten();
    void textReadInPieces_data();
    void textReadInPieces();
    void hostileTextFiles_data();
    void hostileTextFiles();
    void hostileXls_data();
    void hostileXls();
    void xlsReaderFaultsStayOutside_data();
    void xlsReaderFaultsStayOutside();
    void xlsStreams_data();
    void xlsStreams();
};

void TestSheet::writtenCellsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        WorkbookWriter w(path);
        w.addSheet(QStringLiteral("经营费用登记"));
        w.write(0, 0, QStringLiteral("日期"));
        w.write(0, 1, QStringLiteral("金额"));
        w.write(0, 3, QStringLiteral("备注 'quoted' & <tag>"));
        w.write(1, 0, QDateTime(QDate(2011, 4, 7), QTime(0, 0)));
        w.write(1, 1, 12.5);
        w.write(1, 2, QVariant());        // empty cell keeps its place
        w.write(1, 3, QStringLiteral("房租"));
        w.write(2, 1, qint64(3));
        w.close();
    }
    WorkbookReader r(path);
    QCOMPARE(r.sheetNames(), QStringList{QStringLiteral("经营费用登记")});
    QCOMPARE(r.rows().size(), 3);
    QCOMPARE(r.cell(0, 0).toString(), QStringLiteral("日期"));
    QCOMPARE(r.cell(0, 3).toString(), QStringLiteral("备注 'quoted' & <tag>"));
    QCOMPARE(r.cell(1, 0).toDateTime(), QDateTime(QDate(2011, 4, 7), QTime(0, 0)));   // a date cell reads as a date
    QCOMPARE(r.cell(1, 1).toDouble(), 12.5);
    QVERIFY(!r.cell(1, 2).isValid());
    QCOMPARE(r.cell(1, 3).toString(), QStringLiteral("房租"));
    QCOMPARE(r.cell(2, 1).toDouble(), 3.0);
    QVERIFY(!r.cell(2, 0).isValid());
}

void TestSheet::sheetTitles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << QStringLiteral("订单状态设置") << QStringLiteral("订单状态设置");
    QTest::newRow("forbidden characters") << QStringLiteral("a/b[c]:d*?\\") << QStringLiteral("a_b_c__d___");
    QTest::newRow("too long") << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
}

void TestSheet::sheetTitles()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(WorkbookWriter::sheetTitle(name), title);
    // Whatever the name, the workbook is written and carries the title.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(name);
    w.writeText(0, 0, QStringLiteral("x"));
    w.close();
    QCOMPARE(WorkbookReader(path).sheetNames().value(0), title);
}

void TestSheet::overlongTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    const QString han(40000, QChar(0x4E2D));
    QTest::newRow("at the limit") << han.left(32767) << han.left(32767);
    QTest::newRow("beyond the limit") << han << han.left(32767);
    // A character outside the basic plane takes two units: it is kept whole or not at all.
    const QString wide = QString(32766, QLatin1Char('a')) + QString::fromUcs4(U"\U00020000") + QStringLiteral("tail");
    QTest::newRow("pair across the limit") << wide << QString(32766, QLatin1Char('a'));
}

void TestSheet::overlongTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(QStringLiteral("s"));
    w.writeText(0, 0, text);
    w.writeText(0, 1, QStringLiteral("next"));
    w.write(1, 0, 2.5);
    w.close();
    WorkbookReader r(path);
    QCOMPARE(r.cell(0, 0).toString(), cell);
    QCOMPARE(r.cell(0, 1).toString(), QStringLiteral("next"));
    QCOMPARE(r.cell(1, 0).toDouble(), 2.5);
}

void TestSheet::unwritableFileFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(QStringLiteral("s"));
    w.writeText(0, 0, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(SheetError, w.close());
    QVERIFY(!QFile::exists(path));
}

void TestSheet::notAWorkbookFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.xlsx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    QVERIFY_THROWS_EXCEPTION(SheetError, WorkbookReader{path});
    QVERIFY_THROWS_EXCEPTION(SheetError, WorkbookReader{dir.filePath(QStringLiteral("missing.xlsx"))});
}

void TestSheet::columnLetters_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<int>("index");
    QTest::newRow("A1") << QStringLiteral("A1") << 0;
    QTest::newRow("Z9") << QStringLiteral("Z9") << 25;
    QTest::newRow("AA10") << QStringLiteral("AA10") << 26;
    QTest::newRow("AZ1") << QStringLiteral("AZ1") << 51;
    QTest::newRow("none") << QStringLiteral("12") << -1;
    QTest::newRow("last column") << QStringLiteral("XFD1") << 16383;
    QTest::newRow("beyond the last") << QStringLiteral("XFE1") << 16384;
    QTest::newRow("far beyond, no overflow") << QStringLiteral("ZZZZZZZZZZZZZZ1") << 16384;
}

void TestSheet::columnLetters()
{
    QFETCH(QString, ref);
    QFETCH(int, index);
    QCOMPARE(WorkbookReader::columnIndex(ref), index);
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"

// Workbooks with cells beyond the spreadsheet's limits (16,384 columns, 1,048,576
// rows) or dates beyond its calendar: refused as damaged, at once, instead of
// laying out rows and columns up to them.
void TestSheet::hostileWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    QTest::newRow("colref-7letters.xlsx") << "sheet-xlsx/colref-7letters.xlsx" << "工作簿已损坏：单元格 AAAAAAA1 超出工作表的范围";
    QTest::newRow("colref-overflow.xlsx") << "sheet-xlsx/colref-overflow.xlsx" << "工作簿已损坏：单元格 ZZZZZZZZ1 超出工作表的范围";
    QTest::newRow("row-2e9.xlsx") << "sheet-xlsx/row-2e9.xlsx" << "工作簿已损坏：行号 2000000000 超出工作表的范围";
    QTest::newRow("row-intmin.xlsx") << "sheet-xlsx/row-intmin.xlsx" << "工作簿已损坏：行号 -2147483648 超出工作表的范围";
    // 131 KB whose sheet inflates to 128 MB.
    QTest::newRow("xlsx-bomb-128mb.xlsx") << "sheet-xlsx/xlsx-bomb-128mb.xlsx" << "工作表太大";
    // A sheet part 22 million levels deep, a shared string of entities a billion
    // characters long, shared strings that are not in the table.
    QTest::newRow("x1-deep-nest-sheet.xlsx") << "sheet-xlsx/x1-deep-nest-sheet.xlsx" << "工作簿已损坏：元素嵌套超过 256 层";
    QTest::newRow("x3-entity-quadratic.xlsx") << "sheet-xlsx/x3-entity-quadratic.xlsx" << "工作簿已损坏：含有文档类型声明";
    QTest::newRow("x4-sst-index.xlsx") << "sheet-xlsx/x4-sst-index.xlsx" << "工作簿已损坏：单元格 B1 的共享字符串序号 2 无效";
    // 99 namespace prefixes declared on each of 250 nested elements, then millions
    // of plain elements; 20,000 sheets of one part with a cell in its last column.
    QTest::newRow("n1-ns-stack-sheet.xlsx") << "sheet-xlsx/n1-ns-stack-sheet.xlsx" << "工作簿已损坏：命名空间声明超过 256 个";
    QTest::newRow("x10-20k-sheets.xlsx") << "sheet-xlsx/x10-20k-sheets.xlsx" << "工作簿有 20000 个工作表，超过 256 个";
    QTest::newRow("namespaces in the shared strings") << "made:namespaces in the shared strings" << "工作簿已损坏：命名空间声明超过 256 个";
    QTest::newRow("one text referenced 400,000 times") << "made:one text referenced 400,000 times" << "工作量太大";
    QTest::newRow("shared strings 20 million levels deep") << "made:nested shared strings" << "工作簿已损坏：元素嵌套超过 256 层";
    QTest::newRow("a row of a million attributes") << "made:attributes" << "工作簿已损坏：一个元素的属性超过 100 个";
    QTest::newRow("90,000 rows of 100 attributes") << "made:rows of 100 attributes" << "工作量太大（名称的查找超出上限）";
    QTest::newRow("a sheet of entities") << "made:entities" << "工作簿已损坏：含有文档类型声明";
    // Rows and cells without a number or reference are named by where they stand.
    QTest::newRow("unnumbered row past the last") << "made:row past the last" << "工作簿已损坏：行号 1048577 超出工作表的范围";
    QTest::newRow("unreferenced cell past the last") << "made:cell past the last" << "工作簿已损坏：单元格 XFE1 超出工作表的范围";
}

void TestSheet::hostileWorkbooks()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = hostileFile(file, dir);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         SheetFile book(path);
                         book.rows(0);
                         QFAIL("read without an error");
                     } catch (const SheetError &e) {
                         QVERIFY2(e.message().contains(error), qPrintable(e.message()));
                     }
                 },
                 &why),
             qPrintable(why));
}

// A cell no value can be made of stays in its place saying why, and the rest of
// the workbook is read: whoever takes the cell names it with its row (a date
// beyond the calendar once refused the whole workbook, a formula without its
// result was read as nothing).
void TestSheet::cellsThatCannotBeValues_data()
{
    QTest::addColumn<QString>("file");       // empty: made of `cell` beside a number in B1
    QTest::addColumn<QByteArray>("cell");    // A1
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("why");
    QTest::newRow("date-huge.xlsx") << "sheet-xlsx/date-huge.xlsx" << QByteArray() << "1e300" << "日期 1e300 超出Excel的日历";
    QTest::newRow("a date of -1") << QString() << QByteArray("<c r=\"A1\" s=\"1\"><v>-1</v></c>") << "-1" << "日期 -1 超出Excel的日历";
    QTest::newRow("a formula without its result")
        << QString() << QByteArray("<c r=\"A1\"><f>SUM(B1:B3)</f></c>") << "=SUM(B1:B3)" << "公式没有保存计算结果";
    QTest::newRow("a number that is none") << QString() << QByteArray("<c r=\"A1\"><v>abc</v></c>") << "abc" << "“abc”不是数字";
}

void TestSheet::cellsThatCannotBeValues()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, cell);
    QFETCH(QString, shown);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = hostile(file);
    if (file.isEmpty()) {
        path = dir.filePath(QStringLiteral("c.xlsx"));
        writeParts(path, {{QStringLiteral("xl/styles.xml"), "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
                          {QStringLiteral("xl/worksheets/sheet1.xml"), sheetOf("<row r=\"1\">" + cell + "<c r=\"B1\"><v>2</v></c></row>")}});
    }
    const QList<QVariantList> rows = SheetFile(path).rows(0);
    const QVariant a1 = rows.value(0).value(0);
    QCOMPARE(a1.typeId(), qMetaTypeId<UnreadableCell>());
    QCOMPARE(a1.value<UnreadableCell>().shown, shown);
    QVERIFY2(a1.value<UnreadableCell>().why.contains(why), qPrintable(a1.value<UnreadableCell>().why));
    if (file.isEmpty())
        QCOMPARE(rows.value(0).value(1), QVariant(2.0));
}

// A shared string is named by its number in the table: anything else is damage,
// never another cell's text.
void TestSheet::sharedStringIndexes_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QString>("text");   // empty: damaged
    QTest::newRow("first") << QByteArray("0") << "FIRST";
    QTest::newRow("second, blanks around") << QByteArray(" 1 ") << "second";
    QTest::newRow("beyond the table") << QByteArray("2") << "";
    QTest::newRow("negative") << QByteArray("-1") << "";
    QTest::newRow("beyond int") << QByteArray("4294967296") << "";
    QTest::newRow("far beyond int") << QByteArray("99999999999999999999") << "";
    QTest::newRow("a fraction") << QByteArray("1.5") << "";
    QTest::newRow("none") << QByteArray("") << "";
}

void TestSheet::sharedStringIndexes()
{
    QFETCH(QByteArray, index);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xlsx"));
    writeParts(path, {{QStringLiteral("xl/sharedStrings.xml"),
                       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>FIRST</t></si>"
                       "<si><t>second</t></si></sst>"},
                      {QStringLiteral("xl/worksheets/sheet1.xml"),
                       sheetOf("<row r=\"1\"><c r=\"C1\" t=\"s\"><v>" + index + "</v></c></row>")}});
    try {
        const QList<QVariantList> rows = SheetFile(path).rows(0);
        QVERIFY2(!text.isEmpty(), "read");
        QCOMPARE(rows, (QList<QVariantList>{{QVariant(), QVariant(), text}}));
    } catch (const SheetError &e) {
        QVERIFY2(text.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("单元格 C1 的共享字符串序号")), qPrintable(e.message()));
    }
}

// A few cells far apart would lay out into more empty cells than memory holds.
void TestSheet::laidOutSizeIsBounded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("far.xlsx"));
    {
        WorkbookWriter w(path);
        w.addSheet(QStringLiteral("far"));
        for (int row = 0; row < 1000; ++row)
            w.writeNumber(row, 16383, row);
        w.close();
    }
    try {
        SheetFile(path).rows(0);
        QFAIL("laid out");
    } catch (const SheetError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("工作表太大")), qPrintable(e.message()));
    }
}

// Valid files that cost work their size does not show are read whole, each
// within ten times what it takes here: 256 sheets each named with 80,000
// characters (each sheet read read the workbook part again: 60 s for all), a
// directory of 200,000 records (looked through for every part: 6 to 7 s), an
// address of 3 million characters, 2,000 long titles.
void TestSheet::filesAtTheBound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("sheets");
    QTest::addColumn<int>("rows");      // of all sheets together
    QTest::addColumn<int>("longest");   // characters of the longest cell
    QTest::newRow("x21-256-long-sheet-names.xlsx") << "sheet-xlsx/x21-256-long-sheet-names.xlsx" << 15 << 256 << 512 << 0;
    QTest::newRow("200,000 directory records") << "made:200,000 directory records" << 5 << 1 << 2 << 3;
    QTest::newRow("an address of 3 million characters") << "made:an address of 3 million characters" << 5 << 1 << 2 << 3'000'000;
    QTest::newRow("c21s-2000-titles.csv") << "sheet-csv/c21s-2000-titles.csv" << 5 << 1 << 2 << 0;
}

void TestSheet::filesAtTheBound()
{
    QFETCH(QString, file);
    QFETCH(int, seconds);
    QFETCH(int, sheets);
    QFETCH(int, rows);
    QFETCH(int, longest);
    QTemporaryDir dir;
    const QString path = hostileFile(file, dir);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     SheetFile book(path);
                     QCOMPARE(book.sheetNames().size(), sheets);
                     int read = 0;
                     qsizetype widest = 0;
                     for (int i = 0; i < sheets; ++i) {
                         for (const QVariantList &row : book.rows(i))
                             for (const QVariant &cell : row)
                                 widest = qMax(widest, cell.toString().size());
                         read += int(book.rows(i).size());
                         book.release(i);
                     }
                     QCOMPARE(read, rows);
                     if (longest)
                         QCOMPARE(widest, qsizetype(longest));
                 },
                 &why, seconds),
             qPrintable(why));
}

// Templates that once broke filling them in place. A workbook as many programs
// write it, without a relations part for its sheet: a filled copy gets the
// picture, its drawing and both relations. A template whose parts inflate far
// beyond any real one is refused before it is held.
void TestSheet::hostileTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");   // empty: filled
    QTest::newRow("plain-openpyxl.xlsx") << "sheet-workbookpatch/plain-openpyxl.xlsx" << "";
    QTest::newRow("xlsx-bomb-128mb.xlsx") << "sheet-xlsx/xlsx-bomb-128mb.xlsx" << "工作表太大";
    QTest::newRow("x1-deep-nest-sheet.xlsx") << "sheet-xlsx/x1-deep-nest-sheet.xlsx" << "工作簿已损坏：元素嵌套超过 256 层";
    QTest::newRow("n1-ns-stack-sheet.xlsx") << "sheet-xlsx/n1-ns-stack-sheet.xlsx" << "工作簿已损坏：命名空间声明超过 256 个";
    QTest::newRow("a sheet of entities") << "made:entities" << "工作簿已损坏：含有文档类型声明";
    QTest::newRow("a row of a million attributes") << "made:attributes" << "工作簿已损坏：一个元素的属性超过 100 个";
    QTest::newRow("a template of 4 million cells") << "made:cells" << "";
    QTest::newRow("rows out of order") << "made:rows out of order" << "工作簿已损坏：模板的结构无法识别";
    // Every part of a template is read and written again: 200,000 of them, all one.
    QTest::newRow("200,000 directory records") << "made:200,000 directory records" << "工作量太大（压缩包中的部件超出上限）";
}

void TestSheet::hostileTemplates()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTemporaryDir dir;
    const QString path = hostileFile(file, dir);
    const QString out = dir.filePath(QStringLiteral("filled.xlsx"));
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         WorkbookPatch patch(path);
                         patch.set(1, 0, QStringLiteral("订单"));
                         patch.insertPicture(1, 5, png, 40, 30);
                         patch.save(out);
                         QVERIFY2(error.isEmpty(), "filled");
                     } catch (const SheetError &e) {
                         QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
                     }
                 },
                 &why),
             qPrintable(why));
    if (!error.isEmpty()) {
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QVERIFY(zipPart(out, "xl/worksheets/sheet1.xml").contains("<drawing "));
    QVERIFY(zipPart(out, "xl/worksheets/_rels/sheet1.xml.rels").contains("../drawings/qn_drawing1.xml"));
    QVERIFY(zipPart(out, "xl/drawings/_rels/qn_drawing1.xml.rels").contains("../media/qn_image1.png"));
    QVERIFY(zipPart(out, "xl/drawings/qn_drawing1.xml").contains("<xdr:col>5</xdr:col>"));
    QCOMPARE(zipPart(out, "xl/media/qn_image1.png"), png);
    QVERIFY(zipPart(out, "[Content_Types].xml").contains("Extension=\"png\""));
    QCOMPARE(WorkbookReader(out).cell(1, 0).toString(), QStringLiteral("订单"));
}

// Filling keeps every cell it does not fill as the template wrote it, line ends
// and all, and the row's own attributes; filled cells keep their style.
void TestSheet::templateCellsKeptAsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    writeParts(path, {{QStringLiteral("xl/worksheets/sheet1.xml"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\r\n<sheetData>\r\n"
                       "<row r=\"1\" ht=\"30\" customHeight=\"1\">\r\n"
                       "  <c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">第一行\r\n第二行 &amp; 😀</t></is></c>\r\n"
                       "  <c r=\"B1\" s=\"0\"><v>5</v></c>\r\n</row>\r\n"
                       "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>三</t></is></c></row>\r\n"
                       "</sheetData>\r\n</worksheet>\r\n"}});
    WorkbookPatch patch(path);
    patch.set(0, 1, QStringLiteral("填"));
    patch.set(1, 0, 2.5);
    patch.set(2, 3, QStringLiteral("D3"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    patch.save(out);
    WorkbookReader filled(out);
    QCOMPARE(filled.rows(), (QList<QVariantList>{{QStringLiteral("第一行\n第二行 & 😀"), QStringLiteral("填")},
                                                 {2.5},
                                                 {QVariant(), QVariant(), QStringLiteral("三"), QStringLiteral("D3")}}));
    const QByteArray sheet = zipPart(out, "xl/worksheets/sheet1.xml");
    QVERIFY2(sheet.contains("<row r=\"1\" ht=\"30\" customHeight=\"1\">"), sheet.constData());
    QVERIFY2(sheet.contains("<c r=\"B1\" s=\"0\" t=\"inlineStr\">"), sheet.constData());
}

// A file is read a megabyte at a time: whatever falls on the seam between two
// pieces (a character of two or more bytes, a carriage return and its line feed,
// a doubled quote) reads as it does in the whole text. The seam is put at every
// byte of a record that holds all of them.
void TestSheet::textReadInPieces_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("GBK") << "GBK" << QStringList{"订单编号"};
    QTest::newRow("UTF-8 by its titles") << "UTF-8" << QStringList{"订单编号"};
    QTest::newRow("UTF-8 with a mark") << "UTF-8 mark" << QStringList();
    QTest::newRow("UTF-16 with a mark") << "UTF-16 mark" << QStringList();
    // Bytes that are no UTF-8 in a file marked as UTF-8 read as U+FFFD, the
    // character after them as itself.
    QTest::newRow("malformed UTF-8 with a mark") << "UTF-8 mark, malformed" << QStringList();
    // The titles read as UTF-8, a later record does not: the file is GBK.
    QTest::newRow("UTF-8 titles, GBK after the seam") << "UTF-8 then GBK" << QStringList{"订单编号"};
}

void TestSheet::textReadInPieces()
{
    QFETCH(QString, encoding);
    QFETCH(QStringList, titles);
    const auto encoded = [&](const QString &text) {
        if (encoding == QLatin1String("GBK"))
            return Gbk::fromUnicode(text);
        if (encoding == QLatin1String("UTF-16 mark"))
            return QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
        return text.toUtf8();
    };
    const QByteArray mark = encoding.startsWith(QLatin1String("UTF-8 mark")) ? QByteArray("\xEF\xBB\xBF")
        : encoding == QLatin1String("UTF-16 mark")                  ? QByteArray("\xFF\xFE")
                                                                    : QByteArray();
    const QByteArray head = mark + encoded(QStringLiteral("订单编号,收货地址\r\n"));
    QByteArray record = encoded(QStringLiteral("2,\"浙江省\"\"杭州\"\"\r\n中中中\"\r\n"));
    if (encoding.endsWith(QLatin1String("malformed")))
        record.insert(record.indexOf(encoded(QStringLiteral("杭"))), "\xE5\xAE");
    const QByteArray tail = encoding == QLatin1String("UTF-8 then GBK") ? Gbk::fromUnicode(QStringLiteral("订单,完\r\n"))
                                                                        : encoded(QStringLiteral("订单,完\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.csv"));
    for (qsizetype seam = 0; seam <= record.size(); seam += encoding == QLatin1String("UTF-16 mark") ? 2 : 1) {
        // A padding record puts the seam `seam` bytes into the record.
        const qsizetype padding = (1 << 20) - seam - head.size() - encoded(QStringLiteral("x,\r\n")).size();
        const QByteArray bytes = head + encoded(QStringLiteral("x,") + QString(padding / encoded(QStringLiteral("a")).size(), QLatin1Char('a'))
                                                 + QStringLiteral("\r\n"))
            + record + tail;
        QCOMPARE(bytes.indexOf(record), (1 << 20) - seam);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        const QList<QVariantList> whole = DelimitedText::parse(DelimitedText::decode(bytes, titles));
        QCOMPARE(whole.size(), 4);
        QCOMPARE(whole.last(), (QVariantList{QStringLiteral("订单"), QStringLiteral("完")}));
        if (encoding != QLatin1String("UTF-8 then GBK")) {
            QCOMPARE(whole.first(), (QVariantList{QStringLiteral("订单编号"), QStringLiteral("收货地址")}));
            QCOMPARE(whole.at(2).value(1).toString().remove(QChar(0xFFFD)), QStringLiteral("浙江省\"杭州\"\r\n中中中"));
        }
        SheetFile file(path, titles);
        QVERIFY2(file.rows(0) == whole, qPrintable(QStringLiteral("seam at byte %1").arg(seam)));
    }
}

// Order files of nothing but separators or line ends, tens of megabytes of them,
// made here: refused at the line where they pass the limits of a sheet, naming
// the file, within the time and memory of any other file.
void TestSheet::hostileTextFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("piece");   // the file is 1 MB of it, again and again
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("100 MB of line ends") << "订单.csv" << QByteArray("\r\n") << 100 << "第1048577行：超过 1048576 行";
    QTest::newRow("50 MB of commas") << "订单.csv" << QByteArray(",") << 50 << "第1行：超过 16384 列";
    QTest::newRow("50 MB of tabs") << "宝贝.txt" << QByteArray("\t") << 50 << "第1行：超过 16384 列";
    QTest::newRow("20 MB of one-letter cells") << "订单.csv" << QByteArray("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\n") << 20
                                               << "内容超过 256 MB";
}

void TestSheet::hostileTextFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, piece);
    QFETCH(int, megabytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray block = piece.repeated((1 << 20) / piece.size());
        for (int i = 0; i < megabytes; ++i)
            QCOMPARE(f.write(block), block.size());
    }
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         SheetFile(path).rows(0);
                         QFAIL("read");
                     } catch (const SheetError &e) {
                         QVERIFY2(e.message().contains(error) && e.message().contains(name), qPrintable(e.message()));
                     }
                 },
                 &why),
             qPrintable(why));
}

// .xls workbooks that make the library read past a buffer, or lay out a sheet by
// the dimensions it claims; the reading runs in a process of its own.
void TestSheet::hostileXls_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");   // empty: read
    QTest::newRow("freexl-iconv-overread.xls") << "sheet-xls/freexl-iconv-overread.xls" << "工作簿已损坏";
    QTest::newRow("xls-max-dims.xls") << "sheet-xls/xls-max-dims.xls" << "";
    // The workbook stream's sector chain leads back to itself: no sheet at all.
    QTest::newRow("l2-xls-stream-loop.xls") << "sheet-xls/l2-xls-stream-loop.xls" << "工作簿已损坏";
    // Sound, four sheets declaring 65,536 x 256 cells and holding one each: once
    // 9 to 11 s, then "工作簿已损坏".
    QTest::newRow("l30s-xls-4-sheets-maxdims.xls") << "sheet-xls/l30s-xls-4-sheets-maxdims.xls" << "工作簿太大";
}

void TestSheet::hostileXls()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         SheetFile book(hostile(file));
                         const QList<QVariantList> &rows = book.rows(0);
                         QVERIFY2(error.isEmpty(), "read");
                         // One cell in the first and one in the last row and column: the rows up to the
                         // last, each as long as its last used cell.
                         QCOMPARE(book.sheetNames(), QStringList{"S"});
                         QCOMPARE(rows.size(), 65536);
                         QCOMPARE(rows.first(), QVariantList{QStringLiteral("a")});
                         QVERIFY(rows.at(1).isEmpty() && rows.at(65534).isEmpty());
                         QCOMPARE(rows.last().size(), 256);
                         QCOMPARE(rows.last().last().toString(), QStringLiteral("z"));
                     } catch (const SheetError &e) {
                         QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
                         // Too large is never called damaged.
                         QVERIFY2(error == QStringLiteral("工作簿已损坏") || !e.message().contains(QStringLiteral("损坏")), qPrintable(e.message()));
                     }
                 },
                 &why),
             qPrintable(why));
}

// Whatever becomes of the reading program, this one goes on and says the
// workbook cannot be read.
void TestSheet::xlsReaderFaultsStayOutside_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("error");
    QTest::newRow("crashes") << QByteArray("printf 'QNXL'; kill -SEGV $$") << "工作簿已损坏";
    QTest::newRow("runs out of memory") << QByteArray("printf 'QNXL\\001\\003'") << "工作表太大";
    QTest::newRow("hangs") << QByteArray("exec sleep 600") << "读取超时";
    // Its own limit on time ended it: the workbook is too large, not damaged.
    QTest::newRow("runs out of time") << QByteArray("printf 'QNXL'; exit 124") << "工作簿太大";
    QTest::newRow("fails") << QByteArray("exit 3") << "工作簿已损坏";
    QTest::newRow("writes a count it does not keep") << QByteArray("printf 'QNXL\\001\\000\\377\\377\\377\\177'") << "工作簿已损坏";
    QTest::newRow("is missing") << QByteArray() << "无法运行";
}

void TestSheet::xlsReaderFaultsStayOutside()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("missing"));
    if (!script.isEmpty()) {
        program = dir.filePath(QStringLiteral("XlsRead"));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QElapsedTimer clock;
    clock.start();
    try {
        XlsStream::read(hostile(QStringLiteral("sheet-xls/xls-max-dims.xls")), program, 2000);
        QFAIL("read");
    } catch (const SheetError &e) {
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
}

// What the reading program writes is checked like any outside input.
void TestSheet::xlsStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("error");   // empty: decoded
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const QByteArray head = QByteArray("QNXL\x01\x00", 6) + u32(1) + u32(1) + "S" + '\0';
    const auto cell = [&](quint32 row, quint16 col, quint32 text) { return '\x02' + u32(row) + u16(col) + '\x02' + u32(text); };
    const QByteArray text = '\x01' + u32(1) + "x";
    QTest::newRow("one cell") << head + text + cell(2, 3, 0) + '\0' + "END!" << "";
    QTest::newRow("cut off") << head + text + cell(2, 3, 0) << "工作簿已损坏";
    QTest::newRow("text never given") << head + text + cell(2, 3, 7) + '\0' + "END!" << "工作簿已损坏";
    QTest::newRow("row beyond the sheet") << head + text + cell(1048576, 0, 0) + '\0' + "END!" << "工作簿已损坏";
    QTest::newRow("column beyond the sheet") << head + text + cell(0, 16384, 0) + '\0' + "END!" << "工作簿已损坏";
    QTest::newRow("text longer than the stream") << head + '\x01' + u32(0xFFFFFFF0) + "x" << "工作簿已损坏";
    QTest::newRow("unknown record") << head + '\x07' << "工作簿已损坏";
    QTest::newRow("more after the end") << head + text + cell(2, 3, 0) + '\0' + "END!x" << "工作簿已损坏";
    QByteArray far = head + text;
    for (quint32 row = 0; row < 700; ++row)
        far += cell(row, 16383, 0);
    QTest::newRow("laid out past the limit") << far + '\0' + "END!" << "工作表太大";
    QTest::newRow("protected") << QByteArray("QNXL\x01\x02", 6) << "密码保护";
    QTest::newRow("no sheet") << QByteArray("QNXL\x01\x00", 6) + u32(0) + "END!" << "工作簿已损坏";
}

void TestSheet::xlsStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, error);
    try {
        const XlsBook book = XlsStream::decode(stream);
        QVERIFY2(error.isEmpty(), "decoded");
        QCOMPARE(book.names, QStringList{"S"});
        QCOMPARE(book.sheets.at(0).size(), 3);
        QCOMPARE(book.sheets.at(0).at(2), (QVariantList{QVariant(), QVariant(), QVariant(), QStringLiteral("x")}));
    } catch (const SheetError &e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
    }
}
