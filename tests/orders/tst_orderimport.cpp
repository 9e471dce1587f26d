/*
 * Checks how order lines reach the [Order] table. Covered are the delimited-text parser and its
 * choice of encoding, workbook reading, OrderImport::importSheet for sheets whose titles name list
 * columns, and importPlatformFiles for a pair of order and item files that becomes one line per
 * item. init gives each test a new ProgramFolder with its own database and reset globals, and rows
 * are read back through ImportFixture's column and orderCount. A failing import must throw
 * ImportError or SheetError naming the row and column, and must leave [Order] and [Address] as
 * they were. The later tests drive the order window and the sheet import window through scripted
 * file choices and dialogs, some of them under Bounded time and memory limits.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/OrderColumns.h"
#include "orders/imports/OrderImport.h"
#include "orders/imports/OrderLineSink.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/SheetRows.h"
#include "platform/widgets/DataGrid.h"
#include "platform/sheet/WorkbookWriter.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/Dialogs.h"
#include "tests/orders/ImportFixture.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/WhenModal.h"
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <limits>
#include <memory>

using namespace ImportFixture;

namespace {
// Reads each literal as UTF-8, so the Chinese texts in this file do not depend on the execution
// character set.
QString s(const char *text) { return QString::fromUtf8(text); }

// Pairs each order column's name with its label, and uses the name when the label is empty.
// importSheet matches sheet titles against these pairs; for example, the title 订单号 fills OrderNO
// in the tests below.
QList<OrderImport::ListColumn> listColumns()
{
    QList<OrderImport::ListColumn> out;
    for (const OrderColumn &c : orderColumns())
        out.append({c.name, c.label.isEmpty() ? c.name : c.label});
    return out;
}

// The platform's order file: titles as the platform writes them (some end in a blank).
QString orderHeader()
{
    return OrderImport::platformOrderTitles().join(QLatin1Char(','));
}

// One order row; fields in the order of platformOrderTitles.
QString orderRow(const QString &number, int items, const QString &payable, const QString &postage,
                 const QString &memo = QString(), const QString &waybill = QString())
{
    // Quantity comes first, then the order number. The address is quoted because it holds blanks.
    // Both phone fields carry a leading apostrophe, which the import drops (Mobile and Tel read
    // back without it). payable and postage stay as text, so rows can pass Inf or 1e20, which no
    // number argument could spell.
    return QStringList{QString::number(items), number, s("买家") + number, s("张三"), payable, postage, s("0"),
                       s("\"浙江省 杭州市 西湖区 文三路1号\""), s("快递"), s("'13800138000"), s("'0571-8888"),
                       s("等待发货"), s("2026-03-01 10:20:30"), s("申通"), waybill, s("a@b.c"), memo, s("尽快")}
        .join(QLatin1Char(','));
}
} // namespace

// Order lines from workbooks and from the platform's order and item files.
class TestOrderImport : public QObject {
    Q_OBJECT
private slots:
    // The widget prompt is installed once for the run, before any window is built.
    void initTestCase();
    void init();
    void cleanup();

    void delimitedText_data();
    void delimitedText();
    void damagedDelimitedText_data();
    void damagedDelimitedText();
    void encodingOfTextFiles();
    void workbookSheetsAndDates_data();
    void workbookSheetsAndDates();
    void brokenWorkbooks();

    void sheetImportFillsLabelledColumns_data();
    void sheetImportFillsLabelledColumns();
    void badSheetsWriteNothing_data();
    void badSheetsWriteNothing();
    void manyLinesAllOrNothing_data();
    void manyLinesAllOrNothing();
    void dateTexts_data();
    void dateTexts();

    void platformOrdersBecomeLinesPerItem();
    void rebateAndTotals_data();
    void rebateAndTotals();
    void alreadyImportedOrdersAreSkipped();
    void properties_data();
    void properties();
    void memoMarkers();
    void missingPlatformColumn();
    void platformFilesNameACellThatCannotBeAValue_data();
    void platformFilesNameACellThatCannotBeAValue();

    void commandsFromTheOrderWindow();
    void sheetTitlesAreToldBeforeStoring_data();
    void sheetTitlesAreToldBeforeStoring();
    void fileDialogShowsTextFiles();

    void byteOrderMarks_data();
    void byteOrderMarks();
    void sheetWindowSaysWhyNot_data();
    void sheetWindowSaysWhyNot();
    void sheetWindowReleasesSheetsNotShown();
    void sheetWindowShowsALongCellInTime();

private:
    QString writePlatformPair(const QStringList &orders, const QStringList &items);
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestOrderImport::initTestCase()
{
    installWidgetPrompt();
}

void TestOrderImport::init()
{
    // Each test gets a new folder and connection, so [Order] starts empty; dateTexts and the
    // platform failure tests rely on a count of 0.
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    // Globals are reset to the system user with default settings, and UserConfigFile points inside
    // the new folder.
    SysParams = TSysParams();
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = QStringLiteral("管理员");
    CurrentUserIsKDPrint = false;
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
}

void TestOrderImport::cleanup()
{
    // The folder is released before the next test builds its own.
    m_folder.reset();
}

void TestOrderImport::delimitedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QVariantList>>("rows");
    // An empty cell reads as a null QVariant, not as an empty string. A last row with no line end
    // still counts, and a quoted value may hold commas and line breaks.
    QTest::newRow("quoted comma and line break")
        << s("a,b\r\n\"x,1\",\"two\r\nlines\"\r\n") << QList<QVariantList>{{s("a"), s("b")}, {s("x,1"), s("two\r\nlines")}};
    QTest::newRow("doubled quotes, empty cells, no final line end")
        << s("a,,\"say \"\"hi\"\"\"\n,b,") << QList<QVariantList>{{s("a"), QVariant(), s("say \"hi\"")}, {QVariant(), s("b")}};
    // Blanks after a closing quote are dropped. A quote inside an unquoted value, as in 12", stays
    // part of the text.
    QTest::newRow("blanks after a closing quote, inch mark inside a value")
        << s("a,b\r\n\"x\" ,12\"\r\n") << QList<QVariantList>{{s("a"), s("b")}, {s("x"), s("12\"")}};
    // With tabs separating the cells, a comma stays inside its cell.
    QTest::newRow("tab separated") << s("a\tb\n1,5\t2") << QList<QVariantList>{{s("a"), s("b")}, {s("1,5"), s("2")}};
}

void TestOrderImport::delimitedText()
{
    QFETCH(QString, text);
    QFETCH(QList<QVariantList>, rows);
    QCOMPARE(DelimitedText::parse(text), rows);
}

void TestOrderImport::damagedDelimitedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // A stray quote would take the rows after it into one cell.
    QTest::newRow("quote closed by a later row's quote")
        << s("no,addr,state\r\n1,\"a,x\r\n2,\"b\",y\r\n3,c,z\r\n") << s("第2行的引号不成对");
    QTest::newRow("quote never closed") << s("no,addr\r\n1,a\r\n2,\"b\r\n3,c\r\n") << s("第3行的引号不成对");
    QTest::newRow("line break inside a value counts") << s("no,addr\r\n1,\"a\r\nb\"\r\n2,\"c\r\n") << s("第4行的引号不成对");
    // The last line has 2 cells against 3 titles, so it is reported as incomplete rather than
    // unquoted.
    QTest::newRow("last record cut short") << s("no,addr,state\r\n1,a,x\r\n2,b") << s("第3行的记录不完整");
    QTest::newRow("cut inside a quoted value") << s("no,addr,state\r\n1,a,x\r\n2,\"b") << s("第3行的引号不成对");
}

void TestOrderImport::damagedDelimitedText()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        DelimitedText::parse(text);
        QFAIL("a damaged text was read");
    } catch (const SheetError &e) {
        // Only the part that names the line is compared, so the wording around it can change.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestOrderImport::encodingOfTextFiles()
{
    const QString title = s("订单编号,标题");
    // GBK unless a mark says otherwise, or only UTF-8 gives the titles asked for.
    QCOMPARE(DelimitedText::decode(Gbk::fromUnicode(title), {s("订单编号")}), title);
    // A UTF-8 byte-order mark decides on its own, with no expected titles.
    QCOMPARE(DelimitedText::decode("\xEF\xBB\xBF" + title.toUtf8(), {}), title);
    QCOMPARE(DelimitedText::decode(title.toUtf8(), {s("订单编号")}), title);
    // Without a mark or titles to test against, UTF-8 bytes are taken as GBK and come out
    // different from the original text.
    QVERIFY(DelimitedText::decode(title.toUtf8(), {}) != title);
}

void TestOrderImport::workbookSheetsAndDates_data()
{
    // The same two-sheet book is written in both workbook formats.
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << s("xls");
    QTest::newRow("xlsx") << s("xlsx");
}

void TestOrderImport::workbookSheetsAndDates()
{
    QFETCH(QString, suffix);
    const QString path = m_folder->filePath(s("book.") + suffix);
    // The '@date:' text tells the writer to store a date cell, which reads back as a date-time.
    // The second sheet holds a plain number.
    const QList<QList<QVariantList>> sheets{{{s("名称"), s("日期")}, {s("甲"), s("@date:2026-02-03 04:05:06")}},
                                            {{s("数量")}, {12.5}}};
    QVERIFY(suffix == s("xls") ? writeXls(path, sheets, {s("一月"), s("二月")})
                               : writeXlsx(path, sheets, {s("一月"), s("二月")}));
    SheetFile book(path);
    // Sheet names keep their order, and rows(i) takes the sheet by that position.
    QCOMPARE(book.sheetNames(), (QStringList{s("一月"), s("二月")}));
    QCOMPARE(book.rows(0).at(1).at(0).toString(), s("甲"));
    QCOMPARE(book.rows(0).at(1).at(1).toDateTime(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    QCOMPARE(book.rows(1).at(1).at(0).toDouble(), 12.5);
}

void TestOrderImport::brokenWorkbooks()
{
    // A missing file throws from the constructor itself.
    QVERIFY_THROWS_EXCEPTION(SheetError, SheetFile(m_folder->filePath(s("missing.xls"))));
    for (const char *name : {"bad.xls", "bad.xlsx"}) {
        QFile f(m_folder->filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The two files get different bytes, chosen by whether the name ends in x.
        f.write(QByteArray(name).endsWith('x') ? QByteArray("PK\x03\x04garbage") : QByteArray::fromHex("D0CF11E0A1B11AE1") + "junk");
        f.close();
        // A damaged file may be refused when it is opened or when rows(0) reads it. Either way the
        // message must name the file.
        try {
            SheetFile book(f.fileName());
            book.rows(0);
            QFAIL("a corrupt workbook was read");
        } catch (const SheetError &e) {
            QVERIFY2(e.message().contains(QString::fromLatin1(name)), qPrintable(e.message()));
        }
    }
}

void TestOrderImport::sheetImportFillsLabelledColumns_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << s("xls");
    QTest::newRow("xlsx") << s("xlsx");
    QTest::newRow("csv") << s("csv");
}

void TestOrderImport::sheetImportFillsLabelledColumns()
{
    QFETCH(QString, suffix);
    const QString path = m_folder->filePath(s("orders.") + suffix);
    // The padded ' 姓名 ' shows that titles are trimmed. 序号 and 选中 carry 999 and 1, which the
    // asserts below show are not stored. 备注 has no value in any row.
    const QVariantList titles{s("订单号"), s(" 姓名 "), s("地址"), s("序号"), s("选中"), s("手机"), s("数量"), s("购买日期"), s("备注")};
    // The empty row between A1 and A2 is skipped, so two lines result.
    const QList<QVariantList> rows{titles,
                                   {s("A1"), s("李四"), s("浙江省杭州市西湖区文三路1号"), 999, 1, 13800138000.0, 2, s("@date:2026-01-02 03:04:05")},
                                   {},
                                   {s("A2"), s("王五"), s("文三路2号"), QVariant(), QVariant(), QVariant(), 1.5}};
    if (suffix == s("csv")) {
        // The csv form holds the same cells as GBK text, with the mobile as plain digits and A2's
        // address quoted.
        writeGbk(path, {s("订单号, 姓名 ,地址,序号,选中,手机,数量,购买日期,备注"),
                        s("A1,李四,浙江省杭州市西湖区文三路1号,999,1,13800138000,2,2026-01-02 03:04:05"), s(""),
                        s("A2,王五,\"文三路2号\",,,,1.5")});
    } else {
        QVERIFY(suffix == s("xls") ? writeXls(path, {rows}) : writeXlsx(path, {rows}));
    }
    SheetFile book(path);
    const auto result = OrderImport::importSheet(book.rows(0), listColumns());
    QCOMPARE(result.lines, 2);
    QCOMPARE(column(s("OrderNO")), (QVariantList{s("A1"), s("A2")}));
    QCOMPARE(column(s("EmployeeName")), (QVariantList{s("李四"), s("王五")}));
    // A mobile stored as a floating number reads back as plain digits, with no decimal point or
    // exponent.
    QCOMPARE(column(s("Mobile")).at(0).toString(), s("13800138000"));
    QCOMPARE(column(s("Qty")).at(1).toDouble(), 1.5);
    QCOMPARE(column(s("OrderDate")).at(0).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // System columns are never read from the sheet.
    QVERIFY(column(s("OrderID")).at(0).toInt() != 999);
    QCOMPARE(column(s("IsGet")).at(0).toInt(), 0);
    // The split stays when province, city and district are found; else the whole address is the detail.
    QCOMPARE(column(s("Sheng")).at(0).toString(), s("浙江省"));
    QVERIFY(column(s("Sheng")).at(1).toString().isEmpty());
    QCOMPARE(column(s("Shi")).at(0).toString(), s("杭州市"));
    QCOMPARE(column(s("Qu")).at(0).toString(), s("西湖区"));
    QCOMPARE(column(s("Addr1")).at(0).toString(), s("文三路1号"));
    QCOMPARE(column(s("Addr1")).at(1).toString(), s("文三路2号"));
    // RecNO is set by the import and is above zero.
    QVERIFY(column(s("RecNO")).at(0).toInt() > 0);
}

void TestOrderImport::badSheetsWriteNothing_data()
{
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("message");
    // Rows are counted from the title row as row 1, so the text abc in B2's row is reported as 第3行
    // under the 数量 title.
    QTest::newRow("text in a number column")
        << QList<QVariantList>{{s("订单号"), s("数量")}, {s("B1"), 1}, {s("B2"), s("abc")}} << s("第3行“数量”列");
    QTest::newRow("bad date")
        << QList<QVariantList>{{s("订单号"), s("购买日期")}, {s("B1"), s("2026-13-45")}} << s("第2行“购买日期”列");
    // A cell no value can be made of is named with its row, whatever made it so.
    const auto unreadable = [](const char *shown, const char *why) { return QVariant::fromValue(UnreadableCell{s(shown), s(why)}); };
    QTest::newRow("a date beyond the calendar")
        << QList<QVariantList>{{s("订单号"), s("购买日期")}, {s("B1"), unreadable("-1", "日期 -1 超出Excel的日历")}}
        << s("第2行“购买日期”列：日期 -1 超出Excel的日历");
    QTest::newRow("a formula without its result")
        << QList<QVariantList>{{s("订单号"), s("数量")}, {s("B1"), 1}, {s("B2"), unreadable("=B1*2", "公式没有保存计算结果")}}
        << s("第3行“数量”列：公式没有保存计算结果");
    // A floating number is shown as it formats, 1e+20, while the platform test's text keeps its
    // own spelling, 1e20.
    QTest::newRow("a quantity of 1e20") << QList<QVariantList>{{s("订单号"), s("数量")}, {s("B1"), 1e20}} << s("第2行“数量”列：“1e+20”超出数值的范围");
    QTest::newRow("a quantity of Inf") << QList<QVariantList>{{s("订单号"), s("数量")}, {s("B1"), s("Inf")}} << s("第2行“数量”列：“Inf”不是数字");
    // A real infinity is named inf and is refused as not a number, just like the text Inf.
    QTest::newRow("a quantity of infinity")
        << QList<QVariantList>{{s("订单号"), s("数量")}, {s("B1"), std::numeric_limits<double>::infinity()}} << s("第2行“数量”列：“inf”不是数字");
    // The row comes from DelimitedText::parse, so text after a closing quote gets past the parser
    // and is refused by the import, with its column named.
    QTest::newRow("a name after its quotes in a text file")
        << DelimitedText::parse(s("订单号,姓名,地址\r\nB1,\"赵六\"先生,文三路1号\r\n")) << s("第2行“姓名”列：引号只能括住整个单元格");
    QTest::newRow("no matching column") << QList<QVariantList>{{s("foo"), s("bar")}, {1, 2}} << s("未导入任何数据");
    QTest::newRow("empty sheet") << QList<QVariantList>{} << s("空");
}

void TestOrderImport::badSheetsWriteNothing()
{
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, message);
    // The count is taken first, so a failure is checked as adding nothing. [Address] must also
    // stay at zero.
    const int before = orderCount();
    try {
        OrderImport::importSheet(rows, listColumns());
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(orderCount(), before);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Address]")).toInt(), 0);
}

void TestOrderImport::manyLinesAllOrNothing_data()
{
    // badRow counts data rows from 1, not counting the title. 1001 falls past the first thousand
    // lines.
    QTest::addColumn<int>("badRow");   // 0: none
    QTest::newRow("all written") << 0;
    QTest::newRow("last row bad") << 2345;
    QTest::newRow("bad after the first thousand") << 1001;
}

// More lines than are held in memory at once: every one is written, or, when a
// later one fails, none of them and no address either.
void TestOrderImport::manyLinesAllOrNothing()
{
    QFETCH(int, badRow);
    // There are 2345 rows with quantities 1 to 2345, whose sum is 2345 × 2346 / 2 = 2750685. The
    // query below compares that sum together with the count of distinct numbers.
    QList<QVariantList> rows{{s("订单号"), s("地址"), s("数量")}};
    for (int i = 1; i <= 2345; ++i)
        rows.append({s("M%1").arg(i), s("浙江省杭州市西湖区文三路%1号").arg(i % 7), i == badRow ? QVariant(s("abc")) : QVariant(i)});
    if (badRow == 0) {
        QCOMPARE(OrderImport::importSheet(rows, listColumns()).lines, 2345);
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(DISTINCT OrderNO) || ',' || CAST(SUM(Qty) AS INTEGER) FROM [Order]")).toString(),
                 s("2345,2750685"));
        return;
    }
    const int before = orderCount();
    try {
        OrderImport::importSheet(rows, listColumns());
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        // The sheet row is badRow + 1 because the title is row 1, so badRow 1001 is reported as
        // 第1002行.
        QVERIFY2(e.message().contains(s("第%1行“数量”列").arg(badRow + 1)), qPrintable(e.message()));
    }
    QCOMPARE(orderCount(), before);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Address]")).toInt(), 0);
    // A failed import must not leave a transaction open on the connection.
    QVERIFY(!DM->ADOConnection1.inTransaction());
}

void TestOrderImport::dateTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");   // invalid: not a date
    const QDate day(2026, 3, 1);
    // An invalid QDateTime in expected means the text is no date. Dots are allowed only for a date
    // alone, separators may not be mixed, and day, hour and field width are all checked.
    QTest::newRow("full") << s("2026-03-01 10:20:30") << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("single digits") << s("2026-3-1 9:5:7") << QDateTime(day, QTime(9, 5, 7));
    QTest::newRow("no seconds") << s("2026-3-1 10:20") << QDateTime(day, QTime(10, 20));
    QTest::newRow("date only") << s("2026-3-1") << QDateTime(day, QTime(0, 0));
    QTest::newRow("slashes") << s("2026/3/1 10:20:30") << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("dots") << s("2026.3.1") << QDateTime(day, QTime(0, 0));
    QTest::newRow("ISO") << s("2026-03-01T10:20:30") << QDateTime(day, QTime(10, 20, 30));
    QTest::newRow("dots with a time") << s("2026.3.1 10:20") << QDateTime();
    QTest::newRow("mixed separators") << s("2026-3/1") << QDateTime();
    QTest::newRow("no such day") << s("2026-02-30 10:00:00") << QDateTime();
    QTest::newRow("no such hour") << s("2026-3-1 25:00") << QDateTime();
    QTest::newRow("cut off") << s("2026-3-1 10:20:") << QDateTime();
    QTest::newRow("three-digit month") << s("2026-003-1") << QDateTime();
}

// What imports take for a date, each of its forms read the same on every line;
// a text that is none of them is no date, also right after one that was.
void TestOrderImport::dateTexts()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(ImportValues::dateTime(text), expected);
    // D1 always holds a valid date, and D2 and D3 both hold the row's text. So a form must read
    // the same on every line, and a bad text right after a good one must still be refused.
    const QList<QVariantList> rows{{s("订单号"), s("购买日期")}, {s("D1"), s("2026-03-01 10:20:30")}, {s("D2"), text}, {s("D3"), text}};
    if (!expected.isValid()) {
        // The whole sheet fails, so D1 is not stored either.
        QVERIFY_THROWS_EXCEPTION(ImportError, OrderImport::importSheet(rows, listColumns()));
        QCOMPARE(orderCount(), 0);
        return;
    }
    OrderImport::importSheet(rows, listColumns());
    const QVariantList dates = column(s("OrderDate"));
    QCOMPARE(dates.size(), 3);
    QCOMPARE(dates.at(1).toDateTime(), expected);
    QCOMPARE(dates.at(2).toDateTime(), expected);
}

QString TestOrderImport::writePlatformPair(const QStringList &orders, const QStringList &items)
{
    // Both files are written as GBK: orders.csv under the platform's titles, items.csv under its
    // five titles. The returned folder is used as a prefix for the file names, as importPair does.
    writeGbk(m_folder->filePath(s("orders.csv")), QStringList{orderHeader()} + orders);
    writeGbk(m_folder->filePath(s("items.csv")), QStringList{s("订单编号,标题,购买数量,价格,商品属性")} + items);
    return m_folder->path();
}

namespace {
OrderImport::Result importPair(const QString &folder)
{
    // Each SheetFile gets the titles its file should hold, which lets the reader settle the
    // encoding as in encodingOfTextFiles. The fixed batch text comes back in CjBatch.
    SheetFile orders(folder + s("orders.csv"), OrderImport::platformOrderTitles());
    SheetFile items(folder + s("items.csv"), OrderImport::platformItemTitles());
    return OrderImport::importPlatformFiles(orders.rows(0), items.rows(0), s("260301102030"));
}
} // namespace

void TestOrderImport::platformOrdersBecomeLinesPerItem()
{
    // Order 1001 has three item rows, not next to each other in items.csv, and 1002 has one. 1003,
    // whose order row gives a count of 0, yields no line, so the result is 4 lines.
    const QString folder = writePlatformPair(
        {orderRow(s("1001"), 3, s("59.70"), s("10"), QString(), s("No:123456")), orderRow(s("1002"), 1, s("20"), s("0")),
         orderRow(s("1003"), 0, s("5"), s("0"))},
        {s("1001,裙子A,1,19.90,颜色分类：红;尺码：S"), s("1002,上衣,2,10,"), s("1001,裙子B,1,19.90,"),
         s("1001,裙子C,1,19.90,尺码：M;颜色分类：蓝"), s("1003,袜子,1,5,")});
    const auto result = importPair(folder);
    QCOMPARE(result.lines, 4);
    // Item lines of a multi-item order get suffixes -1, -2 and -3 in item-file order, while ListNO
    // keeps the order number. A single-item order keeps its number as it is.
    QCOMPARE(column(s("OrderNO")), (QVariantList{s("1001-1"), s("1001-2"), s("1001-3"), s("1002")}));
    QCOMPARE(column(s("ListNO")), (QVariantList{s("1001"), s("1001"), s("1001"), s("1002")}));
    QCOMPARE(column(s("ProductText")).at(1).toString(), s("裙子B"));
    // Postage goes only on the first line of an order: 10 on 1001-1, and 0 on its other lines.
    QCOMPARE(column(s("ExpressFee")), (QVariantList{10.0, 0.0, 0.0, 0.0}));
    // The waybill text No:123456 is stored as the digits after its prefix.
    QCOMPARE(column(s("ExpressNO")).at(0).toString(), s("123456"));
    QCOMPARE(column(s("Mobile")).at(0).toString(), s("13800138000"));
    QCOMPARE(column(s("Tel")).at(0).toString(), s("0571-8888"));
    QCOMPARE(column(s("Sheng")).at(0).toString(), s("浙江省"));
    QCOMPARE(column(s("CjBatch")).at(3).toString(), s("260301102030"));
    QCOMPARE(column(s("OrderDate")).at(0).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30)));
    QCOMPARE(column(s("IsGet")).at(0).toInt(), 0);
    // 3 x 19.90 is the 59.70 payable: no rebate from rounding.
    QCOMPARE(column(s("Rebate")).at(2).toDouble(), 0.0);
}

// The platform's files name a cell no value can be made of with its file, row
// and column, as a workbook's import does, and store nothing.
void TestOrderImport::platformFilesNameACellThatCannotBeAValue_data()
{
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("message");
    // Row 2 of the order file is its first data row. The message names the file, the row and the
    // column title.
    QTest::newRow("a memo after its quotes")
        << QStringList{orderRow(s("1001"), 1, s("10"), s("0"), s("\"加急\"发货"))} << QStringList{s("1001,裙子A,1,10,")}
        << s("订单文件第2行“订单备注”列：引号只能括住整个单元格");
    QTest::newRow("a title after its quotes")
        << QStringList{orderRow(s("1001"), 1, s("10"), s("0"))} << QStringList{s("1001,\"裙子\"A,1,10,")}
        << s("宝贝文件第2行“标题”列：引号只能括住整个单元格");
    // Once stored without a word.
    QTest::newRow("a payable of Inf") << QStringList{orderRow(s("1001"), 1, s("Inf"), s("0"))} << QStringList{s("1001,裙子A,1,10,")}
                                      << s("订单文件第2行“买家应付货款”列：“Inf”不是数字");
    QTest::newRow("a payable of 1e20") << QStringList{orderRow(s("1001"), 1, s("1e20"), s("0"))} << QStringList{s("1001,裙子A,1,10,")}
                                       << s("订单文件第2行“买家应付货款”列：“1e20”超出数值的范围");
    // An out-of-range quantity in the item file names the item file rather than the order file.
    QTest::newRow("a quantity of 1e20") << QStringList{orderRow(s("1001"), 1, s("10"), s("0"))} << QStringList{s("1001,裙子A,1e20,10,")}
                                        << s("宝贝文件第2行“购买数量”列：“1e20”超出数值的范围");
}

void TestOrderImport::platformFilesNameACellThatCannotBeAValue()
{
    QFETCH(QStringList, orders);
    QFETCH(QStringList, items);
    QFETCH(QString, message);
    const QString folder = writePlatformPair(orders, items);
    try {
        importPair(folder);
        QFAIL("the import did not fail");
    } catch (const ImportError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Nothing from either file is stored.
    QCOMPARE(orderCount(), 0);
}

void TestOrderImport::rebateAndTotals_data()
{
    QTest::addColumn<QString>("payable");
    QTest::addColumn<double>("rebate");
    // The items total 2 × 10 + 1 × 5 = 25. A payable of 22 leaves a rebate of 3, and a payable of
    // 25 leaves 0.
    QTest::newRow("discount") << s("22") << 3.0;
    QTest::newRow("paid in full") << s("25") << 0.0;
}

void TestOrderImport::rebateAndTotals()
{
    QFETCH(QString, payable);
    QFETCH(double, rebate);
    const QString folder = writePlatformPair({orderRow(s("2001"), 3, payable, s("8"))},
                                             {s("2001,A,2,10,"), s("2001,B,1,5,")});
    importPair(folder);
    // The rebate sits on the last line of the order.
    QCOMPARE(column(s("Rebate")).last().toDouble(), rebate);
    // The lines add up to what the buyer pays: goods once, postage once.
    const double goods = DM->ADOConnection1.scalar(QStringLiteral("SELECT SUM(HMoney) FROM [Order]")).toDouble();
    const double money = DM->ADOConnection1.scalar(QStringLiteral("SELECT SUM(Money) FROM [Order]")).toDouble();
    QCOMPARE(goods, payable.toDouble());
    // Money adds the postage 8 once across both lines: 22 + 8 = 30 in the discount row.
    QCOMPARE(money, payable.toDouble() + 8);
}

void TestOrderImport::alreadyImportedOrdersAreSkipped()
{
    // '1234' is already stored as a ListNO, and '55-2' as an item line of order 55 with no ListNO.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO) VALUES ('1234', '1234')"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Order] (OrderNO) VALUES ('55-2')"));
    const QString folder = writePlatformPair(
        {orderRow(s("123"), 1, s("1"), s("0")), orderRow(s("1234"), 1, s("1"), s("0")), orderRow(s("55"), 1, s("1"), s("0")),
         orderRow(s("1_3"), 1, s("1"), s("0"))},
        {s("123,A,1,1,"), s("1234,B,1,1,"), s("55,C,1,1,"), s("1_3,D,1,1,")});
    auto result = importPair(folder);
    QCOMPARE(result.lines, 2);   // 123 beside 1234, and 1_3 (no wildcard)
    QCOMPARE(result.skipped, 2);
    const int after = orderCount();
    // A second import of the same files adds nothing, because the two orders stored the first time
    // are now found.
    result = importPair(folder);
    QCOMPARE(result.lines, 0);
    QCOMPARE(orderCount(), after);
}

void TestOrderImport::properties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("spec");
    // 颜色分类 gives the colour. Every other value joins the spec with a blank, in the order of the
    // text.
    QTest::newRow("colour first") << s("颜色分类：black;尺码：L") << s("black") << s("L");
    QTest::newRow("colour last") << s("尺码：L;款式：长;颜色分类：红") << s("红") << s("L 长");
    QTest::newRow("no colour") << s("尺码：XL") << QString() << s("XL");
    // A part without the ：mark is dropped.
    QTest::newRow("pair without a mark") << s("尺码：M;均码") << QString() << s("M");
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestOrderImport::properties()
{
    QFETCH(QString, text);
    QString color, spec;
    // color and spec are filled through the reference arguments.
    OrderImport::parseProperties(text, color, spec);
    QTEST(color, "color");
    QTEST(spec, "spec");
}

void TestOrderImport::memoMarkers()
{
    // Memo text between SalesMan_QZ and SalesMan_HZ becomes SalesMan. The stored memo loses its
    // leading apostrophe but keeps the markers. A memo without markers leaves SalesMan null.
    SysParams.SalesMan_QZ = s("[");
    SysParams.SalesMan_HZ = s("]");
    const QString folder = writePlatformPair({orderRow(s("3001"), 1, s("1"), s("0"), s("'[小王]发顺丰")),
                                              orderRow(s("3002"), 1, s("1"), s("0"), s("无标记"))},
                                             {s("3001,A,1,1,"), s("3002,B,1,1,")});
    importPair(folder);
    QCOMPARE(column(s("SalesMan")), (QVariantList{s("小王"), QVariant()}));
    QCOMPARE(column(s("Memo")).at(0).toString(), s("[小王]发顺丰"));
}

void TestOrderImport::missingPlatformColumn()
{
    // Renaming one title makes the check for required titles fail before anything is stored. The
    // message names the missing title exactly.
    writeGbk(m_folder->filePath(s("orders.csv")), {orderHeader().replace(s("买家会员名"), s("会员")), orderRow(s("1"), 1, s("1"), s("0"))});
    writeGbk(m_folder->filePath(s("items.csv")), {s("订单编号,标题,购买数量,价格,商品属性"), s("1,A,1,1,")});
    try {
        importPair(m_folder->path());
        QFAIL("no message");
    } catch (const ImportError &e) {
        QCOMPARE(e.message(), s("在导入数据中，未找到“买家会员名”列，导入失败！"));
    }
    QCOMPARE(orderCount(), 0);
}

void TestOrderImport::commandsFromTheOrderWindow()
{
    const QString book = m_folder->filePath(s("list.xlsx"));
    QVERIFY(writeXlsx(book, {{{s("订单号"), s("姓名")}, {s("W1"), s("赵六")}}}));
    writePlatformPair({orderRow(s("4001"), 1, s("1"), s("0"))}, {s("4001,A,1,1,")});
    TfrmOrder w;
    w.resize(1000, 700);
    w.show();
    // The list must be loaded before both import commands are enabled.
    QTRY_VERIFY_WITH_TIMEOUT(w.AdoItem->isActive(), 5000);
    QVERIFY(w.bbIntroduce2->isEnabled());
    QVERIFY(w.bbIntroduce1->isEnabled());
    // The chooser hook returns nothing for a filter of text files only and the workbook for any
    // other. The modal hook fills in and confirms the platform file dialog, and accepts any other
    // dialog.
    w.chooseImportFile = [&](const QString &, const QString &filter) {
        return filter.contains(s("csv")) && !filter.contains(s("xls")) ? QString() : book;
    };
    w.showModal = [&](QDialog &dlg) {
        if (auto *d = qobject_cast<TfrmGetExcel_Taobao *>(&dlg)) {
            d->setOrderFile(m_folder->filePath(s("orders.csv")));
            d->setItemFile(m_folder->filePath(s("items.csv")));
            d->bbOK->trigger();
            return d->result();
        }
        return int(QDialog::Accepted);
    };
    ScriptedDialogs dialogs;
    w.bbIntroduce2->trigger();
    // Each command ends in one dialog, so two in all, both under the default caption.
    QCOMPARE(dialogs.lastText(), s("导入完成：共导入1行订单。"));
    w.bbIntroduce1->trigger();
    QCOMPARE(column(s("OrderNO")), (QVariantList{s("W1"), s("4001")}));
    // The list stays open after both imports.
    QVERIFY(w.AdoItem->isActive());
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(dialogs.shown().last().caption, Dialogs::defaultCaption());
}

void TestOrderImport::sheetTitlesAreToldBeforeStoring_data()
{
    QTest::addColumn<QVariantList>("titles");
    QTest::addColumn<int>("answer");          // to the question before storing; -1: no question
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("notTaken");
    // The shop's own sheet: no title is a caption of the list.
    const QVariantList shop{s("订单编号"), s("买家会员名"), s("收货人姓名"), s("联系手机"), s("收货地址"), s("单价"), s("运费")};
    // With the shop's titles none of 订单号, 姓名 and 地址 is matched, so there is no question, only the
    // refusal.
    QTest::newRow("shop's own titles") << shop << -1 << 0 << QStringList{s("订单编号"), s("收货人姓名"), s("收货地址"), s("单价")};
    // Only 单价 and 运费 differ from the captions 单价(元) and 运费(元).
    const QVariantList near{s("订单号"), s("买家ID"), s("姓名"), s("手机"), s("地址"), s("单价"), s("运费")};
    // Answering Yes stores the one row, and a second dialog reports it. Answering No stores
    // nothing.
    QTest::newRow("two titles not taken, go on") << near << int(Dialogs::Yes) << 1 << QStringList{s("单价"), s("运费")};
    QTest::newRow("two titles not taken, stop") << near << int(Dialogs::No) << 0 << QStringList{s("单价"), s("运费")};
    // Without the order number, the name or the address a sheet is no order list.
    QTest::newRow("only a phone") << QVariantList{s("手机"), s("备注")} << -1 << 0 << QStringList{s("备注")};
}

// 从Excel中导入 (Ctrl+O) of a sheet whose titles are not all the list's
// captions: before anything is stored the clerk is told which titles are not
// taken and which captions are; a sheet with none of 订单号, 姓名, 地址 is refused.
void TestOrderImport::sheetTitlesAreToldBeforeStoring()
{
    QFETCH(QVariantList, titles);
    QFETCH(int, answer);
    QFETCH(int, stored);
    QFETCH(QStringList, notTaken);
    const QString book = m_folder->filePath(s("shop.xlsx"));
    QVariantList row;
    for (int i = 0; i < titles.size(); ++i)
        row << (i == 0 ? QVariant(s("8801")) : QVariant(s("值%1").arg(i)));
    QVERIFY(writeXlsx(book, {{titles, row}}));
    TfrmOrder w;
    w.resize(1000, 700);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.AdoItem->isActive(), 5000);
    w.chooseImportFile = [&](const QString &, const QString &) { return book; };
    w.showModal = [](QDialog &) { return int(QDialog::Accepted); };
    // The dialogs answer Ok when no question is expected, and otherwise give the row's answer to
    // the question.
    ScriptedDialogs dialogs(answer < 0 ? Dialogs::Ok : Dialogs::Button(answer));
    w.activateWindow();
    // Ctrl+O goes to the focused grid, so the window must be active first.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(!dialogs.shown().isEmpty());
    // The first dialog is either the question or the refusal. Both must name each title not taken,
    // in quotes, and the captions that are taken.
    const Dialogs::Shown &told = dialogs.shown().first();
    for (const QString &t : notTaken)
        QVERIFY2(told.text.contains(s("“") + t + s("”")), qPrintable(told.text));
    // The captions it takes, spelt as the list has them.
    for (const char *caption : {"订单号", "姓名", "地址", "单价(元)", "运费(元)"})
        QVERIFY2(told.text.contains(s(caption)), qPrintable(told.text));
    QCOMPARE(orderCount(), stored);
    // There are three outcomes. A refusal gives one dialog and stores no address. Yes gives a
    // second dialog reporting one line. No ends after the question.
    if (answer < 0) {
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY2(told.text.contains(s("未导入任何数据")), qPrintable(told.text));
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Address]")).toInt(), 0);
    } else if (answer == int(Dialogs::Yes)) {
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.lastText(), s("导入完成：共导入1行订单。"));
        QCOMPARE(column(s("OrderNO")), (QVariantList{s("8801")}));
    } else {
        QCOMPARE(dialogs.shown().size(), 1);
    }
}

// The dialog of 从Excel中导入 opens on a filter that shows the text files the
// import reads as well as workbooks.
void TestOrderImport::fileDialogShowsTextFiles()
{
    TfrmGetExcel dlg;
    QString filter;
    bool seen = false;
    // whenModal records the filter the file dialog opens on and marks that it was seen.
    // OpenDialogExcel then returns empty, because no file is chosen.
    whenModal<QFileDialog>([&](QFileDialog *f) { filter = f->selectedNameFilter(); }, &seen);
    QVERIFY(dlg.OpenDialogExcel().isEmpty());
    QVERIFY(seen);
    for (const char *pattern : {"*.xls", "*.xlsx", "*.csv", "*.txt"})
        QVERIFY2(filter.contains(QString::fromLatin1(pattern)), qPrintable(filter));
}

// A byte-order mark decides the encoding and is no text; an encoding the
// program does not read is named, never read as damage.
void TestOrderImport::byteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");   // empty: read, the first title whole
    const QString text = s("订单编号,收货地址\r\n1001,杭州\r\n1002,宁波\r\n");
    // A GB18030 mark in front of GBK text is read, and the mark does not become part of the first
    // title.
    QTest::newRow("GB18030 mark") << QByteArray("\x84\x31\x95\x33") + Gbk::fromUnicode(text) << QString();
    // The UTF-32 files are built by hand: four bytes per code point, low byte first for le and the
    // reverse for be, each after its own mark.
    QByteArray le("\xFF\xFE\x00\x00", 4), be("\x00\x00\xFE\xFF", 4);
    for (const char32_t c : text.toUcs4()) {
        const char b[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char(c >> 24)};
        le.append(b, 4);
        be.append(b[3]).append(b[2]).append(b[1]).append(b[0]);
    }
    QTest::newRow("UTF-32 mark, little end first") << le << s("UTF-32");
    QTest::newRow("UTF-32 mark, big end first") << be << s("UTF-32");
}

void TestOrderImport::byteOrderMarks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const QString path = m_folder->filePath(s("订单.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    try {
        // 订单编号 is passed as the title to look for, as the platform import passes its titles.
        SheetFile book(path, {s("订单编号")});
        const QList<QVariantList> rows = book.rows(0);
        // Reaching this line fails the UTF-32 rows, which must throw instead.
        QVERIFY2(error.isEmpty(), "read");
        QCOMPARE(rows.value(0).value(0).toString(), s("订单编号"));
        QCOMPARE(rows.value(2).value(1).toString(), s("宁波"));
    } catch (const SheetError &e) {
        // The message must name the encoding and the file.
        QVERIFY2(!error.isEmpty() && e.message().contains(error) && e.message().contains(s("订单.csv")), qPrintable(e.message()));
    }
}

namespace {

// A workbook of `sheets` sheets, each of `rows` rows with a cell in the last column:
// every row lays out 16,384 cells.
void writeWideBook(const QString &path, int sheets, int rows)
{
    // Column 16383 is the last of a sheet, so every row spans the full width. With 305 rows, 305 ×
    // 16,384 = 4,997,120 cells, the "5 million" the tests speak of. Row 0 holds both the title and
    // a number.
    WorkbookWriter w(path);
    for (int i = 0; i < sheets; ++i) {
        w.addSheet(s("表%1").arg(i + 1));
        w.write(0, 0, s("订单编号"));
        for (int r = 0; r < rows; ++r)
            w.write(r, 16383, double(r));
    }
    w.close();
}

// The spreadsheet import window with its file dialog answering `path`.
struct SheetWindow {
    explicit SheetWindow(const QString &path)
    {
        // Every open asks chooseFile, which answers the fixed path until a test replaces the hook.
        dlg.chooseFile = [path](const QString &, const QString &) { return path; };
        dlg.resize(760, 480);
        dlg.show();
    }
    // Clicks Button1, which opens the file chosen through chooseFile.
    void open() { QTest::mouseClick(dlg.Button1, Qt::LeftButton); }
    void clickTab(int i)
    {
        // Clicks the centre of tab i, as a clerk would.
        QTest::mouseClick(dlg.TabSet1, Qt::LeftButton, {}, dlg.TabSet1->tabRect(i).center());
    }
    TfrmGetExcel dlg;
};

} // namespace

// A workbook that cannot be shown says why in the clerk's words, naming what is
// wrong: 20,000 sheets are refused when it is opened (no tab is built for them),
// a sheet larger than the memory there is names the file. Nothing of the file
// shown before stays: its name in the path box, its rows, its count.
void TestOrderImport::sheetWindowSaysWhyNot_data()
{
    QTest::addColumn<QString>("file");   // empty: a sheet of 5 million cells made here
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<QStringList>("said");
    // The many-sheet file is read from the source tree's test data, found through QN_SOURCE_DIR.
    QTest::newRow("x10-20k-sheets.xlsx") << qEnvironmentVariable("QN_SOURCE_DIR") + s("/tests/data/hostile/sheet-xlsx/x10-20k-sheets.xlsx")
                                         << Bounded::MegaBytes << QStringList{s("20000 个工作表")};
    // Under a 100 MB limit, one sheet of five million cells must end in a message about memory
    // that names the file.
    QTest::newRow("more than the memory there is") << QString() << 100 << QStringList{s("内存不足"), s("大表.xlsx")};
    QTest::newRow("not a workbook") << s("made:not a workbook") << Bounded::MegaBytes << QStringList{s("不是Excel工作簿")};
}

void TestOrderImport::sheetWindowSaysWhyNot()
{
    QFETCH(QString, file);
    QFETCH(int, megabytes);
    QFETCH(QStringList, said);
    // Files are made here only for the rows that ask for them.
    if (file.isEmpty()) {
        file = m_folder->filePath(s("大表.xlsx"));
        writeWideBook(file, 1, 305);
    } else if (file == s("made:not a workbook")) {
        file = m_folder->filePath(s("订单.xls"));
        QVERIFY(MadeFiles::write(file, "not a workbook"));
    }
    // A file read before it, whose name and rows must not stay on show.
    const QString before = m_folder->filePath(s("昨天.csv"));
    QVERIFY(MadeFiles::write(before, Gbk::fromUnicode(s("订单号,姓名\r\n1,张三\r\n"))));
    QString why;
    // Bounded::passes runs the body within its time and memory limits and fills why when it does
    // not pass.
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     // A small file is opened first, so the test can show that its name, rows and
                     // count are cleared after the bad file.
                     SheetWindow w(before);
                     w.open();
                     QTRY_COMPARE(w.dlg.Edit1->text(), before);
                     // The second open chooses the file that fails.
                     w.dlg.chooseFile = [&](const QString &, const QString &) { return file; };
                     w.open();
                     QTRY_COMPARE(dialogs.shown().size(), 1);
                     for (const QString &words : said)
                         QVERIFY2(dialogs.lastText().contains(words), qPrintable(dialogs.lastText()));
                     // At most one tab remains: the many-sheet file builds none.
                     QVERIFY(w.dlg.TabSet1->count() <= 1);
                     QVERIFY(w.dlg.currentRows().isEmpty());
                     // The box names the file the window holds: none once it is refused whole.
                     QCOMPARE(w.dlg.Edit1->text(), w.dlg.TabSet1->count() ? file : QString());
                     // Label1 shows the record count, and the earlier file's count of 1 must be
                     // gone.
                     QVERIFY2(!w.dlg.Label1->text().contains(s("记录数：1")), qPrintable(w.dlg.Label1->text()));
                 },
                 &why, Bounded::Seconds, megabytes),
             qPrintable(why));
}

// Each sheet clicked is read; the one shown before is let go, so a clerk may
// look through sheets that could not all be held at once.
void TestOrderImport::sheetWindowReleasesSheetsNotShown()
{
    const QString path = m_folder->filePath(s("宽表.xlsx"));
    writeWideBook(path, 4, 305);   // 5 million cells a sheet
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     SheetWindow w(path);
                     w.open();
                     QTRY_COMPARE(w.dlg.TabSet1->count(), 4);
                     // Going back to 表1 and 表3 reads them again after other sheets were shown.
                     for (int i : {1, 2, 3, 0, 2}) {
                         w.clickTab(i);
                         QTRY_COMPARE(w.dlg.currentSheet(), s("表%1").arg(i + 1));
                         // The 305 rows include the title row, so the label counts 304 records.
                         QCOMPARE(w.dlg.Label1->text(), s("  记录数：304"));
                         QCOMPARE(w.dlg.currentRows().size(), 305);
                     }
                     QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
                 },
                 &why),
             qPrintable(why));
}

// An order whose address holds 3 million characters is shown as soon as it is
// read (it took 9.8 s to lay out): the grid shows the start of a long cell, the
// rows keep it whole.
void TestOrderImport::sheetWindowShowsALongCellInTime()
{
    const QString path = m_folder->filePath(s("长地址.csv"));
    QVERIFY(MadeFiles::write(path, MadeFiles::longAddressOrders()));
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     SheetWindow w(path);
                     w.open();
                     QTRY_COMPARE(w.dlg.Label1->text(), s("  记录数：1"));
                     // Row 0 of the rows is the title row and column 2 is the address. The full
                     // 3,000,000 characters are kept there.
                     QCOMPARE(w.dlg.currentRows().value(1).value(2).toString().size(), 3'000'000);
                     // Grid row 0 is the first record, because the title row is not a row of the
                     // grid.
                     const QModelIndex address = w.dlg.DBGridEh1->model()->index(0, 2);
                     QVERIFY(w.dlg.DBGridEh1->visualRect(address).isValid());
                     // What the clerk sees of it: the grid painted.
                     QVERIFY(!w.dlg.DBGridEh1->viewport()->grab().isNull());
                     const QString shown = address.data().toString();
                     // The grid's text is cut to under 1000 characters and begins with the
                     // address's opening characters.
                     QVERIFY2(shown.size() < 1000 && shown.startsWith(QString(20, QChar(0x6D59))), qPrintable(shown.left(40)));
                     QVERIFY(dialogs.shown().isEmpty());
                 },
                 &why, 3),
             qPrintable(why));
}

QTEST_MAIN(TestOrderImport)
#include "tst_orderimport.moc"
