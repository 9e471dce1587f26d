/*
 * Drives the waybill number dialogs, the template settings dialog, the template chooser and the
 * order window's waybill printing through their widgets and slots. Each test compares the warnings
 * they raise, the lists and INI values they write, and the pages the report designer's preview
 * lays out. init builds a fresh WindowFixture before each test and cleanup destroys it afterwards.
 * ScriptedDialogs records the message boxes so a test can compare the last text shown. The helpers
 * at the top tick order lines in the item dataset, find a template's edit action, and wait for the
 * modal designer that an action opens before acting on it.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/ExpressNO.h"
#include "orders/KDMove.h"
#include "orders/Order.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/Dialogs.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "orders/printing/WaybillPrinter.h"
#include "foundation/ReportDesigns.h"
#include "foundation/ListPrint.h"
#include "orders/OrderModules.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <memory>

namespace {

// Ticks an order line as the user does, by its order number.
bool tick(TfrmOrder *w, const QString &orderNO)
{
    // locate moves the dataset cursor to the row with that number; when no row matches, nothing is
    // ticked and false lets the caller's QVERIFY fail.
    if (!w->AdoItem->locate("OrderNO", {orderNO}))
        return false;
    // The change only reaches the dataset once post runs after edit and setValue.
    w->AdoItem->edit();
    w->AdoItem->fieldByName("IsGet").setValue(true);
    w->AdoItem->post();
    return true;
}

// The waybill "编辑模板" item of a template.
QAction *editTemplateItem(TfrmOrder *w, const QString &name)
{
    // Matches the visible text, so the first action named like the template wins; nullptr when the
    // menu has none.
    for (QAction *a : w->bbPrintEditKD->actions())
        if (a->text() == name)
            return a;
    return nullptr;
}

// Runs `act` on the designer that `command` opens.
void inDesigner(QAction *command, const std::function<void(ReportDesigner *)> &act)
{
    // The command opens the designer modally, so trigger() does not return while it is up; this
    // timer fires inside that modal loop every 20 ms and is what gets to run act.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, command, [&] {
        if (auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget())) {
            // Stopping first makes act run once, even if act spins its own event loop, as a
            // preview does.
            poll.stop();
            act(designer);
        }
    });
    poll.start(20);
    // Returns only after the designer closes, so act has to close it; both callers do, with accept
    // or reject.
    command->trigger();
}

// Reads the pages the designer's 预览 laid out, and closes it; false when none opened.
bool preview(ReportDesigner *designer, const std::function<void(const PreparedReport &)> &read)
{
    // The preview is looked up as a child of the designer; when none is found, read is not called.
    designer->action("preview")->trigger();
    auto *view = designer->findChild<ReportPreview *>();
    if (!view)
        return false;
    read(view->report());
    // Closing the preview hands control back to the designer so act can go on.
    view->close();
    return true;
}

} // namespace

// The number dialogs, the template settings and the template chooser.
class TestWaybillDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void generateAppendsToTheList_data();
    void generateAppendsToTheList();
    void scannedNumbersAreSaved();
    void numberDialogRefusesBadInput_data();
    void numberDialogRefusesBadInput();
    void numberDialogOpensOnTheLastMode();
    void chooserRemembersPerCompany();
    void settingsDialogWritesEveryTemplate();
    void orderWindowPrintsTheTickedLines();
    void templatePreviewedInTheDesignerIsSavedUnshifted();
    void designerPreviewPrintsTheTickedParcels();

private:
    // Recreated for every test by init, so state from one test does not reach the next.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestWaybillDialogs::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // A failed check here fails the test that was about to run.
    QVERIFY(m_fixture->isValid());
}

void TestWaybillDialogs::cleanup()
{
    m_fixture.reset();
}

void TestWaybillDialogs::generateAppendsToTheList_data()
{
    // count is text because the dialog reads it from a line edit, and an empty count is one of the
    // refused inputs; an empty warning means no message box is expected.
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("warning");
    // The list starts as X1; start TN0098, step 1 and count 3 append TN0098, TN0099 and TN0100,
    // giving four lines.
    QTest::newRow("TN0098") << "TN0098" << 1 << "3" << QStringList{"X1", "TN0098", "TN0099", "TN0100"} << "";
    QTest::newRow("no digits") << "TN" << 1 << "3" << QStringList{"X1", "TN"} << "";
    // X0 with count 2 would give X0 and X1; X1 is already listed, so only X0 is appended.
    QTest::newRow("already listed") << "X0" << 1 << "2" << QStringList{"X1", "X0"} << "";
    // Refused input appends nothing, leaving the list as saved; the trailing spaces are part of
    // the expected text.
    QTest::newRow("step 0") << "TN0098" << 0 << "3" << QStringList{"X1"} << "增幅不能为0！   ";
    QTest::newRow("no count") << "TN0098" << 1 << "" << QStringList{"X1"} << "生成个数必须是大于0的整数！";
}

void TestWaybillDialogs::generateAppendsToTheList()
{
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, count);
    QFETCH(QString, warning);
    // Seeds the preset list so the dialog opens with one line and the generated numbers come after
    // it.
    QVERIFY(WaybillTemplates::savePresetList("圆通", {"X1"}));
    ScriptedDialogs dialogs;
    TfrmAddExpressNO d("圆通");
    d.show();
    d.RzEdit1->setText(start);
    d.RzSpinEdit1->setValue(step);
    d.RzEdit2->setText(count);
    d.bbMakeExecute();
    // QTEST compares against the "list" column of the current row.
    QTEST(WaybillNumbers::splitList(d.RzMemo1->toPlainText()), "list");
    QFETCH(QStringList, list);
    // Label5 counts the lines of the memo, e.g. "单号数：4" for the TN0098 row.
    QCOMPARE(d.Label5->text(), QString("单号数：%1").arg(list.size()));
    QCOMPARE(d.Label6->text(), d.Label5->text());
    // With no box shown, an empty string is compared, matching the rows that expect no warning.
    QCOMPARE(dialogs.shown().isEmpty() ? QString() : dialogs.lastText(), warning);
}

void TestWaybillDialogs::scannedNumbersAreSaved()
{
    TfrmAddExpressNO d("申通");
    d.show();
    // " ST2 " is saved as ST2, so the scanned text is trimmed before it is stored.
    for (const char *n : {"ST1", " ST2 ", "ST3"}) {
        d.RzEdit3->setText(n);
        QTest::keyClick(d.RzEdit3, Qt::Key_Return);
        // Return takes the scan and clears the field for the next one.
        QVERIFY(d.RzEdit3->text().isEmpty());
    }
    d.bbSaveExecute();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The file goes under the fixture folder, with CRLF after each number, the last one included.
    QCOMPARE(TestFiles::read(m_fixture->folder().path() + "PrintSet/ExpressNO/申通.txt"), QByteArray("ST1\r\nST2\r\nST3\r\n"));
}

void TestWaybillDialogs::numberDialogRefusesBadInput_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("warning");
    // Only spaces count as a blank start; "end behind" is A0100 to A0098 with step 1, which the
    // step can never reach.
    QTest::newRow("blank start") << "  " << 1 << "" << "快递单的起始单号不为能空！  ";
    QTest::newRow("step 0") << "A1" << 0 << "" << "增幅不能为0！   ";
    QTest::newRow("end behind") << "A0100" << 1 << "A0098" << "截止单号无法由起始单号按增幅到达，请修正！";
    QTest::newRow("good") << "A0098" << 1 << "A0100" << "";
}

void TestWaybillDialogs::numberDialogRefusesBadInput()
{
    QFETCH(QString, start);
    QFETCH(int, step);
    QFETCH(QString, end);
    QFETCH(QString, warning);
    ScriptedDialogs dialogs;
    TfrmInputExpressNO d("圆通", false, nullptr);
    d.show();
    // With no PrintUseKind stored, the dialog opens on page 0, where the start, step and end edits
    // this test fills live.
    QCOMPARE(d.RzPageControl1->currentIndex(), 0);
    d.RzEdit1->setText(start);
    d.RzSpinEdit1->setValue(step);
    d.RzEdit2->setText(end);
    d.bbOKExecute();
    QCOMPARE(dialogs.shown().isEmpty() ? QString() : dialogs.lastText(), warning);
    // The dialog is accepted exactly when no warning was shown.
    QCOMPARE(d.result() == QDialog::Accepted, warning.isEmpty());
    if (warning.isEmpty()) {
        const WaybillNumbers::RoundAnswer a = d.answer();
        QCOMPARE(a.mode, 0);
        QCOMPARE(a.sequence.start, QString("A0098"));
        QCOMPARE(a.sequence.end, QString("A0100"));
    }
}

void TestWaybillDialogs::numberDialogOpensOnTheLastMode()
{
    // PrintUseKind 1 stored for the company makes the dialog open on page 1, the preset list.
    IniFile(SettingFilePath()).writeInteger("圆通", "PrintUseKind", 1);
    ScriptedDialogs dialogs;
    {
        TfrmInputExpressNO d("圆通", true, nullptr);
        d.show();
        // Built with true, the dialog shows this message as it opens.
        QCOMPARE(dialogs.lastText(), QString("纸张不足，号码已用完，请准备纸张并预设单号！"));
        QCOMPARE(d.RzPageControl1->currentIndex(), 1);
        QVERIFY(d.RzMemo1->toPlainText().isEmpty());
        // Page 1 with an empty memo is refused, and the dialog is not accepted.
        d.bbOKExecute();
        QCOMPARE(dialogs.lastText(), QString("无预设快递单号，请先设定！  "));
        QVERIFY(d.result() != QDialog::Accepted);
    }
    // The blank middle line comes back in presetLines as it is; blank lines are skipped only when
    // numbers are taken from the list.
    QVERIFY(WaybillTemplates::savePresetList("圆通", {"YT1", "", "YT2"}));
    // PrintUseKind is still 1, so this dialog also answers in mode 1 even though it is built with
    // false.
    TfrmInputExpressNO d("圆通", false, nullptr);
    d.show();
    d.bbOKExecute();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.answer().mode, 1);
    QCOMPARE(d.answer().presetLines, (QStringList{"YT1", "", "YT2"}));
}

void TestWaybillDialogs::chooserRemembersPerCompany()
{
    // With 圆通 known as a courier, page 1 lists two of the three templates (the 圆通 ones), while
    // Label1 still counts all three.
    m_fixture->exec({"INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('1', '圆通', '快递公司')"});
    const QStringList templates{"中通A", "圆通A", "圆通B"};
    {
        TfrmKDList d(templates, "圆通", nullptr);
        d.show();
        QCOMPARE(d.RzPageControl1->currentIndex(), 1);
        QCOMPARE(d.cdsKDList.recordCount(), 2);
        QCOMPARE(d.Label1->text(), QString("模板数：3"));
        QVERIFY(d.cdsKDList.locate("KDName", {"圆通B"}));
        // Ticking CheckBox1 before choose() stores the choice for the company, as checked through
        // rememberedFor below.
        d.CheckBox1->setChecked(true);
        d.choose();
        QCOMPARE(d.chosen(), QString("圆通B"));
    }
    QCOMPARE(WaybillTemplates::rememberedFor(IniFile(SettingFilePath()), "圆通"), QString("圆通B"));

    TfrmKDList again(templates, "圆通", nullptr);
    again.show();
    // The remembered template is the current record when the chooser opens again.
    QCOMPARE(again.cdsKDList.fieldByName("KDName").asString(), QString("圆通B"));   // preselected
    // A company other than the stored one disables printing on page 1; page 0 enables it again and
    // lists all three templates.
    again.RzComboBox1->setCurrentText("韵达");
    QVERIFY(!again.bbPrint->isEnabled());
    again.RzPageControl1->setCurrentIndex(0);
    QVERIFY(again.bbPrint->isEnabled());
    QCOMPARE(again.cdsKDList.recordCount(), 3);
}

void TestWaybillDialogs::settingsDialogWritesEveryTemplate()
{
    // The first row reads isView 0 from this key.
    IniFile(SettingFilePath()).writeInteger("圆通A", "isView", 0);
    TfrmKDMove d({"圆通A", "申通A"}, nullptr);
    d.show();
    QCOMPARE(d.Label1->text(), QString("模板数：2"));
    QVERIFY(!d.cdsKDList.fieldByName("isView").asBoolean());
    // Rows follow the order of the names passed in, so the last row is 申通A.
    d.cdsKDList.last();
    d.cdsKDList.edit();
    d.cdsKDList.fieldByName("MoveSX").setValue(3);
    d.cdsKDList.fieldByName("MoveZY").setValue(-2);
    d.cdsKDList.fieldByName("ExpressNO").setValue("ST0001");
    // OK writes every row: 申通A gets the edited values, and its isView, with nothing stored before,
    // reads back true, while 圆通A keeps 0.
    d.bbOKClick();
    const IniFile ini(SettingFilePath());
    const WaybillTemplates::Settings st = WaybillTemplates::read(ini, "申通A");
    QCOMPARE(st.moveSX, 3);
    QCOMPARE(st.moveZY, -2);
    QCOMPARE(st.expressNO, QString("ST0001"));
    QVERIFY(st.isView);
    QCOMPARE(ini.readInteger("圆通A", "isView", 1), 0);
}

void TestWaybillDialogs::orderWindowPrintsTheTickedLines()
{
    const QString path = m_fixture->folder().path();
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    // Both rows are waiting with OrderStateNO 2, the value WaitShipStateNO gets before the window
    // opens.
    m_fixture->exec({QString("INSERT INTO [Order] (IsGet, OrderStateNO, OrderNO, TaobaoName, EmployeeName, Addr, Qty, Price,"
                             " [Money], OrderDate) VALUES (0, 2, 'W1', 'b1', '收件乙', '杭州 一路', 1, 5, 5, '%1'),"
                             " (0, 2, 'W2', 'b2', '收件丙', '杭州 二路', 1, 5, 5, '%1')")
                         .arg(now)});
    // Design files holding just "x" stand on disk so the templates are listed.
    TestFiles::write(path + "PrintSet/Express/圆通.fr7", "x");
    TestFiles::write(path + "PrintSet/Express/申通.fr7", "x");
    // isView 0 keeps 圆通 out of the menu, which is why the menu holds only 标准快递单 and 申通.
    IniFile(SettingFilePath()).writeInteger("圆通", "isView", 0);
    // The stored Express choice is the item that comes up checked and becomes ExpressTemplate.
    IniFile(SettingFilePath()).writeString("USER SETTING", "Express", "申通");
    WaitShipStateNO = "2";
    TfrmOrder *w = m_fixture->open<TfrmOrder>();
    QTRY_VERIFY(w->AdoItem->isActive());
    QStringList items;
    for (const QAction *a : w->bbSubItemKD->actions())
        items << a->text() + (a->isChecked() ? "*" : "");
    QCOMPARE(items, (QStringList{"标准快递单", "申通*"}));
    QCOMPARE(w->ExpressTemplate, QString("申通"));
    // Opening unticks every line; W1 is ticked again as the user would.
    QVERIFY(tick(w, "W1"));
    QCOMPARE(w->CollectTickedOrderIDs(), 1);

    // The stored design 申通 cannot be read by this build: the format message, nothing marked.
    ScriptedDialogs dialogs;
    // No numbers are asked, and the printer writes kd.pdf in place of a real printer.
    w->askNumbers = [](const WaybillNumbers::Round &) { return std::optional<WaybillNumbers::RoundAnswer>(); };
    w->makePrinter = [&](PrintRun::Kind) { return std::make_unique<PdfWaybillPrinter>(path + "kd.pdf"); };
    w->bbPrintKD->trigger();
    QCOMPARE(dialogs.lastText(), QString("打印格式有误，请先修正！"));
    // The format error stops the run before any PDF is written.
    QVERIFY(!QFile::exists(path + "kd.pdf"));

    // Choosing the first menu item switches to 标准快递单 and prints at once with it.
    w->bbSubItemKD->actions().first()->trigger();
    QCOMPARE(w->ExpressTemplate, QString("标准快递单"));
    QVERIFY(QFile::exists(path + "kd.pdf"));
    // Only W1, inserted first, is marked printed.
    QCOMPARE(DM->ADOConnection1.column("SELECT isPrint FROM [Order] ORDER BY OrderID"), (QStringList{"1", "0"}));
    QCOMPARE(IniFile(SettingFilePath()).readString("USER SETTING", "Express"), QString("标准快递单"));
    QVERIFY(w->bbPrintKD->isEnabled());
}

// "编辑模板": the designer's preview shows the template as it prints (shifted
// and offset), and saving from it writes the design as edited, unshifted.
void TestWaybillDialogs::templatePreviewedInTheDesignerIsSavedUnshifted()
{
    // Without this registration the designer has no order-specific preview check.
    registerOrderModules();   // the program's wiring: the designer's preview check
    const QString name = ShippedTemplates::waybillName();
    // MoveSX 3 on the shipped template shifts it at print time.
    IniFile(SettingFilePath()).writeInteger(name, "MoveSX", 3);
    m_fixture->exec({QString("INSERT INTO [Order] (OrderStateNO, OrderNO, EmployeeName, Addr, OrderDate) VALUES"
                             " (2, 'W1', '收件乙', '杭州 一路', '%1')")
                         .arg(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"))});
    TfrmOrder *w = m_fixture->open<TfrmOrder>();
    QTRY_VERIFY(w->AdoItem->isActive());
    QVERIFY(tick(w, "W1"));
    QAction *item = editTemplateItem(w, name);
    QVERIFY(item && item->isEnabled());

    ScriptedDialogs dialogs;
    const ReportDesign shipped = ShippedTemplates::waybill();
    const Mm shippedTop = shipped.object("ReceiverName")->top;
    bool previewed = false, saved = false;
    ReportDesign savedDesign;
    Mm previewMargin, previewTop;
    // Inside the designer: preview first, then save through a handler that captures the design
    // instead of writing it.
    inDesigner(item, [&](ReportDesigner *designer) {
        previewed = preview(designer, [&](const PreparedReport &r) {
            previewMargin = r.page.topMargin;
            for (const PreparedItem &i : r.pages.value(0).items)
                if (i.object && i.object->name == "ReceiverName")
                    previewTop = i.top;
        });
        // What the designer hands to the store.
        designer->setSaveHandler([&](const ReportDesign &d, QString *) {
            savedDesign = d;
            return true;
        });
        saved = designer->save();
        // accept closes the designer so the trigger in inDesigner returns.
        designer->accept();
    });
    QVERIFY(previewed);
    QVERIFY(saved);
    // The preview's top margin is the shipped margin plus the 3 mm from MoveSX.
    QCOMPARE(previewMargin.value, (shipped.page.topMargin + Mm(3)).value);
    // Where the print run's adjustment puts it.
    ReportDesign adjusted = shipped;
    // Applies the same 3 and 0 as the print run and lays the page out with the order items as
    // "收方", so the preview can be compared with a real print.
    QVERIFY(WaybillTemplates::adjust(adjusted, 3, 0));
    ReportEngine engine(adjusted);
    engine.addDataSet("收方", w->AdoItem);
    Mm printedTop;
    for (const PreparedItem &i : engine.prepare().pages.value(0).items)
        if (i.object && i.object->name == "ReceiverName")
            printedTop = i.top;
    QVERIFY(printedTop > shippedTop);
    QCOMPARE(previewTop, printedTop);
    // Editing records which template was last edited.
    QCOMPARE(IniFile(SettingFilePath()).readString("USER SETTING", "Express_Edit"), name);
    // Design state is back as the order window had it.
    QCOMPARE(PrintDir, QString("PrintSet/"));
    QCOMPARE(PrintDetailName, QString("frxDBDetail"));

    // The saved design keeps the shipped margin and top, so the preview's shift is not written
    // back.
    QCOMPARE(savedDesign.page.topMargin, shipped.page.topMargin);
    QCOMPARE(savedDesign.object("ReceiverName")->top, shippedTop);
}

// "编辑模板" → 预览 on 标准快递单 with two trades ticked: a page per parcel
// with its receiver and the sender, as Ctrl+K prints them, and no error of
// an unknown source or field. With nothing ticked it asks for the lines.
void TestWaybillDialogs::designerPreviewPrintsTheTickedParcels()
{
    registerOrderModules();
    const QString name = ShippedTemplates::waybillName();
    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    m_fixture->exec({QString("INSERT INTO [Order] (IsGet, OrderStateNO, OrderNO, TaobaoName, EmployeeName, Addr, ProductText,"
                             " Qty, Price, [Money], OrderDate) VALUES (0, 2, 'W1', 'b1', '收件乙', '杭州 一路', '衬衫', 1, 5, 5, '%1'),"
                             " (0, 2, 'W2', 'b2', '收件丙', '杭州 二路', '裤子', 1, 5, 5, '%1'),"
                             " (0, 2, 'W3', 'b3', '收件丁', '杭州 三路', '帽子', 1, 5, 5, '%1')")
                         .arg(now),
                     "INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')"});
    // With product text on, 衬衫 and 帽子 should appear on the pages.
    SysParams.isP_ProductText = true;
    TfrmOrder *w = m_fixture->open<TfrmOrder>();
    QTRY_VERIFY(w->AdoItem->isActive());
    QAction *item = editTemplateItem(w, name);
    QVERIFY(item && item->isEnabled());

    ScriptedDialogs dialogs;
    int pages = -1;
    QStringList errors, texts;
    // pages is reset to -1 so a run where no preview opens stays apart from an empty one; reject
    // closes the designer without saving.
    const auto previewOnce = [&] {
        pages = -1;
        inDesigner(item, [&](ReportDesigner *designer) {
            preview(designer, [&](const PreparedReport &r) {
                pages = int(r.pages.size());
                errors = r.errors;
                for (const PreparedPage &page : r.pages)
                    for (const PreparedItem &i : page.items)
                        texts << i.text;
            });
            designer->reject();
        });
    };
    previewOnce();
    // Nothing is ticked, so the preview does not open and the user is asked to tick lines.
    QCOMPARE(pages, -1);
    QCOMPARE(dialogs.lastText(), QString("请先勾选要打印的数据，然后再进行打印！"));

    // Ticks W1 and W3 but not W2, so two pages are expected and 收件丙 must not appear.
    QVERIFY(tick(w, "W1") && tick(w, "W3"));
    previewOnce();
    QCOMPARE(errors, QStringList());
    QCOMPARE(pages, 2);
    for (const char *t : {"收件乙", "收件丁", "李寄", "衬衫", "帽子"})
        QVERIFY2(texts.contains(QString::fromUtf8(t)) || texts.join('|').contains(QString::fromUtf8(t)),
                 qPrintable(texts.join('|')));
    QVERIFY(!texts.join('|').contains("收件丙"));
    // Nothing was marked printed.
    QCOMPARE(DM->ADOConnection1.column("SELECT isPrint FROM [Order] ORDER BY OrderID"), (QStringList{"0", "0", "0"}));
}

QTEST_MAIN(TestWaybillDialogs)
#include "tst_waybilldialogs.moc"
