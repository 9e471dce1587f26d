/*
 * Runs the product list window. A type tree chooses which products AdoItem lists; a grid and a
 * detail page edit them; a lower grid shows the stock rows for the current product's Num_iid; and
 * pictures are loaded for the current product. A tree choice sets FTypeId and FListSQL, and
 * RefreshData reopens AdoItem with that SQL. The data-change handler reloads pictures and stock
 * only when the current ProductID differs from FPictureProductId. UpdateButtons derives each
 * command's enabled state from ProductToolbar, the rights, and whether a sub-type is chosen.
 */
#include "products/Product.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/FindList.h"
#include "products/ProductData.h"
#include "products/TypeTree.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/DesktopKeys.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
const QString kSystemCaption = QStringLiteral("Tollan网店管理系统");
const QString kInfo = QStringLiteral("提示");
// The columns copy-down fills.
const QStringList kCopyFields = {QStringLiteral("ProviderName"), QStringLiteral("ProductNO"),
                                 QStringLiteral("ProductName"),  QStringLiteral("Barcode"),
                                 QStringLiteral("Unit"),         QStringLiteral("StockAddr"),
                                 QStringLiteral("CostPrice"),    QStringLiteral("Price"),
                                 QStringLiteral("Weight")};
} // namespace

TfrmProduct::TfrmProduct(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("产品资料"));
    AdoItem->setBatchMode(false);
    // Type 0 is the starting SQL. It stays in use while FListSQL is empty, because RefreshData
    // replaces the SQL only with a non-empty FListSQL.
    AdoItem->setSql(ProductData::TypeListSql(QStringLiteral("0")));
    ADOProductType = new Query(&DM->ADOConnection1, this);
    ADOProductType->setObjectName(QStringLiteral("ADOProductType"));
    ADOProductType->setSql(QStringLiteral("SELECT TypeID, TypeNO, TypeName\nFROM ProductType\nORDER BY TypeNO"));
    ADOProductType->readOnly = true;
    ADOStcok = new Query(&DM->ADOConnection1, this);
    ADOStcok->setObjectName(QStringLiteral("ADOStcok"));
    ADOStcok->readOnly = true;
    ADOPicture = new Query(&DM->ADOConnection1, this);
    ADOPicture->setObjectName(QStringLiteral("ADOPicture"));
    // The pictures collect their changes in batch mode. writeProduct applies them with
    // applyUpdates, inside the same transaction as the product post.
    ADOPicture->setBatchMode(true);
    // The Type column shows the TypeName looked up in ADOProductType by TypeID, so ADOProductType
    // is opened at the end of the constructor, before any list is shown.
    AdoItem->addLookupField(QStringLiteral("Type"), Field::String, 20, ADOProductType, QStringLiteral("TypeID"),
                            QStringLiteral("TypeID"), QStringLiteral("TypeName"));

    setFieldDisplay(QStringLiteral("ProductID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("ProductText"), QStringLiteral("宝贝标题"), 30);
    setFieldDisplay(QStringLiteral("ProductNO"), QStringLiteral("商家编码"), 14);
    setFieldDisplay(QStringLiteral("ProductName"), QStringLiteral("货号简称"), 14, false);
    setFieldDisplay(QStringLiteral("Type"), QStringLiteral("类别"), 10, false);
    setFieldDisplay(QStringLiteral("TypeID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Barcode"), QStringLiteral("条码"), 14, false);
    setFieldDisplay(QStringLiteral("ProviderName"), QStringLiteral("供应商"), 14);
    setFieldDisplay(QStringLiteral("Unit"), QStringLiteral("单位"), 6, false);
    setFieldDisplay(QStringLiteral("CostPrice"), QStringLiteral("进价"), 8, false);
    setFieldDisplay(QStringLiteral("Price"), QStringLiteral("售价"), 8, true, QStringLiteral("0.00"));
    setFieldDisplay(QStringLiteral("kcQty"), QStringLiteral("库存数"), 8);
    setFieldDisplay(QStringLiteral("xsQty"), QStringLiteral("已售数"), 8);
    setFieldDisplay(QStringLiteral("Weight"), QStringLiteral("重量(KG)"), 8, false);
    setFieldDisplay(QStringLiteral("StockAddr"), QStringLiteral("库位"), 10);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 20);
    setFieldDisplay(QStringLiteral("State"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Create_Date"), QStringLiteral("创建日期"), 10, false, QStringLiteral("yyyy-MM-dd"));
    // These fields stay in the rows for the code below (mnemonic, stock lookup, ids) but get no
    // label and a width of 0.
    for (const char *hidden : {"ListNO", "Recoll", "Num_iid", "Cid", "Pic_ID", "BigPic_ID"})
        setFieldDisplay(QString::fromLatin1(hidden), QString(), 0, false);
    setFieldDisplay(QStringLiteral("seller_nick"), QStringLiteral("卖家ID"), 12, false);

    // Tool bar: collecting, and the three deletions under "删除".
    bbCollect = dxBarManager1->addCommand(QStringLiteral("bbCollect"), QStringLiteral("采集"), QKeySequence(Qt::Key_F8),
                                          ListToolBar::themeIcon(QStringLiteral("go-down")));
    bbCollect->setToolTip(QStringLiteral("采集网店宝贝资料"));
    dxBarManager1->insertAction(bbEdit, bbCollect);
    bbCollect->setEnabled(false);
    // Ctrl+D moves from bbDel to 删除一行 in the menu built below, so that the key is not bound twice.
    bbDel->setShortcut(QKeySequence());
    auto *delMenu = new QMenu(this);
    delMenu->setObjectName(QStringLiteral("DelMenu"));
    const auto menuItem = [&](const char *name, const QString &caption, const QKeySequence &key) {
        QAction *a = delMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // Each menu action is also added to the window, with a window-wide context, so its key
        // works while focus is anywhere inside the window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    bbDel1 = menuItem("bbDel1", QStringLiteral("删除一行"), QKeySequence(Qt::CTRL | Qt::Key_D));
    bbDel2 = menuItem("bbDel2", QStringLiteral("清空全部"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    bbDel3 = menuItem("bbDel3", QStringLiteral("删除非采集的资料"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    bbDel->setMenu(delMenu);
    bbTheSame = new QAction(this);
    bbTheSame->setObjectName(QStringLiteral("bbTheSame"));
    bbTheSame->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    bbTheSame->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(bbTheSame);
    // Each action's triggered signal runs its handler through run, the same way as the window's
    // other slots.
    const auto wire = [this](QAction *a, void (TfrmProduct::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
    };
    wire(bbDel1, &TfrmProduct::bbDelClick);
    wire(bbDel2, &TfrmProduct::bbDel2Click);
    wire(bbDel3, &TfrmProduct::bbDel3Click);
    wire(bbTheSame, &TfrmProduct::bbTheSameClick);

    StatusPanel1->setText(QStringLiteral(" [F8：开始采集]  [Ctrl+A：新增]  [F7：修改]  [Ctrl+D：删除]  [Ctrl+S：保存]  "
                                         "[Ctrl+F：查找记录]..."));
    DBGrid1->setToolTip(QStringLiteral("快捷功能：选中区域的自动复制[Ctrl+R]."));
    DBGrid1->setCtrlDeleteEnabled(false);
    DBGrid1->setAppendAllowed(false);
    DBGrid1->setMultiSelect(false);
    // The viewport filter records the rows under a mouse press and release. These rows give the
    // copy-down range used by bbTheSameClick.
    DBGrid1->viewport()->installEventFilter(this);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { run([this] { bbEditClick(); }); });

    // Left: the type tree above the picture strip. Right: the pages.
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    leftLayout->addWidget(TreeView1, 1);
    auto *strip = new QWidget;
    leftLayout->addWidget(strip);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    auto *gridPage = new QVBoxLayout(TabSheet1);
    gridPage->setContentsMargins(0, 0, 0, 0);
    auto *gridSplit = new QSplitter(Qt::Vertical);
    // The grid is taken from its current parent and placed above the stock panel in a vertical
    // splitter.
    DBGrid1->setParent(nullptr);
    gridSplit->addWidget(DBGrid1);
    PanelStock = new QWidget;
    PanelStock->setObjectName(QStringLiteral("PanelStock"));
    auto *stockLayout = new QVBoxLayout(PanelStock);
    stockLayout->setContentsMargins(0, 0, 0, 0);
    auto *stockBar = new QHBoxLayout;
    lbNumIid = new QLabel;
    cbShowZero = new QCheckBox(QStringLiteral("显示库存为零的数据"));
    stockBar->addWidget(lbNumIid);
    stockBar->addStretch();
    stockBar->addWidget(cbShowZero);
    stockLayout->addLayout(stockBar);
    DBGrid2 = new DataGrid;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setReadOnly(true);
    DBGrid2->setAppendAllowed(false);
    DBGrid2->setDataSet(ADOStcok);
    stockLayout->addWidget(DBGrid2);
    gridSplit->addWidget(PanelStock);
    gridSplit->setSizes({400, 160});
    // The panel stays hidden until LoadStock finds stock rows for the current product.
    PanelStock->hide();
    gridPage->addWidget(gridSplit);
    // Toggling the check box reruns the stock query, with or without its Qty>0 condition.
    connect(cbShowZero, &QCheckBox::clicked, this, [this] { run([this] { LoadStock(); }); });

    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet1, QStringLiteral("宝贝资料表"));
    PageControl1->addTab(TabSheet2, QStringLiteral("宝贝详情"));
    PageControl1->addTab(TabSheet3, QStringLiteral("网店接口"));
    PageControl1->addTab(TabSheet4, QStringLiteral("API高速接口"));
    buildDetailPage();
    buildPictureControls(TabSheet2, strip);
    // Pictures are reloaded for any page except index 2 (网店接口). CollectTabs, when it exists, is
    // told which page is shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 2)
            run([this] { LoadPictures(); });
        if (CollectTabs)
            CollectTabs->TabShown(PageControl1->widget(index));
    });

    // Panel1 moves under the tree in the left column and starts hidden.
    Panel1->setParent(nullptr);
    Panel1->hide();
    leftLayout->addWidget(Panel1);
    auto *area = new QSplitter(Qt::Horizontal);
    area->addWidget(left);
    area->addWidget(PageControl1);
    area->setStretchFactor(1, 1);
    area->setSizes({220, 700});
    setCentralArea(area);
    Splitter1 = nullptr;

    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { run([this, node] { TreeView1Change(node); }); });
    // The lookup is opened here, so the Type column has names when the list first opens.
    run([this] { ADOProductType->open(); });
    // CollectTabs exists only when a factory is installed, so the page-change handler and FormShow
    // check it before use.
    if (CollectTabsFactory)
        CollectTabs = CollectTabsFactory(*this);
}

TfrmProduct::~TfrmProduct()
{
    // No handler of this window runs while its parts go.
    for (QObject *sender : std::initializer_list<QObject *>{PageControl1, TreeView1, TabSet1, TabSet2, cbShowZero})
        QObject::disconnect(sender, nullptr, this, nullptr);
    CollectTabs.reset();
    // The stock grid goes before the dataset it watches.
    delete DBGrid2;
    DBGrid2 = nullptr;
}

// ---- type tree and list ----------------------------------------------------------

void TfrmProduct::BuildTree()
{
    {
        // Signals are blocked while the tree is filled, so that filling does not fire
        // currentItemChanged and load a list for each node. m_typesRead records the type state as
        // read, and followTypes later compares against it.
        const QSignalBlocker block(TreeView1);
        m_typesRead = TypeTree::signature(DM->ADOConnection1);
        TypeTree::fill(DM->ADOConnection1, TreeView1, nullptr);
    }
    // These are reset so that a node from the previous fill is not kept as the chosen one.
    m_selectedNode = nullptr;
    m_typeChosen = false;
    // The second node in display order; a one-node tree selects that node.
    QTreeWidgetItem *node = TypeTree::secondNode(TreeView1);
    if (!node) {
        // No type yet: the list still opens, with its columns, empty.
        RefreshData();
        return;
    }
    // Signals stay blocked and TreeView1Change is called directly, so the list is loaded once
    // rather than twice.
    const QSignalBlocker block(TreeView1);
    TreeView1->setCurrentItem(node);
    TreeView1Change(node);
}

bool TfrmProduct::ReloadTree()
{
    // The type id of the current node is kept only when a node was chosen, so that the node can be
    // found again in the refilled tree. An id of 0 means no node is searched for.
    const int selected = m_selectedNode ? TypeTree::typeId(TreeView1->currentItem()) : 0;
    QTreeWidgetItem *node = nullptr;
    {
        const QSignalBlocker block(TreeView1);
        m_typesRead = TypeTree::signature(DM->ADOConnection1);
        TypeTree::fill(DM->ADOConnection1, TreeView1, nullptr);
        node = selected ? TypeTree::find(TreeView1, selected) : nullptr;
        if (node)
            TreeView1->setCurrentItem(node);
    }
    m_selectedNode = node;
    // A top-level node is a type, not a sub-type, so products cannot be added under it.
    m_typeChosen = node && node->parent();
    // Returns false when the old node was found again or the tree is empty; in those cases the
    // caller must load the list itself. Returns true after choosing the second node, whose list
    // TreeView1Change has already loaded.
    if (node || noTypes())
        return false;
    node = TypeTree::secondNode(TreeView1);
    const QSignalBlocker block(TreeView1);
    TreeView1->setCurrentItem(node);
    TreeView1Change(node);
    return true;
}

bool TfrmProduct::followTypes()
{
    // Nothing is reloaded while a row is being edited or inserted, or when the type signature has
    // not changed since the tree was last read.
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert
        || TypeTree::signature(DM->ADOConnection1) == m_typesRead)
        return false;
    // ADOProductType is reopened first, so that the Type lookup column and cbType see the new
    // types.
    ADOProductType->close();
    ADOProductType->open();
    cbType->reload();
    ReloadTree();
    UpdateButtons(false);
    return true;
}

bool TfrmProduct::noTypes() const
{
    return TreeView1->topLevelItemCount() == 0;
}

QString TfrmProduct::addRefusal() const
{
    // No message is given when a sub-type is chosen, or when there are no types at all; bbAddClick
    // explains the second case itself.
    if (m_typeChosen || noTypes())
        return {};
    const QString rule = QStringLiteral("产品只能加在子类别下。\n");
    // Suggests the first child of the first top-level type that has any children. Only when no
    // type has children does the message point to creating a sub-type under the first type.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (const QTreeWidgetItem *top = TreeView1->topLevelItem(i); top->childCount() > 0)
            return rule + QStringLiteral("请先在左边的类别树中选中一个子类别（如“%1”），再新增。").arg(top->child(0)->text(0));
    }
    const QTreeWidgetItem *first = TreeView1->topLevelItem(0);
    return rule + QStringLiteral("现在还没有子类别：请先在“基础信息 → 产品类别”中选中一个类别（如“%1”），按“新增”建立它的子类别，"
                                 "再回到这里选中该子类别。")
                      .arg(first->text(0));
}

void TfrmProduct::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    m_selectedNode = node;
    FTypeId = QStringLiteral("0");
    // The node's id is checked against ProductType. If that row no longer exists, FTypeId stays
    // "0" and the list is built for type 0.
    const QVariant id = DM->ADOConnection1.scalar(QStringLiteral("SELECT TypeID FROM ProductType\nWHERE TypeID=")
                                                  + Sql::number(qint64(TypeTree::typeId(node))));
    if (id.isValid())
        FTypeId = QString::number(id.toLongLong());
    // Products are added under a sub-type only.
    m_typeChosen = node->parent() != nullptr;
    FListSQL = ProductData::TypeListSql(FTypeId);
    RefreshData();
}

