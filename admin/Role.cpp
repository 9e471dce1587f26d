/*
 * Role window: a tree of role names on the left, and on the right the RolePopedomSet rows of the
 * selected role, shown one main module at a time through tabs (plus a report tab), next to a check
 * list of the current row's operations. The rows are opened once and narrowed by a filter on role
 * id and main id, which TreeView1Change and TabSet1Change reset; each scroll rebuilds the check
 * list. Ticks in the list and the grid's IsBrowse column rewrite the row's Popedom string, and
 * writes go through RightsForm's batch with its administrator check. Adding, renaming and deleting
 * roles act on ADORole directly, and adding or refreshing resyncs the rights rows. m_filling mutes
 * the tree, tab and list handlers while the code changes those widgets itself.
 */
#include "admin/Role.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kRootText = QStringLiteral("角色列表");
const QString kReportTab = QStringLiteral("报表查询");
} // namespace

TfrmEditRole::TfrmEditRole(DataSet *roles, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑角色"));
    DBEdit1 = new QLineEdit(this);
    // The edit box is bound to RoleName of the record ADORole is on. The caller puts that record
    // into insert or edit state before opening the dialog.
    FieldBinding::bind(DBEdit1, roles, QStringLiteral("RoleName"));
    Btn_Apply = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btn_Apply->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("角色名称："), this));
    row->addWidget(DBEdit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Apply);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(Btn_Apply, &QPushButton::clicked, this, [this] { Btn_ApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditRole::Btn_ApplyClick()
{
    // A blank or all-space name keeps the dialog open.
    if (DBEdit1->text().trimmed().isEmpty()) {
        Dialogs::warning(QStringLiteral("角色名称不能为空！"), QStringLiteral("系统提示信息"), this);
        DBEdit1->setFocus();
        return;
    }
    // The bindings that are children of the edit box write its text into RoleName before the
    // dialog is accepted.
    for (FieldBinding *b : DBEdit1->findChildren<FieldBinding *>())
        b->commit();
    accept();
}

TfrmRole::TfrmRole(QWidget *parent)
    : RightsForm(ModuleNO, parent),
      ADORole(&DM->ADOConnection1), ADOModule(&DM->ADOConnection1), ADOReport(&DM->ADOConnection1),
      ADORoleSign(&DM->ADOConnection1)
{
    setWindowTitle(QStringLiteral("角色管理"));
    // bbAddClick and bbEditClick open the dialog through runEditDialog, which by default runs it
    // modally with exec.
    runEditDialog = [](TfrmEditRole &d) { return d.exec(); };
    ADORole.setSql(QStringLiteral("select * from Role order by RoleId"));
    ADOModule.setSql(QStringLiteral("select * from [Module]"));
    // Report ids are selected as ModuleNO, so report rows and module rows are looked up by the
    // same field name.
    ADOReport.setSql(QStringLiteral("SELECT ID AS ModuleNO, [Name]\nFROM ReportInfo"));
    ADORoleSign.setSql(QStringLiteral("SELECT * FROM [Sign]"));

    AdoListData.setSql(QStringLiteral("select * from RolePopedomSet\norder by RoleID,ModuleNO"));
    AdoListData.setKeyFields({QStringLiteral("RoleID"), QStringLiteral("ModuleNO"), QStringLiteral("MainID")});
    for (const char *hidden : {"RoleID", "MainID", "ModuleNO"})
        AdoListData.declareDataField(QString::fromLatin1(hidden), Field::Integer).visible = false;
    // Popedom holds one '0' or '1' per operation letter. It is hidden here, and the check list
    // shows it instead.
    AdoListData.declareDataField(QStringLiteral("Popedom"), Field::String, 26).visible = false;
    Field &browse = AdoListData.declareDataField(QStringLiteral("IsBrowse"), Field::Boolean);
    browse.displayLabel = QStringLiteral("启用");
    browse.displayWidth = 6;
    // Only a change made in the grid rebuilds Popedom. CheckListBox1ClickCheck sets m_listClick
    // while it writes IsBrowse, so the Popedom it builds is not overwritten with all ones or all
    // zeros.
    browse.onChange = [this](Field &) {
        if (!m_listClick)
            AdoListDataIsBrowseChange();
    };
    Field &name = AdoListData.addCalculatedField(QStringLiteral("ModuleName"), Field::String, 80);
    name.displayLabel = QStringLiteral("功能模块");
    name.displayWidth = 50;
    name.readOnly = true;
    AdoListData.addCalculatedField(QStringLiteral("Operation"), Field::String, 26).visible = false;
    // MainID 88 rows take their name from ADOReport and their letters from reportOperations(); all
    // other rows take both name and letters from ADOModule. A row whose report is gone gets no
    // name and no operations.
    AdoListData.onCalcFields = [this](DataSet &ds) {
        const QVariant no = ds.fieldByName(QStringLiteral("ModuleNO")).value();
        if (ds.fieldByName(QStringLiteral("MainID")).asInteger() == AdminRights::ReportMainID) {
            const QVariant n = ADOReport.isActive() ? ADOReport.lookup(QStringLiteral("ModuleNO"), {no}, QStringLiteral("Name")) : QVariant();
            ds.fieldByName(QStringLiteral("ModuleName")).setValue(n);
            ds.fieldByName(QStringLiteral("Operation")).setValue(n.isValid() ? AdminRights::reportOperations() : QString());
        } else if (ADOModule.isActive()) {
            const QVariant n = ADOModule.lookup(QStringLiteral("ModuleNO"), {no}, QStringLiteral("ModuleName"));
            ds.fieldByName(QStringLiteral("ModuleName"))
                .setValue(n.isValid() ? QVariant(AdminRights::moduleRowCaption(no.toInt(), n.toString())) : n);
            ds.fieldByName(QStringLiteral("Operation")).setValue(ADOModule.lookup(QStringLiteral("ModuleNO"), {no}, QStringLiteral("Operation")));
        }
    };
    // A move between rows rebuilds the check list for the new current row; during edit or insert
    // the list is left alone.
    AdoListData.afterScroll = [this](DataSet &ds) {
        if (ds.state() == DataSet::Browse)
            refreshList();
    };

    // The tabs sit below the grid and keep their natural width.
    TabSet1 = new QTabBar(this);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setMaximumWidth(200);
    auto *right = new QWidget(this);
    auto *gridColumn = new QVBoxLayout;
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    gridColumn->addWidget(DBGrid1, 1);
    gridColumn->addWidget(TabSet1);
    auto *rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(gridColumn, 1);
    rightLayout->addWidget(CheckListBox1);

    PopupMenu1 = new QMenu(this);
    SelectAll = PopupMenu1->addAction(QStringLiteral("授予全部权限"));
    DeleteAll = PopupMenu1->addAction(QStringLiteral("撤消全部权限"));
    PopupMenu2 = new QMenu(this);
    N1 = PopupMenu2->addAction(QStringLiteral("全选"));
    N2 = PopupMenu2->addAction(QStringLiteral("全清"));
    connect(SelectAll, &QAction::triggered, this, [this] { run([this] { SelectAllClick(1); }); });
    connect(DeleteAll, &QAction::triggered, this, [this] { run([this] { SelectAllClick(0); }); });
    connect(N1, &QAction::triggered, this, [this] { run([this] { N1Click(1); }); });
    connect(N2, &QAction::triggered, this, [this] { run([this] { N1Click(0); }); });
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QTreeWidgetItem *item = TreeView1->itemAt(pos);
        // The tree menu is offered only when UpdateButtons set the "menus" property. Its two grant
        // commands are further limited to role nodes.
        if (!item || !TreeView1->property("menus").toBool())
            return;
        TreeView1->setCurrentItem(item);
        const bool role = item != m_root && RightGranted(FRights, 1);
        SelectAll->setEnabled(role);
        DeleteAll->setEnabled(role);
        PopupMenu1->exec(TreeView1->viewport()->mapToGlobal(pos));
    });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (DBGrid1->property("menus").toBool())
            PopupMenu2->exec(DBGrid1->viewport()->mapToGlobal(pos));
    });

    // The tree, tab and list handlers all skip while m_filling is set, so changes the code makes
    // to those widgets run no handler.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            run([this] { TreeView1Change(); });
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { run([this] { bbEditClick(); }); });
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_filling)
            run([this, index] { TabSet1Change(index); });
    });
    // itemChanged also fires for the check states that FillOperationList and
    // CheckListBox1ClickCheck set; m_filling filters those out.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            run([this, item] { CheckListBox1ClickCheck(CheckListBox1->row(item)); });
    });
    setCentral(right);
}

