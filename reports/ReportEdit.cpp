/*
 * A report design editor: the left tree holds groups at the top level and reports under them, read
 * from ReportStore, and selecting a report opens it. An open report puts its front and back
 * statements in the two text boxes, has TCustomClass build its condition controls on a scroll
 * surface, and shows their ReportConfig rows in the grid through ADOQuery1 in batch mode. Moves,
 * attribute edits and statement edits stay in memory until saveReport writes them in one
 * transaction and rebuilds the surface. rememberSaved records what was last saved so that
 * hasPendingChanges can compare against it. Selecting another node, adding a node and closing the
 * window all go through leaveOpenReport, which can save the open report, discard its grid edits or
 * keep it open.
 */
#include "reports/ReportEdit.h"
#include "foundation/DataModule.h"
#include "foundation/forms/SaveOnClose.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include "reports/CType.h"
#include "reports/CustomUnit.h"
#include "reports/ReportStore.h"
#include "reports/uDrag.h"
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// Each tree item carries its node id and its father's id, as read from ReportStore.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFatherRole = Qt::UserRole + 1;
// Used by both the export and the import dialogs; export appends .qzv when the chosen name lacks
// it.
const QString kFilter = QStringLiteral("报表设计信息格式 (*.qzv)");
} // namespace

TfrmReportEdit::TfrmReportEdit(QWidget *parent)
    : QWidget(parent), m_runner(DM->ADOConnection1)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("编辑报表"));
    ADOQuery1.setConnection(&DM->ADOConnection1);
    // Batch mode keeps grid edits inside the query until applyUpdates. This lets saveReport write
    // them inside its transaction and lets cancelUpdates drop them.
    ADOQuery1.setBatchMode(true);
    ADOQuery1.setUpdateTable(QStringLiteral("ReportConfig"));
    // The control rows have no key of their own; a control's name is unique in its report.
    ADOQuery1.setKeyFields({QStringLiteral("GroupID"), QStringLiteral("KJName")});

    auto *bar = new QToolBar(this);
    // Makes a toolbar action whose tooltip falls back to its caption. The member function runs
    // inside UiError::guard, so an exception does not leave the slot unhandled.
    auto add = [&](const QString &caption, void (TfrmReportEdit::*slot)(), const QString &hint = {},
                   const QKeySequence &key = {}) {
        QAction *a = bar->addAction(caption);
        a->setToolTip(hint.isEmpty() ? caption : hint);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { UiError::guard([&] { (this->*slot)(); }); });
        return a;
    };
    add(QStringLiteral("设计导入"), &TfrmReportEdit::dxBarLargeButton5Click,
        QStringLiteral("从文件导入报表设计，并替代当前所有的设计"));
    add(QStringLiteral("设计导出"), &TfrmReportEdit::dxBarLargeButton4Click, QStringLiteral("导出当前所有的报表设计"));
    bar->addSeparator();
    QAction *newR = add(QStringLiteral("新增报表"), &TfrmReportEdit::NewRExecute);
    QAction *reR = add(QStringLiteral("报表更名"), &TfrmReportEdit::ReRExecute);
    QAction *delR = add(QStringLiteral("删除报表"), &TfrmReportEdit::DelRExecute);
    bar->addSeparator();
    add(QStringLiteral("增加组件"), &TfrmReportEdit::AddCExecute);
    add(QStringLiteral("删除组件"), &TfrmReportEdit::RemoveCExecute);
    bar->addSeparator();
    add(QStringLiteral("保存"), &TfrmReportEdit::SaveExecute, {}, QKeySequence(QStringLiteral("Ctrl+S")));
    add(QStringLiteral("取消"), &TfrmReportEdit::UndelBtnExecute);
    bar->addSeparator();
    // Exit is connected straight to close, so leaving this way still passes through the
    // askToSaveOnClose hooks.
    QAction *exit = bar->addAction(QStringLiteral("退出"));
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PopupMenu1 = new QMenu(this);
    // These popup entries trigger the toolbar actions, so both routes reach the same guarded
    // handler.
    m_newReport = PopupMenu1->addAction(newR->text());
    connect(m_newReport, &QAction::triggered, newR, &QAction::trigger);
    m_delReport = PopupMenu1->addAction(delR->text());
    connect(m_delReport, &QAction::triggered, delR, &QAction::trigger);
    m_renameReport = PopupMenu1->addAction(reR->text());
    connect(m_renameReport, &QAction::triggered, reR, &QAction::trigger);
    PopupMenu1->addSeparator();
    m_addGroup = PopupMenu1->addAction(QStringLiteral("增加分组"));
    connect(m_addGroup, &QAction::triggered, this, [this] { UiError::guard([this] { AddGroup1Click(); }); });
    m_delGroup = PopupMenu1->addAction(QStringLiteral("删除分组"));
    m_renameGroup = PopupMenu1->addAction(QStringLiteral("更名分组"));
    PopupMenu1->addSeparator();
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, &TfrmReportEdit::TreeView1ContextPopup);
    // reloadTree's clear and insertions also change the current item; m_loading makes
    // TreeView1Change ignore those changes.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { UiError::guard([this] { TreeView1Change(); }); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { UiError::guard([&] { TreeView1DblClick(item); }); });
    // Setting text and data while loading also emits itemChanged; TreeView1Edited skips those
    // through m_loading, so only user renames are written.
    connect(TreeView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { UiError::guard([&] { TreeView1Edited(item); }); });

    Panel1 = new QWidget;
    Panel1->setAutoFillBackground(true);
    Panel1->setPalette(QPalette(Qt::white));
    Panel1->setLayout(new QVBoxLayout);
    Panel1->layout()->setContentsMargins(0, 0, 0, 0);
    DBGridEh1 = new DataGrid;
    DBGridEh1->setEnterMovesToNextCell(true);
    DBGridEh1->setDataSet(&ADOQuery1);
    Memo1 = new QPlainTextEdit;
    Memo2 = new QPlainTextEdit;
    for (QPlainTextEdit *m : {Memo1, Memo2}) {
        m->setFont(QFont(QStringLiteral("宋体")));
        // Typing goes into the report that is open: with none, nothing is taken.
        m->setReadOnly(true);
    }
    Memo1->setPlaceholderText(QStringLiteral("前段SQL，如 SELECT * FROM [Order]：在左边选中一个报表后输入"));
    Memo2->setPlaceholderText(QStringLiteral("后段SQL，如 ORDER BY OrderDate（可以为空）：在左边选中一个报表后输入"));

    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(Panel1);
    right->addWidget(DBGridEh1);
    right->addWidget(Memo1);
    right->addWidget(Memo2);
    right->setStretchFactor(0, 3);
    auto *main = new QSplitter(Qt::Horizontal);
    main->addWidget(TreeView1);
    main->addWidget(right);
    main->setStretchFactor(1, 4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(main);

    // The dialogs are held as callables and the commands call them. askName proposes "NewName" and
    // returns an empty string when cancelled, which AddTreeItem treats as "do nothing".
    askName = [this](const QString &prompt) {
        return QInputDialog::getText(this, QString(), prompt, QLineEdit::Normal, QStringLiteral("NewName"));
    };
    // True only when the kind dialog is accepted; AddCExecute then reads ChosenKind.
    chooseKind = [this] {
        TfrmCType d(this);
        return d.exec() == QDialog::Accepted;
    };
    chooseExportFile = [this] { return QFileDialog::getSaveFileName(this, QString(), QString(), kFilter); };
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(),
                                            kFilter + QStringLiteral(";;所有文件  (*.*)"));
    };

    // Places, attributes and statements are written only by "保存": closing asks first.
    askToSaveOnClose(this, {[this] { return hasPendingChanges(); },
                            [this] { return UiError::guard([this] { saveReport(); }) && !hasPendingChanges(); },
                            [this] {
                                if (ADOQuery1.isActive())
                                    ADOQuery1.cancelUpdates();
                            }});
    // The tree is loaded before any report is open. The selection made below then goes through
    // TreeView1Change like a user's click.
    reloadTree();
    // The second node is normally the first group's first report.
    QTreeWidgetItemIterator it(TreeView1);
    // The iterator walks depth first. The second item is the first group's first report when that
    // group has one; otherwise it is the next group, and selecting a group opens nothing.
    if (*it && *(++it))
        TreeView1->setCurrentItem(*it);
}

