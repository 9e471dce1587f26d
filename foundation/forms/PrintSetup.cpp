/*
 * The print-setup dialog of a list window edits the settings file named from CurrentModuleName's
 * print base path, across four pages: paper, margins, header and footer lines, and a column table
 * held in the in-memory ClientDataSet1. Construction loads <base>.dat into the table and widgets.
 * 确定 checks every total formula, deletes a stored .fr3 design after confirmation, then writes
 * .dat. 预览 writes .tmp, sets PrintUseTempSettings and runs PrintReport, whose guard removes the
 * file again. 初始设置 reloads from an empty settings source. While the dialog is open, a warning is
 * kept current whenever the printed columns would overrun the paper width, with each column's
 * measured width need cached.
 */
#include "foundation/forms/PrintSetup.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/SelectField.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/forms/ListPrintRun.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/text/MessageText.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

// Code of the text box that "查看字段" appends to: 1 header, 2 footer, 11 title, 12 subtitle. It is
// set by focus and by each box's menu.
int ActiveTextBox = 0;

namespace {

// Name of the first paper entry; only this entry leaves width and height editable.
const QString kCustomPaper = QStringLiteral("自定义纸张");

QDoubleSpinBox *centimetreEdit(QWidget *parent, double max, const char *name)
{
    auto *e = new QDoubleSpinBox(parent);
    e->setObjectName(QLatin1String(name));
    e->setDecimals(2);
    e->setRange(0, max);
    e->setSingleStep(0.1);
    // No suffix by default; the paper page adds " (厘米)" to its own two edits.
    e->setSuffix(QString());
    return e;
}

QString columnText(const DataSet &ds, const char *field)
{
    return ds.fieldByName(QLatin1String(field)).asString();
}

QFont lineFont(const PrintLineSettings &l)
{
    // A stored size of 0 or less falls back to 10 points.
    return QFont(l.fontName, l.fontSize > 0 ? l.fontSize : 10);
}

} // namespace

TfrmPrintSetup::TfrmPrintSetup(QWidget *parent, DataGrid *list) : QDialog(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("打印设置"));
    ClientDataSet1.setObjectName(QStringLiteral("ClientDataSet1"));
    // Field order matters, because LoadColumns appends records positionally as ID, DispName,
    // Width, Align, Wrap, Expr, IsPrint, FieldName, Kind.
    ClientDataSet1.addField(QStringLiteral("ID"), Field::Integer).visible = false;
    ClientDataSet1.addField(QStringLiteral("DispName"), Field::String, 20).displayLabel = QStringLiteral("列名称");
    ClientDataSet1.addField(QStringLiteral("Width"), Field::Integer).displayLabel = QStringLiteral("列宽");
    ClientDataSet1.addField(QStringLiteral("Align"), Field::String, 10).displayLabel = QStringLiteral("排列方式");
    ClientDataSet1.addField(QStringLiteral("Wrap"), Field::String, 20).displayLabel = QStringLiteral("换行方式");
    ClientDataSet1.addField(QStringLiteral("Expr"), Field::String, 50).displayLabel = QStringLiteral("统计公式");
    ClientDataSet1.addField(QStringLiteral("IsPrint"), Field::Boolean).displayLabel = QStringLiteral("打印");
    ClientDataSet1.addField(QStringLiteral("FieldName"), Field::String, 20).visible = false;
    ClientDataSet1.addField(QStringLiteral("Kind"), Field::Integer).visible = false;
    ClientDataSet1.createDataSet();
    // The pages must exist before FormShow, which loads the settings into their widgets.
    buildPages();
    FormShow();
}

TfrmPrintSetup::~TfrmPrintSetup()
{
    // Hidden while its column table still has its rows: hiding lays the
    // table's header out again, which reads the rows.
    hide();
}

