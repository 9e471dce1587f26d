/*
 * Tests TemplateExport, which writes the order lines of an in-memory table into a spreadsheet
 * template from the template folder, saves the workbook under TempPath and asks the desktop to
 * open it. init builds a fresh program folder, template folder, scripted shell opener and a table
 * of labelled order fields before each test. Each test adds lines, writes a template file, and
 * calls run, or chooseTemplate followed by exportLines. The result is read back with
 * WorkbookReader or with Python scripts that inspect the workbook's zip parts. Failures are
 * checked through ScriptedDialogs, whose captured captions and texts are compared, and through
 * what the opener recorded.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "orders/imports/TemplateExport.h"
#include "platform/db/MemTable.h"
#include "platform/os/ShellOpen.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/widgets/Dialogs.h"
#include "tests/orders/ImportFixture.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include <QDesktopServices>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QDir>
#include <QImage>
#include <QtTest>
#include <memory>

using namespace ImportFixture;

namespace {
// Shorthand for the many UTF-8 literals, most of them Chinese labels and cell texts.
QString s(const char *text) { return QString::fromUtf8(text); }

// Pictures anchored in the first sheet's drawing, by row (0-based).
QList<int> pictureRows(const QString &book)
{
    QString out;
    // Opens the workbook as a zip and walks every drawing part except relationship files. For each
    // anchor's from element it records the row, or -1 when the anchor does not start in column
    // index 5 (F), so a picture in the wrong column shows up in the sorted list.
    const QString script = QStringLiteral(R"PY(
import sys, json, re, zipfile
d = json.load(sys.stdin)['d']
z = zipfile.ZipFile(d)
names = [n for n in z.namelist() if n.startswith('xl/drawings/') and '/_rels/' not in n and n.endswith('.xml')]
rows = []
for n in names:
    x = z.read(n).decode('utf-8')
    for a in re.findall(r'<xdr:from>.*?</xdr:from>', x, re.S):
        col = int(re.search(r'<xdr:col>(\d+)</xdr:col>', a).group(1))
        row = int(re.search(r'<xdr:row>(\d+)</xdr:row>', a).group(1))
        rows.append(row if col == 5 else -1)
print(json.dumps(sorted(rows)))
)PY");
    // A failed script yields {-99}, which cannot equal an expected row list, so the comparison
    // fails instead of passing on an empty result.
    if (!python(script, book, &out))
        return {-99};
    QList<int> rows;
    // Output that is not a JSON array parses to an empty array and so gives an empty list.
    for (const QJsonValue &v : QJsonDocument::fromJson(out.toUtf8()).array())
        rows << v.toInt();
    return rows;
}
} // namespace

// Stands for the desktop's opener, which starts whatever program it finds or none.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    // Every URL handed to open, in call order; the desktop test compares this with the exported
    // path.
    QList<QUrl> started;
public slots:
    // setUrlHandler refers to this slot by the name "open", so renaming it stops the dispatch.
    void open(const QUrl &url) { started << url; }
};

// The order lines written into the shop's spreadsheet templates and read back.
class TestTemplateExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void flagNames_data();
    void flagNames();
    void fixedLayoutWithPictures_data();
    void fixedLayoutWithPictures();
    void placeholdersBelowTheDataRows_data();
    void placeholdersBelowTheDataRows();
    void placeholderTemplateWins();
    void missingTemplateNamesTheFixedOne();
    void unreadableTemplateIsAnExportError_data();
    void unreadableTemplateIsAnExportError();
    void nothingToOpenTheWorkbook();
    void desktopWithoutASpreadsheetProgram_data();
    void desktopWithoutASpreadsheetProgram();

private:
    // Appends one record, sets only the fields named in the map and posts it; every other field
    // stays unset.
    void addLine(const QVariantMap &values);
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<MemTable> m_lines;
    std::unique_ptr<ScriptedShellOpen> m_open;
};

void TestTemplateExport::initTestCase()
{
    installWidgetPrompt();
}

void TestTemplateExport::init()
{
    // Each test starts from a new ProgramFolder that must connect, and then the template folder is
    // made, so a test only has to drop template files into it.
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    QVERIFY(QDir().mkpath(TemplateExport::templateFolder()));
    // Records what run asks to open; tests count opened() to see whether an open was attempted.
    m_open = std::make_unique<ScriptedShellOpen>();
    m_lines = std::make_unique<MemTable>();
    // Every field gets width 100 and a display label. The placeholder test shows a #label# cell
    // being matched to its field and rewritten as the bare label.
    auto add = [this](const char *name, Field::Type type, const char *label) {
        m_lines->addField(QString::fromLatin1(name), type, 100).displayLabel = s(label);
    };
    add("OrderNO", Field::String, "订单号");
    add("PayDate", Field::DateTime, "付款时间");
    add("SellTag", Field::Integer, "旗");
    add("TaobaoName", Field::String, "买家ID");
    add("EmployeeName", Field::String, "姓名");
    add("Mobile", Field::String, "手机");
    add("Tel", Field::String, "电话");
    add("Addr", Field::String, "地址");
    add("PostCode", Field::String, "邮编");
    // The label stays empty, and the placeholder test expects #Pic_ID# to come out as the field
    // name itself.
    add("Pic_ID", Field::String, "");
    add("ProductText", Field::String, "宝贝标题");
    add("Qty", Field::Float, "数量");
    add("Color", Field::String, "颜色");
    add("Spec", Field::String, "规格/尺码");
    add("BuyMemo", Field::String, "买家留言");
    add("Memo", Field::String, "卖家备忘");
    add("HMoney", Field::Float, "商品总价");
    add("ExpressFee", Field::Float, "运费(元)");
    add("Money", Field::Float, "实收总额");
    // Called after all fields are added, so that append and post in addLine have a data set to
    // work on.
    m_lines->createDataSet();
}

void TestTemplateExport::cleanup()
{
    // Released in the reverse of the order init created them.
    m_lines.reset();
    m_open.reset();
    m_folder.reset();
}

void TestTemplateExport::addLine(const QVariantMap &values)
{
    m_lines->append();
    for (auto it = values.begin(); it != values.end(); ++it)
        m_lines->fieldByName(it.key()).setValue(it.value());
    m_lines->post();
}

void TestTemplateExport::flagNames_data()
{
    // Rows for tags 0 and 6 expect an empty name, so tags outside 1 to 5 have no colour. The
    // picture test adds tag 2 as yellow.
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("red") << 1 << s("红");
    QTest::newRow("purple") << 5 << s("紫");
    QTest::newRow("unknown") << 6 << QString();
}

void TestTemplateExport::flagNames()
{
    QFETCH(int, tag);
    // QTEST compares the result directly with the row's "name" column.
    QTEST(TemplateExport::FlagColorName(tag), "name");
}

void TestTemplateExport::fixedLayoutWithPictures_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("pictureWidth");   // pixels: column F's width
    // The .xlt row sets no width for column F and expects 64 pixels. The .xltx row sets F to 20
    // characters and expects 145.
    QTest::newRow("legacy xlt") << s(".xlt") << 64;
    QTest::newRow("xltx, formatting kept") << s(".xltx") << 145;
}

void TestTemplateExport::fixedLayoutWithPictures()
{
    QFETCH(QString, suffix);
    QFETCH(int, pictureWidth);
    // 订单明细表 is the fixed-layout name; the placeholder tests use 订单明细 instead.
    const QString templ = TemplateExport::templateFolder() + s("订单明细表") + suffix;
    // A nineteen-column title row, indexes 0 to 18, plus a second row whose column A value must
    // survive the export of the first line.
    const QList<QVariantList> cells{{s("序"), s("付款"), s("旗"), s("买家"), s("收货"), s("图"), s("标题"), s("数"), s("颜色"),
                                     s("留言"), s("备忘"), s("L"), s("M"), s("N"), s("O"), s("P"), s("货款"), s("邮费"), s("合计")},
                                    {s("模板A2")}};
    if (suffix == s(".xlt")) {
        QVERIFY(writeXls(templ, {cells}));
    } else {
        // A bold title row, column F 20 characters wide, saved as a template.
        QVERIFY(python(QStringLiteral(R"PY(
import sys, json, openpyxl
from openpyxl.styles import Font
d = json.load(sys.stdin)['d']
wb = openpyxl.Workbook(); ws = wb.active
for r, row in enumerate(d['rows']):
    for c, v in enumerate(row):
        ws.cell(row=r + 1, column=c + 1, value=v)
ws['B1'].font = Font(bold=True)
ws.column_dimensions['F'].width = 20
wb.template = True
wb.save(d['path'])
)PY"),
                       QJsonObject{{s("rows"), toJson(cells)}, {s("path"), templ}}));
    }
    // Only a.png lies inside GoodsPic. The third line reaches outside.png through "../", and the
    // second line names a file that does not exist.
    QImage(40, 20, QImage::Format_RGB32).save(m_folder->filePath(s("GoodsPic/a.png")));
    QImage(10, 10, QImage::Format_RGB32).save(m_folder->filePath(s("outside.png")));
    // Tel is left unset, which gives the empty slot in the address cell "张三，138，，杭州，310000".
    // ProductText starts with "=" to check that it is written as text, and Color followed by Spec
    // must come out as "红L".
    addLine({{"PayDate", QDateTime(QDate(2026, 3, 1), QTime(9, 0))}, {"SellTag", 2}, {"TaobaoName", s("买家1")},
             {"EmployeeName", s("张三")}, {"Mobile", s("138")}, {"Addr", s("杭州")}, {"PostCode", s("310000")},
             {"Pic_ID", s("a.png")}, {"ProductText", s("=1+1")}, {"Qty", 2}, {"Color", s("红")}, {"Spec", s("L")},
             {"HMoney", 20.5}, {"ExpressFee", 8}, {"Money", 28.5}});
    addLine({{"TaobaoName", s("买家2")}, {"Pic_ID", s("missing.png")}});
    addLine({{"TaobaoName", s("买家3")}, {"Pic_ID", s("../outside.png")}});

    // run returns the saved path, which must lie under TempPath, and asks the opener exactly once.
    const QString path = TemplateExport::run(*m_lines);
    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(path.startsWith(TempPath));
    QCOMPARE(m_open->opened().size(), 1);
    WorkbookReader book(path);
    QCOMPARE(book.cell(0, 1).toString(), s("付款"));   // the template's title row stays
    QCOMPARE(book.cell(1, 0).toString(), s("模板A2"));  // and column A
    QCOMPARE(book.cell(1, 1).toDateTime(), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    QCOMPARE(book.cell(1, 2).toString(), s("黄"));
    // The second line has no SellTag, so its flag cell stays empty.
    QCOMPARE(book.cell(2, 2), QVariant());
    QCOMPARE(book.cell(1, 4).toString(), s("张三，138，，杭州，310000"));
    QCOMPARE(book.cell(1, 6).toString(), s("=1+1"));   // a text, never a formula
    QCOMPARE(book.cell(1, 7).toDouble(), 2.0);
    QCOMPARE(book.cell(1, 8).toString(), s("红L"));
    QCOMPARE(book.cell(1, 16).toDouble(), 20.5);
    QCOMPARE(book.cell(1, 18).toDouble(), 28.5);
    // The third line lands in row 3, so lines fill rows in order from row 1.
    QCOMPARE(book.cell(3, 3).toString(), s("买家3"));
    // Only the first line's picture exists inside GoodsPic/; it is as wide as column F.
    QCOMPARE(pictureRows(path), QList<int>{1});
    // Only the xltx template carried formatting; the legacy one is written without it.
    if (suffix != s(".xlt")) {
        QString out;
        QVERIFY(python(QStringLiteral(R"PY(
import sys, json, openpyxl
d = json.load(sys.stdin)['d']
ws = openpyxl.load_workbook(d).active
print(json.dumps([ws['B1'].font.bold, ws.column_dimensions['F'].width]))
)PY"),
                       path, &out));
        // Both the bold title font and the 20-character width of column F come through into the
        // exported workbook.
        QCOMPARE(out.trimmed(), s("[true, 20.0]"));
    }
    QString ext;
    // Reads the picture's width cx from the drawing XML, taken from an xdr:ext element if present,
    // otherwise from the a:ext of the shape.
    QVERIFY(python(QStringLiteral(R"PY(
import sys, json, re, zipfile
z = zipfile.ZipFile(json.load(sys.stdin)['d'])
x = ''.join(z.read(n).decode() for n in z.namelist() if n.startswith('xl/drawings/') and n.endswith('.xml'))
print(re.search(r'<xdr:ext cx="(\d+)"', x).group(1) if '<xdr:ext' in x else re.search(r'<a:ext cx="(\d+)"', x).group(1))
)PY"),
                   path, &ext));
    // Drawing sizes are in EMU at 9525 per pixel, so 145 pixels is 1381125 EMU and 64 pixels is
    // 609600.
    QCOMPARE(qRound(ext.trimmed().toDouble() / 9525), pictureWidth);
}

void TestTemplateExport::placeholdersBelowTheDataRows_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xlt") << s(".xlt");
    QTest::newRow("xlsx") << s(".xlsx");
}

void TestTemplateExport::placeholdersBelowTheDataRows()
{
    QFETCH(QString, suffix);
    // Title in row 0, three empty rows, and the placeholders in row 4. #没有# names no field.
    const QList<QVariantList> rows{{s("订单明细")}, {}, {}, {},
                                   {s("#订单号#"), s("#姓名#"), s("#实收总额#"), s("#Pic_ID#"), s("#没有#")}};
    const QString path = TemplateExport::templateFolder() + s("订单明细") + suffix;
    // The same layout is tried as a legacy .xlt and as an .xlsx.
    QVERIFY(suffix == s(".xlt") ? writeXls(path, {rows}) : writeXlsx(path, {rows}));
    addLine({{"OrderNO", s("N1")}, {"EmployeeName", s("甲")}, {"Money", 10.5}, {"Pic_ID", s("p.jpg")}});
    addLine({{"OrderNO", s("N2")}, {"EmployeeName", s("乙")}, {"Money", 3}});

    // The template is named 订单明细, so the choice reports placeholders. exportLines is then called
    // with that choice rather than through run.
    const TemplateExport::Choice c = TemplateExport::chooseTemplate();
    QVERIFY(c.placeholders);
    WorkbookReader book(TemplateExport::exportLines(*m_lines, c));
    QCOMPARE(book.cell(0, 0).toString(), s("订单明细"));
    // Data starts in row 1 under the title, and each placeholder's column takes its field, for
    // example N1 in column 0 and 10.5 in column 2.
    QCOMPARE(book.cell(1, 0).toString(), s("N1"));
    QCOMPARE(book.cell(1, 1).toString(), s("甲"));
    QCOMPARE(book.cell(1, 2).toDouble(), 10.5);
    QCOMPARE(book.cell(1, 3).toString(), s("p.jpg"));
    QCOMPARE(book.cell(2, 0).toString(), s("N2"));
    // Only two lines were added, so row 3 stays empty above the placeholder row.
    QCOMPARE(book.cell(3, 0), QVariant());
    // The placeholders became the labels; an unknown one stays as written.
    QCOMPARE(book.cell(4, 0).toString(), s("订单号"));
    QCOMPARE(book.cell(4, 3).toString(), s("Pic_ID"));
    QCOMPARE(book.cell(4, 4).toString(), s("#没有#"));
}

void TestTemplateExport::placeholderTemplateWins()
{
    // Both templates exist, and the placeholder one must be the one chosen.
    QVERIFY(writeXls(TemplateExport::templateFolder() + s("订单明细表.xlt"), {{{s("x")}}}));
    QVERIFY(writeXls(TemplateExport::templateFolder() + s("订单明细.xlt"), {{{s("#订单号#")}}}));
    const TemplateExport::Choice c = TemplateExport::chooseTemplate();
    QVERIFY(c.exists);
    QVERIFY(c.placeholders);
    QVERIFY(c.path.endsWith(s("订单明细.xlt")));
}

void TestTemplateExport::missingTemplateNamesTheFixedOne()
{
    // Captures every dialog shown while it lives.
    ScriptedDialogs dialogs;
    addLine({{"OrderNO", s("N1")}});
    // With no template at all, run returns an empty path and shows one error naming the fixed
    // template 订单明细表.xlt. It opens nothing and leaves no xlsx file in TempPath.
    QCOMPARE(TemplateExport::run(*m_lines), QString());
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().caption, s("错误"));
    QVERIFY(dialogs.lastText().startsWith(s("Excel模板不存在！")));
    QVERIFY(dialogs.lastText().contains(s("订单明细表.xlt")));
    QVERIFY(m_open->opened().isEmpty());
    QVERIFY(QDir(TempPath).entryList({s("*.xlsx")}).isEmpty());
}

// A template that cannot be read is named as an error of the export, with its
// reason; a directory of 200,000 records is refused for its parts within bounds.
void TestTemplateExport::unreadableTemplateIsAnExportError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // The bytes begin like a zip header but are not a zip.
    QTest::newRow("not a workbook") << QByteArray("PK not a zip") << s("无法打开工作簿");
    QTest::newRow("200,000 directory records") << MadeFiles::workbookOfRecords() << s("工作量太大");
}

void TestTemplateExport::unreadableTemplateIsAnExportError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    // Written under the placeholder name, so this is the file the export tries to read.
    QVERIFY(MadeFiles::write(TemplateExport::templateFolder() + s("订单明细.xlt"), bytes));
    addLine({{"OrderNO", s("N1")}});
    QString failed;
    // The run and its dialog checks happen inside Bounded::passes with the bound 15. A failure
    // message comes back in failed and is printed by QVERIFY2.
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     QCOMPARE(TemplateExport::run(*m_lines), QString());
                     QCOMPARE(dialogs.shown().size(), 1);
                     QCOMPARE(dialogs.shown().first().caption, s("错误"));
                     QVERIFY2(dialogs.lastText().startsWith(s("导出EXCEL出错！")), qPrintable(dialogs.lastText()));
                     QVERIFY2(dialogs.lastText().contains(why), qPrintable(dialogs.lastText()));
                 },
                 &failed, 15),
             qPrintable(failed));
    // After the error nothing was opened and no xlsx was left behind.
    QVERIFY(m_open->opened().isEmpty());
    QVERIFY(QDir(TempPath).entryList({s("*.xlsx")}).isEmpty());
}

void TestTemplateExport::nothingToOpenTheWorkbook()
{
    QVERIFY(writeXls(TemplateExport::templateFolder() + s("订单明细表.xlt"), {{{s("x")}}}));
    ScriptedDialogs dialogs;
    // Every open fails. The handler is reset before the first QVERIFY can return early, so later
    // tests get the default handler back.
    ShellOpen::setHandler([](const QUrl &) { return false; });
    addLine({{"OrderNO", s("N1")}});
    const QString path = TemplateExport::run(*m_lines);
    ShellOpen::setHandler({});
    QVERIFY(QFileInfo(path).isFile());
    // The workbook is still kept, and the message names its file.
    QVERIFY(dialogs.lastText().startsWith(s("Excel没有正确安装！")));
    QVERIFY(dialogs.lastText().contains(QFileInfo(path).fileName()));
}

void TestTemplateExport::desktopWithoutASpreadsheetProgram_data()
{
    QTest::addColumn<bool>("program");
    QTest::newRow("no program takes workbooks") << false;
    QTest::newRow("a spreadsheet program") << true;
}

void TestTemplateExport::desktopWithoutASpreadsheetProgram()
{
    QFETCH(bool, program);
    // Fails, rather than skips, when xdg-mime is not on PATH.
    QVERIFY2(!QStandardPaths::findExecutable(s("xdg-mime")).isEmpty(), "xdg-utils is not installed");
    // A desktop of our own: its programs and their types in a folder of the test.
    QTemporaryDir desktop;
    // Every variable that could steer the desktop lookup is saved, cleared for the test, and
    // restored at the end.
    const QByteArray names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
    QHash<QByteArray, QByteArray> before;
    for (const QByteArray &n : names)
        before.insert(n, qgetenv(n.constData()));
    // The guard also runs when a QVERIFY returns early; a variable that was empty before is unset
    // rather than set to empty.
    const auto restore = qScopeGuard([&] {
        for (const QByteArray &n : names)
            before.value(n).isEmpty() ? qunsetenv(n.constData()) : qputenv(n.constData(), before.value(n));
    });
    for (const QByteArray &n : names)
        qunsetenv(n.constData());
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.filePath(s("data"))));
    // Only the system's file types, none of its programs.
    QVERIFY(QDir().mkpath(desktop.filePath(s("system"))));
    // The link gives the lookup the system MIME database but none of the system's applications.
    QVERIFY(QFile::link(s("/usr/share/mime"), desktop.filePath(s("system/mime"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(desktop.filePath(s("system"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.filePath(s("config"))));
    // Points the config dirs at a folder that does not exist.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(desktop.filePath(s("none"))));
    // The program case adds a single desktop entry that claims the xlsx MIME type.
    if (program)
        TestFiles::write(desktop.filePath(s("data/applications/sheets.desktop")),
                         "[Desktop Entry]\nType=Application\nName=Sheets\nExec=sheets %f\n"
                         "MimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;\n");
    // With m_open released, the test expects any open to reach DesktopOpener through the file
    // scheme handler.
    m_open.reset();
    DesktopOpener opener;
    QDesktopServices::setUrlHandler(s("file"), &opener, "open");
    // The handler is removed when the test leaves, even on an early return.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(s("file")); });

    QVERIFY(writeXls(TemplateExport::templateFolder() + s("订单明细表.xlt"), {{{s("x")}}}));
    ScriptedDialogs dialogs;
    addLine({{"OrderNO", s("N1")}});
    const QString path = TemplateExport::run(*m_lines);
    QVERIFY(QFileInfo(path).isFile());
    if (program) {
        // Exactly one start, for the local-file URL of the returned path, and no dialog.
        QCOMPARE(opener.started, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(dialogs.shown().isEmpty());
    } else {
        // Nothing would open it: the user learns where the workbook is.
        QVERIFY(opener.started.isEmpty());
        QCOMPARE(dialogs.shown().size(), 1);
        QVERIFY(dialogs.lastText().startsWith(s("Excel没有正确安装！")));
        // The message must give the path with native separators.
        QVERIFY2(dialogs.lastText().contains(QDir::toNativeSeparators(path)), qPrintable(dialogs.lastText()));
    }
}

// QTEST_MAIN supplies main, and the moc include is needed because both Q_OBJECT classes are
// declared in this .cpp.
QTEST_MAIN(TestTemplateExport)
#include "tst_templateexport.moc"