TfrmReportEdit::~TfrmReportEdit()
{
    // Releasing FCustom in the body means it is gone before the base QWidget destructor deletes
    // the child widgets.
    FCustom.reset();
    // The grid goes before the query it shows.
    delete DBGridEh1;
}

void TfrmReportEdit::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// Gives x,y,width,height and then a label's text. A label at 10,20 sized 80×24 reading "日期" gives
// "10,20,80,24,日期", while any other control ends at the last comma. Comparing these strings shows
// moves, resizes and caption changes.
QString TfrmReportEdit::placeText(const QWidget *control)
{
    const auto *label = qobject_cast<const QLabel *>(control);
    return QStringLiteral("%1,%2,%3,%4,").arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height())
           + (label ? label->text() : QString());
}

// Taken after each open, save or rebuild. Entries are keyed by objectName, so two controls with
// the same name share one entry.
void TfrmReportEdit::rememberSaved()
{
    m_savedFrontSql = Memo1->toPlainText();
    m_savedLastSql = Memo2->toPlainText();
    m_savedPlaces.clear();
    if (FCustom)
        for (const QWidget *c : FCustom->controls())
            if (c)
                m_savedPlaces.insert(c->objectName(), placeText(c));
}

// Only an open report can be pending. It is pending when the query is mid-edit or holds unapplied
// updates, when either statement differs from its saved text, or when any control's place string
// differs. A control missing from m_savedPlaces compares against an empty string and so counts as
// changed.
bool TfrmReportEdit::hasPendingChanges() const
{
    if (FCurrentReportId == 0 || !FCustom)
        return false;
    if (ADOQuery1.isActive()
        && (ADOQuery1.state() == DataSet::Edit || ADOQuery1.state() == DataSet::Insert || ADOQuery1.hasPendingUpdates()))
        return true;
    if (Memo1->toPlainText() != m_savedFrontSql || Memo2->toPlainText() != m_savedLastSql)
        return true;
    for (const QWidget *c : FCustom->controls())
        if (c && m_savedPlaces.value(c->objectName()) != placeText(c))
            return true;
    return false;
}

