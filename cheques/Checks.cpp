/*
 * Runs the cheque register window: a grid of [Check] rows on the first tab and an editable cheque
 * face on the second, both bound to AdoItem. Lookup fields resolve the paying bank through ADOBank
 * by AccountNO, and calculated fields spell the date and amount out in capitals and split the
 * amount into one-character cells for the face and for printing. Saving posts the row through
 * AdoItemBeforePost, which raises AbortOperation on an incomplete cheque or a number already in
 * use, and only then writes the batch with applyUpdates. The rights string read in FormShow
 * decides, through Commands, which actions UpdateButtons enables each time it runs.
 */
#include "cheques/Checks.h"
#include "cheques/BankList.h"
#include "cheques/ChequeAmount.h"
#include "cheques/PrintCheck.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/Prompt.h"
#include "foundation/forms/FindList.h"
#include "foundation/forms/ListPrintRun.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Caption of the warning shown when a save is refused.
const QString MessageCaption = QStringLiteral("Tollan网店管理系统");
// Wraps a cheque number in double quotes for messages and log lines.
QString quoted(const QString &billNO)
{
    return QLatin1Char('"') + billNO + QLatin1Char('"');
}
} // namespace

TfrmChecks::TfrmChecks(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("支票管理"));
    // This is the starting query; RefreshData replaces it with FListSQL once a refresh or a search
    // has set one.
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM [Check]"));
    // A second query on the same connection holds the bank accounts that the lookups and both
    // account combos read.
    ADOBank = new Query(&DM->ADOConnection1, this);
    ADOBank->setSql(QStringLiteral("SELECT *\nFROM Bank"));

    // Both lookups match the row's AccountNO against ADOBank: PayBank shows the bank name,
    // FactAccountNO the account number itself, so both follow the one stored AccountNO.
    AdoItem->addLookupField(QStringLiteral("PayBank"), Field::String, 100, ADOBank, QStringLiteral("AccountNO"),
                            QStringLiteral("AccountNO"), QStringLiteral("BankName"));
    AdoItem->addLookupField(QStringLiteral("FactAccountNO"), Field::String, 50, ADOBank, QStringLiteral("AccountNO"),
                            QStringLiteral("AccountNO"), QStringLiteral("AccountNO"));
    // Declared here and filled for each row in AdoItemCalcFields.
    for (const char *name : {"Year", "Month", "Day"})
        AdoItem->addCalculatedField(QString::fromUtf8(name), Field::String, 20);
    AdoItem->addCalculatedField(QStringLiteral("CNMoney"), Field::String, 100);
    for (const char *name : {"iYear", "iMonth", "iDay"})
        AdoItem->addCalculatedField(QString::fromUtf8(name), Field::Integer);
    // One single-character field per amount cell, iM1 upward.
    for (int i = 1; i <= ChequeAmount::CellCount; ++i)
        AdoItem->addCalculatedField(QStringLiteral("iM%1").arg(i), Field::String, 1);
    // Calculation and the pre-post checks run inside the data set on each row and each post.
    AdoItem->onCalcFields = [this](DataSet &ds) { AdoItemCalcFields(ds); };
    AdoItem->beforePost = [this](DataSet &ds) { AdoItemBeforePost(ds); };

    // Arguments are field, title, width, visibility and an optional display format; ID and the
    // stored AccountNO stay off the grid.
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("CheckType"), QStringLiteral("种类"), 6);
    setFieldDisplay(QStringLiteral("BillNO"), QStringLiteral("支票编号"), 14);
    setFieldDisplay(QStringLiteral("Date"), QStringLiteral("日期"), 10, true, QStringLiteral("yyyy-MM-dd"));
    setFieldDisplay(QStringLiteral("Payee"), QStringLiteral("收款人"), 30);
    setFieldDisplay(QStringLiteral("AccountNO"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Money"), QStringLiteral("金额"), 12, true, QStringLiteral("0.00"));
    setFieldDisplay(QStringLiteral("Purpose"), QStringLiteral("用途"), 20);
    setFieldDisplay(QStringLiteral("SubjoinInfo"), QStringLiteral("附加信息"), 30);
    setFieldDisplay(QStringLiteral("PayBank"), QStringLiteral("付款行名称"), 30);
    setFieldDisplay(QStringLiteral("FactAccountNO"), QStringLiteral("出票人账号"), 30);
    // Hidden from the grid; showCalculated reads them for the cheque face.
    for (const char *hidden : {"Year", "Month", "Day", "CNMoney", "iYear", "iMonth", "iDay"})
        setFieldDisplay(QString::fromUtf8(hidden), QString(), 0, false);
    for (int i = 1; i <= ChequeAmount::CellCount; ++i)
        setFieldDisplay(QStringLiteral("iM%1").arg(i), QString(), 0, false);

    // The print button prints the cheque; the list print stays in its menu.
    disconnect(bbPrints, &QAction::triggered, this, nullptr);
    connect(bbPrints, &QAction::triggered, this, [this] { run([this] { bbPrintCheckClick(); }); });
    // The cheque print action sits before the list print in the menu; UpdateButtons ties it to the
    // print right and printing turns it off while it runs.
    bbPrintCheck = new QAction(QStringLiteral("打印支票"), this);
    bbPrintCheck->setObjectName(QStringLiteral("bbPrintCheck"));
    PrintMenu->insertAction(bbPrint, bbPrintCheck);
    connect(bbPrintCheck, &QAction::triggered, this, [this] { run([this] { bbPrintCheckClick(); }); });
    bbIsPrintPreview->setToolTip(QStringLiteral("设定是否打印预览"));
    // The account list action is placed before Exit and is enabled only outside editing and with
    // the add right.
    bbBank = new QAction(QStringLiteral("银行账户"), this);
    bbBank->setObjectName(QStringLiteral("bbBank"));
    dxBarManager1->insertAction(bbExit, bbBank);
    connect(bbBank, &QAction::triggered, this, [this] { run([this] { bbBankClick(); }); });

    // The grid is taken from its old parent onto the first tab, and the cheque face built by
    // buildDetail fills the second.
    RzPageControl1 = new QTabWidget;
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    auto *g = new QVBoxLayout(TabSheet1);
    g->setContentsMargins(0, 0, 0, 0);
    DBGrid1->setParent(nullptr);
    g->addWidget(DBGrid1);
    TabSheet2 = new QWidget;
    RzPageControl1->addTab(TabSheet1, QStringLiteral("支票记录"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("支票详细内容"));
    setCentralArea(RzPageControl1);
    Splitter1 = nullptr;
    // Needs TabSheet2 and ADOBank to exist, since the detail is laid into the one and its combos
    // list the other.
    buildDetail();
    // Focus follows the tab: the grid on the list tab, the payee on the cheque face.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0)
            DBGrid1->setFocus();
        else
            cbPayee->setFocus();
    });
    // The face's labels are rewritten when the cursor moves, when a value changes and when the
    // data set is reopened.
    connect(AdoItem, &DataSet::currentChanged, this, [this] { showCalculated(); });
    connect(AdoItem, &DataSet::recordChanged, this, [this] { showCalculated(); });
    connect(AdoItem, &DataSet::layoutReset, this, [this] { showCalculated(); });
}