void TfrmProduct::RefreshData()
{
    {
        // Busy covers only the reopen; the data-change and button updates run after it.
        Prompt::Busy busy;
        AdoItem->close();
        if (!FListSQL.isEmpty())
            AdoItem->setSql(FListSQL);
        // FPictureProductId is cleared, so the next data change for any row differs from it and
        // reloads pictures and stock.
        closePictures();
        FPictureProductId = 0;
        AdoItem->open();
    }
    ListFormBase::DataSource1DataChange();
    UpdateButtons(false);
    // The list page is shown after every refresh.
    PageControl1->setCurrentIndex(0);
}

void TfrmProduct::AdoItemAfterOpen()
{
    // These callbacks are attached on each open. A change of the code refreshes the Recoll
    // mnemonic, and a typed provider name is passed through LookupProvider before it is stored.
    if (Field *code = AdoItem->findField(QStringLiteral("ProductNO"))) {
        code->onChange = [this](Field &f) {
            AdoItem->fieldByName(QStringLiteral("Recoll")).setValue(ProductData::Mnemonic(*DM, f.asString()));
        };
    }
    if (Field *provider = AdoItem->findField(QStringLiteral("ProviderName"))) {
        provider->onSetText = [](Field &f, const QString &text) {
            QString name = text;
            DM->LookupProvider(0, name);
            f.setValue(name);
        };
    }
    const QStringList units = lookupNames(QStringLiteral("计量单位"));
    // The unit list is rebuilt only when its names, or their order, differ from the lookup; the
    // unit shown before the rebuild is set again afterwards.
    if (cbUnit->count() != units.size() || [&] {
            for (int i = 0; i < units.size(); ++i)
                if (cbUnit->itemText(i) != units.at(i))
                    return true;
            return false;
        }()) {
        const QString shown = cbUnit->currentText();
        cbUnit->clear();
        cbUnit->addItems(units);
        cbUnit->setCurrentText(shown);
    }
    TfrmBase1::AdoItemAfterOpen();
}

