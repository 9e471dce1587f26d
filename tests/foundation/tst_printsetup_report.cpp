// The print-setup dialog and the list windows' print run: the settings file
// it writes, the preview from temporary settings, the field picker, and a
// grid printed through the list print engine.
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ListPrinting.h"
#include "foundation/forms/PrintSetup.h"
#include "foundation/forms/SelectField.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "tests/foundation/FeeList.h"
#include "tests/support/TypeText.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QCheckBox>
#include <QThread>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

namespace {

// The report's name: it is the module name, the ini section, and the base file name under AppPath
// + PrintDir.
const QString Report = QStringLiteral("商品清单");

// Collects the texts on page 0 that are framed and centered, which in these list reports are the
// column titles; with no pages, value(0) gives an empty page and the list is empty.
QStringList columnTitles(const PreparedReport &r)
{
    QStringList out;
    for (const PreparedItem &item : r.pages.value(0).items)
        if (item.object->frame && item.object->alignment == Qt::AlignCenter)   // the column titles
            out << item.text;
    return out;
}

} // namespace

class TstPrintSetupReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstOpening();
    void okWritesSettings();
    void okWithPlainDesign_data();
    void okWithPlainDesign();
    void previewUsesUnsavedSettings();
    void fieldPicker();
    void gridPrintsThroughEngine();
    void opensAtItsTableWidth();
    void formulaThatDoesNotFitIsRefused_data();
    void formulaThatDoesNotFitIsRefused();
    void reportNamedWithASlashKeepsItsSettings();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<MemTable> m_items;
    // Settings path without its extension: ".dat" is the stored settings, ".fr3" a design, ".tmp"
    // the preview's temporary copy.
    QString base() const { return AppPath + PrintDir + Report; }
};

// Each test gets a new window fixture and a five-row item table as the print data set; no master
// set means no field picker.
void TstPrintSetupReport::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    CurrentModuleName = Report;
    SysParams.CompanyName = QStringLiteral("示例商店");
    m_items = std::make_unique<MemTable>();
    Field &name = m_items->addField(QStringLiteral("Name"), Field::String, 20);
    name.displayLabel = QStringLiteral("名称");
    name.displayWidth = 20;
    m_items->addField(QStringLiteral("Qty"), Field::Float).displayLabel = QStringLiteral("数量");
    // Hidden is not visible, so it is offered in the dialog but not printed.
    m_items->addField(QStringLiteral("Hidden"), Field::String, 5).visible = false;
    // Tag 8 keeps Tech out of the dialog's column list, which holds only Tag 0 fields.
    m_items->addField(QStringLiteral("Tech"), Field::Integer).tag = 8;
    m_items->createDataSet();
    for (int i = 1; i <= 5; ++i)
        m_items->appendRecord({QStringLiteral("商品%1").arg(i), double(i), QStringLiteral("h"), i});
    m_items->first();
    DM->dsPrintItem = m_items.get();
    DM->dsMaster = nullptr;
}

// PrintUseTempSettings is reset, so a test that stops during a preview does not leave it on for
// the next one.
void TstPrintSetupReport::cleanup()
{
    m_fixture.reset();
    m_items.reset();
    PrintUseTempSettings = false;
}