void TfrmReportEdit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Inside an MDI area the frame opens maximized; otherwise the widget is shown as is.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->showMaximized();
}

QTreeWidgetItem *TfrmReportEdit::selectedNode() const
{
    return TreeView1->currentItem();
}

// Recursive: parentId 0 yields the groups and each node's id yields its children. Items are
// editable so that ReRExecute's editItem can rename them in place.
void TfrmReportEdit::LoadReportTree(int parentId, int depth, QTreeWidgetItem *parentNode)
{
    for (const ReportStore::Node &n : ReportStore::children(DM->ADOConnection1, parentId)) {
        auto *item = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(TreeView1);
        item->setText(0, n.name);
        item->setData(0, kIdRole, n.id);
        item->setData(0, kFatherRole, n.fatherId);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (n.id != parentId)   // a row naming itself as its group would never end
            LoadReportTree(n.id, depth + 1, item);
    }
}

void TfrmReportEdit::reloadTree()
{
    // Both tree handlers return early while this flag is set, because clear and insertion emit the
    // signals they listen to.
    m_loading = true;
    TreeView1->clear();
    LoadReportTree(0, 0, nullptr);
    m_loading = false;
}

void TfrmReportEdit::TreeView1Change()
{
    if (m_loading)
        return;
    QTreeWidgetItem *node = selectedNode();
    const int id = node ? node->data(0, kIdRole).toInt() : 0;
    // The selected report is the open one: what is typed goes into it.
    const int report = node && node->parent() ? id : 0;
    // Moving off the open report asks first. Cancel, or a save that failed or left changes, puts
    // the selection back on the open report.
    if (report != FCurrentReportId && !leaveOpenReport()) {
        selectNode(FCurrentReportId);
        return;
    }
    // This records every accepted selection, whether group or report; DelRExecute deletes this
    // node.
    FSelectedNodeId = id;
    // Reselecting the open report keeps everything typed into it.
    if (report == FCurrentReportId)
        return;
    if (report)
        OpenReport(report);
    else
        closeReport();
}