bool TfrmProduct::Granted(int position) const
{
    return RightNotDenied(FRights, position);
}

void TfrmProduct::UpdateButtons(bool editing)
{
    // Without any type 新增 stays on, to say where types are made.
    const ProductCommands c = ProductToolbar(FRights, editing, m_typeChosen || noTypes());
    TreeView1->setEnabled(c.tree);
    bbAdd->setEnabled(c.add);
    // Off for the type alone (the rights would allow it): the tip and Ctrl+A say what to do.
    const bool typeAlone = !c.add && ProductToolbar(FRights, editing, true).add;
    // An empty text clears the explanation. It is empty whenever adding is allowed, or is refused
    // for the rights alone.
    DesktopKeys::setRefusal(bbAdd, typeAlone ? addRefusal() : QString());
    bbEdit->setEnabled(c.edit);
    bbDel->setEnabled(c.del);
    for (QAction *a : {bbDel1, bbDel2, bbDel3})
        a->setEnabled(c.del);
    bbCollect->setEnabled(c.collect && CollectConnected);
    bbSave->setEnabled(c.save);
    bbCancel->setEnabled(c.cancel);
    for (QAction *a : {bbFirst, bbPrior, bbNext, bbLast})
        a->setEnabled(c.navigation);
    bbRefresh->setEnabled(c.refresh);
    bbFind->setEnabled(c.find);
    bbSaveAs->setEnabled(c.saveAs);
    bbPrintSetup->setEnabled(c.printSetup);
    bbPrint->setEnabled(c.print);
    bbIsPrintPreview->setEnabled(c.printPreview);
    bbPrints->setEnabled(c.prints);
    DBGrid1->setReadOnly(!c.editable);
    FieldBinding::setReadOnly(TabSheet2, !c.editable);
    cbType->setEnabled(c.editable);
    cbUnit->setEnabled(c.editable);
    SpeedButton1->setEnabled(c.editable);
    // SpeedButton2 also needs the pictures open with at least one row.
    SpeedButton2->setEnabled(c.editable && ADOPicture->isActive() && !ADOPicture->isEmpty());
}

