/*
 * Runs the shipping workbench: an order list filtered from two criteria bars whose SQL is kept in
 * SaleZTCSQL, ticks (IsGet1) that choose rows, and a run that ships the ticked rows. The run goes
 * through the consign page in the browser (first tab) or through m_api (second tab), and one grid
 * widget moves between the two tabs. Rows can also be ticked or copied over a mouse-marked range
 * (FRangeStart..FRangeEnd), given waybill numbers from a stored sequence or preset list, filled
 * from an imported sheet, or marked shipped. m_run.stopRequested is shared with ConsignPage and
 * m_api, so F10 reaches their waits.
 */
#include "orders/shipping/SaleZTC.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "foundation/PrintedOrShipped.h"
#include "foundation/Prompt.h"
#include "foundation/forms/CriteriaBar.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/printing/WaybillPrinter.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/os/FileNames.h"
#include "orders/shipping/CompanyCodes.h"
#include "orders/shipping/ConsignPage.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/UiError.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QSqlRecord>
#include <QStyleOptionViewItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// Written by BuildShippingQuery and read by RequeryOrders; while it is empty, a requery reopens
// AdoItem with the SQL it already has.
QString SaleZTCSQL;
// When unset, bbAddExpressNOExecute returns before any number is asked for.
TfrmSaleZTC::AskNumbers TfrmSaleZTC::askFillNumbers;

namespace {

// Shown while idle; a run replaces it with the stop hint, and restoreAfterRun puts it back.
const char kHints[] = " [F5：刷新]  [F9：发货]  [Ctrl+A：全选]  [Ctrl+R：自动复制列值]...";

// The names of the waybill templates, for the company column's pick list.
class TemplateNames : public WaybillPrinter {
public:
    // Nothing is printed: the class exists only for the inherited templates(), which
    // AdoItemAfterOpen reads for the company pick list.
    PrintJob print(const ReportDesign &, const PrintSources &, const JobHooks &) override { return {}; }
};

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TfrmSaleZTC::TfrmSaleZTC(QWidget *parent)
    : ListFormBase(ListKind::Browse, parent)
{
    // The list's SQL is the window's own (SaleZTCSQL), not the shared override of the browse windows.
    Tag = ModuleNO;
    setWindowTitle(s("发货直通车"));
    WaybillsPrinted = false;
    AdoItem->setUpdateTable(QStringLiteral("Order"));
    AdoItem->setKeyFields({QStringLiteral("OrderID")});
    StatusPanel1->setText(s(kHints));
    StatusPanelTrade = new QLabel;
    // Zero width keeps the panel out of sight until a run widens it to 200.
    StatusPanelTrade->setFixedWidth(0);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setFixedWidth(0);
    ProgressBar1->hide();
    StatusBar1->insertWidget(1, StatusPanelTrade);
    StatusBar1->insertWidget(2, ProgressBar1);

    // The hidden rows of the table (OrderStateNO, OrderNO, OrderID) stay in the data set because
    // code reads them: OrderID is the update key and OrderNO goes into the trade key.
    const struct {
        const char *field, *label;
        int width;
        bool visible;
    } columns[] = {
        {"IsGet1", "选中", 4, true},          {"Express", "快递公司", 10, true},   {"ExpressNO", "快递单号", 14, true},
        {"TaobaoName", "买家ID", 10, true},   {"PrintBatch", "打印批次", 13, true}, {"RecNO", "地址ID", 7, true},
        {"EmployeeName", "姓名", 8, true},    {"Addr", "地址", 30, true},          {"OrderState", "订单状态", 22, true},
        {"OrderStateNO", "", 0, false},       {"FH_Error", "提示信息", 14, true},  {"SellerID", "卖家ID", 12, true},
        {"ListNO", "订单号", 16, true},       {"OrderNO", "", 0, false},           {"OrderDate", "购买日期", 17, true},
        {"ProductText", "宝贝标题", 20, true}, {"Qty", "数量", 7, true},            {"Price", "单价", 6, true},
        {"OrderID", "", 0, false},
    };
    for (const auto &c : columns)
        setFieldDisplay(QString::fromLatin1(c.field), s(c.label), c.width, c.visible);

    buildFilters();
    buildActions();
    buildTabs();

    DBGrid1->viewport()->installEventFilter(this);
    // Ticked rows get a coloured background; when the data set has no IsGet1 field, nothing is
    // painted.
    DBGrid1->cellParams = [this](int row, const DataGridColumn &, QStyleOptionViewItem &option) {
        const Field *tick = AdoItem->findField(QStringLiteral("IsGet1"));
        if (tick && AdoItem->valueAt(row, tick->index()).toInt() != 0)
            option.backgroundBrush = QColor(0xFF, 0xD2, 0xD2);   // the colour value 13816575
    };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { DBGrid1DblClick(); }); });
    // A changed tick (or any cell) is written a moment later, so the list always shows the database.
    connect(AdoItem, &DataSet::recordChanged, this, [this] {
        // m_postQueued folds many change signals into one timer, so a burst of changes posts once.
        // During a run nothing is queued, because the run handles the rows itself.
        if (m_postQueued || AdoItem->state() != DataSet::Edit || running())
            return;
        m_postQueued = true;
        // The post runs on a later turn of the event loop rather than inside the change signal,
        // after the grid has finished handing over its value.
        QTimer::singleShot(5, this, [this] {
            m_postQueued = false;
            run([this] { postPendingEdit(); });
        });
    });
    m_run.stopRequested = false;
}