void TfrmPrintSetup::buildPages()
{
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(buildPaperPage(), QStringLiteral("页面"));
    PageControl1->addTab(buildMarginPage(), QStringLiteral("页边距"));
    PageControl1->addTab(buildLinesPage(), QStringLiteral("页眉/页脚"));
    PageControl1->addTab(buildColumnsPage(), QStringLiteral("列设置"));
    layout->addWidget(PageControl1);

    auto *buttons = new QHBoxLayout;
    auto *bbPreview = new QPushButton(QStringLiteral("预览(&P) "), this);
    auto *bbReset = new QPushButton(QStringLiteral("初始设置(&R) "), this);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    bbPreview->setObjectName(QStringLiteral("bbPreview"));
    bbReset->setObjectName(QStringLiteral("bbReset"));
    ok->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    buttons->addWidget(bbPreview);
    buttons->addWidget(bbReset);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(bbPreview, &QPushButton::clicked, this, &TfrmPrintSetup::bbPreviewClick);
    connect(bbReset, &QPushButton::clicked, this, &TfrmPrintSetup::bbResetClick);
    connect(ok, &QPushButton::clicked, this, &TfrmPrintSetup::BitBtn2Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget *TfrmPrintSetup::buildPaperPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *paper = new QGroupBox(QStringLiteral("纸张(&G)"), page);
    auto *form = new QFormLayout(paper);
    ComboBox1 = new QComboBox(paper);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    Edit5 = centimetreEdit(paper, 100, "Edit5");
    Edit6 = centimetreEdit(paper, 100, "Edit6");
    CheckBox2 = new QCheckBox(QStringLiteral("使用默认纸张"), paper);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    form->addRow(QStringLiteral("大小(&Z):"), ComboBox1);
    form->addRow(QStringLiteral("宽度(&W):"), Edit5);
    form->addRow(QStringLiteral("高度(&H):"), Edit6);
    form->addRow(CheckBox2);
    Edit5->setSuffix(QStringLiteral(" (厘米)"));
    Edit6->setSuffix(QStringLiteral(" (厘米)"));
    auto *direction = new QGroupBox(QStringLiteral("方向(&I)"), page);
    auto *dl = new QHBoxLayout(direction);
    RadioButton1 = new QRadioButton(QStringLiteral("纵向(&O)"), direction);
    RadioButton2 = new QRadioButton(QStringLiteral("横向(&A)"), direction);
    RadioButton1->setChecked(true);
    dl->addWidget(RadioButton1);
    dl->addWidget(RadioButton2);
    layout->addWidget(paper);
    layout->addWidget(direction);
    layout->addStretch();
    // Connected to activated rather than an index change, so setting the index from code does not
    // fire it; FormShow and bbResetClick call ComboBox1Change themselves.
    connect(ComboBox1, &QComboBox::activated, this, &TfrmPrintSetup::ComboBox1Change);
    connect(CheckBox2, &QCheckBox::clicked, this, &TfrmPrintSetup::CheckBox2Click);
    return page;
}

QWidget *TfrmPrintSetup::buildMarginPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("边距(厘米&M)"), page);
    auto *form = new QFormLayout(group);
    // Margins accept up to 1000 cm, while paper sizes accept up to 100 cm.
    Edit3 = centimetreEdit(group, 1000, "Edit3");
    Edit4 = centimetreEdit(group, 1000, "Edit4");
    Edit1 = centimetreEdit(group, 1000, "Edit1");
    Edit2 = centimetreEdit(group, 1000, "Edit2");
    form->addRow(QStringLiteral("上："), Edit3);
    form->addRow(QStringLiteral("下："), Edit4);
    form->addRow(QStringLiteral("左："), Edit1);
    form->addRow(QStringLiteral("右："), Edit2);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

QWidget *TfrmPrintSetup::buildLinesPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *header = new QGroupBox(QStringLiteral("页眉"), page);
    txtBeforeGrid = new QPlainTextEdit(header);
    txtBeforeGrid->setObjectName(QStringLiteral("txtBeforeGrid"));
    (new QVBoxLayout(header))->addWidget(txtBeforeGrid);
    auto *footer = new QGroupBox(QStringLiteral("页脚"), page);
    txtAfterGrid = new QPlainTextEdit(footer);
    txtAfterGrid->setObjectName(QStringLiteral("txtAfterGrid"));
    txtAfterGrid->setToolTip(QStringLiteral("页码函数:Page"));
    (new QVBoxLayout(footer))->addWidget(txtAfterGrid);
    layout->addWidget(header);
    layout->addWidget(footer);
    // The codes 1, 2, 11 and 12 given here are the ones lineFor and appendToTextBox switch on.
    addTextBoxMenu(txtBeforeGrid, 1);
    addTextBoxMenu(txtAfterGrid, 2);
    return page;
}