void TfrmChecks::buildDetail()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    // The face gets a filled pale background so it stands out from the window.
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF0));
    panel->setPalette(pal);
    auto *grid = new QGridLayout(panel);

    // Stub on the left.
    auto *stub = new QLabel(QStringLiteral("支票存根"));
    stub->setFont(QFont(QStringLiteral("黑体"), 14));
    grid->addWidget(stub, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("附加信息")), 1, 0);
    mmSubjoinInfo = new QPlainTextEdit;
    grid->addWidget(mmSubjoinInfo, 1, 1, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("出票日期")), 4, 0);
    edDate = new DateEdit;
    edDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edDate->setCalendarPopup(true);
    grid->addWidget(edDate, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("支票种类")), 5, 0);
    cbCheckType = new QComboBox;
    cbCheckType->addItems({QStringLiteral("现金"), QStringLiteral("转账")});
    grid->addWidget(cbCheckType, 5, 1);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: green; border-left: 1px dotted green;"));
    // A dotted line over seven grid rows separates the stub on the left from the cheque body.
    grid->addWidget(line, 0, 2, 7, 1);

    // The cheque's body on the right.
    auto *title = new QLabel(QStringLiteral("银行支票"));
    title->setFont(QFont(QStringLiteral("黑体"), 16));
    grid->addWidget(title, 0, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("支票号：")), 0, 5);
    RzDBEdit1 = new QLineEdit;
    grid->addWidget(RzDBEdit1, 0, 6);
    grid->addWidget(new QLabel(QStringLiteral("出票日期（大写）")), 1, 3);
    auto *dateRow = new QHBoxLayout;
    lbYear = new QLabel;
    lbMonth = new QLabel;
    lbDay = new QLabel;
    for (auto [label, unit] : {std::pair{lbYear, "年"}, {lbMonth, "月"}, {lbDay, "日"}}) {
        dateRow->addWidget(label);
        dateRow->addWidget(new QLabel(QString::fromUtf8(unit)));
    }
    grid->addLayout(dateRow, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("付款行名称：")), 1, 5);
    // Both account combos bind AccountNO, one showing the bank name and one the number, so picking
    // in either sets the same field.
    cbPayBank = new LookupComboBox;
    cbPayBank->setList(ADOBank, QStringLiteral("AccountNO"), QStringLiteral("BankName"));
    grid->addWidget(cbPayBank, 1, 6);
    grid->addWidget(new QLabel(QStringLiteral("收款人：")), 2, 3);
    cbPayee = new QComboBox;
    cbPayee->setEditable(true);
    grid->addWidget(cbPayee, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("出票人账号：")), 2, 5);
    cbFactAccountNO = new LookupComboBox;
    cbFactAccountNO->setList(ADOBank, QStringLiteral("AccountNO"), QStringLiteral("AccountNO"));
    grid->addWidget(cbFactAccountNO, 2, 6);
    grid->addWidget(new QLabel(QStringLiteral("人民币\n（大写）")), 3, 3);
    lbCNMoney = new QLabel;
    grid->addWidget(lbCNMoney, 3, 4);

    // Eleven digit cells under their place names, the amount typed below them.
    auto *cells = new QGridLayout;
    cells->setSpacing(0);
    const QStringList places{QStringLiteral("亿"), QStringLiteral("千"), QStringLiteral("百"), QStringLiteral("十"),
                             QStringLiteral("万"), QStringLiteral("千"), QStringLiteral("百"), QStringLiteral("十"),
                             QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")};
    // Cells run left to right from 亿 down to 分; amountCells keeps that order, which showCalculated
    // fills from the highest iM field down.
    for (int i = 0; i < places.size(); ++i) {
        auto *head = new QLabel(places.at(i));
        auto *cell = new QLabel;
        for (QLabel *l : {head, cell}) {
            l->setAlignment(Qt::AlignCenter);
            l->setMinimumWidth(18);
            l->setStyleSheet(QStringLiteral("border: 1px solid green;"));
        }
        cells->addWidget(head, 0, i);
        cells->addWidget(cell, 1, i);
        amountCells << cell;
    }
    grid->addLayout(cells, 3, 5, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("金额：")), 4, 5);
    edMoney = new QLineEdit;
    grid->addWidget(edMoney, 4, 6);
    grid->addWidget(new QLabel(QStringLiteral("用途：")), 4, 3);
    cbPurpose = new QComboBox;
    cbPurpose->setEditable(true);
    grid->addWidget(cbPurpose, 4, 4);

    // Object names let each editor be found by name.
    for (auto [w, name] : {std::pair<QWidget *, const char *>{mmSubjoinInfo, "mmSubjoinInfo"}, {edDate, "edDate"},
                           {cbCheckType, "cbCheckType"}, {RzDBEdit1, "RzDBEdit1"}, {cbPayBank, "cbPayBank"},
                           {cbPayee, "cbPayee"}, {cbFactAccountNO, "cbFactAccountNO"}, {edMoney, "edMoney"},
                           {cbPurpose, "cbPurpose"}, {lbYear, "lbYear"}})
        w->setObjectName(QLatin1String(name));
    // Each editor writes into its field of the current AdoItem row.
    FieldBinding::bind(mmSubjoinInfo, AdoItem, QStringLiteral("SubjoinInfo"));
    FieldBinding::bind(edDate, AdoItem, QStringLiteral("Date"));
    FieldBinding::bind(cbCheckType, AdoItem, QStringLiteral("CheckType"));
    FieldBinding::bind(RzDBEdit1, AdoItem, QStringLiteral("BillNO"));
    FieldBinding::bind(cbPayBank, AdoItem, QStringLiteral("AccountNO"));
    FieldBinding::bind(cbPayee, AdoItem, QStringLiteral("Payee"));
    FieldBinding::bind(cbFactAccountNO, AdoItem, QStringLiteral("AccountNO"));
    FieldBinding::bind(edMoney, AdoItem, QStringLiteral("Money"));
    FieldBinding::bind(cbPurpose, AdoItem, QStringLiteral("Purpose"));

    auto *page = new QVBoxLayout(TabSheet2);
    page->addWidget(panel);
    page->addStretch();
    // Enter moves focus to the next editor on the cheque face.
    EnterMovesFocus::install(TabSheet2);
}