// Without a settings file: the data set's columns (Tag 0 only, shown as
// printed when visible), the company title, a 21 x 29 cm custom paper, the
// switches off, and no field picker without a master row.
void TstPrintSetupReport::firstOpening()
{
    TfrmPrintSetup dialog;
    MemTable &t = dialog.ClientDataSet1;
    // Name, Qty and Hidden, but not Tech.
    QCOMPARE(t.recordCount(), 3);
    QStringList rows;
    for (t.first(); !t.eof(); t.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(t.fieldByName(QStringLiteral("DispName")).asString(),
                                                  t.fieldByName(QStringLiteral("Width")).asString(),
                                                  t.fieldByName(QStringLiteral("IsPrint")).asBoolean() ? QStringLiteral("1") : QStringLiteral("0"),
                                                  t.fieldByName(QStringLiteral("Align")).asString());
    // The widths follow seven per display character in these rows (Name 20 gives 140, Hidden 5
    // gives 35); only visible fields are marked for printing.
    QCOMPARE(rows, (QStringList{"名称 140 1 左对齐", "数量 70 1 右对齐", "Hidden 35 0 居中"}));
    QCOMPARE(dialog.RichEdit1->text(), QStringLiteral("Space(255)+Company"));
    QCOMPARE(dialog.RichEdit2->text(), QStringLiteral("Space(310)+[%1]").arg(Report));
    QCOMPARE(dialog.ComboBox1->currentIndex(), 0);
    QCOMPARE(dialog.Edit5->value(), 21.0);
    QCOMPARE(dialog.Edit6->value(), 29.0);
    QVERIFY(dialog.CheckBox2->isChecked());
    QVERIFY(!dialog.ComboBox1->isEnabled());
    QVERIFY(!dialog.CheckBox1->isChecked() && !dialog.CheckBox3->isChecked() && !dialog.CheckBox4->isChecked());
    QCOMPARE(dialog.Edit1->value(), 0.8);
    for (QAction *a : std::as_const(dialog.viewFieldActions))
        QVERIFY(!a->isVisible());
}

// OK without changes writes the stored columns with the switch off, so the
// next print takes them instead of the window's columns.
void TstPrintSetupReport::okWritesSettings()
{
    // Column footers are switched on and the top margin is set to 1.25 before OK.
    TfrmPrintSetup dialog;
    dialog.CheckBox3->setChecked(true);
    dialog.Edit3->setValue(1.25);
    dialog.BitBtn2Click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const IniFile ini(base() + QStringLiteral(".dat"));
    // isPrintByField is written as off, so the next print takes these stored columns.
    QCOMPARE(ini.readString(Report, QStringLiteral("isPrintByField")), QStringLiteral("0"));
    QCOMPARE(ini.readString(Report, QStringLiteral("isColumnFooter")), QStringLiteral("1"));
    // The margin is stored in tenths and rounded: 1.25 becomes 12.5, stored as 13, and reads back
    // as 1.3.
    QCOMPARE(ini.readString(Report, QStringLiteral("TopMargin")), QStringLiteral("13"));
    QCOMPARE(ini.readString(Report, QStringLiteral("ColCount")), QStringLiteral("3"));
    // Columns are numbered from 1; the third one, Hidden, is stored as not printed.
    QCOMPARE(ini.readString(Report, QStringLiteral("3_IsPrint")), QStringLiteral("False"));
    QCOMPARE(ini.readString(Report, QStringLiteral("ATS_0")), QStringLiteral("Space(255)+Company"));

    // Opened again, the dialog shows what was saved.
    TfrmPrintSetup again;
    QVERIFY(again.CheckBox3->isChecked());
    QCOMPARE(again.Edit3->value(), 1.3);
    QCOMPARE(again.ClientDataSet1.recordCount(), 3);
}

void TstPrintSetupReport::okWithPlainDesign_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel keeps everything") << int(Dialogs::Cancel);
    QTest::newRow("ok removes the design") << int(Dialogs::Ok);
}

// An existing .fr3 design makes OK ask first: Ok removes the design, writes .dat and accepts;
// Cancel keeps the design, writes nothing and leaves the dialog unaccepted.
void TstPrintSetupReport::okWithPlainDesign()
{
    QFETCH(int, answer);
    QDir().mkpath(AppPath + PrintDir);
    QFile design(base() + QStringLiteral(".fr3"));
    QVERIFY(design.open(QIODevice::WriteOnly));
    design.write("<report/>");
    design.close();
    // The scripted dialogs answer the confirmation with the row's button and record what was
    // shown.
    ScriptedDialogs sd;
    sd.enqueue(Dialogs::Button(answer));
    TfrmPrintSetup dialog;
    dialog.BitBtn2Click();
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown()[0].caption, QStringLiteral("请确认"));
    QCOMPARE(sd.shown()[0].text,
             QStringLiteral("确认要清除原格式\"%1.fr3\"，以便应用新的打印格式设置吗？").arg(base()));
    const bool ok = answer == Dialogs::Ok;
    QCOMPARE(QFile::exists(base() + QStringLiteral(".fr3")), !ok);
    QCOMPARE(QFile::exists(base() + QStringLiteral(".dat")), ok);
    QCOMPARE(dialog.result() == QDialog::Accepted, ok);
}