QWidget *TfrmPrintSetup::buildColumnsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *titles = new QGroupBox(QStringLiteral("顶部标题"), page);
    auto *tl = new QVBoxLayout(titles);
    RichEdit1 = new QLineEdit(titles);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit2 = new QLineEdit(titles);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    tl->addWidget(RichEdit1);
    tl->addWidget(RichEdit2);
    addTextBoxMenu(RichEdit1, 11);
    addTextBoxMenu(RichEdit2, 12);
    layout->addWidget(titles);

    DBGridEh1 = new DataGrid(page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The grid edits the column table directly; the pick lists offer the wordings for Align and
    // Wrap.
    DBGridEh1->setDataSet(&ClientDataSet1);
    DBGridEh1->column(QStringLiteral("Align")).setPickList(
        {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    DBGridEh1->column(QStringLiteral("Wrap")).setPickList(
        {QStringLiteral("不换行"), QStringLiteral("标题换行"), QStringLiteral("记录换行"), QStringLiteral("全部换行")});
    // The syntax of the total expressions, shown over the grid.
    DBGridEh1->setToolTip(QStringLiteral("统计区书写格式：统计方式+ /保留几位小数\n"
                                         "例: SUM/2 表示求和该列,并保留2位小数\n"
                                         "     [合计]/3 表示该列统计处显示文字 合计，并保留3位小数\n"
                                         "     函数：SUM 求和; MAX 求最大; MIN 求最小; AVG 求平均值; COUNT 计数\n"
                                         "     日期格式:/yyyy-m-d hh:mm:ss  布尔格式:/否,是"));
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto add = [this](const QString &caption, auto slot) {
        auto *a = new QAction(caption, DBGridEh1);
        connect(a, &QAction::triggered, this, slot);
        DBGridEh1->addAction(a);
    };
    // New rows print by default. 新增 appends at the end, while 插入 inserts at the current row.
    add(QStringLiteral("新增"), [this] {
        ClientDataSet1.append();
        ClientDataSet1.fieldByName(QStringLiteral("IsPrint")).setValue(true);
        ClientDataSet1.post();
    });
    add(QStringLiteral("插入"), [this] {
        ClientDataSet1.insert();
        ClientDataSet1.fieldByName(QStringLiteral("IsPrint")).setValue(true);
        ClientDataSet1.post();
    });
    add(QStringLiteral("删除"), [this] {
        if (!ClientDataSet1.isEmpty())
            ClientDataSet1.deleteRecord();
    });
    // Changes the hidden FieldName of the current row; a cancelled dialog leaves it unchanged.
    add(QStringLiteral("字段名"), [this] {
        if (ClientDataSet1.isEmpty())
            return;
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("修改字段"), QStringLiteral("请输入字段名称:"),
                                                   QLineEdit::Normal, columnText(ClientDataSet1, "FieldName"), &ok);
        if (!ok)
            return;
        ClientDataSet1.edit();
        ClientDataSet1.fieldByName(QStringLiteral("FieldName")).setValue(name);
        ClientDataSet1.post();
    });
    // Reloads only the columns, from empty settings, leaving the page and title settings as they
    // are.
    add(QStringLiteral("初始化"), [this] { LoadColumns(QString()); });
    layout->addWidget(DBGridEh1, 1);

    CheckBox4 = new QCheckBox(QStringLiteral("使用页面中的列信息来打印"), page);
    CheckBox3 = new QCheckBox(QStringLiteral("启用页计"), page);
    CheckBox1 = new QCheckBox(QStringLiteral("启用末页统计"), page);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    lbColumnsFit = new QLabel(page);
    lbColumnsFit->setObjectName(QStringLiteral("lbColumnsFit"));
    lbColumnsFit->setWordWrap(true);
    lbColumnsFit->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbColumnsFit->hide();
    layout->addWidget(lbColumnsFit);
    lbColumnsGone = new QLabel(page);
    lbColumnsGone->setObjectName(QStringLiteral("lbColumnsGone"));
    lbColumnsGone->setWordWrap(true);
    lbColumnsGone->setStyleSheet(QStringLiteral("color: #c00000;"));
    lbColumnsGone->hide();
    layout->addWidget(lbColumnsGone);
    // Any change to the table's rows re-runs the fit check.
    connect(&ClientDataSet1, &DataSet::recordChanged, this, &TfrmPrintSetup::updateColumnsFit);
    connect(&ClientDataSet1, &DataSet::layoutReset, this, &TfrmPrintSetup::updateColumnsFit);
    connect(&ClientDataSet1, &DataSet::rowInserted, this, &TfrmPrintSetup::updateColumnsFit);
    connect(&ClientDataSet1, &DataSet::rowRemoved, this, &TfrmPrintSetup::updateColumnsFit);
    auto *switches = new QHBoxLayout;
    switches->addWidget(CheckBox4);
    switches->addWidget(CheckBox3);
    switches->addWidget(CheckBox1);
    layout->addLayout(switches);
    return page;
}

void TfrmPrintSetup::addTextBoxMenu(QWidget *box, int which)
{
    // The event filter records this box as active whenever it gains focus.
    box->installEventFilter(this);
    box->setProperty("textBox", which);
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *view = new QAction(QStringLiteral("(&V) 查看字段..."), box);
    connect(view, &QAction::triggered, this, [this, which] {
        ActiveTextBox = which;
        ViewFieldClick();
    });
    viewFieldActions.append(view);
    auto *font = new QAction(QStringLiteral("(&F) 字体..."), box);
    connect(font, &QAction::triggered, this, [this, box, which] {
        // Font, colour and height change only the in-memory line settings; currentSettings writes
        // them when the file is saved.
        PrintLineSettings &l = lineFor(which);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, lineFont(l), this);
        if (!ok)
            return;
        l.fontName = chosen.family();
        l.fontSize = chosen.pointSize();
        box->setFont(chosen);
    });
    auto *color = new QAction(QStringLiteral("(&C) 颜色..."), box);
    connect(color, &QAction::triggered, this, [this, which] {
        PrintLineSettings &l = lineFor(which);
        const QColor chosen = QColorDialog::getColor(colorFromName(l.fontColor), this);
        if (chosen.isValid())
            l.fontColor = colorName(chosen);
    });
    auto *height = new QAction(QStringLiteral("(&H)设定行高"), box);
    connect(height, &QAction::triggered, this, [this, which] {
        PrintLineSettings &l = lineFor(which);
        bool ok = false;
        // The height is limited to 1–10000, and a cancelled dialog keeps the old height.
        const int h = QInputDialog::getInt(this, QString(), QStringLiteral("请输入行高(正整数):"), l.height, 1, 10000, 1, &ok);
        if (ok)
            l.height = h;
    });
    box->addActions({view, font, color, height});
}