void TfrmRole::addCommands()
{
    bbAdd = dxBarManager1->addCommand(QStringLiteral("bbAdd"), QStringLiteral("新增角色"), QKeySequence(QStringLiteral("Ctrl+A")));
    bbEdit = dxBarManager1->addCommand(QStringLiteral("bbEdit"), QStringLiteral("修改角色"), QKeySequence(Qt::Key_F7));
    bbDel = dxBarManager1->addCommand(QStringLiteral("bbDel"), QStringLiteral("删除角色"), QKeySequence(QStringLiteral("Ctrl+D")));
    connect(bbAdd, &QAction::triggered, this, [this] { run([this] { bbAddClick(); }); });
    connect(bbEdit, &QAction::triggered, this, [this] { run([this] { bbEditClick(); }); });
    connect(bbDel, &QAction::triggered, this, [this] { run([this] { bbDelClick(); }); });
}

void TfrmRole::FormShow()
{
    // The rights are read once per show. In the code below, RightGranted(FRights, 1) gates adding,
    // editing and the menus, and RightGranted(FRights, 2) gates deleting.
    FRights = DM->GetModuleRights(QString::number(ModuleNO));
    // The tabs come first because RefreshData picks the first tab's main module when none is set.
    FillModuleTabs();
    ADOModule.close();
    ADOModule.open();
    ADOReport.close();
    ADOReport.open();
    FillRoleTree();
    RefreshData();
    UpdateButtons(false);
}

