/*
 * The collection-rule designer: a tree of groups and rules on the left, and on the right the
 * opened rule's settings and its field rows. LoadRuleTree fills the tree from CJRuleStore::tree.
 * Double-clicking a rule loads its CJRule row into the settings widgets and its CJRuleConfig rows
 * into ADOQuery1, which caches edits in batch mode. SaveExecute writes the cached rows and an
 * UPDATE of the settings in one transaction. FRuleId is the opened rule (0 for none) and
 * FCurrentNodeId the selected node's ID as text. Unsaved changes are found by comparing
 * settingsText with the m_savedSettings snapshot and by checking the query's state.
 */
#include "orders/rules/forms/CJRule.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/SaveOnClose.h"
#include "orders/collect/CollectOperationNames.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <tuple>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
// The node's ID is stored as a decimal string and read back with toString or toLongLong.
constexpr int IdRole = Qt::UserRole;
// Both the export save dialog and the import open dialog use this filter.
const QString ArchiveFilter = QStringLiteral("报表设计信息格式 (*.qzv)");
}

TfrmCJRule::TfrmCJRule(QWidget *parent)
    : QWidget(parent), ADOQuery1(&DM->ADOConnection1)
{
    // The form is destroyed once it closes, so the close question set up in buildTree is the last
    // point where edits can be saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(s("采集规则设计"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    // buildToolBar must run before this line because it creates dxBarManager1; buildTree and
    // buildSettings below create TreeView1, Panel1 and the checkboxes in the same way.
    layout->addWidget(dxBarManager1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    buildTree();
    split->addWidget(TreeView1);
    auto *right = new QSplitter(Qt::Vertical, split);
    m_settingsBox = buildSettings();
    right->addWidget(m_settingsBox);
    // The grid is created after buildSettings, and setRuleOpen further down needs both
    // m_settingsBox and DBGridEh1 to exist.
    DBGridEh1 = new DataGrid(right);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setMultiSelect(true);
    DBGridEh1->setEnterMovesToNextCell(true);
    DBGridEh1->setDataSet(&ADOQuery1);
    right->addWidget(DBGridEh1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    // Batch mode keeps inserts, edits and deletes in a cache until applyUpdates (SaveExecute,
    // writeFieldRows) or cancelUpdates drops them.
    ADOQuery1.setBatchMode(true);
    // Every posted row is stamped with the opened rule's ID, so appended rows belong to FRuleId
    // even though the grid hides GroupID.
    ADOQuery1.beforePost = [this](DataSet &d) { d.fieldByName(QStringLiteral("GroupID")).setValue(FRuleId); };
    // Runs on every open of the field query, so captions, widths, hidden columns and pick lists
    // are applied again after each reload.
    ADOQuery1.afterOpen = [this](DataSet &) {
        static const QList<std::tuple<const char *, const char *, int>> captions = {
            {"OrderID", "序号", 6}, {"FieldName", "字段名", 15}, {"isGG", "公共", 4}, {"isCyc", "循环", 6},
            {"isSaveM", "保存", 4}, {"Begin1", "Begin1", 32}, {"End1", "End1", 8}, {"Long1", "Long1", 5},
            {"Begin2", "Begin2", 10}, {"End2", "End2", 7}, {"Long2", "Long2", 5}, {"Dispose", "再处理1", 16},
            {"Dispose1", "再处理2", 16}, {"ExceptValue", "值中是否包含", 16}, {"DefaultValue", "默认值", 8},
            {"isAdd", "累进", 4}, {"isCalcu", "可计算", 7}, {"toSub", "遗传", 4}, {"OneTimes", "只赋值给首行", 6}};
        // Widths in characters, as the grid counts them.
        const int charWidth = DBGridEh1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        // A caption whose column is not in the result is skipped. A width of 15 means 15 times the
        // pixel width of '0'.
        for (const auto &[name, title, width] : captions)
            if (DataGridColumn *c = DBGridEh1->findColumn(QString::fromLatin1(name)))
                c->setTitle(s(title)).setWidth(width * charWidth);
        for (const char *hidden : {"ID", "GroupID"})
            if (DataGridColumn *c = DBGridEh1->findColumn(QString::fromLatin1(hidden)))
                c->setVisible(false);
        // Both post-processing columns offer the entries of CollectOperationPickList.
        for (const char *op : {"Dispose", "Dispose1"})
            if (DataGridColumn *c = DBGridEh1->findColumn(QString::fromLatin1(op)))
                c->setPickList(CollectOperationPickList());
    };
    // After a reset while the query is closed, the counter shows 0 instead of asking a closed
    // query for its count.
    connect(&ADOQuery1, &DataSet::layoutReset, this, [this] { Panel1->setText(QString::number(ADOQuery1.isActive() ? ADOQuery1.recordCount() : 0)); });
    connect(&ADOQuery1, &DataSet::rowInserted, this, [this] { Panel1->setText(QString::number(ADOQuery1.recordCount())); });
    connect(&ADOQuery1, &DataSet::rowRemoved, this, [this] { Panel1->setText(QString::number(ADOQuery1.recordCount())); });

    // Settings and field rows are typed into a rule opened by double click, never into nothing.
    setRuleOpen(false);

    // FormCreate: with two or more nodes the second in tree order is selected.
    LoadRuleTree();
    // The iterator walks in tree order. The first test needs at least one item and ++it moves to
    // the second. Selecting it fires currentItemChanged after m_loading is cleared, so
    // FCurrentNodeId is set as well.
    QTreeWidgetItemIterator it(TreeView1);
    if (*it && *(++it))
        TreeView1->setCurrentItem(*it);
}

void TfrmCJRule::buildToolBar()
{
    dxBarManager1 = new QToolBar(this);
    dxBarManager1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each action is also added to the form with WidgetWithChildrenShortcut, so its shortcut works
    // wherever focus sits inside the form. Exceptions from a handler go through UiError::guard.
    auto add = [this](const char *caption, const QKeySequence &key, void (TfrmCJRule::*handler)()) {
        QAction *a = dxBarManager1->addAction(s(caption));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { UiError::guard([this, handler] { (this->*handler)(); }); });
        return a;
    };
    dxBarLargeButton5 = add("设计导入", {}, &TfrmCJRule::dxBarLargeButton5Click);
    dxBarLargeButton5->setToolTip(s("从文件导入报表设计，并替代当前所有的设计"));
    dxBarLargeButton4 = add("设计导出", {}, &TfrmCJRule::dxBarLargeButton4Click);
    dxBarLargeButton4->setToolTip(s("导出当前所有的报表设计"));
    dxBarManager1->addSeparator();
    NewR = add("新增规则", {}, &TfrmCJRule::NewRExecute);
    ReR = add("规则更名", {}, &TfrmCJRule::ReRExecute);
    DelR = add("删除规则", {}, &TfrmCJRule::DelRExecute);
    dxBarManager1->addSeparator();
    AddRec = add("刷新字段", {}, &TfrmCJRule::AddRecExecute);
    DelRec = add("删行", QKeySequence(Qt::CTRL | Qt::Key_D), &TfrmCJRule::DelRecExecute);
    dxBarManager1->addSeparator();
    Save = add("保存", QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmCJRule::SaveExecute);
    Undel = add("取消", {}, &TfrmCJRule::UndelBtnExecute);
    dxBarManager1->addSeparator();
    // Exit has no handler; it closes the form, and closing triggers the save question.
    Exit = add("退出", QKeySequence(Qt::ALT | Qt::Key_X), nullptr);
    connect(Exit, &QAction::triggered, this, &QWidget::close);
}

void TfrmCJRule::buildTree()
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // Items carry the editable flag but no edit trigger is set, so renaming starts only from
    // ReRExecute's editItem.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    auto item = [this](const char *caption, void (TfrmCJRule::*handler)()) {
        QAction *a = PopupMenu1->addAction(s(caption));
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { UiError::guard([this, handler] { (this->*handler)(); }); });
        return a;
    };
    // The report entries reuse the rule handlers: new, delete and rename.
    NewReport = item("新增报表", &TfrmCJRule::NewRExecute);
    DelReport = item("删除报表", &TfrmCJRule::DelRExecute);
    RenameReport = item("报表更名", &TfrmCJRule::ReRExecute);
    PopupMenu1->addSeparator();
    AddGroup1 = item("增加分组", &TfrmCJRule::AddGroup1Click);
    DelGroup1 = item("删除分组", nullptr);
    RenameGroup1 = item("更名分组", nullptr);
    PopupMenu1->addSeparator();
    // The menu opens only over an item. prepareContextMenu enables entries by the item's level.
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (prepareContextMenu(TreeView1->itemAt(pos)))
            PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
    });
    // Signals raised while the tree is cleared and rebuilt are ignored, and so is a null current
    // item. In both cases FCurrentNodeId keeps its last value.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current && !m_loading)
            FCurrentNodeId = current->data(0, IdRole).toString();
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *i) { UiError::guard([this, i] { TreeView1DblClick(i); }); });
    // itemChanged also fires for setText and setData in LoadRuleTree and for the text restored in
    // TreeView1Edited. m_loading stops those from being sent as renames.
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *i) {
        if (!m_loading)
            UiError::guard([this, i] { TreeView1Edited(i, i->text(0)); });
    });

    // Settings and field rows are written only by "保存": closing asks first.
    askToSaveOnClose(this, {[this] { return hasPendingChanges(); },
                            [this] { return UiError::guard([this] { SaveExecute(); }) && !hasPendingChanges(); },
                            [this] {
                                // When the user declines to save, cached grid edits are dropped.
                                // The save choice counts as done only when SaveExecute threw
                                // nothing and nothing is left pending.
                                if (ADOQuery1.isActive())
                                    ADOQuery1.cancelUpdates();
                            }});
}