TfrmSaleZTC::~TfrmSaleZTC() = default;

void TfrmSaleZTC::buildFilters()
{
    CriteriaBar *bar = addCriteriaBar();
    CheckBox1 = bar->add(QString(), new QCheckBox(s("购买日期：")));
    RzDateTimeEdit1 = bar->addDate(QString());
    RzDateTimeEdit2 = bar->addDate(s("至"));
    setDateRange(RzDateTimeEdit1, RzDateTimeEdit2, s("购买日期"), CheckBox1);
    RzEdit1 = bar->addEdit(s("订单号："));
    RzEdit2 = bar->addEdit(s("卖家备忘："));
    RzEdit3 = bar->addEdit(s("货号："));
    RzEdit4 = bar->addEdit(s("宝贝标题："));
    RzEdit5 = bar->addEdit(s("快递单号："));
    RzEdit6 = bar->addEdit(s("买家ID："));
    RzEdit7 = bar->addEdit(s("收货地址："));
    auto *bar2 = addCriteriaBar();
    RzComboBox1 = bar2->addCombo(s("订单状态："));
    RzComboBox2 = bar2->addCombo(s("省份："));
    RzComboBox3 = bar2->addCombo(s("小旗子："), false);
    // Index 0 is the blank "no filter" entry; filters() shifts the rest down by one.
    RzComboBox3->addItems({QString(), s("灰"), s("红"), s("黄"), s("绿"), s("蓝"), s("紫")});
    RzComboBox4 = bar2->addCombo(s("快递公司："));
    RzComboBox5 = bar2->addCombo(s("卖家ID："));
    RzComboBox6 = bar2->addCombo(s("采集批次："));
    RzComboBox7 = bar2->addCombo(s("打印批次："));
    // The product number filter stays hidden, its label with it, as the list shows no product numbers.
    RzEdit3->parentWidget()->hide();
    auto dates = [this](bool on) {
        RzDateTimeEdit1->setEnabled(on);
        RzDateTimeEdit2->setEnabled(on);
    };
    connect(CheckBox1, &QCheckBox::toggled, this, dates);
    // The date box starts unchecked, so the date edits start disabled to match.
    dates(false);
}

void TfrmSaleZTC::buildActions()
{
    auto local = [this](QAction *a) {
        // With this context the shortcuts fire only while this window or one of its children has
        // focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    auto command = [&](const char *name, const QString &caption, const QKeySequence &key, auto handler) {
        QAction *a = local(dxBarManager1->addCommand(QString::fromLatin1(name), caption, key));
        // Toolbar commands and the hidden shortcut or popup actions share one wrapping: each
        // handler runs through run().
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
        return a;
    };
    auto hidden = [&](const char *name, const QString &caption, const QKeySequence &key, auto handler) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        local(a);
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
        return a;
    };
    dxBarManager1->addSeparator();
    bbIntroduce = command("bbIntroduce", s("导入单号"), QKeySequence(Qt::CTRL | Qt::Key_I), &TfrmSaleZTC::bbIntroduceClick);
    bbStart = command("bbStart", s("发货"), QKeySequence(Qt::Key_F9), &TfrmSaleZTC::bbStartExecute);
    bbStop = command("bbStop", s("停止"), QKeySequence(Qt::Key_F10), &TfrmSaleZTC::bbStopExecute);
    // F10 has no button until a run starts; bbStartExecute swaps the two.
    bbStop->setVisible(false);
    bbFH = hidden("bbFH", s("发货页面"), QKeySequence(Qt::CTRL | Qt::Key_F9), &TfrmSaleZTC::bbFHExecute);
    bbGet = hidden("bbGet", s("勾选区域"), QKeySequence(Qt::CTRL | Qt::Key_G), &TfrmSaleZTC::bbGetExecute);
    bbGetAll = hidden("bbGetAll", s("全选"), QKeySequence(Qt::CTRL | Qt::Key_A), &TfrmSaleZTC::bbGetAllExecute);
    bbTheSame = hidden("bbTheSame", s("自动复制列值"), QKeySequence(Qt::CTRL | Qt::Key_R), &TfrmSaleZTC::bbTheSameExecute);
    bbAddExpressNO = hidden("bbAddExpressNO", s("自动填写快递单号"), {}, &TfrmSaleZTC::bbAddExpressNOExecute);
    N4 = hidden("N4", s("将勾选行设为已发货"), {}, &TfrmSaleZTC::N4Click);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(bbAddExpressNO);
    PopupMenu1->addAction(N4);
    DBGrid1->setToolTip(s("Ctrl+G：勾选鼠标选中的区域\nCtrl+A：全部勾选\nCtrl+R：自动复制列值\n双击：打开当前订单的发货页面"));
}