void TfrmRole::FillModuleTabs()
{
    m_filling = true;
    // Removing tabs fires currentChanged, and m_filling keeps TabSet1Change from running on a
    // half-built bar.
    while (TabSet1->count() > 0)
        TabSet1->removeTab(0);
    Connection &c = DM->ADOConnection1;
    // The tabs are the modules whose Operation is '0', in ModuleNo order. The report tab is added
    // when any module name starts with kReportTab.
    QStringList names = c.column(QStringLiteral("SELECT ModuleName FROM [Module] WHERE Operation='0' ORDER By ModuleNo"));
    if (!c.rows(QStringLiteral("SELECT * FROM [Module] WHERE ModuleName Like ") + Sql::quote(kReportTab + QLatin1Char('%'))).isEmpty())
        names << kReportTab;
    for (const QString &name : std::as_const(names))
        TabSet1->setTabData(TabSet1->addTab(AdminRights::tabCaption(name, TabSet1->count())), name);
    m_filling = false;
}

void TfrmRole::FillRoleTree()
{
    m_filling = true;
    TreeView1->clear();
    m_root = new QTreeWidgetItem(TreeView1, {kRootText});
    ADORole.close();
    ADORole.open();
    for (ADORole.first(); !ADORole.eof(); ADORole.next())
        new QTreeWidgetItem(m_root, {ADORole.fieldByName(QStringLiteral("RoleName")).asString()});
    TreeView1->expandAll();
    m_filling = false;
    // The filling is over before the first role becomes current, so that change runs the handler.
    // TreeView1Change is then called again explicitly, and with no roles it returns at once.
    if (m_root->childCount() > 0)
        TreeView1->setCurrentItem(m_root->child(0));
    TreeView1Change();
    // TreeView1Change moved ADORole with locate; this puts it back on the first record.
    ADORole.first();
}

QTreeWidgetItem *TfrmRole::selectedRoleNode() const
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // The root is not a role, so selecting it counts as no selection.
    return node && node != m_root ? node : nullptr;
}

void TfrmRole::TreeView1Change()
{
    QTreeWidgetItem *node = selectedRoleNode();
    if (!node)
        return;
    // Roles of the same name: the first one stands for all of them.
    if (ADORole.locate(QStringLiteral("RoleName"), {node->text(0)})) {
        // m_roleId changes only when the name is found; otherwise the previous role's rows stay
        // shown.
        m_roleId = int(ADORole.fieldByName(QStringLiteral("RoleID")).asInteger());
        setRowFilter();
    }
}

int TfrmRole::GetModuleNO(const QString &moduleName)
{
    // A name that is not in [Module] gives an empty result, which toInt turns into 0, so the
    // filter then asks for MainID 0.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT ModuleNO FROM [Module] WHERE ModuleName=") + Sql::quote(moduleName)).toInt();
}

int TfrmRole::MainIDOfTab(int index)
{
    const QString text = TabSet1->tabData(index).toString();
    // Any tab whose name contains kReportTab maps to ReportMainID (88); every other tab maps to
    // its module's ModuleNO.
    return text.contains(kReportTab) ? AdminRights::ReportMainID : GetModuleNO(text);
}