// Builds the command states from the rights string, one character per position, first position 1;
// for rights "1011" position 2 is "0", so only delete is denied, while positions 5 and 6 lie past
// the end and stay granted.
ListCommands TfrmChecks::Commands(const QString &rights, bool editing)
{
    ListCommands c;
    // Save and cancel are offered only while editing, the list commands only while not.
    c.save = c.cancel = editing;
    c.add = c.edit = c.del = c.find = c.refresh = c.saveAs = c.prints = !editing;
    // Print commands stay on while editing unless a right takes them away.
    c.printSetup = c.print = c.printPreview = true;
    // Only a "0" denies: a missing position grants.
    auto denied = [&rights](int position) { return rights.mid(position - 1, 1) == QLatin1String("0"); };
    if (denied(1)) {
        c.add = c.edit = false;
        c.gridEditable = false;
    }
    if (denied(2))
        c.del = false;
    if (denied(3))
        c.find = false;
    if (denied(4))
        c.saveAs = false;
    if (denied(5))
        c.printSetup = false;
    if (denied(6))
        c.print = c.printPreview = false;
    // The print menu button goes only when both print setup and printing are denied.
    if (!c.printSetup && !c.print)
        c.prints = false;
    return c;
}

void TfrmChecks::UpdateButtons(bool editing)
{
    const ListCommands c = Commands(FRights, editing);
    applyCommands(c);
    // Denying position 1 makes both the grid and the cheque face read-only.
    DBGrid1->setReadOnly(!c.gridEditable);
    bbPrintCheck->setEnabled(c.print);
    bbBank->setEnabled(!editing && c.add);
    SetDetailReadOnly(!c.gridEditable);
}