// The preview prints the edited settings from a temporary copy: the new title
// shows, the settings file stays as it was and the copy is gone afterwards.
void TstPrintSetupReport::previewUsesUnsavedSettings()
{
    // The first column's title is edited in the dialog but never saved.
    TfrmPrintSetup dialog;
    MemTable &t = dialog.ClientDataSet1;
    t.first();
    t.edit();
    t.fieldByName(QStringLiteral("DispName")).setValue(QStringLiteral("品名"));
    t.post();
    // The item table is moved to record 3 to check that the preview leaves it there.
    m_items->setRecNo(3);
    bool seen = false;
    QStringList titles;
    // whenModal runs the callback once a ReportPreview is shown modally and sets seen.
    whenModal<ReportPreview>([&](ReportPreview *p) { titles = columnTitles(p->report()); }, &seen);
    dialog.bbPreviewClick();
    QVERIFY(seen);
    // The preview shows the edited title; Hidden is not printed.
    QCOMPARE(titles, (QStringList{"品名", "数量"}));
    // Neither the settings file nor the temporary copy remains, and the switch for temporary
    // settings is off again.
    QVERIFY(!QFile::exists(base() + QStringLiteral(".dat")));
    QVERIFY(!QFile::exists(base() + QStringLiteral(".tmp")));
    QVERIFY(!PrintUseTempSettings);
    QCOMPARE(m_items->recNo(), 3);
    // The preview re-enables the item table's controls after printing from it.
    QVERIFY(!m_items->controlsDisabled());
}

// Three fields chosen while the header lines had the focus are appended to
// the end of the last header line, joined by "+Space(50)+".
void TstPrintSetupReport::fieldPicker()
{
    // Any master data set makes the dialog's field actions visible.
    MemTable master;
    master.addField(QStringLiteral("Buyer"), Field::String, 20);
    master.addField(QStringLiteral("Tel"), Field::String, 20);
    master.addField(QStringLiteral("Addr"), Field::String, 20);
    master.addField(QStringLiteral("Memo"), Field::String, 20);
    master.createDataSet();
    DM->dsMaster = &master;
    TfrmPrintSetup dialog;
    for (QAction *a : std::as_const(dialog.viewFieldActions))
        QVERIFY(a->isVisible());
    dialog.txtBeforeGrid->setPlainText(QStringLiteral("[制表]\nPAGE+"));

    // The picker's own moves: several selected arrive in reverse order.
    TfrmSelectField picker;
    picker.setFieldNames(master.fieldNames());
    // The exclude button stays disabled while nothing has been chosen.
    QVERIFY(!picker.ExcludeBtn->isEnabled());
    picker.SrcList->item(1)->setSelected(true);
    picker.SrcList->item(3)->setSelected(true);
    picker.moveSelected(picker.SrcList, picker.DstList);
    // Tel (row 1) and Memo (row 3) are chosen; the result joins them in reverse order with
    // "+Space(50)+".
    QCOMPARE(picker.result(), QStringLiteral("Memo+Space(50)+Tel"));
    // The source list's current row is where the first moved item stood.
    QCOMPARE(picker.SrcList->currentRow(), 1);   // the place of the first one moved
    QVERIFY(picker.ExcludeBtn->isEnabled());
    picker.moveAll(picker.DstList, picker.SrcList);
    QVERIFY(picker.result().isEmpty());

    bool seen = false;
    // Buyer, Tel and Addr are chosen, so the result reads Addr+Space(50)+Tel+Space(50)+Buyer.
    whenModal<TfrmSelectField>([](TfrmSelectField *p) {
        for (int i = 0; i < 3; ++i)
            p->SrcList->item(i)->setSelected(true);
        p->moveSelected(p->SrcList, p->DstList);
        p->accept();
    }, &seen);
    dialog.txtBeforeGrid->setFocus();
    // Both the focus and ActiveTextBox point at the header lines before the action fires.
    ActiveTextBox = 1;
    dialog.viewFieldActions[0]->trigger();
    QVERIFY(seen);
    // The fields are appended to the end of the last header line, after "PAGE+".
    QCOMPARE(dialog.txtBeforeGrid->toPlainText(), QStringLiteral("[制表]\nPAGE+Addr+Space(50)+Tel+Space(50)+Buyer"));
    // master is a local and is destroyed at the end of the test, so DM must not keep pointing at
    // it.
    DM->dsMaster = nullptr;
}

