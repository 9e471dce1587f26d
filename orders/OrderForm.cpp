// The order window's widgets and commands.
#include "foundation/DataModule.h"
#include "foundation/forms/ActivationWatch.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/SaveOnClose.h"
#include "orders/Order.h"
#include "orders/OrderColumns.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/ElidedLabel.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
constexpr int SenderWindowTag = 503;   // "发件信息"
} // namespace

// Order matters through this constructor: the toolbar, query panel and pages are built before the
// layout and splitter take them, the list page exists before buildPopupMenu attaches to DBGrid1,
// the editors exist before wireDataSet and EnterMovesFocus see them, and governCommands runs last,
// once every action it may touch exists.
TfrmOrder::TfrmOrder(QWidget *parent)
    : QWidget(parent)
{
    // Closing the window also deletes it, so the destructor below runs on each close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(s("网店订单"));
    // Each time the watch fires, FormActivate runs through run, like every other handler in this
    // window.
    m_activation = new ActivationWatch(this, [this] { run([this] { FormActivate(); }); });
    // AdoItem is the one order dataset shared by the grid, the detail editors and the navigation
    // buttons; it uses the data module's shared connection and is owned by this window.
    AdoItem = new ListQuery(&DM->ADOConnection1, this);
    AdoItem->setObjectName(QStringLiteral("AdoItem"));
    AdoItem->setBatchMode(false);
    // Order is bracketed because ORDER is an SQL keyword.
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM [Order]"));
    ADOQuery1 = new Query(&DM->ADOConnection1, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    Timer3 = new QTimer(this);
    Timer3->setSingleShot(true);
    // Single-shot with a 5 ms interval: once started it fires once, shortly after control returns
    // to the event loop; nothing in this file starts or connects it.
    Timer3->setInterval(5);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(dxBarManager1);
    buildQueryPanel();
    RzPageControl1 = new QTabWidget;
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = buildListPage();
    TabSheet2 = buildDetailPage();
    TabSheet3 = new QLabel(s("网店接口"));
    TabSheet4 = new QLabel(s("API高速接口"));
    // Tabs take indexes in the order added: 订单记录表 is 0, 订单详情 1, 网店接口 2 and API高速接口 3, so
    // setTabEnabled(2, false) below closes 网店接口.
    RzPageControl1->addTab(TabSheet1, s("订单记录表"));
    RzPageControl1->addTab(TabSheet2, s("订单详情"));
    RzPageControl1->addTab(TabSheet3, s("网店接口"));
    RzPageControl1->addTab(TabSheet4, s("API高速接口"));
    // The collection pages come with the collection; until then they stay closed.
    RzPageControl1->setTabEnabled(2, false);
    // Only the query panel may be collapsed by dragging, and extra height goes to the tabs because
    // their stretch factor is 1 while the panel's stays 0.
    cxSplitter1 = new QSplitter(Qt::Vertical);
    cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
    cxSplitter1->addWidget(Panel1);
    cxSplitter1->addWidget(RzPageControl1);
    cxSplitter1->setCollapsible(0, true);
    cxSplitter1->setCollapsible(1, false);
    cxSplitter1->setStretchFactor(1, 1);
    layout->addWidget(cxSplitter1, 1);
    buildStatusBar();
    layout->addWidget(StatusBar1);
    buildPopupMenu();
    wireDataSet();
    // Installed only now, after Panel1 and TabSheet2 exist and hold their editors.
    EnterMovesFocus::install(Panel1);
    EnterMovesFocus::install(TabSheet2);
    // On 订单详情 Esc cancels the line being edited, as 取消 (Ctrl+Z) does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), TabSheet2, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Esc does nothing while bbCancel is disabled; when it is enabled, Esc goes through the same
    // triggered path as the button, including run.
    connect(escape, &QShortcut::activated, this, [this] {
        if (bbCancel->isEnabled())
            bbCancel->trigger();
    });
    buildWebShop();
    wireProductLinks();
    // The express and postage choice is kept as a callable that other code can start; set here, it
    // always runs RunExpressChoice with true.
    ChooseExpressAndPostage = [this] { RunExpressChoice(true); };
    buildApiTab();
    governCommands();

    // FManyOrders is true only when the Order table holds more than 300 rows: 301 rows gives true,
    // 300 gives false. The count is taken once, when the window is built.
    FManyOrders = DM->ADOConnection1.scalar(QStringLiteral("SELECT count(*)as Num FROM [Order]")).toInt() > 300;

    // A line in edit is written only by "保存": closing the window, or the program, asks first.
    auto editing = [this] {
        // A closed dataset counts as not editing, whatever its state.
        return AdoItem->isActive() && (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert);
    };
    // The three callbacks say whether to ask, how to save and how to discard. The save callback
    // runs bbSaveClick and then reports success as "no longer editing", so a save that fails or
    // leaves the line in Edit or Insert returns false.
    askToSaveOnClose(this, {editing,
                            [this, editing] {
                                run([this] { bbSaveClick(); });
                                return !editing();
                            },
                            [this] { run([this] { bbCancelClick(); }); }});
}

// AdoItem became a child of this window before any page, and Qt deletes children in the order they
// were added, so without the explicit delete the dataset would go first while the grid and editors
// still point at it.
TfrmOrder::~TfrmOrder()
{
    // The grid and the bindings go before the dataset they watch.
    delete RzPageControl1;
}

// Every slot in this window reaches its handler through here, so UiError::guard wraps each handler
// in one place rather than in each slot.
void TfrmOrder::run(const std::function<void()> &handler)
{
    UiError::guard(handler);
}

// Names the action, gives it the key only if one is set, and adds it to this widget; adding it
// here lets its shortcut fire even when the action lives only in a menu that is not open. Returns
// the same action so calls can be nested.
QAction *TfrmOrder::command(QAction *action, const char *name, const QKeySequence &key)
{
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    // Shortcuts count while the focus is anywhere in this window, and only there.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
}

// Records the command in m_later and disables it, so those actions can be found again as a group.
void TfrmOrder::later(QAction *action)
{
    m_later.insert(action);
    action->setEnabled(false);
}

// A drop-down button and its first menu entry often share a handler, so pressing 新增, 删除, 查询 or 导入
// itself does what that menu's first entry does.
void TfrmOrder::buildToolBar()
{
    dxBarManager1 = new ListToolBar(s("工具栏"));
    dxBarManager1->setObjectName(QStringLiteral("dxBarManager1"));
    ListToolBar *bar = dxBarManager1;
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    // Menu entries go through command too, so they get shortcuts in the same window-wide context
    // as toolbar buttons.
    auto item = [this](QMenu *m, const char *name, const QString &caption, const QKeySequence &key = {}) {
        return command(m->addAction(caption), name, key);
    };
    auto tip = [](QAction *a, const QString &hint) {
        a->setToolTip(hint);
        return a;
    };

    AddMenu = menu("AddMenu");
    bbAdd1 = item(AddMenu, "bbAdd1", s("录入外部订单"));
    bbAdd2 = AddMenu->addMenu(s("粘贴订单地址"));
    bbAdd2->setObjectName(QStringLiteral("bbAdd2"));
    bbAddrPaster1 = item(bbAdd2, "bbAddrPaster1", s("淘宝"), QKeySequence(Qt::CTRL | Qt::Key_1));
    bbAddrPaster2 = item(bbAdd2, "bbAddrPaster2", s("拍拍"), QKeySequence(Qt::CTRL | Qt::Key_2));
    bbAddrPaster3 = item(bbAdd2, "bbAddrPaster3", s("有啊"), QKeySequence(Qt::CTRL | Qt::Key_3));
    dxBarLargeButton2 = item(bbAdd2, "dxBarLargeButton2", s("eBay"), QKeySequence(Qt::CTRL | Qt::Key_4));
    // F6 on 新增 and the menu's 录入外部订单 both end in bbAdd1Click (see wire below).
    bbAdd = command(tip(bar->addMenuCommand(QStringLiteral("bbAdd"), s("新增"), AddMenu), s("新增订单")), "bbAdd",
                    QKeySequence(Qt::Key_F6));

    IntroduceMenu = menu("IntroduceMenu");
    bbIntroduce1 = item(IntroduceMenu, "bbIntroduce1", s("导入订单及宝贝"), QKeySequence(Qt::CTRL | Qt::Key_I));
    bbIntroduce2 = item(IntroduceMenu, "bbIntroduce2", s("从Excel中导入"), QKeySequence(Qt::CTRL | Qt::Key_O));
    bbIntroduce = command(tip(bar->addMenuCommand(QStringLiteral("bbIntroduce"), s("导入"), IntroduceMenu), s("导入订单")),
                          "bbIntroduce");
    bbCollect = command(tip(bar->addCommand(QStringLiteral("bbCollect"), s("采集")), s("采集/下载网店中的订单")), "bbCollect",
                        QKeySequence(Qt::Key_F8));
    // bbStartCJ is a second name for the bbCollect action; enabling, disabling or triggering one
    // affects the other.
    bbStartCJ = bbCollect;
    bar->addSeparator();

    bbEdit = command(tip(bar->addCommand(QStringLiteral("bbEdit"), s("修改")), s("修改订单")), "bbEdit", QKeySequence(Qt::Key_F7));
    DeleteMenu = menu("DeleteMenu");
    bbDel1 = item(DeleteMenu, "bbDel1", s("删除当前行"), QKeySequence(Qt::CTRL | Qt::Key_D));
    bbDel2 = item(DeleteMenu, "bbDel2", s("删除勾选行"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    DeleteMenu->addSeparator();
    dxBarLargeButton3 = item(DeleteMenu, "dxBarLargeButton3", s("删至指定日期"));
    bbDelAll = item(DeleteMenu, "bbDelAll", s("清空所有订单"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    bbDel = command(tip(bar->addMenuCommand(QStringLiteral("bbDel"), s("删除"), DeleteMenu), s("删除订单")), "bbDel");
    bbSave = command(bar->addCommand(QStringLiteral("bbSave"), s("保存")), "bbSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    bbCancel = command(tip(bar->addCommand(QStringLiteral("bbCancel"), s("取消")), s("取消未保存的操作")), "bbCancel",
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    bar->addSeparator();

    bbRefresh = command(bar->addCommand(QStringLiteral("bbRefresh"), s("刷新")), "bbRefresh", QKeySequence(Qt::Key_F5));
    QueryMenu = menu("QueryMenu");
    bbFind1 = item(QueryMenu, "bbFind1", s("快速查询"), QKeySequence(Qt::CTRL | Qt::Key_F));
    bbFind2 = item(QueryMenu, "bbFind2", s("组合查询"), QKeySequence(Qt::Key_F3));
    bbFind = command(bar->addMenuCommand(QStringLiteral("bbFind"), s("查询"), QueryMenu), "bbFind");
    bar->addSeparator();
    bbFirst = command(bar->addCommand(QStringLiteral("bbFirst"), s("最前")), "bbFirst", QKeySequence(Qt::ALT | Qt::Key_Home));
    bbLast = command(bar->addCommand(QStringLiteral("bbLast"), s("最后")), "bbLast", QKeySequence(Qt::ALT | Qt::Key_End));
    // 最前 and 最后 keep their actions and wiring but are not shown on the toolbar.
    bbFirst->setVisible(false);
    bbLast->setVisible(false);
    bar->addSeparator();
    bbPrior = command(bar->addCommand(QStringLiteral("bbPrior"), s("向前")), "bbPrior", QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    bbNext = command(bar->addCommand(QStringLiteral("bbNext"), s("向后")), "bbNext", QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    bar->addSeparator();

    ExportMenu = menu("ExportMenu");
    bbExport1 = item(ExportMenu, "bbExport1", s("导出到Excel"));
    bbExport2 = item(ExportMenu, "bbExport2", s("导出到Excel(特定格式)"));
    bbSaveAs = command(tip(bar->addMenuCommand(QStringLiteral("bbSaveAs"), s("另存为"), ExportMenu), s("将数据导出到Excel中")),
                       "bbSaveAs", QKeySequence(Qt::CTRL | Qt::Key_E));
    PrintKDMenu = menu("PrintKDMenu");
    // One checkable 开启预览 action serves both print menus (PrintFHMenu adds it below), so its
    // checked state is shared between waybill and list printing.
    bbIsPrintPreview = command(PrintKDMenu->addAction(s("开启预览")), "bbIsPrintPreview");
    bbIsPrintPreview->setToolTip(s("设定是否打印预览"));
    bbIsPrintPreview->setCheckable(true);
    PrintKDMenu->addSeparator();
    bbSubItemKD = PrintKDMenu->addMenu(s("快递单种类"));
    bbSubItemKD->setObjectName(QStringLiteral("bbSubItemKD"));
    bbPrintEditKD = PrintKDMenu->addMenu(s("编辑模板"));
    bbPrintEditKD->setObjectName(QStringLiteral("bbPrintEditKD"));
    PrintKDMenu->addSeparator();
    dxBarLargeButton4 = item(PrintKDMenu, "dxBarLargeButton4", s("发件人设置"), QKeySequence(Qt::Key_F4));
    dxBarLargeButton1 = item(PrintKDMenu, "dxBarLargeButton1", s("报表设置"), QKeySequence(Qt::ALT | Qt::Key_R));
    PrintFHMenu = menu("PrintFHMenu");
    PrintFHMenu->addAction(bbIsPrintPreview);
    PrintFHMenu->addSeparator();
    bbSubItemFH = PrintFHMenu->addMenu(s("发货单种类"));
    bbSubItemFH->setObjectName(QStringLiteral("bbSubItemFH"));
    bbPrintEditFH = PrintFHMenu->addMenu(s("编辑模板"));
    bbPrintEditFH->setObjectName(QStringLiteral("bbPrintEditFH"));
    PrintFHMenu->addSeparator();
    // The sender settings entry is this same action in both print menus.
    PrintFHMenu->addAction(dxBarLargeButton4);
    bbPrintKD = command(bar->addMenuCommand(QStringLiteral("bbPrintKD"), s("批打快递"), PrintKDMenu), "bbPrintKD",
                        QKeySequence(Qt::CTRL | Qt::Key_K));
    bbPrintFH = command(bar->addMenuCommand(QStringLiteral("bbPrintFH"), s("批打清单"), PrintFHMenu), "bbPrintFH",
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    bar->addSeparator();
    bbExit = command(bar->addCommand(QStringLiteral("bbExit"), s("退出")), "bbExit", QKeySequence(Qt::ALT | Qt::Key_X));

    // Actions without a button
    bbGet = command(new QAction(this), "bbGet", QKeySequence(Qt::CTRL | Qt::Key_G));
    ChooesAll = command(new QAction(this), "ChooesAll", QKeySequence(Qt::CTRL | Qt::Key_A));
    bbTheSame = command(new QAction(this), "bbTheSame", QKeySequence(Qt::CTRL | Qt::Key_R));
    bbTheSame->setToolTip(s("[Ctrl+R]：自动复制选定区域的商家编码或宝贝简称。"));
    bbStopCj = command(new QAction(s("停止"), this), "bbStopCj", QKeySequence(Qt::Key_F10));
    bbOpenHtmlFile = command(new QAction(this), "bbOpenHtmlFile", QKeySequence(Qt::ALT | Qt::Key_O));
    bbP = command(new QAction(this), "bbP", QKeySequence(Qt::CTRL | Qt::Key_L));

    // The pastes from the other two platforms have no action; collection is
    // switched on by the web-shop tab once it is in place.
    for (QAction *a : {bbAddrPaster2, bbAddrPaster3, bbCollect, bbStopCj, bbOpenHtmlFile})
        later(a);
    for (QMenu *m : {bbSubItemKD, bbPrintEditKD, bbSubItemFH, bbPrintEditFH})
        m->setEnabled(false);   // filled by BuildTemplateMenus

    // wire connects an action to a member handler run inside run; the member pointer is copied
    // into the lambda, so one helper serves every command below.
    auto wire = [this](QAction *a, void (TfrmOrder::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
    };
    wire(bbAdd, &TfrmOrder::bbAdd1Click);
    wire(bbAdd1, &TfrmOrder::bbAdd1Click);
    wire(bbEdit, &TfrmOrder::bbEditClick);
    // The 删除 button itself deletes only the current row, like 删除当前行; ticked rows, deleting up to a
    // date or clearing everything need the menu entries.
    wire(bbDel, &TfrmOrder::bbDel1Click);
    wire(bbDel1, &TfrmOrder::bbDel1Click);
    wire(bbDel2, &TfrmOrder::bbDel2Click);
    wire(dxBarLargeButton3, &TfrmOrder::dxBarLargeButton3Click);
    wire(bbDelAll, &TfrmOrder::bbDelAllClick);
    wire(bbSave, &TfrmOrder::bbSaveClick);
    wire(bbCancel, &TfrmOrder::bbCancelClick);
    wire(bbRefresh, &TfrmOrder::bbRefreshClick);
    wire(bbFind, &TfrmOrder::bbFind1Click);
    wire(bbFind1, &TfrmOrder::bbFind1Click);
    wire(bbFind2, &TfrmOrder::bbFind2Click);
    wire(bbGet, &TfrmOrder::bbGetExecute);
    wire(ChooesAll, &TfrmOrder::ChooesAllExecute);
    wire(bbTheSame, &TfrmOrder::bbTheSameExecute);
    wire(bbIntroduce, &TfrmOrder::bbIntroduce1Click);
    wire(bbIntroduce1, &TfrmOrder::bbIntroduce1Click);
    wire(bbIntroduce2, &TfrmOrder::bbIntroduce2Click);
    wire(bbAddrPaster1, &TfrmOrder::bbAddrPaster1Click);
    wire(dxBarLargeButton2, &TfrmOrder::dxBarLargeButton2Click);
    wire(bbExport2, &TfrmOrder::bbExport2Click);
    wire(bbPrintKD, &TfrmOrder::bbPrintKDClick);
    wire(bbPrintFH, &TfrmOrder::bbPrintFHClick);
    wire(dxBarLargeButton1, &TfrmOrder::dxBarLargeButton1Click);
    wire(bbIsPrintPreview, &TfrmOrder::bbIsPrintPreviewClick);
    // "发件人设置": the sender window, as the main window opens it.
    connect(dxBarLargeButton4, &QAction::triggered, this, [] { ModuleRegistry::openChild(SenderWindowTag); });
    connect(bbP, &QAction::triggered, this, [this] { run([this] { PrintWaybillsByExpress(true); }); });
    // move ties a navigation button to a DataSet step; nothing happens while the list is closed,
    // and on the 网店接口 tab the dataset is left where it is. For example Ctrl+PageDown on 订单详情 calls
    // next on AdoItem.
    auto move = [this](QAction *a, void (DataSet::*step)()) {
        connect(a, &QAction::triggered, this, [this, step] {
            run([this, step] {
                // On the web-shop tab these buttons step through the browser (OrderCollect.cpp).
                if (AdoItem->isActive() && RzPageControl1->currentWidget() != TabSheet3)
                    (AdoItem->*step)();
            });
        });
    };
    move(bbFirst, &DataSet::first);
    move(bbLast, &DataSet::last);
    move(bbPrior, &DataSet::prior);
    move(bbNext, &DataSet::next);
    // Both 另存为 and 导出到Excel check the permission of bbSaveAs, so one permission governs both.
    // dsPrintItem is set on the shared data module before SaveGridToExcel is called, so the export
    // that follows has this window's list as its dsPrintItem.
    auto exportList = [this] {
        run([this] {
            if (!Permitted(bbSaveAs))
                return;
            DM->dsPrintItem = AdoItem;
            DM->SaveGridToExcel();
        });
    };
    connect(bbSaveAs, &QAction::triggered, this, exportList);
    connect(bbExport1, &QAction::triggered, this, exportList);
    // When embedded in a QMdiSubWindow the frame is what gets closed; shown on its own, this
    // widget closes itself.
    connect(bbExit, &QAction::triggered, this, [this] {
        if (QWidget *w = parentWidget(); w && w->inherits("QMdiSubWindow"))
            w->close();
        else
            close();
    });
}

// Needs DBGrid1, so it runs after buildListPage. Three entries wait in later(); 计算邮资 and the
// column, filter, printed-flag and operator commands are active at once.
void TfrmOrder::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    miSetField = PopupMenu1->addMenu(s("设置显示列(&C)"));
    miSetField->setObjectName(QStringLiteral("miSetField"));
    save = command(miSetField->addAction(s("保存列设置(&S)")), "save");
    reset = command(miSetField->addAction(s("还原默认设置(&R)")), "reset");
    miSetField->addSeparator();
    miFrozenCols = command(PopupMenu1->addAction(s("冻结左则列(&F)")), "miFrozenCols");
    miFilter = command(PopupMenu1->addAction(s("自动筛选(&V)")), "miFilter", QKeySequence(Qt::CTRL | Qt::Key_F3));
    miFilter->setCheckable(true);
    PopupMenu1->addSeparator();
    bbInsertProduct = command(PopupMenu1->addAction(s("将新宝贝导入资料库")), "bbInsertProduct");
    bbGetProductID = command(PopupMenu1->addAction(s("关联宝贝(识别简称、编码、成本)")), "bbGetProductID");
    N10 = command(PopupMenu1->addAction(s("识别库位(根据商家编码)")), "N10");
    PopupMenu1->addSeparator();
    bbPostage = command(PopupMenu1->addAction(s("计算邮资、选用快递")), "bbPostage");
    PopupMenu1->addSeparator();
    N6 = command(PopupMenu1->addAction(s("将勾选行设为未打印")), "N6");
    N1 = command(PopupMenu1->addAction(s("为勾选行指定操作员")), "N1");
    for (QAction *a : {bbInsertProduct, bbGetProductID, N10})
        later(a);
    connect(bbPostage, &QAction::triggered, this, [this] { run([this] { bbPostageClick(); }); });

    connect(save, &QAction::triggered, this, [this] { run([this] { SaveGridLayout(); }); });
    connect(reset, &QAction::triggered, this, [this] { run([this] { resetClick(); }); });
    connect(miFrozenCols, &QAction::triggered, this, [this] { run([this] { miFrozenColsClick(); }); });
    connect(miFilter, &QAction::triggered, this, [this] { run([this] { miFilterClick(); }); });
    connect(N6, &QAction::triggered, this, [this] { run([this] { N6Click(); }); });
    connect(N1, &QAction::triggered, this, [this] { run([this] { N1Click(); }); });
    // For a scroll-area view such as this grid the request position is in viewport coordinates, so
    // it is mapped from the viewport, not the grid, before the menu pops up.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
}

// Three rows of label-and-editor pairs; the fixed 88-pixel height keeps the panel from growing
// when the splitter offers it room.
void TfrmOrder::buildQueryPanel()
{
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(88);
    auto *grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Typable combos accept free text but never add it to their list; RzComboBox3 is the one fixed
    // list, filled from flagFilterItems.
    auto combo = [](const char *name, bool typable) {
        auto *c = new DemandCombo;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(typable);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(100);
        return c;
    };
    CheckBox1 = new QCheckBox(s("购买日期："));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    RzDateTimeEdit1 = new DateEdit;
    RzDateTimeEdit2 = new DateEdit;
    // Both dates start disabled and are enabled and disabled together by CheckBox1.
    for (QDateEdit *d : {RzDateTimeEdit1, RzDateTimeEdit2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setEnabled(false);
    }
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit2->setObjectName(QStringLiteral("RzDateTimeEdit2"));
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        RzDateTimeEdit1->setEnabled(on);
        RzDateTimeEdit2->setEnabled(on);
    });
    RzEdit1 = edit("RzEdit1");
    RzEdit5 = edit("RzEdit5");
    RzComboBox1 = combo("RzComboBox1", true);
    RzEdit4 = edit("RzEdit4");
    RzComboBox2 = combo("RzComboBox2", true);
    RzEdit3 = edit("RzEdit3");
    RzEdit2 = edit("RzEdit2");
    RzComboBox3 = combo("RzComboBox3", false);
    RzComboBox3->addItems(flagFilterItems());
    RzComboBox5 = combo("RzComboBox5", true);
    RzComboBox6 = combo("RzComboBox6", true);

    auto *dates = new QHBoxLayout;
    dates->addWidget(RzDateTimeEdit1);
    dates->addWidget(new QLabel(QStringLiteral("-")));
    dates->addWidget(RzDateTimeEdit2);
    grid->addWidget(CheckBox1, 0, 0);
    grid->addLayout(dates, 0, 1);
    // place puts the label at col and its editor at col + 1; e.g. place(1, 4, 地址) puts the label
    // in column 4 and RzEdit3 in column 5 of the second row, so columns 0 to 7 hold four pairs per
    // row.
    auto place = [grid](int row, int col, const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label), row, col, Qt::AlignRight);
        grid->addWidget(w, row, col + 1);
    };
    place(0, 2, s("订单号："), RzEdit1);
    place(0, 4, s("宝贝标题："), RzEdit5);
    place(0, 6, s("订单状态："), RzComboBox1);
    place(1, 0, s("买家ID："), RzEdit4);
    place(1, 2, s("省份："), RzComboBox2);
    place(1, 4, s("地址："), RzEdit3);
    place(1, 6, s("卖家备忘："), RzEdit2);
    place(2, 0, s("小旗子："), RzComboBox3);
    place(2, 2, s("卖家ID："), RzComboBox5);
    place(2, 4, s("采集批次："), RzComboBox6);
    auto *caption = new QLabel(s("查\n询\n条\n件\n区\n域"));
    // The vertical caption fills column 8 across all three rows; the stretch on column 7 gives
    // spare width to the last editor column and keeps the caption at the right edge.
    grid->addWidget(caption, 0, 8, 3, 1);
    grid->setColumnStretch(7, 1);
}

// The grid shows AdoItem, allows several selected rows and a footer, and cannot append rows
// itself; below it sit the tick-all box and the two list filters.
QWidget *TfrmOrder::buildListPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    DBGrid1 = new DataGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setMultiSelect(true);
    DBGrid1->setFooterVisible(true);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->setToolTip(s("快捷键：\n[Ctrl+G]：勾取多行；"));
    DBGrid1->setDataSet(AdoItem);
    v->addWidget(DBGrid1, 1);
    auto *panel2 = new QWidget;
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto *h = new QHBoxLayout(panel2);
    h->setContentsMargins(4, 2, 4, 2);
    CheckBoxAll = new QCheckBox(s("全选/取消"));
    CheckBoxAll->setObjectName(QStringLiteral("CheckBoxAll"));
    CheckBoxAll->setToolTip(s("快捷键[Ctrl+A]"));
    RadioGroup1 = new RadioGroup(QString(), {s("全部"), s("未打快递"), s("已打快递"), s("未打清单"), s("已打清单")}, 5);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The list starts at 未打快递 (index 1) for print state and 全部 (index 0) for order type.
    RadioGroup1->setItemIndex(1);
    RadioGroup2 = new RadioGroup(QString(), {s("全部"), s("淘宝"), s("淘分销"), s("拍拍"), s("外部"), s("汇款")}, 6);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup2->setToolTip(s("订单类型"));
    RadioGroup2->setItemIndex(0);
    h->addWidget(CheckBoxAll);
    h->addWidget(RadioGroup1);
    h->addWidget(RadioGroup2);
    h->addStretch(1);
    v->addWidget(panel2);
    // toggled fires when the box is set from code as well as on a click.
    connect(CheckBoxAll, &QCheckBox::toggled, this, [this] { run([this] { CheckBoxAllClick(); }); });
    connect(RadioGroup1, &RadioGroup::clicked, this, [this] { run([this] { RadioGroup1Click(); }); });
    // Both groups call RadioGroup1Click, so a click in either takes the same path.
    connect(RadioGroup2, &RadioGroup::clicked, this, [this] { run([this] { RadioGroup1Click(); }); });
    // Double-clicking a row switches to 订单详情.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { RzPageControl1->setCurrentWidget(TabSheet2); });
    return page;
}

// Editors are bound to AdoItem fields by name and laid out in blocks of up to four
// label-and-editor pairs per row, inside a scroll area that becomes TabSheet2.
QWidget *TfrmOrder::buildDetailPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    // bindTo names the editor "Detail_" plus the field, e.g. Detail_OrderNO, and keeps the binding
    // in m_bindings.
    auto bindTo = [this](QWidget *editor, const char *field) {
        editor->setObjectName(QStringLiteral("Detail_") + QString::fromLatin1(field));
        m_bindings << FieldBinding::bind(editor, AdoItem, QString::fromLatin1(field));
        return editor;
    };
    auto lineEdit = [&](const char *field) { return static_cast<QLineEdit *>(bindTo(new QLineEdit, field)); };
    // pick makes an editable combo that never adds typed text to its list, binds it, and files it
    // in m_pickLists under the field name, e.g. the Express combo under "Express".
    auto pick = [&](const char *field) {
        auto *c = new QComboBox;
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        bindTo(c, field);
        m_pickLists.insert(QString::fromLatin1(field), c);
        return c;
    };
    // The caption comes from the column table; a field with no entry, or an entry with an empty
    // label, shows its raw name instead, such as "Qty：".
    auto label = [](const char *field) {
        const OrderColumn *c = findOrderColumn(QString::fromLatin1(field));
        return new QLabel((c && !c->label.isEmpty() ? c->label : QString::fromLatin1(field)) + QString::fromUtf8("："));
    };
    int row = 0, col = 0;
    // add fills columns col*2 and col*2+1 and wraps after four pairs: the fourth field of a row
    // sets col back to 0 and moves row on.
    auto add = [&](const char *field, QWidget *editor) {
        grid->addWidget(label(field), row, col * 2, Qt::AlignRight);
        grid->addWidget(editor, row, col * 2 + 1);
        if (++col == 4) {
            col = 0;
            ++row;
        }
    };
    // newBlock starts a fresh row only when the current one is part-filled, so a block that ended
    // on a full row adds no blank line.
    auto newBlock = [&] {
        if (col) {
            col = 0;
            ++row;
        }
    };
    // Top block
    add("OrderNO", lineEdit("OrderNO"));
    auto *date = new DateTimeEdit;
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    add("OrderDate", bindTo(date, "OrderDate"));
    add("Express", pick("Express"));
    add("ExpressNO", pick("ExpressNO"));
    add("EmployeeName", lineEdit("EmployeeName"));
    m_buyerEdit = lineEdit("TaobaoName");
    add("TaobaoName", m_buyerEdit);
    add("Mobile", pick("Mobile"));
    add("Tel", pick("Tel"));
    // The top block has eight fields, exactly two full rows, so this newBlock changes nothing.
    newBlock();
    // Address block
    add("Country", pick("Country"));
    m_shengBox = pick("Sheng");
    add("Sheng", m_shengBox);
    m_shiBox = pick("Shi");
    add("Shi", m_shiBox);
    m_quBox = pick("Qu");
    add("Qu", m_quBox);
    add("PostCode", lineEdit("PostCode"));
    add("Addr1", lineEdit("Addr1"));
    // The address block's six fields leave col at 2, so newBlock moves to a new row here.
    newBlock();
    // Item block
    add("ProductText", lineEdit("ProductText"));
    add("Color", pick("Color"));
    add("Spec", pick("Spec"));
    add("Qty", lineEdit("Qty"));
    add("Price", lineEdit("Price"));
    add("Rebate", lineEdit("Rebate"));
    add("HMoney", lineEdit("HMoney"));
    add("ExpressFee", lineEdit("ExpressFee"));
    add("Money", lineEdit("Money"));
    add("ProductNO", lineEdit("ProductNO"));
    add("ProductName", lineEdit("ProductName"));
    add("Bank", pick("Bank"));
    auto *isHK = new QCheckBox(s("是否已汇款"));
    // The twelve item fields fill three rows and leave col at 0, so the checkbox lands in column 1
    // of a fresh row without moving row; the ++row below is what steps past it.
    grid->addWidget(bindTo(isHK, "isHK"), row, col * 2 + 1);
    newBlock();
    ++row;
    // State block
    add("Company", lineEdit("Company"));
    m_stateBox = pick("OrderState");
    add("OrderState", m_stateBox);
    add("CjBatch", lineEdit("CjBatch"));
    add("PrintBatch", lineEdit("PrintBatch"));
    m_sellerEdit = lineEdit("SellerID");
    add("SellerID", m_sellerEdit);
    add("SalesMan", lineEdit("SalesMan"));
    auto *isPrint = new QCheckBox(s("是否已打印"));
    auto *isOut = new QCheckBox(s("是否已发货"));
    // After six state fields col is 2, so the two checkboxes take columns 5 and 7 on SalesMan's
    // row.
    grid->addWidget(bindTo(isPrint, "isPrint"), row, col * 2 + 1);
    grid->addWidget(bindTo(isOut, "isOut"), row, col * 2 + 3);
    newBlock();
    ++row;
    // Memos, flag and the write-back buttons
    auto memo = [&](const char *caption, const char *field) {
        grid->addWidget(new QLabel(s(caption)), row, 0, Qt::AlignRight | Qt::AlignTop);
        auto *m = new QPlainTextEdit;
        m->setMaximumHeight(60);
        grid->addWidget(bindTo(m, field), row++, 1, 1, 7);
        return m;
    };
    memo("买家留言：", "BuyMemo");
    RzDBMemo2 = memo("卖家备忘：", "Memo");
    // Flag 0 is 灰, as the express-choice rules and the list's filter name it.
    RadioGroup3 = new RadioGroup(QString(), {s("灰"), s("红"), s("黄"), s("绿"), s("蓝"), s("紫")}, 6);
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    // The flag is written back to the shop with the memo; both come later.
    RadioGroup3->setEnabled(false);
    SpeedButton2 = new QPushButton(s("同步"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setEnabled(false);
    SpeedButton3 = new QPushButton(s("旺"));
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setEnabled(false);
    grid->addWidget(RadioGroup3, row, 1, 1, 5);
    grid->addWidget(SpeedButton2, row, 6);
    grid->addWidget(SpeedButton3, row, 7);
    // The stretch goes to the row below the last widgets, so spare height gathers at the bottom
    // instead of spreading the rows apart.
    grid->setRowStretch(row + 1, 1);

    // activated is emitted for a choice made by the user, not when code changes the combo's text.
    connect(m_shengBox, &QComboBox::activated, this, [this] { run([this] { RzDBEdit7Select(); }); });
    connect(m_shiBox, &QComboBox::activated, this, [this] { run([this] { RzDBEdit8Select(); }); });
    // On a low screen the page scrolls rather than making the window taller than the screen.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With setWidgetResizable the page follows the viewport's width, so only height beyond the
    // viewport scrolls.
    scroll->setWidget(page);
    return scroll;
}

// The first four panels are fixed at 120, 80, 80 and 80 pixels, a 0 in the table meaning no fixed
// width; panel 4 stays hidden until ShowProgressBar needs it, and panel 5 takes the rest of the
// width through its stretch of 1.
void TfrmOrder::buildStatusBar()
{
    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int widths[6] = {120, 80, 80, 80, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // The last panel's hints end in "…" in a narrow window rather than widening it.
        StatusPanel[i] = i == 5 ? new ElidedLabel : new QLabel;
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (widths[i])
            StatusPanel[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(StatusPanel[i], i == 5 ? 1 : 0);
    }
    StatusPanel[4]->hide();
    StatusPanel[5]->setText(s(" [F8：开始采集]  [Ctrl+K：打印快递单]  [Ctrl+P：打印发货单]  [Ctrl+D/Del：删除]..."));
}

// Creates the bar the first time, as a child of panel 4, and reuses it afterwards, which relies on
// FProgressBar starting as null. E.g. ShowProgressBar(200, 150) makes the panel 150 pixels wide
// and sets the range to 0..200 at 0; each later call resets the value to 0.
void TfrmOrder::ShowProgressBar(int max, int width)
{
    if (!FProgressBar) {
        FProgressBar = new QProgressBar(StatusPanel[4]);
        FProgressBar->setObjectName(QStringLiteral("FProgressBar"));
        FProgressBar->setTextVisible(false);
    }
    StatusPanel[4]->setFixedWidth(width);
    StatusPanel[4]->show();
    // The bar is in no layout, so it is sized by hand to the panel's rectangle after the panel
    // takes its new width.
    FProgressBar->setGeometry(StatusPanel[4]->rect());
    FProgressBar->setRange(0, max);
    FProgressBar->setValue(0);
    FProgressBar->show();
}

// Callable before any ShowProgressBar since the pointer is checked; the bar is hidden, not
// deleted, so the next ShowProgressBar reuses it, and panel 4 goes back to zero width.
void TfrmOrder::HideProgressBar()
{
    if (FProgressBar)
        FProgressBar->hide();
    StatusPanel[4]->setFixedWidth(0);
    StatusPanel[4]->hide();
}

// Passes TabSheet2, the scroll area around the detail page, rather than the page itself.
void TfrmOrder::SetDetailReadOnly(bool readOnly)
{
    FieldBinding::setReadOnly(TabSheet2, readOnly);
}