bool TfrmChecks::Granted(int position) const
{
    // Asks the same rights string that Commands reads.
    return RightNotDenied(FRights, position);
}

void TfrmChecks::SetDetailReadOnly(bool value)
{
    FieldBinding::setReadOnly(TabSheet2, value);
}

// Rights are read anew on each show, so a change in the user's rights applies the next time the
// window opens.
void TfrmChecks::FormShow()
{
    CurrentModuleName = Caption();
    FRights = DM->GetModuleRights(QString::number(Tag));
    // ADOBank opens before the list, which reads its lookup fields from it.
    bbIsPrintPreview->setChecked(true);   // down at every start, not stored
    ADOBank->open();
    RefreshData();
    TDM::ActivateIme(CurrentImeName);
}

// With FListSQL still empty the query set in the constructor stays; the busy prompt covers only
// the reopen.
void TfrmChecks::RefreshData()
{
    {
        Prompt::Busy busy;
        AdoItem->close();
        if (!FListSQL.isEmpty())
            AdoItem->setSql(FListSQL);
        AdoItem->open();
    }
    // The status count is taken after reopening, then the window returns to the list tab out of
    // editing.
    StatusPanel0->setText(QStringLiteral("  记录数：") + QString::number(AdoItem->recordCount()));
    UpdateButtons(false);
    RzPageControl1->setCurrentIndex(0);
}