bool TfrmReportEdit::leaveOpenReport()
{
    commitTyping(this);
    if (!hasPendingChanges())
        return true;
    // Yes saves and lets the caller go on only when nothing remains pending. No drops only the
    // query's unapplied updates. Cancel or closing the box keeps the report open.
    switch (Dialogs::message(QStringLiteral("是否保存对报表 [") + m_openName + QStringLiteral("] 的更改？"),
                             QStringLiteral("Tollan网店管理系统"), Dialogs::Warning,
                             Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes, this)) {
    case Dialogs::Yes: return UiError::guard([this] { saveReport(); }) && !hasPendingChanges();
    case Dialogs::No:
        if (ADOQuery1.isActive())
            ADOQuery1.cancelUpdates();
        return true;
    default: return false;
    }
}

void TfrmReportEdit::selectNode(int id)
{
    // The blocker stops the restored selection from re-entering TreeView1Change. An id that is not
    // found, such as 0 after closeReport, clears the selection and FSelectedNodeId.
    const QSignalBlocker block(TreeView1);
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(TreeView1); *it && !found; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id)
            found = *it;
    TreeView1->setCurrentItem(found);
    FSelectedNodeId = found ? id : 0;
}

// Right-clicking a node also selects it, which may bring the save question. The commands are
// enabled by level: a group enables new-report and the group entries, and a report enables delete
// and rename. Empty space offers only 增加分组, and only when the tree is empty.
void TfrmReportEdit::TreeView1ContextPopup(const QPoint &pos)
{
    QTreeWidgetItem *node = TreeView1->itemAt(pos);
    if (!node) {
        // A new database has no group yet: the first one is made here.
        if (TreeView1->topLevelItemCount() > 0)
            return;
        for (QAction *a : PopupMenu1->actions())
            a->setEnabled(a == m_addGroup);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
        return;
    }
    TreeView1->setCurrentItem(node);
    const bool group = !node->parent();
    const bool report = node->parent() && !node->parent()->parent();
    if (group || report) {
        for (QAction *a : {m_newReport, m_addGroup, m_delGroup, m_renameGroup})
            a->setEnabled(group);
        for (QAction *a : {m_delReport, m_renameReport})
            a->setEnabled(report);
    }
    PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(pos));
}

// Returns the new node's id, or 0 when the user stayed on the open report or entered no name.
// Selecting the new node sends it through TreeView1Change, which opens it when it is a report.
int TfrmReportEdit::AddTreeItem(int fatherId, const QString &prompt)
{
    // The open report's changes first: the new node is selected.
    if (!leaveOpenReport())
        return 0;
    const QString name = askName(prompt);
    if (name.isEmpty())
        return 0;
    const int id = ReportStore::addNode(DM->ADOConnection1, fatherId, name);
    reloadTree();
    if (QTreeWidgetItem *father = nullptr; fatherId != 0) {
        for (QTreeWidgetItemIterator it(TreeView1); *it && !father; ++it)
            if ((*it)->data(0, kIdRole).toInt() == fatherId)
                father = *it;
        if (father)
            father->setExpanded(true);
    }
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id) {
            TreeView1->setCurrentItem(*it);
            break;
        }
    return id;
}

void TfrmReportEdit::AddGroup1Click()
{
    AddTreeItem(0, QStringLiteral("请输入组名："));
}

// Climbs to the top-level ancestor, so a selected report gives its group and no selection gives 0.
int TfrmReportEdit::selectedGroupId() const
{
    const QTreeWidgetItem *node = selectedNode();
    while (node && node->parent())
        node = node->parent();
    return node ? node->data(0, kIdRole).toInt() : 0;
}