bool TfrmPrintSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched->property("textBox").isValid())
        ActiveTextBox = watched->property("textBox").toInt();
    return QDialog::eventFilter(watched, event);
}

PrintLineSettings &TfrmPrintSetup::lineFor(int which)
{
    switch (which) {
    case 1: return headerLine;
    case 2: return footerLine;
    case 11: return titleLine;
    // Code 12, and any other unrecognised code, maps to the subtitle.
    default: return subtitleLine;
    }
}

QString TfrmPrintSetup::settingsBase() const
{
    return printBasePath(CurrentModuleName);
}

PrintSettings TfrmPrintSetup::readFile(const QString &file) const
{
    // An empty file name reads an empty INI, so every value comes from whatever defaults
    // PrintSettings::read supplies; the reset uses this.
    const IniFile ini = file.isEmpty() ? IniFile::fromBytes({}) : IniFile(file);
    return PrintSettings::read(ini, CurrentModuleName, PrintSettings::ForDialog);
}

void TfrmPrintSetup::FormShow()
{
    const QString file = settingsBase() + QStringLiteral(".dat");
    LoadColumns(file);
    LoadTitles(file);
    LoadPage(file);
    // The paper with the stored name is selected, or entry 0 (custom) when no name matches.
    ComboBox1->setCurrentIndex(FillPaperList(ComboBox1));
    ComboBox1Change();
    CheckBox2Click();
    // The field picker lists the master dataset's fields, so its menu items are shown only when a
    // master dataset exists.
    const bool hasMaster = DM && DM->dsMaster;
    for (QAction *a : std::as_const(viewFieldActions))
        a->setVisible(hasMaster);
    // Connected after loading, so the load itself does not trigger the fit check through these
    // signals.
    for (QDoubleSpinBox *e : {Edit5, Edit6, Edit1, Edit2})
        connect(e, &QDoubleSpinBox::valueChanged, this, &TfrmPrintSetup::updateColumnsFit);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{RadioButton1, RadioButton2, CheckBox2})
        connect(b, &QAbstractButton::toggled, this, &TfrmPrintSetup::updateColumnsFit);
    updateColumnsFit();
}