void TfrmProduct::FormShow()
{
    CurrentModuleName = Caption();
    // The rights are read before BuildTree, because BuildTree ends in RefreshData, whose
    // UpdateButtons reads FRights.
    FRights = DM->GetModuleRights(QString::number(Tag));
    // Down each time the window opens; not kept per user.
    bbIsPrintPreview->setChecked(true);
    TDM::ActivateIme(CurrentImeName);
    BuildTree();
    // The copy range starts unset; bbTheSameClick does nothing while either end is 0.
    FCopyFirstRow = FCopyLastRow = 0;
    if (CollectTabs)
        CollectTabs->FormShow();
    UpdateButtons(false);
}

void TfrmProduct::FormActivate()
{
    TakePrintSources();
    // The types made in 产品类别 meanwhile, without 刷新.
    followTypes();
}

void TfrmProduct::DataSource1StateChange()
{
    UpdateButtons(AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert);
}

void TfrmProduct::DataSource1DataChange()
{
    ListFormBase::DataSource1DataChange();
    if (!AdoItem->isActive())
        return;
    const bool editing = AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert;
    // An empty list counts as product 0. The reload below runs only when the current product
    // changed, so edits to a row's fields do not reload its pictures.
    const qint64 id = AdoItem->isEmpty() ? 0 : AdoItem->fieldByName(QStringLiteral("ProductID")).asInteger();
    if (id == FPictureProductId)
        return;
    closePictures();
    FPictureProductId = id;
    LoadPictures();
    // Stock is left as it was during an edit or insert.
    if (!editing)
        LoadStock();
}