void TfrmRole::TabSet1Change(int index)
{
    // currentChanged reports -1 once the last tab is removed.
    if (index < 0)
        return;
    FMainID = MainIDOfTab(index);
    setRowFilter();
}

void TfrmRole::setRowFilter()
{
    if (!AdoListData.isActive())
        return;
    if (AdoListData.state() != DataSet::Browse)
        AdoListData.post();
    const int role = m_roleId;
    const int main = FMainID;
    // The lambda copies the role and main ids, so the filter stays fixed until setRowFilter runs
    // again.
    AdoListData.setFilter([role, main](const DataSet &ds) {
        return ds.fieldByName(QStringLiteral("RoleID")).asInteger() == role && ds.fieldByName(QStringLiteral("MainID")).asInteger() == main;
    });
    AdoListData.setFiltered(true);
    AdoListData.first();
    showCount();
    // The list is also rebuilt explicitly, which clears it when the filter leaves no rows.
    refreshList();
}

void TfrmRole::refreshList()
{
    if (!AdoListData.isActive() || AdoListData.isEmpty())
        FillOperationList(QString(), QString());
    else
        FillOperationList(AdoListData.fieldByName(QStringLiteral("Operation")).asString(),
                          AdoListData.fieldByName(QStringLiteral("Popedom")).asString());
}

void TfrmRole::RefreshData()
{
    AdoListData.close();
    AdoListData.open();
    // A main id that has already been chosen is kept across refreshes. Only when it is 0 or less
    // is the first tab selected, with its handler muted, and its id taken.
    if (FMainID <= 0 && TabSet1->count() > 0) {
        m_filling = true;
        TabSet1->setCurrentIndex(0);
        m_filling = false;
        FMainID = MainIDOfTab(0);
    }
    setRowFilter();
}