// When the tree has groups but none is selected, the user is told to choose one. On an empty tree
// a group is asked for first, and cancelling that name also cancels the report.
void TfrmReportEdit::NewRExecute()
{
    int group = selectedGroupId();
    if (group == 0 && TreeView1->topLevelItemCount() > 0) {
        Dialogs::information(QStringLiteral("请先在左边选中新报表所在的分组。"), QStringLiteral("提示"), this);
        return;
    }
    // A report lives in a group: on an empty tree the group comes first.
    if (group == 0)
        group = AddTreeItem(0, QStringLiteral("还没有报表分组。请先输入新报表所在的组名："));
    if (group != 0)
        AddTreeItem(group, QStringLiteral("请输入报表名："));
}

// Inline editing starts here. Committing the edit emits itemChanged, and TreeView1Edited writes
// the name; groups can be renamed this way too.
void TfrmReportEdit::ReRExecute()
{
    if (QTreeWidgetItem *node = selectedNode())
        TreeView1->editItem(node);
}

void TfrmReportEdit::TreeView1Edited(QTreeWidgetItem *item)
{
    if (m_loading || !item)
        return;
    ReportStore::renameNode(DM->ADOConnection1, item->data(0, kIdRole).toInt(), item->text(0));
}

void TfrmReportEdit::TreeView1DblClick(QTreeWidgetItem *item)
{
    // The click before it has opened the report; what was typed stays.
    if (!item || !item->parent() || item->data(0, kIdRole).toInt() == FCurrentReportId)
        return;
    OpenReport(item->data(0, kIdRole).toInt());
}

// If loadReport fails, the previously open report stays as it was. Otherwise the statements become
// writable and BuildDesignSurface builds the controls and takes the saved snapshot.
void TfrmReportEdit::OpenReport(int id)
{
    ReportStore::Report r;
    if (!ReportStore::loadReport(DM->ADOConnection1, id, r))
        return;
    FCurrentReportId = r.id;
    m_openName = r.name;
    Memo1->setPlainText(r.frontSql);
    Memo2->setPlainText(r.lastSql);
    for (QPlainTextEdit *m : {Memo1, Memo2})
        m->setReadOnly(false);
    BuildDesignSurface();
}