void TfrmProduct::LoadStock()
{
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        return;
    const QString numIid = AdoItem->isActive() && !AdoItem->isEmpty()
        ? AdoItem->fieldByName(QStringLiteral("Num_iid")).asString()
        : QString();
    // A product without a Num_iid has no stock rows, so the panel is hidden.
    if (numIid.isEmpty()) {
        ADOStcok->close();
        PanelStock->hide();
        return;
    }
    ADOStcok->close();
    // Num_iid goes through Sql::quote. The Qty>0 condition is left out when zero stock is to be
    // shown.
    ADOStcok->setSql(QStringLiteral("SELECT * FROM Product_Stock\nWHERE (Num_iid = ") + Sql::quote(numIid)
                     + QStringLiteral(")") + (cbShowZero->isChecked() ? QString() : QStringLiteral("\nAND Qty>0"))
                     + QStringLiteral("\nORDER BY Color, Spec, ProductNO_D"));
    ADOStcok->open();
    using Label = std::pair<const char *, const char *>;
    // Labels, hidden columns and footers are set again after each open of the stock query.
    for (const auto &[field, label] : std::initializer_list<Label>{{"ProductNO_D", "二级编码"}, {"Color", "颜色"},
                                                                  {"Spec", "规格/尺码"}, {"StockAddr", "库位"},
                                                                  {"Price", "售价"}, {"Qty", "库存数量"}}) {
        if (Field *f = ADOStcok->findField(QString::fromLatin1(field)))
            f->displayLabel = QString::fromUtf8(label);
    }
    for (const char *hidden : {"ID", "Num_iid", "Sku_id"})
        if (DataGridColumn *c = DBGrid2->findColumn(QString::fromLatin1(hidden)))
            DBGrid2->setColumnVisible(c->index(), false);
    DBGrid2->setFooterVisible(true);
    if (DataGridColumn *c = DBGrid2->findColumn(QStringLiteral("ProductNO_D")))
        c->setFooter(DataGridColumn::FooterText, QStringLiteral("合计"));
    if (DataGridColumn *c = DBGrid2->findColumn(QStringLiteral("Color")))
        c->setFooter(DataGridColumn::FooterCount);
    if (DataGridColumn *c = DBGrid2->findColumn(QStringLiteral("Qty")))
        c->setColor(DataGrid::MoneyGreen).setFooter(DataGridColumn::FooterSum).setFooterColor(DataGrid::MoneyGreen);
    lbNumIid->setText(QStringLiteral("Num_iid:") + numIid);
    // The panel shows only when the query returned rows.
    PanelStock->setVisible(!ADOStcok->isEmpty());
}