void TfrmRole::FillOperationList(const QString &operation, const QString &popedom)
{
    m_filling = true;
    CheckListBox1->clear();
    // ADORoleSign is opened on first use and then kept open.
    if (!ADORoleSign.isActive())
        ADORoleSign.open();
    const bool browse = AdoListData.isActive() && !AdoListData.isEmpty() && AdoListData.fieldByName(QStringLiteral("IsBrowse")).asBoolean();
    auto add = [this](const QString &text, bool ticked) {
        auto *item = new QListWidgetItem(text, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    };
    if (!AdoListData.isActive() || AdoListData.isEmpty()) {
        // Nothing to show for a role without rows here.
    } else if (!operation.isEmpty()) {
        // With operation letters, item 0 is browse and item i+1 is letter i, named from [Sign] and
        // ticked from character i of Popedom. For example, Operation "ABC" with Popedom "10" gives
        // 浏览, then A ticked, B and C unticked.
        add(QStringLiteral("浏览"), browse);
        for (int i = 0; i < operation.size(); ++i)
            add(ADORoleSign.lookup(QStringLiteral("ID"), {QString(operation.at(i))}, QStringLiteral("Name")).toString(),
                i < popedom.size() && popedom.at(i) == QLatin1Char('1'));
    } else {
        // A module without operation letters offers one item, which stands for browse alone, so
        // afterClick then sees only item 0.
        add(QStringLiteral("启用此功能模块"), browse);
    }
    m_filling = false;
}

void TfrmRole::CheckListBox1ClickCheck(int index)
{
    if (AdoListData.isEmpty() || index < 0)
        return;
    // The item states are read after Qt has already toggled the clicked item, which is what
    // afterClick expects.
    QList<bool> ticks;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        ticks << (CheckListBox1->item(i)->checkState() == Qt::Checked);
    ticks = AdminRights::afterClick(ticks, index);
    // The corrected ticks are written back with m_filling set, so this handler does not run again
    // for them.
    m_filling = true;
    for (int i = 0; i < ticks.size(); ++i)
        CheckListBox1->item(i)->setCheckState(ticks.at(i) ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    // IsBrowse is written before Popedom, and m_listClick stops IsBrowse's onChange from replacing
    // that Popedom with all ones or all zeros. The catch clears the flag before rethrowing, so a
    // failed write does not mute later grid edits.
    AdoListData.edit();
    m_listClick = true;
    try {
        AdoListData.fieldByName(QStringLiteral("IsBrowse")).setValue(ticks.at(0));
        AdoListData.fieldByName(QStringLiteral("Popedom")).setValue(AdminRights::popedomOf(ticks));
    } catch (...) {
        m_listClick = false;
        throw;
    }
    m_listClick = false;
}

void TfrmRole::AdoListDataIsBrowseChange()
{
    // Enabling a module grants all its operations, disabling clears them.
    const bool browse = AdoListData.fieldByName(QStringLiteral("IsBrowse")).asBoolean();
    const QString operation = AdoListData.fieldByName(QStringLiteral("Operation")).asString();
    // For a module with operations "ABC", enabling writes "111" and disabling writes "000".
    const QString popedom = AdminRights::popedomForBrowse(browse, int(operation.size()));
    AdoListData.fieldByName(QStringLiteral("Popedom")).setValue(popedom);
    // The list is rebuilt from the new string, since this runs on a change made in the grid, not
    // in the list.
    FillOperationList(operation, popedom);
}

void TfrmRole::setBrowseOfShownRows(bool browse)
{
    // This walks every row the current filter shows (one role and one main module) and ends on the
    // first row. Each IsBrowse change goes through onChange, which rewrites that row's Popedom to
    // all '1' or all '0'.
    for (AdoListData.first(); !AdoListData.eof(); AdoListData.next()) {
        // A row that already has the value keeps its operations.
        if (AdoListData.fieldByName(QStringLiteral("IsBrowse")).asBoolean() == browse)
            continue;
        AdoListData.edit();
        AdoListData.fieldByName(QStringLiteral("IsBrowse")).setValue(browse);
        AdoListData.post();
    }
    AdoListData.first();
}

void TfrmRole::SelectAllClick(int tag)
{
    if (!selectedRoleNode() || !RightGranted(FRights, 1))
        return;
    // Each tab by its own main module, whatever the numbering of the menus.
    for (int i = 0; i < TabSet1->count(); ++i) {
        // Each tab is made current without running TabSet1Change, and its rows are then filtered
        // here directly.
        m_filling = true;
        TabSet1->setCurrentIndex(i);
        m_filling = false;
        FMainID = MainIDOfTab(i);
        setRowFilter();
        setBrowseOfShownRows(tag != 0);
    }
    // All tabs are written in one batch after the loop. A refused write leaves every change
    // pending and skips the refresh.
    writeRows();
    RefreshData();
    UpdateButtons(false);
}

void TfrmRole::N1Click(int tag)
{
    if (RightGranted(FRights, 1))
        setBrowseOfShownRows(tag != 0);
}

void TfrmRole::bbSaveClick()
{
    // The module under the cursor is kept so the cursor can return to it after RefreshData reopens
    // the rows; the role and tab stay the same.
    const QVariantList here = AdoListData.isEmpty()
                                  ? QVariantList()
                                  : QVariantList{AdoListData.fieldByName(QStringLiteral("ModuleNO")).value()};
    writeRows();
    RefreshData();
    if (!here.isEmpty())
        AdoListData.locate(QStringLiteral("ModuleNO"), here);
    UpdateButtons(false);
}

void TfrmRole::bbCancelClick()
{
    // The base class cancels the batch; the list is then rebuilt from the restored row.
    RightsForm::bbCancelClick();
    refreshList();
}

void TfrmRole::bbRefreshClick()
{
    // The rights rows are synced before the lookups reopen, so new modules and reports get both
    // rows and names.
    SyncRoleModules();
    ADOModule.close();
    ADOModule.open();
    ADOReport.close();
    ADOReport.open();
    RefreshData();
    UpdateButtons(false);
}

void TfrmRole::SyncRoleModules()
{
    Connection &c = DM->ADOConnection1;
    QList<int> roles;
    for (const QString &id : c.column(QStringLiteral("SELECT RoleID FROM Role")))
        roles << id.toInt();
    Transaction t(c);
    for (const QString &sql : AdminRights::syncRoleModulesSql(roles))
        c.exec(sql);
    t.commit();
}

int TfrmRole::NextRoleID()
{
    // An empty Role table gives a NULL maximum, which reads as 0, so the first role is numbered 1.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT MAX(RoleID) AS RoleID FROM Role")).toInt() + 1;
}

void TfrmRole::bbAddClick()
{
    if (!RightGranted(FRights, 1))
        return;
    // Any pending insert or edit on ADORole is dropped before the new record is appended.
    ADORole.cancel();
    ADORole.append();
    TfrmEditRole dialog(&ADORole, this);
    if (runEditDialog(dialog) == QDialog::Accepted) {
        // The number is taken in the transaction that writes it.
        Transaction t(DM->ADOConnection1);
        ADORole.fieldByName(QStringLiteral("RoleID")).setValue(NextRoleID());
        ADORole.post();
        t.commit();
        const QString name = ADORole.fieldByName(QStringLiteral("RoleName")).asString();
        // The node is added directly instead of refilling the tree. Making it current is muted,
        // and m_roleId is set directly, so RefreshData below shows the new role.
        auto *node = new QTreeWidgetItem(m_root, {name});
        m_filling = true;
        TreeView1->setCurrentItem(node);
        m_filling = false;
        TreeView1->expandAll();
        m_roleId = int(ADORole.fieldByName(QStringLiteral("RoleID")).asInteger());
    }
    // A cancelled dialog leaves the appended record in insert state, and it is dropped here.
    if (ADORole.state() == DataSet::Insert)
        ADORole.cancel();
    // The sync runs in either case, which gives a new role its rows before RefreshData reopens
    // them.
    SyncRoleModules();
    RefreshData();
    UpdateButtons(false);
}

void TfrmRole::bbEditClick()
{
    QTreeWidgetItem *node = selectedRoleNode();
    // bbEdit's enabled state is checked because a double click on the tree also lands here.
    if (!node || !bbEdit->isEnabled() || !RightGranted(FRights, 1))
        return;
    // When names repeat, locate picks the first role with that name.
    if (!ADORole.locate(QStringLiteral("RoleName"), {node->text(0)}))
        return;
    ADORole.edit();
    TfrmEditRole dialog(&ADORole, this);
    if (runEditDialog(dialog) == QDialog::Accepted) {
        ADORole.post();
        // The node text is set from the posted name, so it stays what locate will search for next.
        node->setText(0, ADORole.fieldByName(QStringLiteral("RoleName")).asString());
        TreeView1->expandAll();
    } else {
        ADORole.cancel();
    }
}

void TfrmRole::bbDelClick()
{
    QTreeWidgetItem *node = selectedRoleNode();
    if (!node || !RightGranted(FRights, 2) || !ADORole.locate(QStringLiteral("RoleName"), {node->text(0)}))
        return;
    const QString name = node->text(0);
    const int roleId = int(ADORole.fieldByName(QStringLiteral("RoleID")).asInteger());
    const QString question = QStringLiteral("用户将会失去与该角关联的权限，") + QString(7, QLatin1Char(' ')) + QLatin1Char('\r')
                             + QStringLiteral("确定要删除\"") + name + QStringLiteral("\"角色吗？");
    if (Dialogs::message(question, QStringLiteral("系统提示"), Dialogs::Question, Dialogs::Ok | Dialogs::Cancel, Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    Connection &c = DM->ADOConnection1;
    {
        Transaction t(c);
        for (const QString &sql : AdminRights::deleteRoleRowsSql(roleId))
            c.exec(sql);
        c.exec(QStringLiteral("DELETE FROM Role WHERE RoleID = ") + QString::number(roleId));
        // The last administrator's role stays.
        AdminRights::requireAdministrator(c);
        t.commit();
    }
    // Rebuilding the tree reopens ADORole, which no longer holds the deleted role.
    FillRoleTree();
}

void TfrmRole::UpdateButtons(bool dirty)
{
    RightsForm::UpdateButtons(dirty);
    bbAdd->setEnabled(!dirty);
    bbEdit->setEnabled(!dirty);
    bbDel->setEnabled(!dirty);
    // Dirty state first disables all three role commands. Right 1 then also gates adding,
    // renaming, grid and list editing and both menus, and right 2 gates deleting alone.
    const bool edit = RightGranted(FRights, 1);
    if (!edit) {
        bbAdd->setEnabled(false);
        bbEdit->setEnabled(false);
    }
    DBGrid1->setReadOnly(!edit);
    CheckListBox1->setEnabled(edit);
    // The context-menu handlers read this "menus" property.
    TreeView1->setProperty("menus", edit);
    DBGrid1->setProperty("menus", edit);
    for (QAction *a : {SelectAll, DeleteAll, N1, N2})
        a->setEnabled(edit);
    if (!RightGranted(FRights, 2))
        bbDel->setEnabled(false);
}