// A list window's grid printed: the print column list follows the shown
// columns and their footers, and the preview shows the page and grand totals.
void TstPrintSetupReport::gridPrintsThroughEngine()
{
    // Qty is moved in front and sums; Name shows the text 合计 as its footer; Tech is hidden.
    installListPrinting();
    DataGrid grid;
    grid.setDataSet(m_items.get());
    grid.column(QStringLiteral("Qty")).setFooter(DataGridColumn::FooterSum);
    grid.column(QStringLiteral("Name")).setFooter(DataGridColumn::FooterText, QStringLiteral("合计"));
    grid.moveColumn(grid.columnIndex(QStringLiteral("Qty")), 0);
    grid.column(QStringLiteral("Tech")).setVisible(false);
    QDir().mkpath(AppPath + PrintDir);
    // Formulas and column footers are switched on in the stored settings before printing.
    IniFile ini(base() + QStringLiteral(".dat"));
    ini.writeString(Report, QStringLiteral("IsPrintExpr"), QStringLiteral("1"));
    ini.writeString(Report, QStringLiteral("isColumnFooter"), QStringLiteral("1"));

    bool seen = false;
    QStringList pageTexts;
    whenModal<ReportPreview>([&](ReportPreview *p) {
        for (const PreparedItem &item : p->report().pages.value(0).items)
            pageTexts << item.text;
    }, &seen);
    ListPrinting::printList(grid, true);
    QVERIFY(seen);
    QCOMPARE(PrintFieldsReportName, Report);
    // Only Qty and Name are shown, so the print column list has two rows.
    QCOMPARE(DM->cdsPrintField.recordCount(), 2);   // the shown columns
    DM->cdsPrintField.first();
    // The first print column is Qty, whose sum footer becomes the formula "Sum".
    QCOMPARE(DM->cdsPrintField.fieldByName(QStringLiteral("Expr")).asString(), QStringLiteral("Sum"));
    const QString all = pageTexts.join(QLatin1Char('|'));
    QVERIFY2(all.contains(QStringLiteral("数量|名称")), qPrintable(all));
    // The quantities 1 to 5 add up to 15, which shows both as the page total (页计) and as the grand
    // total (合计).
    QVERIFY2(all.contains(QStringLiteral("15|页计")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("15|合计")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("示例商店")));

    // With the switch off the list is emptied, so no stored design picks up
    // another window's columns.
    ini.writeString(Report, QStringLiteral("isPrintByField"), QStringLiteral("0"));
    // With isPrintByField off, filling the print fields empties the list.
    FillPrintFields(grid);
    QCOMPARE(DM->cdsPrintField.recordCount(), 0);
}