// The order is the text edits in m_textSettings order, then the combo index, then CheckBox1..3 as
// 0/1. The NUL separator keeps "ab","c" different from "a","bc".
QString TfrmCJRule::settingsText() const
{
    QStringList parts;
    for (const auto &[column, e] : m_textSettings)
        parts << e->text();
    parts << QString::number(RzComboBox1->currentIndex());
    for (const QCheckBox *c : {CheckBox1, CheckBox2, CheckBox3})
        parts << QString::number(c->isChecked());
    return parts.join(QChar(0));
}

bool TfrmCJRule::hasPendingChanges() const
{
    // With no rule opened the form is disabled and nothing can be pending.
    if (!FRuleId)
        return false;
    // A row being edited or inserted, or cached updates not yet applied, counts as unsaved.
    if (ADOQuery1.isActive()
        && (ADOQuery1.state() == DataSet::Edit || ADOQuery1.state() == DataSet::Insert || ADOQuery1.hasPendingUpdates()))
        return true;
    return settingsText() != m_savedSettings;
}

QWidget *TfrmCJRule::buildSettings()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    // Puts the label at grid column col*2 and the edit at col*2+1; for example, row 1, col 1 uses
    // columns 2 and 3. It registers the pair (CJRule column, edit), and that list drives loading,
    // saving and settingsText.
    auto edit = [&](const char *label, const char *column, int row, int col) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(column));
        grid->addWidget(new QLabel(s(label), box), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        m_textSettings.append({column, e});
        return e;
    };
    RzEdit1 = edit("URL标识：", "URL", 0, 0);
    RzComboBox1 = new QComboBox(box);
    // The combo index is what gets stored as TableType: 0 or 1.
    RzComboBox1->addItems({s("网店订单"), s("产品资料")});
    grid->addWidget(new QLabel(s("隶属模块："), box), 0, 2);
    grid->addWidget(RzComboBox1, 0, 3);
    RzEdit8 = edit("数据表：", "TableName", 1, 0);
    RzEdit9 = edit("关键字：", "KeyWordName", 1, 1);
    RzEdit10 = edit("副关键字：", "KeyWordName1", 2, 0);
    RzEdit11 = edit("下载完毕标志：", "Web2CompleteSign", 2, 1);
    RzEdit7 = edit("特定标识：", "TDSign", 3, 0);
    RzEdit12 = edit("特定标识1：", "TDSign1", 3, 1);
    RzEdit2 = edit("分段标识1：", "CycSign1", 4, 0);
    RzEdit3 = edit("分段标识2：", "CycSign2", 4, 1);
    RzEdit4 = edit("分段标识3：", "CycSign3", 5, 0);
    RzEdit5 = edit("分段标识4：", "CycSign4", 5, 1);
    RzEdit6 = edit("循环标识：", "CycSign", 6, 0);
    CheckBox1 = new QCheckBox(s("主采集任务"), box);
    CheckBox3 = new QCheckBox(s("为产品资料采集货号"), box);
    CheckBox2 = new QCheckBox(s("需要判断是否存在颜色属性"), box);
    grid->addWidget(CheckBox1, 7, 1);
    grid->addWidget(CheckBox3, 7, 2, 1, 2);
    grid->addWidget(CheckBox2, 8, 1, 1, 2);
    Panel1 = new QLabel(QStringLiteral("0"), box);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The record counter spans all nine settings rows in column 4.
    grid->addWidget(Panel1, 0, 4, 9, 1, Qt::AlignRight | Qt::AlignVCenter);
    // Each checkbox reruns showSaveMarkerColumn, although only CheckBox1 decides the result.
    for (QCheckBox *c : {CheckBox1, CheckBox2, CheckBox3})
        connect(c, &QCheckBox::toggled, this, [this] { showSaveMarkerColumn(); });
    return box;
}