// ---- commands ---------------------------------------------------------------------

void TfrmProduct::bbAddClick()
{
    // An empty tree gets one reload first, in case types were created in another window since this
    // one opened.
    if (noTypes())
        followTypes();
    if (noTypes()) {
        Dialogs::message(QStringLiteral("还没有产品类别。产品只能加在子类别下：请先在“基础信息 → 产品类别”中建立产品类别及其子类别，"
                                        "再新增产品。"),
                         kInfo, Dialogs::Information, Dialogs::Ok, Dialogs::Ok, this);
        return;
    }
    // A disabled 新增, because of rights or a top-level type, stops here, after the empty-tree
    // message has had its chance.
    if (!bbAdd->isEnabled())
        return;
    if (!AdoItem->isActive())
        return;
    // Any cell edit still open in the grid is posted before the new row is appended.
    postCellEditor();
    PageControl1->setCurrentIndex(1);
    edProductText->setFocus();
    AdoItem->append();
    // The id taken here is provisional. writeProduct takes the next id again when saving.
    AdoItem->fieldByName(QStringLiteral("ProductID")).setValue(DM->GetNextProductID());
    AdoItem->fieldByName(QStringLiteral("Create_Date")).setValue(QDateTime::currentDateTime());
    if (cbUnit->count() > 0)
        AdoItem->fieldByName(QStringLiteral("Unit")).setValue(cbUnit->itemText(0));
    writeLog(QStringLiteral("新增产品信息"));
    UpdateButtons(true);
    bool number = false;
    // FTypeId comes from TreeView1Change as a decimal string; a value that does not parse stores
    // type 0.
    const int typeId = FTypeId.toInt(&number);
    AdoItem->fieldByName(QStringLiteral("TypeID")).setValue(number ? typeId : 0);
}

void TfrmProduct::bbEditClick()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty() || !bbEdit->isEnabled())
        return;
    AdoItem->edit();
    UpdateButtons(true);
    PageControl1->setCurrentIndex(1);
}

void TfrmProduct::refuse(const QString &text, const QString &caption, QWidget *focus)
{
    Dialogs::message(text, caption, Dialogs::Information, Dialogs::Ok, Dialogs::Ok, this);
    PageControl1->setCurrentIndex(1);
    if (focus)
        focus->setFocus();
}