// After each open the footer sums Money under Payee, and the payee and purpose pick lists are
// refilled from all cheques in the table, not just the listed ones.
void TfrmChecks::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    showFooterSums(QStringLiteral("Payee"), {QStringLiteral("Money")});
    auto refill = [this](const QString &sql, const QString &column, QComboBox *box) {
        const QStringList items = DM->ADOConnection1.column(sql);
        if (DataGridColumn *c = DBGrid1->findColumn(column))
            c->setPickList(items);
        const QString shown = box->currentText();
        box->clear();
        box->addItems(items);
        // clear() empties the edit text too, so the text shown before is put back.
        box->setEditText(shown);
    };
    refill(QStringLiteral("SELECT DISTINCT Payee FROM [Check] Order by Payee"), QStringLiteral("Payee"), cbPayee);
    refill(QStringLiteral("SELECT DISTINCT Purpose FROM [Check] Order by Purpose"), QStringLiteral("Purpose"), cbPurpose);
    showCalculated();
}

// An empty or invalid date leaves every date field empty or null; the capitals are made from
// double(*fen)/100 with two decimals, e.g. a fen value of 123450 becomes the text "1234.50".
void TfrmChecks::AdoItemCalcFields(DataSet &ds)
{
    const QDate date = ds.fieldByName(QStringLiteral("Date")).asDateTime().date();
    const bool dated = date.isValid();
    ds.fieldByName(QStringLiteral("Year")).setValue(dated ? TDM::YearToCapitals(date) : QString());
    ds.fieldByName(QStringLiteral("Month")).setValue(dated ? TDM::MonthToCapitals(date) : QString());
    ds.fieldByName(QStringLiteral("Day")).setValue(dated ? TDM::DayToCapitals(date) : QString());
    ds.fieldByName(QStringLiteral("iYear")).setValue(dated ? QVariant(date.year()) : QVariant());
    ds.fieldByName(QStringLiteral("iMonth")).setValue(dated ? QVariant(date.month()) : QVariant());
    ds.fieldByName(QStringLiteral("iDay")).setValue(dated ? QVariant(date.day()) : QVariant());
    const Field &money = ds.fieldByName(QStringLiteral("Money"));
    const std::optional<qint64> fen = ChequeAmount::fen(money.asFloat());
    // The capitals are written from the whole-fen amount, as the cells are.
    ds.fieldByName(QStringLiteral("CNMoney"))
        .setValue(money.isNull() || !fen ? QString() : TDM::AmountToCapitals(QString::number(double(*fen) / 100.0, 'f', 2)));
    // A null amount gives CellCount empty strings; otherwise cells() must return at least
    // CellCount entries, since each is read by index.
    const QStringList cells = money.isNull() ? QStringList(ChequeAmount::CellCount) : ChequeAmount::cells(money.asFloat());
    for (int i = 0; i < ChequeAmount::CellCount; ++i)
        ds.fieldByName(QStringLiteral("iM%1").arg(i + 1)).setValue(cells.at(i));
}

// With the data set closed or empty every label is cleared; with the eleven cells the leftmost, 亿,
// shows iM11 and the rightmost, 分, shows iM1.
void TfrmChecks::showCalculated()
{
    const bool row = AdoItem->isActive() && !AdoItem->isEmpty();
    auto text = [this, row](const QString &f) { return row ? AdoItem->fieldByName(f).asString() : QString(); };
    lbYear->setText(text(QStringLiteral("Year")));
    lbMonth->setText(text(QStringLiteral("Month")));
    lbDay->setText(text(QStringLiteral("Day")));
    lbCNMoney->setText(text(QStringLiteral("CNMoney")));
    for (int i = 0; i < amountCells.size(); ++i)
        amountCells.at(i)->setText(text(QStringLiteral("iM%1").arg(ChequeAmount::CellCount - i)));
}