void TfrmCJRule::setRuleOpen(bool open)
{
    // Closing clears FRuleId and the text edits and takes a new snapshot, so the empty form does
    // not count as unsaved. The combo and the checkboxes keep their values. Opening only enables
    // the widgets; the caller fills them and takes the snapshot.
    if (!open) {
        FRuleId = 0;
        for (const auto &[column, e] : m_textSettings)
            e->clear();
        m_savedSettings = settingsText();
    }
    m_settingsBox->setEnabled(open);
    DBGridEh1->setEnabled(open);
}

CJRuleStore TfrmCJRule::store() const
{
    // A store holds only a reference to the connection, so building one per call is cheap.
    return CJRuleStore(DM->ADOConnection1);
}

void TfrmCJRule::LoadRuleTree()
{
    // Keeps itemChanged and currentItemChanged from acting while items are created.
    m_loading = true;
    TreeView1->clear();
    const CJRuleStore::Tree tree = store().tree();
    // Nodes come in tree order: each one's parent is the last node one level up.
    std::vector<QTreeWidgetItem *> lastAt;
    for (const CJRuleStore::Node &n : tree.nodes) {
        // With depths 0,1,2,1, the third node's parent is lastAt[1] and the fourth's is lastAt[0].
        // A depth more than one level below the last node has no entry in lastAt, so that node
        // goes to the top level.
        QTreeWidgetItem *parent = n.depth > 0 && size_t(n.depth) <= lastAt.size() ? lastAt[size_t(n.depth - 1)] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        item->setText(0, n.name);
        item->setData(0, IdRole, QString::number(n.id));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Resizing drops deeper entries, so a later sibling never attaches to an item from an
        // earlier branch.
        lastAt.resize(size_t(n.depth) + 1);
        lastAt.back() = item;
    }
    m_loading = false;
    // m_toldCut shows the warning once per form, although the tree reloads after every change.
    if (tree.cut() && !m_toldCut) {
        m_toldCut = true;
        Dialogs::warning(s("采集规则表中有 %1 行，太多了，这里只显示前 %2 行中的分组和规则。\n"
                           "可以用“设计导入”换成完整的采集规则设计。")
                             .arg(tree.rows)
                             .arg(CJRuleStore::MaxNodes),
                         s("提示"), this);
    }
}