void TfrmSaleZTC::buildTabs()
{
    RzPageControl1 = new QTabWidget;
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    auto *split = new QSplitter(Qt::Vertical, TabSheet1);
    m_gridHolder = new QWidget;
    auto *holderLayout = new QVBoxLayout(m_gridHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new Browser;
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    split->addWidget(m_gridHolder);
    split->addWidget(WebBrowser1);
    split->setStretchFactor(0, 55);
    split->setStretchFactor(1, 45);
    auto *l1 = new QVBoxLayout(TabSheet1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(split);
    auto *l2 = new QVBoxLayout(TabSheet2);
    l2->setContentsMargins(0, 0, 0, 0);
    RzPageControl1->addTab(TabSheet1, s(" 网店接口"));
    RzPageControl1->addTab(TabSheet2, s(" API高速接口"));
    // The grid moves into the first tab and the tab widget takes the grid area's
    // place (the old area goes, so the grid and the spare panel leave it first).
    DBGrid1->setParent(nullptr);
    holderLayout->addWidget(DBGrid1);
    Panel1->setParent(m_gridHolder);
    Panel1->hide();
    setCentralArea(RzPageControl1);
    Splitter1 = nullptr;
    m_consign = new ConsignPage(WebBrowser1, this);
    m_consign->stopFlag = &m_run.stopRequested;
    m_api.stop = &m_run.stopRequested;
    // Switching tabs decides which grid holder is used and, in bbStartExecute, which shipping path
    // the run takes.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int i) { run([this, i] { TabChanged(i); }); });
}

void TfrmSaleZTC::TabChanged(int index)
{
    // Tab 0 puts the grid into the holder above the browser; any other tab puts it straight into
    // TabSheet2. When the grid is already there, nothing moves.
    QWidget *target = index == 0 ? m_gridHolder : TabSheet2;
    if (DBGrid1->parentWidget() == target)
        return;
    DBGrid1->setParent(nullptr);
    target->layout()->addWidget(DBGrid1);
    DBGrid1->show();
}

ShippingSql::Filters TfrmSaleZTC::filters() const
{
    ShippingSql::Filters f;
    f.useDates = CheckBox1->isChecked();
    f.from = RzDateTimeEdit1->date();
    f.to = RzDateTimeEdit2->date();
    f.orderNO = RzEdit1->text();
    f.memo = RzEdit2->text();
    f.productNO = RzEdit3->text();
    f.productText = RzEdit4->text();
    f.expressNO = RzEdit5->text();
    f.buyer = RzEdit6->text();
    f.address = RzEdit7->text();
    // An order state name that is not in the table becomes "-1", so the list comes up empty
    // instead of unfiltered.
    if (const QString state = RzComboBox1->currentText().trimmed(); !state.isEmpty()) {
        f.stateNO = DM->GetOrderStateNO(state, false);
        // A state no row can have: nothing is listed rather than everything.
        if (f.stateNO.isEmpty())
            f.stateNO = QStringLiteral("-1");
    }
    f.province = RzComboBox2->currentText();
    // The combo index maps to the flag number: index 0 (blank) gives -1 for no filter, index 1
    // gives 0, and index 6 gives 5.
    f.sellTag = RzComboBox3->currentIndex() > 0 ? RzComboBox3->currentIndex() - 1 : -1;
    f.express = RzComboBox4->currentText();
    f.seller = RzComboBox5->currentText();
    f.collectBatch = RzComboBox6->currentText();
    f.printBatch = RzComboBox7->currentText();
    return f;
}

void TfrmSaleZTC::BuildShippingQuery()
{
    const ShippingSql::ListQuery q = ShippingSql::BuildShippingQuery(DM->dialect(), filters());
    SaleZTCSQL = q.sql;
    FListWhere = q.where;
}

void TfrmSaleZTC::RefreshData()
{
    RequeryOrders();
}

void TfrmSaleZTC::RequeryOrders()
{
    {
        Prompt::Busy busy;
        // A pending edit is written first, so it is not lost when the data set closes.
        postPendingEdit();
        // Before reopening, ClearTicks runs with FListWhere; until BuildShippingQuery has set a
        // where clause, the call is skipped.
        if (!FListWhere.isEmpty())
            ShippingSql::ClearTicks(DM->ADOConnection1, FListWhere);
        AdoItem->close();
        AdoItem->setFiltered(false);
        if (!SaleZTCSQL.isEmpty())
            AdoItem->setSql(SaleZTCSQL);
        AdoItem->open();
    }
    DBGrid1->setFocus();
    ApplyPermissions(false);
    writeLog(s("查看 [") + Caption() + s("]模块"));
}

// A list emptied, with nothing chosen, that asks `items` when it is looked at.
void TfrmSaleZTC::resetList(DemandCombo *box, std::function<QStringList()> items)
{
    box->clear();
    box->setItemsSource(std::move(items));
}

void TfrmSaleZTC::FillFilterLists()
{
    Connection &c = DM->ADOConnection1;
    RzComboBox1->clear();
    // Order states are read at once, in OrderStateNO order, because the default "等待发货" is selected
    // from this list just below.
    RzComboBox1->addItems(c.column(QStringLiteral("SELECT OrderStateName FROM OrderState ORDER BY OrderStateNO")));
    // These read every order line: asked for when the user looks, not at opening.
    resetList(RzComboBox2, [] { return DM->ADOConnection1.column(QStringLiteral("SELECT [Sheng] FROM [Order] GROUP BY [Sheng]")); });
    resetList(RzComboBox4, [] {
        // The no-logistics text is offered even when no order carries it yet.
        return QStringList{CompanyCodes::NoLogistics}
            + DM->ADOConnection1.column(QStringLiteral("SELECT [Express] FROM [Order] GROUP BY [Express]"));
    });
    resetList(RzComboBox5, [] {
        // Empty seller IDs are left out of the list.
        return DM->ADOConnection1.column(QStringLiteral("SELECT [SellerID] FROM [Order] WHERE (SellerID <>''")
                                         + QStringLiteral(") GROUP BY [SellerID]"));
    });
    FillPrintBatchList();
    RzComboBox1->setCurrentText(s("等待发货"));
}

void TfrmSaleZTC::FillPrintBatchList()
{
    resetList(RzComboBox7, [] {
        // Until the waiting-shipment state number is known, the print batch list stays empty
        // rather than querying without it.
        return WaitShipStateNO.isEmpty() ? QStringList()
                                         : ShippingSql::PrintBatchEntries(DM->ADOConnection1, WaitShipStateNO);
    });
}

void TfrmSaleZTC::ApplyPermissions(bool running)
{
    // During a run, refresh, find and print are disabled on top of whatever UpdateButtons decided.
    UpdateButtons(false);
    if (running) {
        bbRefresh->setEnabled(false);
        bbFind->setEnabled(false);
        bbPrints->setEnabled(false);
    }
}

void TfrmSaleZTC::FormShow()
{
    // The main window looks these up when it shows; a workbench opened without it looks for itself.
    if (WaitShipStateNO.isEmpty())
        WaitShipStateNO = DM->GetOrderStateNO(s("等待发货"), true);
    if (ShippedStateNO.isEmpty())
        ShippedStateNO = DM->GetOrderStateNO(s("已发货"), true);
    RzPageControl1->setCurrentIndex(0);
    // The default date range runs from the first of the current month to today; it takes effect
    // only once CheckBox1 is ticked.
    RzDateTimeEdit1->setDate(TDM::FirstDayOfMonth(QDate::currentDate()));
    RzDateTimeEdit2->setDate(QDate::currentDate());
    // The lists and the query have to be built before the base FormShow, since the query reads the
    // filters these fill.
    FillFilterLists();
    BuildShippingQuery();
    ListFormBase::FormShow();
}

void TfrmSaleZTC::FormActivate()
{
    ListFormBase::FormActivate();
    // Collect batches are looked up again each time the window is activated, so batches collected
    // elsewhere show up.
    resetList(RzComboBox6, [] { return DM->CollectBatches(); });
    // Print batches are rebuilt only once after WaybillsPrinted was set, and the flag is cleared
    // here.
    if (WaybillsPrinted) {
        WaybillsPrinted = false;
        FillPrintBatchList();
    }
}

void TfrmSaleZTC::FormClose(QCloseEvent *event)
{
    // FCanClose is false during a run, so the window refuses to close until the run has ended.
    if (!FCanClose) {
        event->ignore();
        return;
    }
    // A cell still being typed is written only when the user says so; a
    // committed cell is written a moment later by itself.
    QWidget *typing = QApplication::focusWidget();
    // Focus inside the grid's viewport means a cell editor is open; focus anywhere else is not
    // counted as typing.
    if (typing && !DBGrid1->viewport()->isAncestorOf(typing))
        typing = nullptr;
    const bool editing = AdoItem->isActive() && (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert);
    if (!typing && !editing) {
        event->accept();
        return;
    }
    const int answer = AskSaveChanges(Caption(), this);
    if (answer == Dialogs::Yes) {
        if (typing)
            typing->clearFocus();   // the cell hands over what was typed
        // Closing goes ahead only when the post succeeds; a post that throws is reported by guard
        // and keeps the window open.
        if (UiError::guard([this] { postPendingEdit(); }))
            event->accept();
        else
            event->ignore();
    } else if (answer == Dialogs::No) {
        // Answering No closes the open editor without writing it back, then cancels the record
        // edit.
        if (typing)
            emit DBGrid1->itemDelegate()->closeEditor(typing, QAbstractItemDelegate::RevertModelCache);
        if (editing)
            AdoItem->cancel();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmSaleZTC::AdoItemAfterOpen()
{
    ListFormBase::AdoItemAfterOpen();
    // These columns come from the order and are not edited here; only the tick, company, number
    // and state columns stay editable.
    for (const char *f : {"TaobaoName", "RecNO", "EmployeeName", "Addr", "SellerID", "OrderNO", "OrderDate",
                          "ProductText", "Qty", "Price"})
        if (Field *field = AdoItem->findField(QLatin1String(f)))
            field->readOnly = true;
    OrderStates::numberFollowsText(*AdoItem);
    if (DataGridColumn *express = DBGrid1->findColumn(QStringLiteral("Express"))) {
        const IniFile ini(SettingFilePath());
        const TemplateNames names;
        // The company pick list is the no-logistics text followed by the names of the enabled
        // waybill templates.
        express->setPickList(QStringList{CompanyCodes::NoLogistics}
                             + WaybillTemplates::enabled(ini, names.templates(WaybillTemplates::expressFolder())));
    }
    // Reopening the list also shows the consign page of the new current row, when the first tab is
    // showing.
    openCurrentConsignPage();
}

void TfrmSaleZTC::bbRefreshClick()
{
    RequeryOrders();
}

void TfrmSaleZTC::bbFindClick()
{
    // A refused date range leaves both the query and the list as they were.
    if (dateRangeRefused())
        return;
    BuildShippingQuery();
    RequeryOrders();
}

QString TfrmSaleZTC::currentTradeKey() const
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return {};
    return TDM::TradeKey(AdoItem->fieldByName(QStringLiteral("OrderNO")).asString(),
                         AdoItem->fieldByName(QStringLiteral("ListNO")).asString());
}

void TfrmSaleZTC::openCurrentConsignPage()
{
    // While a run is going the browser belongs to the run, and on the API tab it is not visible,
    // so nothing is opened in either case.
    if (RzPageControl1->currentIndex() != 0 || running())
        return;
    const QString key = currentTradeKey();
    if (!key.isEmpty())
        m_consign->NavigateConsignPage(key);
}

void TfrmSaleZTC::DBGrid1DblClick()
{
    openCurrentConsignPage();
}

void TfrmSaleZTC::postPendingEdit()
{
    if (AdoItem->isActive() && (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert))
        AdoItem->post();
}

// Stores the marked rows in ascending order: pressing on row 7 and releasing on row 3 gives the
// range 3..7.
void TfrmSaleZTC::markRange(int pressed, int released)
{
    FRangeStart = pressed;
    FRangeEnd = released;
    if (FRangeEnd < FRangeStart)
        std::swap(FRangeStart, FRangeEnd);
}

bool TfrmSaleZTC::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            // Record numbers are 1-based, and a click below the last row gives index -1, so it
            // becomes 0 and is ignored.
            const int row = DBGrid1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row() + 1;
            if (row > 0) {
                if (event->type() == QEvent::MouseButtonPress)
                    FRangeStart = row;
                else
                    markRange(FRangeStart, row);
            }
        }
    }
    return ListFormBase::eventFilter(watched, event);
}