void TfrmPrintSetup::updateColumnsFit()
{
    if (!lbColumnsFit)
        return;
    ReportPage page;
    // The paper size is passed only when default paper is off and both sizes are positive;
    // otherwise ReportPage keeps its own. The edits are in centimetres: 21.0 becomes Mm(210).
    if (!CheckBox2->isChecked() && Edit5->value() > 0 && Edit6->value() > 0) {
        page.paperWidth = Mm(std::round(Edit5->value() * 10));
        page.paperHeight = Mm(std::round(Edit6->value() * 10));
    }
    page.landscape = RadioButton2->isChecked();
    page.leftMargin = Mm(std::lround(Edit1->value() * 10));
    page.rightMargin = Mm(std::lround(Edit2->value() * 10));
    QList<ListColumn> columns = tableColumns(true);
    // Measured on the rows that will print, as the print measures them, each
    // column once while the dialog is open.
    DataSet *items = DM ? DM->dsPrintItem.data() : nullptr;
    ListReportBuilder::takeListFormats(columns, items);
    // The key joins title, field name, kind, expression and format with NUL separators. Changing
    // any of these remeasures that column, while a width change alone reuses the cached need.
    const auto key = [](const ListColumn &c) {
        return QStringList{c.title, c.fieldName, QString::number(c.kind), c.expr, c.listFormat.format}.join(QChar(0));
    };
    QList<ListColumn> unmeasured;
    for (const ListColumn &c : std::as_const(columns))
        if (!m_columnNeeds.contains(key(c)))
            unmeasured << c;
    // Only columns with a new key are measured, and their results are cached for the life of the
    // dialog.
    if (!unmeasured.isEmpty()) {
        const QList<ListReportBuilder::ColumnNeed> measured =
            ListReportBuilder::neededWidths(unmeasured, ListReportBuilder::readTuning(settingsBase()), items);
        for (int i = 0; i < unmeasured.size(); ++i)
            m_columnNeeds.insert(key(unmeasured.at(i)), measured.at(i));
    }
    QList<ListReportBuilder::ColumnNeed> needs;
    for (const ListColumn &c : std::as_const(columns))
        needs << m_columnNeeds.value(key(c));
    const int room = ListReportBuilder::columnRoom(page);
    const bool narrowed = ListReportBuilder::fitColumns(columns, room, needs);
    const QStringList split = ListReportBuilder::splitColumns(columns, needs);
    QString text = QStringLiteral("打印的列总宽超出纸张可打印的宽度（%1），打印时文字列先换行，数字、编号和日期再缩小（不小于6磅）。").arg(room);
    if (!split.isEmpty())
        text += QStringLiteral("纸张仍放不下以下列的整个数字、编号、日期或单词，打印时将在其中换行：%1。")
                    .arg(split.join(QStringLiteral("、")));
    lbColumnsFit->setText(text);
    // The warning shows only when fitColumns reports narrowing; the list of columns that will
    // still break is appended to it.
    lbColumnsFit->setVisible(narrowed);
}

QList<ListColumn> TfrmPrintSetup::tableColumns(bool printedOnly) const
{
    // Read by position: the row being typed stays in its editor.
    QList<ListColumn> columns;
    const DataSet &t = ClientDataSet1;
    // An inactive table gives no columns, and printedOnly skips rows whose IsPrint is false.
    if (!t.isActive())
        return columns;
    const int width = t.fieldByName(QStringLiteral("Width")).index();
    const int printed = t.fieldByName(QStringLiteral("IsPrint")).index();
    const int kind = t.fieldByName(QStringLiteral("Kind")).index();
    const int expr = t.fieldByName(QStringLiteral("Expr")).index();
    const int title = t.fieldByName(QStringLiteral("DispName")).index();
    const int field = t.fieldByName(QStringLiteral("FieldName")).index();
    for (int row = 0; row < t.recordCount(); ++row) {
        if (printedOnly && !t.valueAt(row, printed).toBool())
            continue;
        ListColumn c;
        c.width = t.valueAt(row, width).toInt();
        c.kind = t.valueAt(row, kind).toInt();
        c.expr = t.valueAt(row, expr).toString();
        c.title = t.valueAt(row, title).toString();
        c.fieldName = t.valueAt(row, field).toString();
        columns.append(c);
    }
    return columns;
}

bool TfrmPrintSetup::formulasFit()
{
    // A pending edit is posted first, so the formula still being typed is checked too.
    if (ClientDataSet1.isActive() && ClientDataSet1.state() != DataSet::Browse)
        ClientDataSet1.post();
    QList<ListColumn> columns = tableColumns(false);
    ListReportBuilder::takeListFormats(columns, DM ? DM->dsPrintItem.data() : nullptr);
    for (int row = 0; row < columns.size(); ++row) {
        const ListColumn &c = columns.at(row);
        const QString refusal = TotalFormula::read(c.expr, c.kind, c.title).refusal;
        if (refusal.isEmpty())
            continue;
        // The clerk lands on the formula to mend.
        PageControl1->setCurrentIndex(PageControl1->indexOf(DBGridEh1->parentWidget()));
        // RecNo counts from 1, so the row at index 0 is record 1; the cell in the Expr column is
        // selected for the clerk.
        ClientDataSet1.setRecNo(row + 1);
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, DBGridEh1->column(QStringLiteral("Expr")).section()));
        Dialogs::warning(refusal, Dialogs::defaultCaption(), this);
        DBGridEh1->setFocus();
        return false;
    }
    return true;
}

void TfrmPrintSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Sized only at the first show, when the column header has its real length.
    if (!m_fitted) {
        m_fitted = true;
        fitToColumnTable();
    }
}

void TfrmPrintSetup::fitToColumnTable()
{
    // Wide enough that every column of the table shows without scrolling,
    // within the screen it opens on.
    QHeaderView *header = DBGridEh1->horizontalHeader();
    // The width adds the header length, the row header, both frames and the vertical scroll bar,
    // and then the page and dialog margins plus an allowance for the tab frame.
    const int table = header->length() + DBGridEh1->verticalHeader()->sizeHint().width() + 2 * DBGridEh1->frameWidth()
        + DBGridEh1->verticalScrollBar()->sizeHint().width();
    QWidget *page = PageControl1->widget(PageControl1->indexOf(DBGridEh1->parentWidget()));
    const QMargins pageMargins = page ? page->layout()->contentsMargins() : QMargins();
    const QMargins ownMargins = layout()->contentsMargins();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, PageControl1) + 4;
    const int wanted = table + pageMargins.left() + pageMargins.right() + ownMargins.left() + ownMargins.right() + frame;
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // The dialog is never made narrower than it is now or wider than the screen; the height is
    // only clamped to the screen.
    const int w = std::min(std::max(width(), wanted), screen.width());
    const int h = std::min(height(), screen.height());
    if (w != width() || h != height()) {
        const int grown = w - width();
        resize(w, h);
        // The growth is split on both sides: growing by 200 at x = 300 moves the dialog to x =
        // 200, and the position is then clamped inside the screen.
        move(std::clamp(x() - grown / 2, screen.left(), std::max(screen.left(), screen.right() - w)),
             std::clamp(y(), screen.top(), std::max(screen.top(), screen.bottom() - h)));
    }
}

bool TfrmPrintSetup::shownInList(const Field &field) const
{
    // With no list, or a list on another dataset, only the field's own visibility counts.
    if (!m_list || m_list->dataSet() != field.dataSet())
        return field.visible;
    const DataGridColumn *column = m_list->findColumn(field.fieldName());
    return field.visible && column && column->isVisible();
}

void TfrmPrintSetup::LoadColumns(const QString &file)
{
    const PrintSettings s = readFile(file);
    DataSet *items = DM ? DM->dsPrintItem.data() : nullptr;
    const bool haveFields = items && items->fieldCount() > 0;
    // Controls stay disabled during the refill, and the guard re-enables them on every return.
    ClientDataSet1.disableControls();
    const auto enable = qScopeGuard([this] { ClientDataSet1.enableControls(); });
    ClientDataSet1.emptyDataSet();
    // The stored columns as the list holds now (none stored: the list's fields).
    QList<PrintColumnSettings> columns = s.columns;
    QStringList gone;
    // When the print item set has fields, the stored columns are matched against them, and the
    // names that were dropped are listed in lbColumnsGone. Without fields, the stored columns are
    // kept as read.
    if (haveFields) {
        const MatchedColumns matched =
            matchColumns(s.columns, s.dataFields, *items, [this](const Field &f) { return shownInList(f); });
        columns = matched.columns;
        gone = matched.dropped;
    }
    int id = 0;
    for (const PrintColumnSettings &c : std::as_const(columns))
        ClientDataSet1.appendRecord({++id, c.dispName, c.width, c.align, c.wrap, c.expr, c.isPrint, c.fieldName, c.kind});
    ClientDataSet1.first();
    lbColumnsGone->setText(QStringLiteral("以下列在“%1”中已经没有，已从列设置中去掉：%2。按“确定”保存现在的列。")
                               .arg(CurrentModuleName, MessageText::items(gone)));
    lbColumnsGone->setVisible(!gone.isEmpty());
}

void TfrmPrintSetup::LoadTitles(const QString &file)
{
    const PrintSettings s = readFile(file);
    headerLine = s.header;
    footerLine = s.footer;
    titleLine = s.title;
    subtitleLine = s.subtitle;
    txtBeforeGrid->setPlainText(headerLine.lines.join(QLatin1Char('\n')));
    txtAfterGrid->setPlainText(footerLine.lines.join(QLatin1Char('\n')));
    RichEdit1->setText(titleLine.lines.value(0));
    RichEdit2->setText(subtitleLine.lines.value(0));
    txtBeforeGrid->setFont(lineFont(headerLine));
    txtAfterGrid->setFont(lineFont(footerLine));
    RichEdit1->setFont(lineFont(titleLine));
    RichEdit2->setFont(lineFont(subtitleLine));
}