// On the column page every column of the table shows without scrolling, the
// dialog within the screen; widening a column past the paper says that the
// columns will be narrowed, and turning the page takes the note away.
void TstPrintSetupReport::opensAtItsTableWidth()
{
    TfrmPrintSetup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect screen = dialog.screen()->availableGeometry();
    // The dialog fits the screen, unless its minimum size is wider than the screen.
    QVERIFY2(dialog.width() <= std::max(screen.width(), dialog.minimumSizeHint().width()), qPrintable(QStringLiteral("%1 on %2, least %3").arg(dialog.width()).arg(screen.width()).arg(dialog.minimumSizeHint().width())));
    QTabWidget *pages = dialog.PageControl1;
    const int columnsPage = pages->indexOf(dialog.DBGridEh1->parentWidget());
    // The column page is opened by clicking its tab, as a user would.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(columnsPage).center());
    QTRY_COMPARE(pages->currentIndex(), columnsPage);
    DataGrid *grid = dialog.DBGridEh1;
    // The grid's viewport is at least as wide as all its columns, so none is scrolled out of view.
    QTRY_VERIFY2(grid->viewport()->width() >= grid->horizontalHeader()->length(),
                 qPrintable(QStringLiteral("%1 < %2").arg(grid->viewport()->width()).arg(grid->horizontalHeader()->length())));
    QVERIFY(dialog.lbColumnsFit->isHidden());

    // 名称 typed 900 wide: more than A4 portrait holds.
    const QModelIndex width = grid->model()->index(0, grid->column(QStringLiteral("Width")).section());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(width).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(width).center());
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // Ctrl+A selects the editor's old text, so 900 replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("900"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // A width of 900 is wider than A4 portrait holds, so the note that the columns will be
    // narrowed appears.
    QTRY_VERIFY(dialog.lbColumnsFit->isVisible());
    QVERIFY(dialog.lbColumnsFit->text().contains(QStringLiteral("超出纸张可打印的宽度")));
    // RadioButton2's grandparent is the page that holds it in the tab widget.
    const int directionPage = pages->indexOf(dialog.RadioButton2->parentWidget()->parentWidget());
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(directionPage).center());
    QTRY_VERIFY(dialog.RadioButton2->isVisible());
    // The click lands near the radio button's left edge, on its indicator.
    QTest::mouseClick(dialog.RadioButton2, Qt::LeftButton, {}, QPoint(8, dialog.RadioButton2->height() / 2));
    QVERIFY(dialog.RadioButton2->isChecked());
    // Once RadioButton2 is checked, the columns fit and the note is hidden again.
    QVERIFY(dialog.lbColumnsFit->isHidden());
}

void TstPrintSetupReport::formulaThatDoesNotFitIsRefused_data()
{
    QTest::addColumn<QString>("column");    // its title
    QTest::addColumn<QString>("formula");   // typed into its 统计公式
    QTest::addColumn<QString>("button");    // 确定 or 预览
    QTest::addColumn<QString>("refusal");   // empty: taken
    // The refusal names the column and the formula, then says what fits a date column.
    const QString date = QStringLiteral("“日期”列是日期，统计公式“SUM/2”不能用：日期列只能统计 COUNT（计数）、MAX（最晚）、"
                                        "MIN（最早）或显示 [文字]，不保留小数。");
    QTest::newRow("a sum of dates, 确定") << "日期" << "SUM/2" << "BitBtn2" << date;
    QTest::newRow("a sum of dates, 预览") << "日期" << "SUM/2" << "bbPreview" << date;
    QTest::newRow("99 decimals")
        << "金额" << "SUM/99" << "BitBtn2" << QStringLiteral("“金额”列的统计公式“SUM/99”不能用：小数位数只能是 0 到 4。");
    QTest::newRow("a sum of texts")
        << "类型" << "SUM" << "BitBtn2"
        << QStringLiteral("“类型”列是文字，统计公式“SUM”不能用：文字列只能统计 COUNT（计数）或显示 [文字]，不保留小数。");
    const QString mistyped = QStringLiteral("“金额”列的统计公式“SUN/2”不能用：“SUN”不是统计函数，只能用 SUM（求和）、"
                                            "MAX（最大）、MIN（最小）、AVG（平均）、COUNT（计数）或显示 [文字]。");
    QTest::newRow("a mistyped function, 确定") << "金额" << "SUN/2" << "BitBtn2" << mistyped;
    QTest::newRow("a mistyped function, 预览") << "金额" << "SUN/2" << "bbPreview" << mistyped;
    QTest::newRow("a number's format on a date")
        << "日期" << "MAX/%d" << "BitBtn2"
        << QStringLiteral("“日期”列的统计公式“MAX/%d”不能用：“%d”不是日期格式，日期格式如 yyyy-m-d hh:mm:ss。");
    QTest::newRow("a word for an amount's format")
        << "金额" << "SUM/元" << "BitBtn2"
        << QStringLiteral("“金额”列的统计公式“SUM/元”不能用：“元”不是数字格式，数字格式写保留的小数位数，如 SUM/2。");
    QTest::newRow("a count in any case") << "类型" << "count" << "BitBtn2" << QString();
    QTest::newRow("two decimals of an amount") << "金额" << "SUM/2" << "BitBtn2" << QString();
    QTest::newRow("the latest date") << "日期" << "MAX/yyyy-m-d" << "BitBtn2" << QString();
    // A text opened by "[" but not closed is still taken.
    QTest::newRow("a text without its bracket") << "类型" << "[合计" << "BitBtn2" << QString();
}