void TfrmSaleZTC::bbGetExecute()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty() || FRangeStart == 0 || FRangeEnd == 0)
        return;
    postPendingEdit();
    const int keep = AdoItem->recNo();
    // The range is capped at the record count, so a range marked before a requery cannot run past
    // the list.
    for (int r = FRangeStart; r <= FRangeEnd && r <= AdoItem->recordCount(); ++r) {
        AdoItem->setRecNo(r);
        if (AdoItem->fieldByName(QStringLiteral("IsGet1")).asBoolean())
            continue;
        // Each row is ticked and posted on its own, so one row that fails is cancelled without
        // undoing the rows ticked before it.
        try {
            AdoItem->edit();
            AdoItem->fieldByName(QStringLiteral("IsGet1")).setValue(true);
            AdoItem->post();
        } catch (const std::exception &) {
            // A row that cannot be ticked stays as it was.
            AdoItem->cancel();
        }
    }
    AdoItem->setRecNo(keep);
}

void TfrmSaleZTC::bbGetAllExecute()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    postPendingEdit();
    const int keep = AdoItem->recNo();
    // Controls are detached so the grid does not redraw on every post, and they are reattached
    // after the cursor is put back.
    AdoItem->disableControls();
    for (AdoItem->first(); !AdoItem->eof(); AdoItem->next()) {
        if (AdoItem->fieldByName(QStringLiteral("IsGet1")).asBoolean())
            continue;
        AdoItem->edit();
        AdoItem->fieldByName(QStringLiteral("IsGet1")).setValue(true);
        AdoItem->post();
    }
    AdoItem->setRecNo(keep);
    AdoItem->enableControls();
}