// The old TCustomClass is released before its scroll area is deleted. The fixed minimum size of
// 1200×800 makes the area scroll whenever it is smaller.
void TfrmReportEdit::RecreateScrollBox()
{
    FCustom.reset();
    delete ScrollBox1;
    ScrollBox1 = new QScrollArea(Panel1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    m_surface = new QWidget;
    m_surface->setAutoFillBackground(true);
    m_surface->setPalette(QPalette(Qt::white));
    m_surface->setMinimumSize(1200, 800);
    ScrollBox1->setWidget(m_surface);
    Panel1->layout()->addWidget(ScrollBox1);
}

// Every column is hidden first. The listed fields are then shown in the table's order at positions
// 0, 1, 2 and so on; a field the query lacks is skipped without leaving a gap.
void TfrmReportEdit::setUpGrid()
{
    struct Col {
        const char *field, *title;
        int width;
    };
    static const Col cols[] = {{"KJName", "组件名称", 103}, {"CS", "条件字段/标签名称", 108},
                               {"KJLeft", "Left", 45},      {"KJTop", "Top", 44},
                               {"KJHeight", "高度", 40},    {"KJWidth", "宽度", 43},
                               {"IsNum", "数值", 40},       {"OperSign", "符号", 35},
                               {"Default", "默认值", 100}};
    for (int i = 0; i < DBGridEh1->columnCount(); ++i)
        DBGridEh1->column(i).setVisible(false);
    int position = 0;
    for (const Col &c : cols) {
        DataGridColumn *col = DBGridEh1->findColumn(QString::fromLatin1(c.field));
        if (!col)
            continue;
        col->setTitle(QString::fromUtf8(c.title)).setWidth(c.width).setVisible(true);
        DBGridEh1->moveColumn(col->index(), position++);
    }
    if (DataGridColumn *c = DBGridEh1->findColumn(QStringLiteral("IsNum")))
        c->setCheckBox(true);
    if (DataGridColumn *c = DBGridEh1->findColumn(QStringLiteral("OperSign")))
        c->setPickList({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                        QStringLiteral(">=")});
}

// The order matters. The surface is made fresh, the query is reopened on this report's rows, and
// the grid is set up on the new columns. Clicks on controls then move the grid, the controls are
// built draggable, and finally the snapshot is taken so the freshly built state counts as
// unchanged.
void TfrmReportEdit::BuildDesignSurface()
{
    RecreateScrollBox();
    FCustom = std::make_unique<TCustomClass>(DM->ADOConnection1, m_runner);
    ADOQuery1.close();
    // Only the integer id is put into the statement; the rows come back ordered by kind, then
    // name.
    ADOQuery1.setSql(QStringLiteral("select * from ReportConfig\nwhere GroupID=%1 order by KindID,KJName").arg(FCurrentReportId));
    ADOQuery1.open();
    setUpGrid();
    FCustom->FOnControlClick = [this](QWidget *w) { LocateControlRow(w); };
    FCustom->BuildControls(FCurrentReportId, m_surface);
    FCustom->SetDragging(true);
    rememberSaved();
}

// Moves the grid to the clicked control's row, matching the name without regard to case.
void TfrmReportEdit::LocateControlRow(QWidget *sender)
{
    if (ADOQuery1.isActive())
        ADOQuery1.locate(QStringLiteral("KJName"), {sender->objectName()}, DataSet::CaseInsensitive);
}

// Setting FCurrentReportId to 0 makes hasPendingChanges false and the text boxes read-only again.
void TfrmReportEdit::closeReport()
{
    FCustom.reset();
    delete ScrollBox1;
    ScrollBox1 = nullptr;
    m_surface = nullptr;
    ADOQuery1.close();
    Memo1->clear();
    Memo2->clear();
    for (QPlainTextEdit *m : {Memo1, Memo2})
        m->setReadOnly(true);
    FCurrentReportId = 0;
    m_openName.clear();
}

// Deletes whichever node is selected, group or report. The open report is closed and the tree
// reread whichever node went.
void TfrmReportEdit::DelRExecute()
{
    if (FSelectedNodeId == 0 || !selectedNode())
        return;
    if (!Dialogs::confirm(QStringLiteral("确实要删除当前组及其包括的报表吗？")))
        return;
    const int id = FSelectedNodeId;
    ReportStore::deleteNode(DM->ADOConnection1, id);
    closeReport();
    FSelectedNodeId = 0;
    reloadTree();
}

void TfrmReportEdit::AddCExecute()
{
    if (FCurrentReportId == 0 || !FCustom)
        return;
    if (!chooseKind())
        return;
    // The new control's row is written at once: its place as made is no change.
    if (QWidget *added = FCustom->AddControl(FCurrentReportId, ChosenKind, m_surface))
        m_savedPlaces.insert(added->objectName(), placeText(added));
    // applyUpdates also writes any grid edits already held in the batch. Reopening the query makes
    // the new row appear in the grid.
    ADOQuery1.applyUpdates();
    ADOQuery1.close();
    ADOQuery1.open();
}

void TfrmReportEdit::RemoveCExecute()
{
    if (FCurrentReportId == 0 || !FCustom)
        return;
    FCustom->DeleteControl();
    // The query is reopened after applying, so the removed control's row leaves the grid.
    ADOQuery1.applyUpdates();
    ADOQuery1.close();
    ADOQuery1.open();
}

void TfrmReportEdit::SaveExecute()
{
    // With no open report, nothing is written and the user is told why.
    if (FCurrentReportId == 0 || !FCustom) {
        Dialogs::information(QStringLiteral("没有打开的报表，什么也没有保存：请先在左边选中一个报表。"), QStringLiteral("提示"), this);
        return;
    }
    saveReport();
    Dialogs::information(savedText(), QStringLiteral("提示"), this);
}

void TfrmReportEdit::saveReport()
{
    // A row still being edited is posted first so that it joins the batch written below.
    if (ADOQuery1.state() == DataSet::Edit || ADOQuery1.state() == DataSet::Insert)
        ADOQuery1.post();
    {
        // Places, attributes and statements go together or not at all.
        Transaction t(DM->ADOConnection1);
        FCustom->SavePositions(FCurrentReportId);
        ADOQuery1.applyUpdates();
        ReportStore::saveSql(DM->ADOConnection1, FCurrentReportId, Memo1->toPlainText(), Memo2->toPlainText());
        t.commit();
    }
    // Rebuilding reloads the stored state and resets the snapshot, so hasPendingChanges is false
    // after a full save.
    BuildDesignSurface();
}

QString TfrmReportEdit::savedText() const
{
    const int controls = FCustom ? int(FCustom->controls().size()) : 0;
    // A report named "销售" with three controls gives "报表“销售”已保存：前段SQL、后段SQL和3个条件组件。"; notes on an
    // empty front statement and on the roles follow.
    QString text = QStringLiteral("报表“%1”已保存：前段SQL、后段SQL和%2个条件组件。").arg(m_openName).arg(controls);
    if (Memo1->toPlainText().trimmed().isEmpty())
        text += QStringLiteral("\n前段SQL是空的，这个报表还不能查询。");
    // Lists the roles allowed to run this report; an empty list adds the steps needed to grant it.
    const QStringList roles = ReportStore::runnerRoles(DM->ADOConnection1, FCurrentReportId);
    if (roles.isEmpty())
        text += QStringLiteral("\n还没有角色可以运行它：在“系统 → 角色管理”中选中角色，按“刷新”，在“报表查询”页勾选这个报表的“启用”，"
                               "再按“保存”，它才会出现在该角色的用户的“报表 → 报表查询”里。");
    else
        text += QStringLiteral("\n可以在“报表 → 报表查询”中运行它的角色：%1。").arg(roles.join(QStringLiteral("、")));
    return text;
}

void TfrmReportEdit::UndelBtnExecute()
{
    QTreeWidgetItem *node = selectedNode();
    // This needs an active query and a selected report node; a selected group does nothing.
    if (!ADOQuery1.isActive() || !node || !node->parent())
        return;
    ADOQuery1.cancelUpdates();
    // After the grid edits are dropped, reopening from the store also resets the statements and
    // control places.
    OpenReport(node->data(0, kIdRole).toInt());
}

void TfrmReportEdit::dxBarLargeButton4Click()
{
    QString name = chooseExportFile();
    if (name.isEmpty())
        return;
    // The check is for ".QZV" anywhere in the upper-cased name, so "designs" becomes "designs.qzv"
    // while "a.qzv.bak" stays as it is.
    if (!name.toUpper().contains(QLatin1String(".QZV")))
        name += QStringLiteral(".qzv");
    QString error;
    if (!ReportStore::exportDesigns(DM->ADOConnection1, name, &error))
        Dialogs::message(QStringLiteral("报表设计信息导出失败！") + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error),
                         QStringLiteral("错误"), Dialogs::Critical, Dialogs::Ok);
}

void TfrmReportEdit::dxBarLargeButton5Click()
{
    const QString name = chooseImportFile();
    if (name.isEmpty())
        return;
    // The confirmation defaults to No, because the import replaces every stored design.
    if (Dialogs::message(QStringLiteral("此操作将会覆盖已有所有的设计信息，是否继续导入？"), QStringLiteral("提示"),
                         Dialogs::Question, Dialogs::Yes | Dialogs::No, Dialogs::No)
        != Dialogs::Yes)
        return;
    QString error;
    if (!ReportStore::importDesigns(DM->ADOConnection1, name, &error)) {
        Dialogs::message(QStringLiteral("报表设计信息导入失败！") + (error.isEmpty() ? QString() : QStringLiteral("\r\n") + error),
                         QStringLiteral("错误"), Dialogs::Critical, Dialogs::Ok);
        return;
    }
    // After a successful import, the open report and the selection are dropped and the tree is
    // reread fully expanded.
    closeReport();
    FSelectedNodeId = 0;
    reloadTree();
    TreeView1->expandAll();
    Dialogs::message(QStringLiteral("报表设计信息导入成功！"), QStringLiteral("提示"), Dialogs::Information, Dialogs::Ok);
}