void TfrmPrintSetup::LoadPage(const QString &file)
{
    const PrintSettings s = readFile(file);
    CheckBox2->setChecked(s.useDefaultPaper);
    FPaperName = s.paperName;
    // Paper sizes are kept in hundredths of a centimetre: A4's 210 mm is stored as 2100 and shown
    // as 21.00 by ComboBox1Change.
    FPaperLength = s.pageLength;
    FPaperWidth = s.pageWidth;
    // Margins are kept in millimetres and shown in centimetres, so 15 shows as 1.5;
    // currentSettings multiplies by 10 again.
    Edit3->setValue(s.topMargin / 10.0);
    Edit4->setValue(s.bottomMargin / 10.0);
    Edit1->setValue(s.leftMargin / 10.0);
    Edit2->setValue(s.rightMargin / 10.0);
    RadioButton1->setChecked(s.orientation == 0);
    RadioButton2->setChecked(s.orientation != 0);
    CheckBox1->setChecked(s.printExpr);
    CheckBox3->setChecked(s.columnFooter);
    CheckBox4->setChecked(s.printByField > 0);
}

int TfrmPrintSetup::FillPaperList(QComboBox *combo)
{
    m_papers.clear();
    // The custom entry carries the loaded width and length, so choosing it shows the stored size.
    m_papers.append({0, kCustomPaper, FPaperWidth, FPaperLength});
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    for (const QPageSize &size : printer.supportedPageSizes()) {
        // The list holds at most 255 entries, the custom one included.
        if (m_papers.size() >= 255)
            break;
        const QSizeF mm = size.size(QPageSize::Millimeter);
        m_papers.append({int(size.id()), size.name(), int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))});
    }
    combo->clear();
    int index = 0;
    for (int i = 0; i < m_papers.size(); ++i) {
        combo->addItem(m_papers.at(i).name);
        // When several papers share the stored name, the last one wins.
        if (m_papers.at(i).name == FPaperName)
            index = i;
    }
    return index;
}

void TfrmPrintSetup::ComboBox1Change()
{
    const int i = ComboBox1->currentIndex();
    if (i < 0 || i >= m_papers.size())
        return;
    const TPaperValue &p = m_papers.at(i);
    Edit5->setValue(p.width / 100.0);
    Edit6->setValue(p.height / 100.0);
    // Compared after trimming, so surrounding spaces in a paper name still select the custom
    // entry.
    const bool custom = p.name.trimmed() == kCustomPaper;
    Edit5->setReadOnly(!custom);
    Edit6->setReadOnly(!custom);
}

void TfrmPrintSetup::CheckBox2Click()
{
    const bool free = !CheckBox2->isChecked();
    ComboBox1->setEnabled(free);
    Edit5->setEnabled(free);
    Edit6->setEnabled(free);
}