void TfrmSaleZTC::bbTheSameExecute()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const int column = DBGrid1->currentColumn();
    if (column < 0)
        return;
    const QString field = DBGrid1->column(column).fieldName();
    // Only the company and waybill number columns can be copied; any other column does nothing.
    if (field.compare(QLatin1String("Express"), Qt::CaseInsensitive) != 0
        && field.compare(QLatin1String("ExpressNO"), Qt::CaseInsensitive) != 0)
        return;
    if (Dialogs::message(s("真的要执行选中区域的值自动复制的操作吗？"), s("请确认"), Dialogs::Question,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Cancel, this)
        != Dialogs::Ok)
        return;
    // This check comes after the confirmation, so a range that is not usable does nothing even
    // after OK.
    if (DBGrid1->isReadOnly() || FRangeStart == 0 || FRangeEnd == 0 || FRangeStart > AdoItem->recordCount())
        return;
    postPendingEdit();
    // The first row of the range is the source: with range 4..9, the value in row 4 is written
    // into rows 5 to 9.
    AdoItem->setRecNo(FRangeStart);
    const QVariant value = AdoItem->fieldByName(field).value();
    for (int r = FRangeStart + 1; r <= FRangeEnd && r <= AdoItem->recordCount(); ++r) {
        AdoItem->setRecNo(r);
        AdoItem->edit();
        AdoItem->fieldByName(field).setValue(value);
        AdoItem->post();
    }
}

void TfrmSaleZTC::bbAddExpressNOExecute()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    postPendingEdit();
    const QString company = AdoItem->fieldByName(QStringLiteral("Express")).asString().trimmed();
    if (company.isEmpty()) {
        Dialogs::warning(s("“物流公司”不能为空，请先输入！"), s("提示"), this);
        return;
    }
    // CurrentModuleName carries the company into FillWaybillNumbers, and the guard puts the
    // caption back on every way out of this method.
    struct Restore {
        QString caption;
        ~Restore() { CurrentModuleName = caption; }
    } restore{Caption()};
    CurrentModuleName = company;
    if (!FileNames::isPlain(company)) {
        Dialogs::warning(s("快递公司名称不能用作文件名，请修正！"), s("提示"), this);
        return;
    }
    IniFile ini(SettingFilePath());
    const WaybillTemplates::Settings stored = WaybillTemplates::read(ini, company);
    if (!askFillNumbers)
        return;
    const auto answer = askFillNumbers(company, stored.expressNO, stored.lastNO, this);
    if (!answer)
        return;
    // The numbering mode chosen is stored under the company before filling, whether or not the
    // fill then gives out any number.
    ini.writeInteger(company, QStringLiteral("PrintUseKind"), answer->mode);
    ini.save();
    FillWaybillNumbers(answer->mode, answer->sequence.step, answer->sequence.end, answer->sequence.start,
                       answer->presetLines);
}