bool TfrmProduct::checkSave()
{
    const qint64 id = AdoItem->fieldByName(QStringLiteral("ProductID")).asInteger();
    const QString code = AdoItem->fieldByName(QStringLiteral("ProductNO")).asString();
    // Only a stored product can be used by order lines.
    if (id != 0 && AdoItem->state() == DataSet::Edit && ProductData::UnitChangeRefused(*DM, id, cbUnit->currentText())) {
        Dialogs::message(QStringLiteral("货号 \"") + code + QStringLiteral("\" 在订单中已经使用，不允许修改其[计量单位]！"),
                         kInfo, Dialogs::Warning, Dialogs::Ok, Dialogs::Ok, this);
        return false;
    }
    // The checks run in order and stop at the first refusal; each refusal moves focus to the field
    // to fix.
    if (cbType->currentText().trimmed().isEmpty()) {
        refuse(QStringLiteral("[类别]不能为空，请先输入！"), kSystemCaption, cbType);
        return false;
    }
    if (AdoItem->fieldByName(QStringLiteral("ProductText")).asString().trimmed().isEmpty()) {
        refuse(QStringLiteral("[宝贝标题]不能为空，请先输入！"), kSystemCaption, edProductText);
        return false;
    }
    if (AdoItem->state() == DataSet::Insert && ProductData::CodeTaken(*DM, code, id)) {
        refuse(QStringLiteral("商家编码[") + code.trimmed() + QStringLiteral("]已存在，不可以重复创建！"), kInfo, edProductNO);
        return false;
    }
    return true;
}

void TfrmProduct::writeProduct()
{
    // Pictures and the product row are written in one transaction, pictures first.
    Transaction tx(DM->ADOConnection1);
    // The number is taken again where it is written: another workstation may have used it.
    if (AdoItem->state() == DataSet::Insert) {
        const qint64 next = DM->GetNextProductID();
        // The id is only raised, never lowered. An id of 105 taken at add time stays if the next
        // id is now 103, and becomes 107 if the next id is now 107.
        if (next > AdoItem->fieldByName(QStringLiteral("ProductID")).asInteger())
            AdoItem->fieldByName(QStringLiteral("ProductID")).setValue(next);
    }
    if (ADOPicture->isActive())
        ADOPicture->applyUpdates();
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    tx.commit();
    // Recording the written id keeps the data change that follows a save from reloading the same
    // pictures.
    FPictureProductId = AdoItem->fieldByName(QStringLiteral("ProductID")).asInteger();
}

void TfrmProduct::bbSaveClick()
{
    postCellEditor();
    const bool editing = AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert;
    // Outside an edit or insert the checks are skipped, and only pending picture changes are
    // applied.
    if (editing && !checkSave())
        return;
    writeProduct();
    UpdateButtons(false);
    PageControl1->setCurrentIndex(0);
}

void TfrmProduct::bbCancelClick()
{
    closePictures();
    cancelRow();
    UpdateButtons(false);
    PageControl1->setCurrentIndex(0);
    // FPictureProductId is cleared, so DataSource1DataChange below reloads pictures and stock for
    // whichever row is current after the cancel.
    FPictureProductId = 0;
    DataSource1DataChange();
}