// 经营费用登记's columns in 列设置: a formula typed into a column it does not
// fit is refused by 确定 and 预览, naming the column; the dialog stays open on
// that formula and nothing is written. One that fits is stored.
void TstPrintSetupReport::formulaThatDoesNotFitIsRefused()
{
    QFETCH(QString, column);
    QFETCH(QString, formula);
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    // feeList supplies columns such as 日期, 金额 and 类型, which the rows name by title.
    const auto fees = feeList();
    DM->dsPrintItem = fees.get();

    TfrmPrintSetup dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTabWidget *pages = dialog.PageControl1;
    const int columnsPage = pages->indexOf(dialog.DBGridEh1->parentWidget());
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(columnsPage).center());
    QTRY_COMPARE(pages->currentIndex(), columnsPage);
    DataGrid *grid = dialog.DBGridEh1;
    // The row is found by its title; if a title repeats, the last match wins.
    int row = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, grid->column(QStringLiteral("DispName")).section()).data().toString() == column)
            row = r;
    QVERIFY(row >= 0);
    const int exprSection = grid->column(QStringLiteral("Expr")).section();
    const QRect cell = grid->visualRect(grid->model()->index(row, exprSection));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // The formula is typed into the open cell editor, and Return commits it.
    typeText(QApplication::focusWidget(), formula);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    ScriptedDialogs sd;
    bool previewed = false;
    // A preview is waited for only after 预览; when the formula is refused, none may appear.
    if (button == QLatin1String("bbPreview"))
        whenModal<ReportPreview>([](ReportPreview *) {}, &previewed);
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QCOMPARE(sd.shown().size(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const IniFile ini(base() + QStringLiteral(".dat"));
        // Rows are stored from 1, so row 0's formula is "1_Expr".
        QCOMPARE(ini.readString(Report, QStringLiteral("%1_Expr").arg(row + 1)), formula);
        return;
    }
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().at(0).text, refusal);
    QVERIFY(dialog.isVisible());
    // A refused formula writes neither the settings nor their temporary copy.
    QVERIFY(!QFile::exists(base() + QStringLiteral(".dat")));
    QVERIFY(!QFile::exists(base() + QStringLiteral(".tmp")));
    QVERIFY(!previewed);
    // The clerk stands on the formula to mend.
    QCOMPARE(pages->currentIndex(), columnsPage);
    QCOMPARE(grid->currentIndex().row(), row);
    QCOMPARE(grid->currentIndex().column(), exprSection);
    DM->dsPrintItem = m_items.get();
}

// A report named 收入/支出: 确定 stores its settings (turned to landscape) in
// the print folder, its preview and print read them back, and nothing lands
// outside the print folder or in a folder of the name's first part.
void TstPrintSetupReport::reportNamedWithASlashKeepsItsSettings()
{
    // The slash in this name must not make a folder "收入" under the print folder.
    CurrentModuleName = QStringLiteral("收入/支出");
    ScriptedDialogs sd;
    TfrmPrintSetup dialog;
    dialog.RadioButton2->setChecked(true);
    bool previewed = false;
    bool turned = false;
    // The preview's report is landscape, as turned in the dialog but not yet saved.
    whenModal<ReportPreview>([&](ReportPreview *p) { turned = p->report().page.landscape; }, &previewed);
    dialog.bbPreviewClick();
    QVERIFY(previewed);
    QVERIFY(turned);
    dialog.BitBtn2Click();
    QCOMPARE(sd.shown().size(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!QFileInfo::exists(AppPath + PrintDir + QStringLiteral("收入")));
    // Exactly one settings file lands directly in the print folder.
    const QStringList stored = QDir(AppPath + PrintDir).entryList(QDir::Files);
    QCOMPARE(stored.size(), 1);
    // Preparing the report by its name reads the stored landscape setting back.
    const ListPrintSource source = prepareListReport(CurrentModuleName, m_items.get(), nullptr);
    QVERIFY(source.design.page.landscape);
    CurrentModuleName = Report;
}

// QTEST_MAIN runs the tests under a full application, as the dialogs and previews need.
QTEST_MAIN(TstPrintSetupReport)
#include "tst_printsetup_report.moc"