void TfrmSaleZTC::FillWaybillNumbers(int mode, int step, const QString &lastNO, const QString &startNO,
                                     const QStringList &presetList)
{
    // The company was set by bbAddExpressNOExecute. Rows are filled from the current row onward
    // and the walk stops at the first main row of another company, so the list is expected to be
    // sorted by company.
    const QString company = CurrentModuleName;
    QString next = startNO.trimmed();
    QStringList remaining = presetList;
    bool agreed = false, usedUp = false, taken = false;
    QStringList kept;
    QString refused;
    AdoItem->disableControls();
    struct Enable {
        DataSet *d;
        ~Enable() { d->enableControls(); }
    } enable{AdoItem};
    for (; !AdoItem->eof(); AdoItem->next()) {
        const QString orderNO = AdoItem->fieldByName(QStringLiteral("OrderNO")).asString();
        const QString listNO = AdoItem->fieldByName(QStringLiteral("ListNO")).asString();
        // A non-main line takes no number of its own: it copies the company and number of the
        // first other line of its trade that has one, and is left as it is when none has.
        if (!TDM::IsMainOrderNO(orderNO, listNO)) {
            // A further line listed for its trade takes that trade's own values.
            const QList<QSqlRecord> found = DM->ADOConnection1.rows(
                QStringLiteral("SELECT Express, ExpressNO FROM [Order] WHERE ListNO=:key AND OrderNO<>:no "
                               "AND ExpressNO IS NOT NULL AND ExpressNO<>'' ORDER BY OrderID"),
                {{QStringLiteral("key"), TDM::TradeKey(orderNO, listNO)}, {QStringLiteral("no"), orderNO}});
            if (!found.isEmpty()) {
                AdoItem->edit();
                AdoItem->fieldByName(QStringLiteral("Express")).setValue(found.first().value(0));
                AdoItem->fieldByName(QStringLiteral("ExpressNO")).setValue(found.first().value(1));
                AdoItem->post();
            }
            continue;
        }
        if (AdoItem->fieldByName(QStringLiteral("Express")).asString().trimmed() != company)
            break;
        const QString stored = AdoItem->fieldByName(QStringLiteral("ExpressNO")).asString().trimmed();
        const QString tradeLines = TradeLineIds(*AdoItem);
        // A parcel printed or shipped keeps the number it went out with.
        if (!stored.isEmpty() && PrintedOrShipped::anyHasLeft(DM->ADOConnection1, tradeLines)) {
            // Only the first number is read here to show what would have been given; `remaining`
            // and `next` are not advanced, so the next row still gets that number.
            const QString would = mode == 1 ? WaybillNumbers::takeFromList(remaining, 1).numbers.value(0) : next;
            kept << PrintedOrShipped::item(
                PrintedOrShipped::parcelName(orderNO, listNO, AdoItem->fieldByName(QStringLiteral("EmployeeName")).asString(),
                                             AdoItem->fieldByName(QStringLiteral("RecNO")).asInteger()),
                {PrintedOrShipped::change(QStringLiteral("ExpressNO"), stored, would)});
            continue;
        }
        // The overwrite question comes up at most once; answering No ends the fill at this row.
        if (!stored.isEmpty() && !agreed) {
            if (Dialogs::message(s("是否覆盖已存在的快递单号？"), s("询问"), Dialogs::Question, Dialogs::Yes | Dialogs::No,
                                 Dialogs::Yes, this)
                != Dialogs::Yes)
                break;
            agreed = true;
        }
        QString number;
        if (mode == 1) {
            const WaybillNumbers::ListTake take = WaybillNumbers::takeFromList(remaining, 1);
            if (take.numbers.isEmpty()) {
                usedUp = true;
                break;
            }
            number = take.numbers.first();
            remaining = take.remaining;
        } else {
            if (next.isEmpty()) {
                usedUp = true;
                break;
            }
            const WaybillNumbers::SequenceTake take = WaybillNumbers::takeFromSequence({next, step, lastNO.trimmed()}, 1);
            if (take.numbers.isEmpty()) {
                usedUp = true;
                break;
            }
            number = take.numbers.first();
            // `next` advances to the sequence's next start, and usedUp ends the loop right after
            // this number is written.
            next = take.nextStart;
            usedUp = take.usedUp;
        }
        // A number is given to one parcel only.
        if (const QString holder = DM->WaybillNOHolders({number}, tradeLines).value(number); !holder.isEmpty()) {
            refused = s("快递单号%1已记录在%2上，一个快递单号只能用于一个包裹，填写已停止。").arg(number, holder);
            // The refused number is put back, so it is stored as the next number to give out
            // instead of being skipped.
            if (mode == 1)
                remaining.prepend(number);
            else
                next = number;
            usedUp = false;
            break;
        }
        AdoItem->edit();
        AdoItem->fieldByName(QStringLiteral("ExpressNO")).setValue(number);
        AdoItem->post();
        taken = true;
        if (usedUp)
            break;
    }
    // The sequence is saved only when a number was given or the range ran out, so a fill that
    // stopped at the first row leaves the stored start as it was.
    if (mode == 0 && (taken || usedUp)) {
        IniFile ini(SettingFilePath());
        ini.writeString(company, QStringLiteral("ExpressNO"), next);
        // A range used up is done with, as in a print.
        ini.writeString(company, QStringLiteral("Express_LastNO"), usedUp ? QString() : lastNO.trimmed());
        ini.save();
    } else if (mode == 1) {
        QString error;
        if (!WaybillTemplates::savePresetList(company, remaining, &error))
            Dialogs::error(error, Dialogs::defaultCaption(), this);
    }
    QStringList told;
    if (!refused.isEmpty())
        told << refused;
    if (!kept.isEmpty())
        told << PrintedOrShipped::message(kept);
    if (!told.isEmpty())
        Dialogs::warning(told.join(QStringLiteral("\n\n")), s("提示"), this);
}