QTreeWidgetItem *TfrmCJRule::findNode(const QString &name) const
{
    // Names are unique over the table, so the first exact match at any level is the node. A name
    // not shown in the tree gives nullptr.
    const QList<QTreeWidgetItem *> found = TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

bool TfrmCJRule::prepareContextMenu(QTreeWidgetItem *item)
{
    if (!item)
        return false;
    // Top-level items are groups: they allow new rules and groups. Items below them allow deleting
    // and renaming.
    const bool group = !item->parent();
    for (QAction *a : {NewReport, AddGroup1, DelGroup1, RenameGroup1})
        a->setEnabled(group);
    for (QAction *a : {DelReport, RenameReport})
        a->setEnabled(!group);
    return true;
}

void TfrmCJRule::InsertRule(const QString &fatherId, const QString &prompt)
{
    QString name = QStringLiteral("NewName");
    // The prompt starts with "NewName". Cancelling or clearing the text does nothing.
    if (!Prompt::askText(windowTitle(), prompt, &name) || name.isEmpty())
        return;
    try {
        store().insertRule(fatherId.toLongLong(), name);
    } catch (const CJRuleError &e) {
        Dialogs::warning(e.text(), s("提示"), this);
        return;
    }
    LoadRuleTree();
    // The new node is found by its unique name and selected, which updates FCurrentNodeId.
    if (QTreeWidgetItem *item = findNode(name))
        TreeView1->setCurrentItem(item);
}

void TfrmCJRule::AddGroup1Click()
{
    // Groups always go to the top level.
    InsertRule(QStringLiteral("0"), s("请输入组名："));
}

void TfrmCJRule::NewRExecute()
{
    // Without a selected node (an empty tree) the rule goes to the top level.
    InsertRule(FCurrentNodeId.isEmpty() ? QStringLiteral("0") : FCurrentNodeId, s("请输入采集规则名称："));
}

void TfrmCJRule::ReRExecute()
{
    // Starts inline editing. The committed text arrives through itemChanged in TreeView1Edited.
    if (QTreeWidgetItem *item = TreeView1->currentItem())
        TreeView1->editItem(item);
}

void TfrmCJRule::TreeView1Edited(QTreeWidgetItem *item, const QString &text)
{
    const qint64 id = item->data(0, IdRole).toLongLong();
    try {
        store().rename(id, text);
    } catch (const CJRuleError &e) {
        // The restored text is set under m_loading, so it does not start another rename.
        Dialogs::warning(e.text(), s("提示"), this);
        // The tree shows what the table holds.
        const QString current = DM->ADOConnection1.scalar(QStringLiteral("SELECT Name FROM CJRule WHERE ID=") + QString::number(id)).toString();
        m_loading = true;
        item->setText(0, current);
        m_loading = false;
    }
}

void TfrmCJRule::DelRExecute()
{
    if (FCurrentNodeId.isEmpty())
        return;
    if (!Dialogs::confirm(s("确实要删除当前组及其包括的采集规则吗？"), Dialogs::defaultCaption(), this))
        return;
    // The field query is closed whether or not the opened rule was inside the deleted subtree. The
    // rule is closed only if its row is gone.
    store().deleteSubtree(FCurrentNodeId.toLongLong());
    ADOQuery1.close();
    if (FRuleId && !store().exists(FRuleId))
        setRuleOpen(false);
    // With the ID cleared, a new rule goes to the top level until another node is selected.
    FCurrentNodeId.clear();
    LoadRuleTree();
}

void TfrmCJRule::TreeView1DblClick(QTreeWidgetItem *item)
{
    // Top-level items are groups and open nothing. A row missing from the table leaves the form as
    // it was.
    if (!item || !item->parent())
        return;
    Query rule(&DM->ADOConnection1);
    rule.setSql(QStringLiteral("SELECT * FROM CJRule WHERE ID=") + QString::number(item->data(0, IdRole).toLongLong()));
    rule.open();
    if (rule.isEmpty())
        return;
    FRuleId = rule.fieldByName(QStringLiteral("ID")).asInteger();
    // Widgets are enabled first and filled next. The snapshot is taken after filling, so freshly
    // loaded values do not count as unsaved.
    setRuleOpen(true);
    for (const auto &[column, e] : m_textSettings)
        e->setText(rule.fieldByName(QString::fromLatin1(column)).asString());
    RzComboBox1->setCurrentIndex(int(rule.fieldByName(QStringLiteral("TableType")).asInteger()));
    CheckBox1->setChecked(rule.fieldByName(QStringLiteral("isMaster")).asBoolean());
    CheckBox2->setChecked(rule.fieldByName(QStringLiteral("CheckColorExist")).asBoolean());
    CheckBox3->setChecked(rule.fieldByName(QStringLiteral("isCjHuoHao")).asBoolean());
    m_savedSettings = settingsText();
    LoadRuleFields();
}

void TfrmCJRule::LoadRuleFields()
{
    // Prompt::Busy is held while the query reopens.
    Prompt::Busy busy;
    ADOQuery1.close();
    // Rows come in OrderID order, with ID breaking ties.
    ADOQuery1.setSql(QStringLiteral("SELECT * FROM CJRuleConfig\nWHERE GroupID=") + QString::number(FRuleId)
                     + QStringLiteral(" ORDER BY OrderID, ID"));
    ADOQuery1.open();
    // afterOpen does not set the isSaveM column's visibility, so it is set here after each open.
    showSaveMarkerColumn();
}

void TfrmCJRule::showSaveMarkerColumn()
{
    // The save-marker column is shown only for a master rule (CheckBox1).
    if (DataGridColumn *c = DBGridEh1->findColumn(QStringLiteral("isSaveM")))
        c->setVisible(CheckBox1->isChecked());
}

void TfrmCJRule::UndelBtnExecute()
{
    // Acts only while the current tree item is a rule. It then reloads FRuleId, which need not be
    // that item.
    if (!ADOQuery1.isActive() || !TreeView1->currentItem() || !TreeView1->currentItem()->parent())
        return;
    ADOQuery1.cancelUpdates();
    // Reopens the rule through the double-click path after looking up its current name, so
    // settings and field rows are reread from the table.
    if (QTreeWidgetItem *item = findNode(DM->ADOConnection1.scalar(QStringLiteral("SELECT Name FROM CJRule WHERE ID=")
                                                                  + QString::number(FRuleId)).toString()))
        TreeView1DblClick(item);
}

void TfrmCJRule::SaveExecute()
{
    if (!FRuleId)
        return;
    // The rule may have been deleted in the meantime, for example by an import or another delete.
    if (!store().exists(FRuleId)) {
        Dialogs::warning(s("当前采集规则已被删除，无法保存！"), s("提示"), this);
        return;
    }
    // A row still being typed is posted into the cache so it is written; beforePost stamps its
    // GroupID.
    if (ADOQuery1.isActive() && (ADOQuery1.state() == DataSet::Edit || ADOQuery1.state() == DataSet::Insert))
        ADOQuery1.post();
    QVariantMap values;
    QStringList sets;
    for (const auto &[column, e] : m_textSettings) {
        // This builds, for example, "URL=:URL,TableName=:TableName,…", followed by the three flags
        // as 0/1 and TableType.
        sets << QString::fromLatin1(column) + QStringLiteral("=:") + QString::fromLatin1(column);
        values.insert(QLatin1Char(':') + QString::fromLatin1(column), e->text());
    }
    for (const auto &[column, box] : {std::pair{"isMaster", CheckBox1}, std::pair{"CheckColorExist", CheckBox2},
                                      std::pair{"isCjHuoHao", CheckBox3}}) {
        sets << QString::fromLatin1(column) + QStringLiteral("=:") + QString::fromLatin1(column);
        values.insert(QLatin1Char(':') + QString::fromLatin1(column), box->isChecked() ? 1 : 0);
    }
    sets << QStringLiteral("TableType=:TableType");
    values.insert(QStringLiteral(":TableType"), RzComboBox1->currentIndex());
    values.insert(QStringLiteral(":ID"), FRuleId);
    {
        // Grid rows and settings are committed together. commit is reached only when both
        // statements return without throwing.
        Transaction t(DM->ADOConnection1);
        if (ADOQuery1.isActive())
            ADOQuery1.applyUpdates();
        DM->ADOConnection1.exec(QStringLiteral("UPDATE CJRule SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ID=:ID"), values);
        t.commit();
    }
    // The new snapshot and the reload make the form show what the table now holds.
    m_savedSettings = settingsText();
    LoadRuleFields();
}

void TfrmCJRule::appendFieldRow(int orderId, const QString &name, bool saveM)
{
    ADOQuery1.append();
    ADOQuery1.fieldByName(QStringLiteral("OrderID")).setValue(orderId);
    ADOQuery1.fieldByName(QStringLiteral("FieldName")).setValue(name);
    ADOQuery1.fieldByName(QStringLiteral("isSaveM")).setValue(saveM);
    // Every flag is set false explicitly rather than left empty.
    for (const char *flag : {"isGG", "isCyc", "isAdd", "isCalcu", "toSub", "OneTimes"})
        ADOQuery1.fieldByName(QString::fromLatin1(flag)).setValue(false);
    ADOQuery1.post();
}

void TfrmCJRule::writeFieldRows()
{
    Transaction t(DM->ADOConnection1);
    // Applies every cached change, including grid edits made before the rows were added.
    ADOQuery1.applyUpdates();
    t.commit();
}

void TfrmCJRule::AddRecExecute()
{
    // Field rows belong to an opened rule that still exists.
    if (!FRuleId || !ADOQuery1.isActive() || !store().exists(FRuleId))
        return;
    QStringList columns;
    try {
        // Columns are fetched before anything changes, so a refused table leaves the grid
        // untouched.
        columns = store().tableColumns(RzEdit8->text());
    } catch (const CJRuleError &e) {
        Dialogs::warning(e.text(), s("提示"), this);
        return;
    }
    if (ADOQuery1.state() == DataSet::Edit || ADOQuery1.state() == DataSet::Insert)
        ADOQuery1.post();
    QSet<QString> present;
    int n = 0;
    // Names are compared in lower case. n ends at the highest OrderID, so after 1,2,5 the new rows
    // get 6,7 and so on.
    for (ADOQuery1.first(); !ADOQuery1.eof(); ADOQuery1.next()) {
        present.insert(ADOQuery1.fieldByName(QStringLiteral("FieldName")).asString().toLower());
        n = std::max(n, int(ADOQuery1.fieldByName(QStringLiteral("OrderID")).asInteger()));
    }
    const int tableType = RzComboBox1->currentIndex();
    const bool master = CheckBox1->isChecked();
    // For a master rule, the list rule's own fields come first, unmarked for saving. They are
    // written at once, so the user can stop before the table columns.
    if (master) {
        for (const QString &name : CJRuleStore::listRuleFields(tableType))
            if (!present.contains(name.toLower())) {
                appendFieldRow(++n, name, false);
                present.insert(name.toLower());
            }
        writeFieldRows();
        if (Dialogs::message(s("是否继续添加数据表的字段？"), s("请确认"), Dialogs::Question, Dialogs::Ok | Dialogs::Cancel,
                             Dialogs::Ok, this) != Dialogs::Ok)
            return;
    }
    const QString excluded = CJRuleStore::excludedFields(tableType, master);
    for (const QString &name : columns) {
        // A name is excluded only where commas surround it in the list, so "ID" does not match
        // inside ",GroupID,". The comparison ignores case.
        if (present.contains(name.toLower()) || excluded.contains(QLatin1Char(',') + name + QLatin1Char(','), Qt::CaseInsensitive))
            continue;
        // Table columns are marked for saving only on a master rule.
        appendFieldRow(++n, name, master);
        present.insert(name.toLower());
    }
    writeFieldRows();
}

void TfrmCJRule::DelRecExecute()
{
    // The deletion stays in the cache until "保存".
    if (ADOQuery1.isActive() && !ADOQuery1.isEmpty())
        ADOQuery1.deleteRecord();
}

void TfrmCJRule::dxBarLargeButton4Click()
{
    // The askSaveFile hook replaces the dialog when it is set.
    QString path = askSaveFile ? askSaveFile(ArchiveFilter) : Prompt::askSaveName(s("设计导出"), QString(), ArchiveFilter);
    if (path.isEmpty())
        return;
    path = CJRuleStore::archiveName(path);
    bool packed = false;
    QString error;
    try {
        packed = store().exportArchive(path, DesignArchivePassword(), &error);
    } catch (const DbError &e) {
        error = e.message();
    }
    if (!packed)
        Dialogs::message(s("采集规则设计信息导出失败！"), s("错误"), Dialogs::Critical, Dialogs::Ok, Dialogs::Ok, this);
}

void TfrmCJRule::dxBarLargeButton5Click()
{
    const QString filter = ArchiveFilter + QStringLiteral(";;") + s("所有文件  (*.*)");
    const QString path = askOpenFile ? askOpenFile(filter) : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (path.isEmpty())
        return;
    // The question defaults to No.
    if (Dialogs::message(s("此操作将会覆盖已有所有的设计信息，是否继续导入？"), s("提示"), Dialogs::Question,
                         Dialogs::Yes | Dialogs::No, Dialogs::No, this) != Dialogs::Yes)
        return;
    // The field query is closed before both tables are replaced.
    ADOQuery1.close();
    QString error;
    const bool imported = store().importArchive(path, DesignArchivePassword(), &error);
    if (!imported) {
        Dialogs::message(s("采集规则设计信息导入失败！") + (error.isEmpty() ? QString() : QLatin1Char('\n') + error), s("错误"),
                         Dialogs::Critical, Dialogs::Ok, Dialogs::Ok, this);
        return;
    }
    // The opened rule is closed only when its ID no longer exists after the import.
    if (FRuleId && !store().exists(FRuleId))
        setRuleOpen(false);
    LoadRuleTree();
    TreeView1->expandAll();
    Dialogs::information(s("采集规则设计信息导入成功！"), s("提示"), this);
}
