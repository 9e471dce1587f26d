/*
 * Exercises the address-paste import. Lines of five full-width-comma parts go through parseTaobao,
 * and eBay blocks of lines go through parseEbay, into a MemTable. saveTaobao and saveEbay then
 * write those rows as ticked lines of one batch. MatchLinePattern and MatchPostcodeLine are
 * checked on their own with data rows. The last tests drive the order window: text goes in through
 * the clipboard, and the window's showModal hook runs the paste dialog in place of a modal loop.
 * Each test gets a fresh ProgramFolder and current-user globals from init, so saved rows never
 * carry over between tests.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/imports/AddressPaste.h"
#include "orders/imports/forms/GetAddr.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/orders/ImportFixture.h"
#include "tests/support/ProgramFolder.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QtTest>
#include <memory>

using namespace ImportFixture;
using namespace AddressPaste;

namespace {
// Wraps a UTF-8 literal as a QString so data rows and expected values are read the same way.
QString s(const char *text) { return QString::fromUtf8(text); }

// Reads one row in the table's field order, each value as a string, so a null value becomes an
// empty string; ebayBlocks relies on that order and on a missing phone comparing equal to
// QString().
QStringList rowValues(MemTable &t, int row)
{
    QStringList out;
    for (const Field *f : t.fields())
        out << t.valueAt(row, f->index()).toString();
    return out;
}
} // namespace

// Addresses pasted from the platform's pages and from eBay, parsed and saved as ticked lines.
class TestAddressPaste : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linePattern_data();
    void linePattern();
    void postcodeLine_data();
    void postcodeLine();
    void taobaoLines();
    void ebayBlocks_data();
    void ebayBlocks();
    void shortEbayBlockIsSkippedAndKept();
    void savedRowsAreTickedLinesOfOneBatch();
    void pasteFromTheOrderWindow();
    void lineOutsideTheFivePartFormIsNamed_data();
    void lineOutsideTheFivePartFormIsNamed();

private:
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestAddressPaste::initTestCase()
{
    // Installed once for the whole case, before any window is built.
    installWidgetPrompt();
}

void TestAddressPaste::init()
{
    // A new folder per test gives each test its own data; a failed connect ends the test here.
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = QStringLiteral("管理员");
    CurrentUserIsKDPrint = false;
    // User settings are read from inside the test folder, so one test's settings never reach the
    // next.
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
}

void TestAddressPaste::cleanup()
{
    m_folder.reset();
}

// Rows show how MatchLinePattern reads a pattern: trailing blanks do not stop a match, '#' asks
// for a digit, a run of '%' passes only if a digit turns up in it, a line shorter than the pattern
// fails, and an empty pattern never matches. The pattern's '，' is the full-width comma, so a
// half-width one fails.
void TestAddressPaste::linePattern_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("match");
    QTest::newRow("six digits") << s("张三，138，，杭州，310000  ") << s("，######") << true;
    QTest::newRow("five digits") << s("张三，138，，杭州，31000") << s("，######") << false;
    QTest::newRow("half-width comma") << s("张三,310000") << s("，######") << false;
    QTest::newRow("shorter than pattern") << s("12") << s("^#####") << false;
    QTest::newRow("no digit met") << s("X ABCDEF") << s("^%%%%%%") << false;
    QTest::newRow("percent meets a digit") << s("X AB1CDE") << s("^%%%%%%") << true;
    QTest::newRow("empty pattern") << s("12345") << QString() << false;
}

void TestAddressPaste::linePattern()
{
    QFETCH(QString, line);
    QFETCH(QString, pattern);
    QTEST(MatchLinePattern(line, pattern), "match");
}

// MatchPostcodeLine cuts the post code out of line and hands it back in postCode; atStart makes it
// look at the line's front. Worked rows: "Austin, 73301" leaves "Austin" because the comma before
// the code goes too, a line that is only the code leaves an empty rest, and a line with no code
// stays whole with postCode empty.
void TestAddressPaste::postcodeLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("postCode");
    QTest::newRow("US ZIP at the end") << s("Springfield, IL 62704") << s("^#####") << false << s("Springfield, IL") << s("62704");
    QTest::newRow("trailing comma goes") << s("Austin, 73301") << s("^#####") << false << s("Austin") << s("73301");
    QTest::newRow("UK four, blank, three") << s("London SW1A 1AA") << s("^%%%% %%%") << false << s("London") << s("SW1A 1AA");
    QTest::newRow("at the start") << s("2000 Sydney") << s("^####^") << true << s("Sydney") << s("2000");
    QTest::newRow("only the code") << s("62704") << s("^#####") << false << QString() << s("62704");
    QTest::newRow("no match") << s("Springfield") << s("^#####") << false << s("Springfield") << QString();
    // The fallback pattern is built from the same line while the table is filled, so this row
    // checks BuildFallbackPattern and the matcher together.
    QTest::newRow("fallback at the end") << s("Berlin 10115") << BuildFallbackPattern(s("Berlin 10115"), false) << false
                                         << s("Berlin") << s("10115");
}

void TestAddressPaste::postcodeLine()
{
    QFETCH(QString, line);
    QFETCH(QString, pattern);
    QFETCH(bool, atStart);
    QString postCode;
    // line is changed in place, which is why the next check compares it with the expected rest.
    MatchPostcodeLine(line, pattern, postCode, atStart);
    QTEST(line, "rest");
    QTEST(postCode, "postCode");
}

// Three lines with leading blanks, a CRLF and a blank line between them; the first and third
// become rows. The address gives Sheng 浙江省 and Qu 西湖区, the empty third part leaves Tel empty, and
// each row gets a positive RecNO.
void TestAddressPaste::taobaoLines()
{
    MemTable rows;
    defineTaobaoFields(rows);
    const Leftover left = parseTaobao(
        s("  张三，13800138000，，浙江省杭州市西湖区文三路1号，310000\r\n\r\n李四，139，，某地，31000\n王五，137，0571-1，上海市 徐汇区 路2号，200000"),
        rows);
    QCOMPARE(rows.recordCount(), 2);
    rows.first();
    QCOMPARE(rows.fieldByName(s("EmployeeName")).asString(), s("张三"));
    QCOMPARE(rows.fieldByName(s("Mobile")).asString(), s("13800138000"));
    QCOMPARE(rows.fieldByName(s("Tel")).asString(), QString());
    QCOMPARE(rows.fieldByName(s("PostCode")).asString(), s("310000"));
    QCOMPARE(rows.fieldByName(s("Sheng")).asString(), s("浙江省"));
    QCOMPARE(rows.fieldByName(s("Qu")).asString(), s("西湖区"));
    QVERIFY(rows.fieldByName(s("RecNO")).asInteger() > 0);
    // The line with a five-digit code is not taken and stays for the user.
    QCOMPARE(left.text, s("李四，139，，某地，31000"));
}

// Expected values follow the field order of defineEbayFields as rowValues reads it. Two street
// lines are joined with a blank and CRLF, a post code on its own line still lands in the post code
// field, and a block without a phone line leaves the phone empty.
void TestAddressPaste::ebayBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("row");   // name, street, city, post code, country, phone
    QTest::newRow("US with phone")
        << s("John Smith\n12 Main St\nSpringfield, IL 62704\nUnited States\n555-123-4567")
        << QStringList{s("John Smith"), s("12 Main St"), s("Springfield, IL"), s("62704"), s("United States"), s("555-123-4567")};
    QTest::newRow("UK, two street lines")
        << s("Jane Doe\nFlat 2\n5 High St\nLondon SW1A 1AA\nUnited Kingdom\n+44 20 7946 0000")
        << QStringList{s("Jane Doe"), s("Flat 2 \r\n5 High St"), s("London"), s("SW1A 1AA"), s("United Kingdom"),
                       s("+44 20 7946 0000")};
    QTest::newRow("post code alone on its line")
        << s("Ann Lee\n7 Oak Rd\nPortland, OR\n97201\nUSA\n5035550100")
        << QStringList{s("Ann Lee"), s("7 Oak Rd"), s("Portland, OR"), s("97201"), s("USA"), s("5035550100")};
    QTest::newRow("no phone")
        << s("Max Muster\nHauptstr. 1\nBerlin 10115\nGermany")
        << QStringList{s("Max Muster"), s("Hauptstr. 1"), s("Berlin"), s("10115"), s("Germany"), QString()};
}

void TestAddressPaste::ebayBlocks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, row);
    MemTable rows;
    defineEbayFields(rows);
    // Two copies separated by blank lines give two rows.
    const Leftover left = parseEbay(text + s("\n\n  \n") + text + s("\n"), rows);
    QCOMPARE(rows.recordCount(), 2);
    QCOMPARE(rowValues(rows, 0), row);
    QCOMPARE(rowValues(rows, 1), row);
    QCOMPARE(left.skipped, 0);
    QCOMPARE(left.text, QString());
}

// Two-line blocks are too short to parse: both count in skipped and come back in text, in order
// and joined by an empty line, while the four-line block between them becomes the only row.
void TestAddressPaste::shortEbayBlockIsSkippedAndKept()
{
    MemTable rows;
    defineEbayFields(rows);
    const Leftover left = parseEbay(s("Bob\nCanada\n\nJohn Smith\n12 Main St\nSpringfield, IL 62704\nUSA\n\nAl\n555"), rows);
    QCOMPARE(rows.recordCount(), 1);
    QCOMPARE(left.skipped, 2);
    QCOMPARE(left.text, s("Bob\nCanada\n\nAl\n555"));
}

// saveEbay returns how many rows it wrote. Worked row: Addr joins street, city and country with
// blanks and leaves out the post code, Shi takes the city line, IsGet is 1, CjBatch holds the
// batch given, and RecNO is stored null.
void TestAddressPaste::savedRowsAreTickedLinesOfOneBatch()
{
    MemTable rows;
    defineEbayFields(rows);
    parseEbay(s("John Smith\n12 Main St\nSpringfield, IL 62704\nUSA\n555"), rows);
    QCOMPARE(saveEbay(rows, s("260301000000")), 1);
    QCOMPARE(column(s("Addr")), (QVariantList{s("12 Main St Springfield, IL USA")}));
    QCOMPARE(column(s("Shi")), (QVariantList{s("Springfield, IL")}));
    QCOMPARE(column(s("IsGet")).at(0).toInt(), 1);
    QCOMPARE(column(s("CjBatch")).at(0).toString(), s("260301000000"));
    QCOMPARE(column(s("RecNO")).at(0), QVariant());

    MemTable taobao;
    defineTaobaoFields(taobao);
    parseTaobao(s("张三，138，，浙江省杭州市西湖区文三路1号，310000"), taobao);
    QCOMPARE(saveTaobao(taobao, s("260301000001")), 1);
    // Filtering by the second batch keeps the eBay row out; Addr1 takes the part of the address
    // after the district.
    QCOMPARE(column(s("PostCode"), s("CjBatch = '260301000001'")), (QVariantList{s("310000")}));
    QCOMPARE(column(s("Addr1"), s("CjBatch = '260301000001'")), (QVariantList{s("文三路1号")}));
}

void TestAddressPaste::pasteFromTheOrderWindow()
{
    TfrmOrder w;
    w.resize(1000, 700);
    w.show();
    // The list may still be opening, so the test waits up to five seconds for AdoItem before using
    // the buttons.
    QTRY_VERIFY_WITH_TIMEOUT(w.AdoItem->isActive(), 5000);
    QVERIFY(w.bbAddrPaster1->isEnabled());
    QVERIFY(w.dxBarLargeButton2->isEnabled());
    // The second line has a one-digit post code, so it stays in the dialog's memo while the first
    // is saved.
    QGuiApplication::clipboard()->setText(s("张三，138，，浙江省杭州市西湖区文三路1号，310000\n赵六，139，，某地，1"));
    ScriptedDialogs dialogs;   // the line left out is named
    QString leftInMemo;
    // The hook stands in for the dialog's modal run: it presses bbRun, reads what the memo still
    // holds, and accepts.
    w.showModal = [&](QDialog &dlg) {
        auto &paste = dynamic_cast<AddrPasteDialog &>(dlg);
        paste.bbRun->trigger();
        leftInMemo = paste.RzMemo1->toPlainText();
        return int(QDialog::Accepted);
    };
    w.bbAddrPaster1->trigger();
    QCOMPARE(leftInMemo, s("赵六，139，，某地，1"));
    QCOMPARE(column(s("EmployeeName")), (QVariantList{s("张三")}));
    // "保存" with nothing parsed adds nothing.
    QGuiApplication::clipboard()->setText(QString());
    // An empty clipboard leaves nothing to parse, so the order count stays at the one row saved
    // above.
    w.dxBarLargeButton2->trigger();
    QCOMPARE(orderCount(), 1);
}

void TestAddressPaste::lineOutsideTheFivePartFormIsNamed_data()
{
    QTest::addColumn<QString>("line");
    // Three ways a line leaves the five-part form: one part short, one part too many, and a
    // five-digit post code.
    QTest::newRow("four parts, post code last") << s("韩梅梅，13700001111，广东省广州市天河区天河路1号，510000");
    QTest::newRow("six parts") << s("李雷，13600001111，，广东省广州市，天河区天河路2号，510000");
    QTest::newRow("five-digit post code") << s("李四，139，，某地，31000");
}

// Ctrl+1, 采集 and 保存: a line that is not name，mobile，telephone，address，post
// code is named to the clerk, stays on the paste tab and is not stored.
void TestAddressPaste::lineOutsideTheFivePartFormIsNamed()
{
    QFETCH(QString, line);
    TfrmOrder w;
    w.resize(1000, 700);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.AdoItem->isActive(), 5000);
    // A good line goes first, so exactly one row is parsed and only the bad line remains.
    QGuiApplication::clipboard()->setText(s("张三，13800138000，，浙江省杭州市西湖区文三路1号，310000\n") + line);
    ScriptedDialogs dialogs;
    QString leftInMemo;
    int parsed = -1;
    w.showModal = [&](QDialog &dlg) {
        auto &paste = dynamic_cast<AddrPasteDialog &>(dlg);
        // The dialog is shown so the mouse click on Button2 reaches a visible widget.
        paste.show();
        QTest::mouseClick(paste.Button2, Qt::LeftButton);
        parsed = paste.cdsAddr.recordCount();
        leftInMemo = paste.RzMemo1->toPlainText();
        return int(QDialog::Accepted);
    };
    // The window must be active and the grid focused before Ctrl+1; otherwise the key goes
    // elsewhere, the hook never runs and parsed stays -1.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.DBGrid1->setFocus();
    QTRY_VERIFY(w.DBGrid1->hasFocus());
    QTest::keyClick(w.DBGrid1, Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(parsed, 1);
    QCOMPARE(leftInMemo, line);
    // Exactly one message appears; it starts with the format sentence and ends with the bad line.
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.lastText().startsWith(s("以下1行不是“姓名，手机，电话，地址，邮编”的格式")) && dialogs.lastText().endsWith(line),
             qPrintable(dialogs.lastText()));
    QCOMPARE(column(s("EmployeeName")), (QVariantList{s("张三")}));
}

// Q_OBJECT is declared in this .cpp, so the generated moc file is included below it.
QTEST_MAIN(TestAddressPaste)
#include "tst_addresspaste.moc"