// Returns a comma-separated list of OrderIDs. With no trade key it returns the row's own ID alone,
// for example "123"; otherwise it returns every line whose ListNO is the key, plus the row's own
// ID if that is missing, for example "5,6,7".
QString TfrmSaleZTC::TradeLineIds(const DataSet &row)
{
    // The row stands for its trade's lines, or for its own line when it has no trade.
    const QString key = TDM::TradeKey(row.fieldByName(QStringLiteral("OrderNO")).asString(),
                                      row.fieldByName(QStringLiteral("ListNO")).asString());
    const QString id = row.fieldByName(QStringLiteral("OrderID")).asString();
    if (key.isEmpty())
        return id;
    QStringList ids = DM->ADOConnection1.column(QStringLiteral("SELECT OrderID FROM [Order] WHERE ListNO = ") + Sql::quote(key));
    if (!ids.contains(id))
        ids << id;
    return ids.join(QLatin1Char(','));
}

bool TfrmSaleZTC::RequireImportColumn(const QStringList &titles, const QString &column)
{
    if (titles.contains(column))
        return true;
    Dialogs::warning(s("在导入数据中，未找到“") + column + s("”列，导入失败！"), s("提示"), this);
    return false;
}

void TfrmSaleZTC::bbIntroduceClick()
{
    TfrmGetExcel dlg(this);
    // chooseImportFile and showModal are optional replacements for the file choice and the modal
    // run of the dialog; unset, the dialog's own ones are used.
    if (chooseImportFile)
        dlg.chooseFile = chooseImportFile;
    const QString file = dlg.OpenDialogExcel();
    if (file.isEmpty() || !dlg.OpenWorkbook(file))
        return;
    if ((showModal ? showModal(dlg) : dlg.exec()) != QDialog::Accepted)
        return;
    const QList<QVariantList> rows = dlg.currentRows();
    if (rows.isEmpty())
        return;
    QStringList titles;
    // The first sheet row holds the column titles, trimmed; data starts at the next row.
    for (const QVariant &v : rows.first())
        titles << v.toString().trimmed();
    for (const QString &column : ShippingSql::ImportColumns())
        if (!RequireImportColumn(titles, column))
            return;
    // Cells are found by title. A title that is missing or a row that is too short gives an empty
    // string instead of failing.
    auto cell = [&titles](const QVariantList &row, const char *title) {
        const int i = int(titles.indexOf(QString::fromUtf8(title)));
        return i >= 0 && i < row.size() ? row.at(i).toString().trimmed() : QString();
    };
    QList<ShippingSql::ImportRow> imported;
    for (int r = 1; r < rows.size(); ++r)
        imported.append({cell(rows.at(r), "买家ID"), cell(rows.at(r), "订单号"), cell(rows.at(r), "快递单号"),
                         cell(rows.at(r), "快递公司")});
    // The progress bar is hidden and the input method restored on every way out after this point.
    struct Hide {
        QProgressBar *bar;
        ~Hide()
        {
            bar->hide();
            bar->setFixedWidth(0);
            TDM::ActivateIme(CurrentImeName);
        }
    } hide{ProgressBar1};
    ProgressBar1->setFixedWidth(300);
    ProgressBar1->show();
    postPendingEdit();
    QStringList kept;
    // The progress callback captures the row count once, so each step shows done out of that
    // total.
    ShippingSql::ImportWaybillNumbers(DM->ADOConnection1, imported, WaitShipStateNO,
                                      [this, n = int(imported.size())](int done) { showProgress(n, done); }, &kept);
    RequeryOrders();
    if (!kept.isEmpty())
        Dialogs::warning(PrintedOrShipped::message(kept), s("提示"), this);
}