void TfrmProduct::bbDelClick()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty() || !bbDel->isEnabled())
        return;
    // browse restores the browsing buttons on every exit from here on, including a cancelled
    // confirmation and a thrown error.
    struct Browse {
        TfrmProduct *w;
        ~Browse() { w->UpdateButtons(false); }
    } browse{this};
    if (Dialogs::message(QStringLiteral("真的要删除当前产品资料吗？"), QStringLiteral("删除产品信息"), Dialogs::Warning,
                         Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    // Any pending edit is cancelled and the pictures are closed before the delete. The owned rows,
    // found by code, Num_iid and ListNO, go in the same transaction as the product row.
    cancelRow();
    closePictures();
    Transaction tx(DM->ADOConnection1);
    ProductData::DeleteOwnedRows(*DM, Caption(), AdoItem->fieldByName(QStringLiteral("ProductNO")).asString(),
                                 AdoItem->fieldByName(QStringLiteral("Num_iid")).asString(),
                                 AdoItem->fieldByName(QStringLiteral("ListNO")).asString());
    AdoItem->deleteRecord();
    tx.commit();
}

void TfrmProduct::bbDel2Click()
{
    // The Yes/No box defaults to No, and the whole list is reloaded after clearing.
    if (!bbDel->isEnabled()
        || Dialogs::message(QStringLiteral("真的要清空所有产品资料吗？"), QStringLiteral("删除全部"), Dialogs::Warning,
                            Dialogs::Yes | Dialogs::No, Dialogs::No, this)
            != Dialogs::Yes)
        return;
    ProductData::ClearAll(*DM, Caption());
    RefreshData();
}

void TfrmProduct::bbDel3Click()
{
    if (!bbDel->isEnabled()
        || Dialogs::message(QStringLiteral("真的要删除非采集的产品资料吗？"), QStringLiteral("删除全部"), Dialogs::Warning,
                            Dialogs::Yes | Dialogs::No, Dialogs::No, this)
            != Dialogs::Yes)
        return;
    ProductData::DeleteNotCollected(*DM, Caption());
    RefreshData();
}

void TfrmProduct::bbRefreshClick()
{
    {
        Prompt::Busy busy;
        // Mnemonics are filled for all products under the busy cursor before the types and the
        // list reload.
        ProductData::FillMnemonics(*DM);
    }
    // Types added in the type window since this one opened.
    ADOProductType->close();
    ADOProductType->open();
    cbType->reload();
    // ReloadTree has already loaded a list when it had to choose a new node; otherwise the list is
    // reloaded here.
    if (!ReloadTree())
        RefreshData();
}

void TfrmProduct::bbFindClick()
{
    TfrmFindList dlg(this);
    dlg.SetFieldList(nullptr, AdoItem);
    dlg.exec();
    // An empty FindWhere after the dialog leaves the list as it was; otherwise the list SQL is
    // rebuilt from it.
    if (FindWhere.isEmpty())
        return;
    FListSQL = ProductData::SearchListSql(FindWhere);
    RefreshData();
}

void TfrmProduct::setCopyRange(int pressedRow, int releasedRow)
{
    FCopyFirstRow = pressedRow;
    FCopyLastRow = releasedRow;
    // Dragging upwards gives the same range: a press on row 7 and a release on row 3 give rows 3
    // to 7.
    if (FCopyLastRow < FCopyFirstRow)
        std::swap(FCopyFirstRow, FCopyLastRow);
}

void TfrmProduct::bbTheSameClick()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const int column = DBGrid1->currentColumn();
    if (column < 0)
        return;
    const QString field = DBGrid1->column(column).fieldName();
    // Only the columns in kCopyFields can be copied down, and the match ignores case.
    if (!kCopyFields.contains(field, Qt::CaseInsensitive))
        return;
    if (Dialogs::message(QStringLiteral("真的要执行选中区域的值自动复制的操作吗？"), QStringLiteral("请确认"),
                         Dialogs::Question, Dialogs::Ok | Dialogs::Cancel, Dialogs::Cancel, this)
        != Dialogs::Ok)
        return;
    // The ends are 1-based record numbers, so 0 marks an end that was never set.
    if (DBGrid1->isReadOnly() || FCopyFirstRow == 0 || FCopyLastRow == 0)
        return;
    // Rows past the end are cut off. A range of 3–12 on 10 records copies row 3's value into rows
    // 4–10.
    const int last = std::min(FCopyLastRow, AdoItem->recordCount());
    AdoItem->setRecNo(FCopyFirstRow);
    Field &f = AdoItem->fieldByName(field);
    // Weight is copied as a number and every other field as text, both read from the first row of
    // the range.
    const QVariant value = field.compare(QStringLiteral("Weight"), Qt::CaseInsensitive) == 0 ? QVariant(f.asFloat())
                                                                                            : QVariant(f.asString());
    // Each row is edited and posted separately.
    for (int row = FCopyFirstRow + 1; row <= last; ++row) {
        AdoItem->setRecNo(row);
        AdoItem->edit();
        AdoItem->fieldByName(field).setValue(value);
        AdoItem->post();
    }
}

void TfrmProduct::DiscardOnClose()
{
    closePictures();
    cancelRow();
}

bool TfrmProduct::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on either picture is taken here, and ImageDblClick is told which picture it
    // was.
    if ((watched == Image1 || watched == Image2) && event->type() == QEvent::MouseButtonDblClick) {
        run([this, watched] { ImageDblClick(watched == Image1); });
        return true;
    }
    if (watched == DBGrid1->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // Grid rows are 0-based and the copy range is 1-based, hence the +1. A press or release
        // outside any row leaves that end as it was.
        const QModelIndex at = DBGrid1->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (at.isValid()) {
            if (event->type() == QEvent::MouseButtonPress)
                FCopyFirstRow = at.row() + 1;
            else
                setCopyRange(FCopyFirstRow, at.row() + 1);
        }
    }
    // Mouse events on the grid still go on, so the grid's own selection works as usual.
    return TfrmBase1::eventFilter(watched, event);
}