PrintSettings TfrmPrintSetup::currentSettings() const
{
    PrintSettings s;
    // const_cast is used so the table can post and move its cursor; the current row is restored by
    // bookmark after the walk.
    DataSet &t = const_cast<MemTable &>(ClientDataSet1);
    if (t.state() != DataSet::Browse && t.isActive())
        t.post();
    const DataSet::Bookmark mark = t.isEmpty() ? DataSet::Bookmark() : t.bookmark();
    for (t.first(); !t.eof(); t.next()) {
        PrintColumnSettings c;
        c.dispName = columnText(t, "DispName");
        c.width = int(t.fieldByName(QStringLiteral("Width")).asInteger());
        c.isPrint = t.fieldByName(QStringLiteral("IsPrint")).asBoolean();
        c.align = columnText(t, "Align");
        c.wrap = columnText(t, "Wrap");
        c.expr = columnText(t, "Expr");
        c.fieldName = columnText(t, "FieldName");
        c.kind = int(t.fieldByName(QStringLiteral("Kind")).asInteger());
        s.columns.append(c);
    }
    if (!t.isEmpty() && t.bookmarkValid(mark))
        t.gotoBookmark(mark);

    const auto lines = [](const QPlainTextEdit *memo) {
        const QString text = memo->toPlainText();
        // An empty box gives no lines rather than one empty line.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    };
    s.header = headerLine;
    s.header.lines = lines(txtBeforeGrid);
    s.footer = footerLine;
    s.footer.lines = lines(txtAfterGrid);
    s.title = titleLine;
    // Each title keeps exactly one trimmed line.
    s.title.lines = {RichEdit1->text().trimmed()};
    s.subtitle = subtitleLine;
    s.subtitle.lines = {RichEdit2->text().trimmed()};

    s.useDefaultPaper = CheckBox2->isChecked();
    s.paperName = ComboBox1->currentText();
    s.pageLength = int(std::lround(Edit6->value() * 100));
    s.pageWidth = int(std::lround(Edit5->value() * 100));
    s.topMargin = int(std::lround(Edit3->value() * 10));
    s.bottomMargin = int(std::lround(Edit4->value() * 10));
    s.leftMargin = int(std::lround(Edit1->value() * 10));
    s.rightMargin = int(std::lround(Edit2->value() * 10));
    // Orientation 0 is portrait and 1 is landscape, matching LoadPage.
    s.orientation = RadioButton1->isChecked() ? 0 : 1;
    s.printExpr = CheckBox1->isChecked();
    s.columnFooter = CheckBox3->isChecked();
    s.printByField = CheckBox4->isChecked() ? 1 : 0;
    // What the list holds now, so that a field it gains later is told apart
    // from a column taken out here.
    if (const DataSet *items = DM ? DM->dsPrintItem.data() : nullptr; items && items->fieldCount() > 0)
        s.dataFields = plainFieldNames(*items);
    return s;
}

bool TfrmPrintSetup::saveAll(const QString &file)
{
    // The print directory is created first, so the file can be written.
    QDir().mkpath(AppPath + PrintDir);
    IniFile ini(file);
    currentSettings().write(ini, CurrentModuleName);
    // On failure, the error is shown and false keeps the dialog open.
    if (!ini.save()) {
        Dialogs::error(QStringLiteral("无法保存打印设置：%1").arg(ini.errorString()), Dialogs::defaultCaption(), this);
        return false;
    }
    return true;
}

void TfrmPrintSetup::BitBtn2Click()
{
    if (!formulasFit())
        return;
    const QString design = settingsBase() + QStringLiteral(".fr3");
    // Cancelling the confirmation leaves both the design and .dat untouched and the dialog open.
    if (QFile::exists(design)) {
        const QString text = QStringLiteral("确认要清除原格式\"%1\"，以便应用新的打印格式设置吗？").arg(design);
        if (Dialogs::message(text, QStringLiteral("请确认"), Dialogs::Warning, Dialogs::Ok | Dialogs::Cancel,
                             Dialogs::Cancel, this)
            != Dialogs::Ok)
            return;
        QFile::remove(design);
    }
    if (saveAll(settingsBase() + QStringLiteral(".dat")))
        accept();
}

void TfrmPrintSetup::bbPreviewClick()
{
    if (!formulasFit() || !saveAll(settingsBase() + QStringLiteral(".tmp")))
        return;
    // PrintReport's guard clears this flag again and removes the .tmp file.
    PrintUseTempSettings = true;
    DataSet *items = DM ? DM->dsPrintItem.data() : nullptr;
    const bool hadRecord = items && items->isActive() && !items->isEmpty();
    // The print items' current row is restored, and their controls re-enabled, once the preview
    // returns.
    const DataSet::Bookmark mark = hadRecord ? items->bookmark() : DataSet::Bookmark();
    if (items)
        items->disableControls();
    const auto restore = qScopeGuard([&] {
        if (hadRecord && items->bookmarkValid(mark))
            items->gotoBookmark(mark);
        if (items)
            items->enableControls();
    });
    // The rights module comes from the registry window that owns this dialog.
    PrintReport(true, this, ModuleRegistry::rightsModuleOf(this));
}

void TfrmPrintSetup::bbResetClick()
{
    // Everything is reloaded from empty settings; .dat is not touched until 确定.
    LoadColumns(QString());
    LoadTitles(QString());
    LoadPage(QString());
    ComboBox1->setCurrentIndex(FillPaperList(ComboBox1));
    ComboBox1Change();
    CheckBox2Click();
}

void TfrmPrintSetup::appendToTextBox(int which, const QString &text)
{
    switch (which) {
    // Text is appended at the end of the box, not at the cursor.
    case 1: txtBeforeGrid->setPlainText(txtBeforeGrid->toPlainText() + text); break;
    case 2: txtAfterGrid->setPlainText(txtAfterGrid->toPlainText() + text); break;
    case 11: RichEdit1->setText(RichEdit1->text() + text); break;
    case 12: RichEdit2->setText(RichEdit2->text() + text); break;
    default: break;
    }
}

void TfrmPrintSetup::ViewFieldClick()
{
    TfrmSelectField picker(this);
    if (DM && DM->dsMaster)
        picker.setFieldNames(DM->dsMaster->fieldNames());
    // Nothing is appended on cancel or on an empty choice.
    if (picker.exec() == QDialog::Accepted && !picker.result().isEmpty())
        appendToTextBox(ActiveTextBox, picker.result());
}