// Returns the first rule broken as a message, or an empty string when none is; a PayBank that
// matches no bank reads empty and fails, and !(Money > 0) also catches a value that compares false
// both ways.
QString TfrmChecks::CheckProblem(const DataSet &cheque)
{
    auto field = [&cheque](const char *f) -> const Field & { return cheque.fieldByName(QString::fromUtf8(f)); };
    if (field("Date").isNull())
        return QStringLiteral("[出票日期]不能为空,请输入！");
    if (field("Payee").asString().trimmed().isEmpty())
        return QStringLiteral("[收款人]不能为空,请输入！");
    if (field("PayBank").asString().isEmpty())
        return QStringLiteral("[付款行名称]不能为空,请输入！");
    if (field("AccountNO").asString().isEmpty())
        return QStringLiteral("[出票人账号]不能为空,请输入！");
    if (!(field("Money").asFloat() > 0))
        return QStringLiteral("[金额]必须大于零,请修正！");
    // The form has eleven cells: 999,999,999.99 yuan at most.
    if (!ChequeAmount::fen(field("Money").asFloat()))
        return QStringLiteral("[金额]超出支票可填写的范围,请修正！");
    return {};
}

// An empty number is never taken; otherwise the loaded rows are scanned, skipping deleted rows
// and, when asked, the current one, then the table is counted so rows hidden by a search count
// too.
bool TfrmChecks::numberTaken(const QString &billNO, bool skipCurrent) const
{
    if (billNO.isEmpty())
        return false;
    const int billField = AdoItem->fieldByName(QStringLiteral("BillNO")).index();
    // recNo is 1-based, the row index 0-based.
    const int current = AdoItem->recNo() - 1;
    for (int row = 0; row < AdoItem->recordCount(); ++row) {
        if (skipCurrent && row == current)
            continue;
        if (AdoItem->statusAt(row) != DataSet::Deleted && AdoItem->valueAt(row, billField).toString() == billNO)
            return true;
    }
    // Rows a search left out of the list count as well.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM [Check] WHERE BillNO = ") + Sql::quote(billNO);
    // A new row has no ID yet, so every stored row with the number counts against it.
    const QVariant id = skipCurrent ? AdoItem->fieldByName(QStringLiteral("ID")).value() : QVariant();
    if (!id.isNull())
        sql += QStringLiteral(" AND ID <> ") + Sql::number(id.toLongLong());
    return DM->ADOConnection1.scalar(sql).toInt() > 0;
}

// Starts from the data module's next number and steps it by one while taken, at most 10,000 times;
// the last candidate is returned even if that limit is reached.
QString TfrmChecks::NextFreeNumber()
{
    QString number = DM->GetNextChequeNO();
    for (int tries = 0; tries < 10000 && numberTaken(number, false); ++tries)
        number = TDM::IncCodeNumber(number, 1);
    return number;
}

void TfrmChecks::AdoItemBeforePost(DataSet &ds)
{
    // The number is checked only when the other rules pass, so the user sees one problem at a
    // time.
    QString problem = CheckProblem(ds);
    const QString billNO = ds.fieldByName(QStringLiteral("BillNO")).asString();
    if (problem.isEmpty() && numberTaken(billNO, true))
        problem = QStringLiteral("支票编号") + quoted(billNO) + QStringLiteral("已存在,请修正！");
    if (problem.isEmpty())
        return;
    Dialogs::warning(problem, MessageCaption, this);
    // Throwing ends the post, so the row stays in edit or insert.
    throw AbortOperation();
}