void TfrmSaleZTC::N4Click()
{
    if (Dialogs::message(s("是否要将当前勾选行设为“已发货”状态？"), s("提示"), Dialogs::Question,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    postPendingEdit();
    QList<ShippingSql::TradeRef> trades;
    // The ticks are read straight from the rows by index, so the cursor and any grid filter
    // position are left alone.
    const Field &tick = AdoItem->fieldByName(QStringLiteral("IsGet1"));
    const Field &id = AdoItem->fieldByName(QStringLiteral("OrderID"));
    const Field &orderNO = AdoItem->fieldByName(QStringLiteral("OrderNO"));
    const Field &listNO = AdoItem->fieldByName(QStringLiteral("ListNO"));
    for (int r = 0; r < AdoItem->recordCount(); ++r) {
        if (AdoItem->valueAt(r, tick.index()).toInt() == 0)
            continue;
        const QString no = AdoItem->valueAt(r, orderNO.index()).toString();
        trades.append({AdoItem->valueAt(r, id.index()).toLongLong(), no,
                       TDM::TradeKey(no, AdoItem->valueAt(r, listNO.index()).toString())});
    }
    // Only ticked rows are sent; with none ticked, an empty list goes to MarkShipped and the list
    // is still requeried.
    ShippingSql::MarkShipped(DM->ADOConnection1, trades, ShippedStateNO, s("设为已发货"));
    RequeryOrders();
}

void TfrmSaleZTC::showProgress(int max, int position)
{
    // The maximum is at least 1, because a bar whose range is 0..0 shows a busy indicator instead
    // of a value.
    ProgressBar1->setMaximum(qMax(1, max));
    ProgressBar1->setValue(position);
    QCoreApplication::processEvents();
}

void TfrmSaleZTC::bbStopExecute()
{
    // The flag is read by the run and by the waits of ConsignPage and m_api through their pointers
    // to it.
    m_run.stopRequested = true;
}

void TfrmSaleZTC::bbStartExecute()
{
    if (running() || !AdoItem->isActive())
        return;
    postPendingEdit();
    // This runs before the filter, so rows unticked here drop out of the run.
    leaveOutShippedUnlessAsked();
    // The run sees only ticked rows; the filter stays on after the run until the next requery
    // switches it off.
    AdoItem->setFilter([](const DataSet &d) { return d.fieldByName(QStringLiteral("IsGet1")).asBoolean(); });
    AdoItem->setFiltered(true);
    StatusPanel0->setText(s("  记录数：") + QString::number(AdoItem->recordCount()));

    FCanClose = false;
    m_run.stopRequested = false;
    bbStart->setEnabled(false);
    bbStart->setVisible(false);
    bbStop->setVisible(true);
    DBGrid1->setEnabled(false);
    ApplyPermissions(true);
    StatusPanelTrade->setFixedWidth(200);
    ProgressBar1->setFixedWidth(300);
    ProgressBar1->setRange(0, qMax(1, AdoItem->recordCount()));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    StatusPanel1->setText(s(" [F10：停止发货]"));

    ShipRun::Host host;
    host.status = [this](const QString &text) { StatusPanelTrade->setText(text); };
    host.progress = [this](int max, int position) {
        ProgressBar1->setMaximum(qMax(1, max));
        ProgressBar1->setValue(position);
    };
    host.processEvents = [] { QCoreApplication::processEvents(); };
    const bool viaPage = RzPageControl1->currentIndex() == 0;
    // The controls are unlocked and FCanClose restored even when the run throws; the exception is
    // then passed on.
    try {
        m_run.run(*AdoItem,
                  viaPage ? ShipRun::Ship([this](DataSet &trade) { return m_consign->ship(trade); })
                          : ShipRun::Ship([this](DataSet &trade) { return m_api.ship(trade); }),
                  host);
    } catch (...) {
        restoreAfterRun();
        throw;
    }
    restoreAfterRun();
    if (const QString report = m_run.report(); !report.isEmpty())
        Dialogs::warning(report, s("提示"), this);
}

void TfrmSaleZTC::leaveOutShippedUnlessAsked()
{
    const QStringList shipped = ShipRun::shippedAmongTicked(*AdoItem);
    if (shipped.isEmpty())
        return;
    // The default button is No, which leaves rows that are already shipped out of the run unless
    // the user chooses otherwise.
    if (Dialogs::message(ShipRun::sendAgainQuestion(shipped), s("提示"), Dialogs::Question, Dialogs::Yes | Dialogs::No,
                         Dialogs::No, this)
        == Dialogs::Yes)
        return;
    // Left out of the run: their ticks go, so that the run and the list after it hold the rest.
    const int keep = AdoItem->recNo();
    for (AdoItem->first(); !AdoItem->eof(); AdoItem->next()) {
        // Only ticked rows on the platform that are shipped or may have been shipped are unticked;
        // every other ticked row goes into the run.
        if (!AdoItem->fieldByName(QStringLiteral("IsGet1")).asBoolean() || !ShipRun::onPlatform(*AdoItem)
            || !ShipRun::shippedOrMayHave(*AdoItem))
            continue;
        AdoItem->edit();
        AdoItem->fieldByName(QStringLiteral("IsGet1")).setValue(false);
        AdoItem->post();
    }
    AdoItem->setRecNo(keep);
}

void TfrmSaleZTC::restoreAfterRun()
{
    // An edit the run left open is cancelled before the grid is enabled again.
    if (AdoItem->state() == DataSet::Edit)
        AdoItem->cancel();
    StatusPanelTrade->setFixedWidth(0);
    StatusPanelTrade->clear();
    ProgressBar1->hide();
    ProgressBar1->setFixedWidth(0);
    StatusPanel1->setText(s(kHints));
    bbStop->setVisible(false);
    bbStart->setVisible(true);
    bbStart->setEnabled(true);
    DBGrid1->setEnabled(true);
    ApplyPermissions(false);
    FCanClose = true;
}

void TfrmSaleZTC::bbFHExecute()
{
    // Only on the browser tab and outside a run, since the command drives the same browser that
    // the run uses.
    if (running() || RzPageControl1->currentIndex() != 0)
        return;
    const QString key = currentTradeKey();
    if (key.isEmpty())
        return;
    m_consign->ShipOne(key, AdoItem->fieldByName(QStringLiteral("Express")).asString().trimmed(),
                       AdoItem->fieldByName(QStringLiteral("ExpressNO")).asString().trimmed());
}