void TfrmChecks::bbAddClick()
{
    // A pending grid cell edit is posted before the new row is appended.
    postCellEditor();
    RzPageControl1->setCurrentIndex(1);
    const QString number = NextFreeNumber();
    AdoItem->append();
    AdoItem->fieldByName(QStringLiteral("BillNO")).setValue(number);
    // A new cheque is dated today at midnight and typed as a transfer.
    AdoItem->fieldByName(QStringLiteral("Date")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    AdoItem->fieldByName(QStringLiteral("CheckType")).setValue(QStringLiteral("转账"));
    UpdateButtons(true);
}

void TfrmChecks::bbEditClick()
{
    AdoItem->edit();
    UpdateButtons(true);
    RzPageControl1->setCurrentIndex(1);
}

void TfrmChecks::bbSaveClick()
{
    postCellEditor();
    // Read before posting, since post leaves insert state and the log must still tell a new cheque
    // from an edited one.
    const bool inserted = AdoItem->state() == DataSet::Insert;
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();   // the checks may stop it here, the row stays in edit
    // Read after a successful post for the log; if post threw, applyUpdates and the log are not
    // reached.
    const QString billNO = AdoItem->fieldByName(QStringLiteral("BillNO")).asString();
    AdoItem->applyUpdates();
    writeLog(inserted ? QStringLiteral("新增支票") + quoted(billNO)
                      : QStringLiteral("号码为") + quoted(billNO) + QStringLiteral("的支票被修改"));
    UpdateButtons(false);
    RzPageControl1->setCurrentIndex(0);
}

void TfrmChecks::bbDelClick()
{
    // With no rows nothing is asked or deleted.
    if (AdoItem->isEmpty())
        return;
    const QString billNO = AdoItem->fieldByName(QStringLiteral("BillNO")).asString();
    if (Dialogs::message(QStringLiteral("编号为 ") + quoted(billNO) + QStringLiteral(" 的支票将被删除，要继续吗？"),
                         QStringLiteral("删除支票记录"), Dialogs::Warning, Dialogs::Buttons(Dialogs::Ok | Dialogs::Cancel),
                         Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    AdoItem->deleteRecord();
    // Written at once, with whatever else waits in the batch.
    AdoItem->applyUpdates();
    writeLog(QStringLiteral("支票记录 ") + quoted(billNO) + QStringLiteral(" 被删除"));
    StatusPanel0->setText(QStringLiteral("  记录数：") + QString::number(AdoItem->recordCount()));
    UpdateButtons(false);
}

void TfrmChecks::bbCancelClick()
{
    // Cancelling the row is followed by dropping every change still waiting in the batch.
    cancelRow();
    AdoItem->cancelUpdates();
    UpdateButtons(false);
}

void TfrmChecks::bbRefreshClick()
{
    // Drops any search filter, so refresh lists every cheque, and reopens the bank list as well.
    FListSQL = QStringLiteral("Select * From [Check] ");
    RefreshData();
    ADOBank->close();
    ADOBank->open();
}

void TfrmChecks::bbFindClick()
{
    TfrmFindList dialog(this);
    dialog.SetFieldList(nullptr, AdoItem);
    dialog.exec();
    // The list changes only when FindWhere holds a condition after the dialog.
    if (!FindWhere.isEmpty()) {
        FListSQL = QStringLiteral("Select * From [Check] ") + FindWhere;
        RefreshData();
    }
}

void TfrmChecks::bbPrintCheckClick()
{
    // Printing needs the print action enabled and a current row.
    if (!bbPrint->isEnabled() || !AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const bool preview = bbIsPrintPreview->isChecked();
    bbPrintCheck->setEnabled(false);
    // Runs on every way out, including the return after PrintReport, to re-enable the action and
    // restore the module name.
    const auto restore = qScopeGuard([this] {
        bbPrintCheck->setEnabled(true);
        CurrentModuleName = Caption();
    });
    TakePrintSources();
    // A 支票 report design in the print folder is used first; only without it does the built-in
    // cheque form print.
    if (QFile::exists(printBasePath(QStringLiteral("支票")) + QStringLiteral(".fr3"))) {
        CurrentModuleName = QStringLiteral("支票");
        PrintReport(preview, this, ModuleRegistry::rightsModuleOf(this));
        return;
    }
    TfrmPrintCheck form(AdoItem, Caption());
    if (preview)
        form.preview(this);
    else
        form.print(this);
}

void TfrmChecks::bbBankClick()
{
    // The account window deletes itself when closed and blocks the rest of the application while
    // open.
    auto *banks = new TfrmBank;
    banks->setAttribute(Qt::WA_DeleteOnClose);
    banks->setWindowModality(Qt::ApplicationModal);
    // When it is gone the bank list is reopened and both account combos reloaded, so accounts
    // added there can be picked at once.
    connect(banks, &QObject::destroyed, this, [this] {
        ADOBank->close();
        ADOBank->open();
        cbPayBank->reload();
        cbFactAccountNO->reload();
    });
    banks->show();
    banks->FormActivate();
}
