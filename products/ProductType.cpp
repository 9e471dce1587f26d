/*
 * Edits the product type tree: the left tree lists types under a fixed root node, and the right
 * form shows the one ProductType row loaded for the selected node. Selecting a node reloads
 * AdoItem and sets FTypeId. UpdateButtons then enables commands from the edit state, whether a row
 * is loaded, and the rights string FRights, which FormShow loads on the first show. Saving checks
 * the typed number and name, posts, rebuilds the tree and reselects the saved type. Deleting first
 * moves the type's products and direct sub-types to a type chosen in a dialog, all inside one
 * transaction.
 */
#include "products/ProductType.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "foundation/forms/SaveOnClose.h"
#include "foundation/forms/ActivationWatch.h"
#include "products/ChooseType.h"
#include "products/TypeTree.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/UiError.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kInfo = QStringLiteral("提示");
}

TfrmProductType::TfrmProductType(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("产品类别"));
    // FormActivate runs inside UiError::guard whenever ActivationWatch reports activation;
    // showEvent calls watchFrame on each show.
    m_activation = new ActivationWatch(this, [this] { UiError::guard([this] { FormActivate(); }); });
    AdoItem = new Query(&DM->ADOConnection1, this);
    AdoItem->setObjectName(QStringLiteral("AdoItem"));

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    dxBarManager1 = new ListToolBar(QStringLiteral("工具栏"));
    v->addWidget(dxBarManager1);
    // Builds one toolbar command. The action is also added to this widget so its shortcut works,
    // and its handler, when given, runs inside UiError::guard; 退出 passes no handler and closes the
    // widget instead.
    const auto command = [this](const char *name, const char *caption, const QKeySequence &key, const char *icon,
                                void (TfrmProductType::*handler)()) {
        QAction *a = dxBarManager1->addCommand(QString::fromLatin1(name), QString::fromUtf8(caption), key,
                                               ListToolBar::themeIcon(QString::fromLatin1(icon)));
        // The shortcut fires only while focus is in this widget or its children, so other open
        // windows using the same keys do not collide with it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        if (handler)
            connect(a, &QAction::triggered, this,
                    [this, handler] { UiError::guard([this, handler] { (this->*handler)(); }); });
        return a;
    };
    bbAdd = command("bbAdd", "新增", QKeySequence(Qt::CTRL | Qt::Key_A), "document-new", &TfrmProductType::bbAddClick);
    bbEdit = command("bbEdit", "修改", QKeySequence(Qt::Key_F7), "accessories-text-editor", &TfrmProductType::bbEditClick);
    bbDel = command("bbDel", "删除", QKeySequence(Qt::CTRL | Qt::Key_D), "edit-delete", &TfrmProductType::bbDelClick);
    bbSave = command("bbSave", "保存", QKeySequence(Qt::CTRL | Qt::Key_S), "document-save", &TfrmProductType::bbSaveClick);
    bbCancel = command("bbCancel", "取消", QKeySequence(Qt::CTRL | Qt::Key_Z), "edit-undo", &TfrmProductType::bbCancelClick);
    bbRefresh = command("bbRefresh", "刷新", QKeySequence(Qt::Key_F5), "view-refresh", &TfrmProductType::bbRefreshClick);
    bbExit = command("bbExit", "退出", QKeySequence(Qt::ALT | Qt::Key_X), "system-log-out", nullptr);
    connect(bbExit, &QAction::triggered, this, &QWidget::close);

    auto *split = new QSplitter;
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    split->addWidget(TreeView1);
    auto *box = new QGroupBox(QStringLiteral("类别详细信息"));
    auto *form = new QFormLayout(box);
    edTypeNO = new QLineEdit;
    edTypeNO->setObjectName(QStringLiteral("edTypeNO"));
    edTypeNO->setToolTip(QStringLiteral("“类别编号”只能由数字或字母构成"));
    // With the input method off, each typed character arrives as a key press that eventFilter can
    // check.
    edTypeNO->setAttribute(Qt::WA_InputMethodEnabled, false);
    edTypeNO->installEventFilter(this);
    edTypeName = new QLineEdit;
    edTypeName->setObjectName(QStringLiteral("edTypeName"));
    edMemo = new QPlainTextEdit;
    edMemo->setObjectName(QStringLiteral("edMemo"));
    form->addRow(QStringLiteral("类别编号："), edTypeNO);
    form->addRow(QStringLiteral("类别名称："), edTypeName);
    form->addRow(QStringLiteral("备注："), edMemo);
    // The bound boxes are written into AdoItem's fields only when commitEdits runs, which saveRow
    // does before it checks the state.
    FieldBinding::bind(edTypeNO, AdoItem, QStringLiteral("TypeNO"));
    FieldBinding::bind(edTypeName, AdoItem, QStringLiteral("TypeName"));
    FieldBinding::bind(edMemo, AdoItem, QStringLiteral("Memo"));
    EnterMovesFocus::install(box);
    split->addWidget(box);
    split->setSizes({300, 400});
    v->addWidget(split, 1);

    // BuildTree blocks this signal while it refills the tree and then calls TreeView1Change
    // itself.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { UiError::guard([this, node] { TreeView1Change(node); }); });
    // Any state change of the row set re-derives the buttons, including one started by typing into
    // a bound box.
    connect(AdoItem, &DataSet::stateChanged, this, [this](DataSet::State s) {
        UpdateButtons(s == DataSet::Edit || s == DataSet::Insert);
    });
    // The type row refuses what the rights take away, whatever asks: a command,
    // a key, a bound box, the question on closing.
    AdoItem->mayChange = [this](DataSet::Change change) { return !Denied(change == DataSet::Deleting ? 2 : 1); };
    // A type being typed is written only by 保存: closing asks first.
    const auto editing = [this] {
        // True only for an open row set in Edit or Insert; askToSaveOnClose uses it to decide
        // whether to ask at all.
        return AdoItem->isActive() && (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert);
    };
    askToSaveOnClose(this, {editing,
                            [this, editing] {
                                UiError::guard([this] { bbSaveClick(); });
                                // bbSaveClick swallows a refusal, so success is judged by whether
                                // the row left Edit or Insert: a refused save returns false with
                                // the row still being edited.
                                return !editing();
                            },
                            [this] { UiError::guard([this] { bbCancelClick(); }); }});

    UiError::guard([this] { BuildTree(); });
}

TfrmProductType::~TfrmProductType() = default;

bool TfrmProductType::IsTypeNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Both tests are needed: isLetterOrNumber also accepts non-ASCII letters and full-width
        // digits, which the limit of 127 rejects. For example "A12" passes and "A-1" fails on the
        // hyphen.
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    }
    return true;
}

void TfrmProductType::BuildTree()
{
    // Without the blocker, clearing and refilling would emit currentItemChanged for passing items
    // and reload the row set for each one.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    // m_root stands for no type: TreeView1Change loads TypeID=0 for it, and bbDelClick refuses it
    // because FTypeId stays "0".
    m_root = new QTreeWidgetItem(QStringList(QStringLiteral("产品类别")));
    TreeView1->addTopLevelItem(m_root);
    TypeTree::fill(DM->ADOConnection1, TreeView1, m_root);
    TreeView1->expandAll();
    // The first type; with no types nothing is selected and the row set stays closed.
    QTreeWidgetItem *first = m_root->childCount() ? m_root->child(0) : nullptr;
    // While blocked, setCurrentItem emits nothing, so the first type is loaded by the explicit
    // call below.
    TreeView1->setCurrentItem(first);
    if (first)
        TreeView1Change(first);
    else {
        // With the row set closed, bbAddClick and bbEditClick do nothing, and 修改 and 删除 stay off.
        AdoItem->close();
        FTypeId = QStringLiteral("0");
        UpdateButtons(false);
    }
}

void TfrmProductType::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // Reset first, so a node whose row is gone keeps "0" and cannot be deleted.
    FTypeId = QStringLiteral("0");
    AdoItem->close();
    if (node == m_root) {
        // The root still opens the row set so that bbAddClick can append a top-level type, whose
        // ParentID then comes from FTypeId "0".
        AdoItem->setSql(QStringLiteral("select * from ProductType Where TypeID=0"));
        AdoItem->open();
    } else {
        AdoItem->setSql(QStringLiteral("select * from ProductType\nwhere TypeID=") + Sql::number(qint64(TypeTree::typeId(node))));
        AdoItem->open();
        // FTypeId follows the loaded row, e.g. "7" for TypeID 7, and becomes the ParentID of the
        // next added type.
        if (!AdoItem->isEmpty())
            FTypeId = QString::number(AdoItem->fieldByName(QStringLiteral("TypeID")).asInteger());
    }
    UpdateButtons(false);
}

void TfrmProductType::UpdateButtons(bool editing)
{
    const bool typeRow = AdoItem->isActive() && !AdoItem->isEmpty();
    // While editing, only 保存 and 取消 are on and the tree is locked, so the row cannot change under
    // the edit; 修改 and 删除 also need a loaded row. Rights are applied last, so they can only switch
    // commands off. For example, when not editing with a row loaded and position 2 denied, 新增 and
    // 修改 stay on and 删除 goes off.
    bbAdd->setEnabled(!editing);
    bbEdit->setEnabled(!editing && typeRow);
    bbDel->setEnabled(!editing && typeRow);
    bbExit->setEnabled(!editing);
    bbRefresh->setEnabled(!editing);
    TreeView1->setEnabled(!editing);
    bbSave->setEnabled(editing);
    bbCancel->setEnabled(editing);
    if (Denied(1)) {
        bbAdd->setEnabled(false);
        bbEdit->setEnabled(false);
    }
    if (Denied(2))
        bbDel->setEnabled(false);
}

bool TfrmProductType::Denied(int position) const
{
    return !RightNotDenied(FRights, position);
}

void TfrmProductType::FormShow()
{
    CurrentModuleName = Caption();
    // FRights stays empty until the first show; Tag selects the module whose rights DM returns,
    // and UpdateButtons runs again so those rights take effect.
    FRights = DM->GetModuleRights(QString::number(Tag));
    UpdateButtons(false);
    TDM::ActivateIme(CurrentImeName);
}

void TfrmProductType::FormActivate()
{
    // While this form is active, DM's print dataset is this type row and no master dataset is set.
    DM->dsPrintItem = AdoItem;
    DM->dsMaster = nullptr;
    CurrentModuleName = Caption();
}

void TfrmProductType::bbAddClick()
{
    if (!AdoItem->isActive())
        return;
    AdoItem->append();
    // The new type goes under the selected node: with TypeID 7 selected its ParentID is 7, and
    // under the root it is 0.
    AdoItem->fieldByName(QStringLiteral("ParentID")).setValue(FTypeId.toInt());
    UpdateButtons(true);
    edTypeNO->setFocus();
}

void TfrmProductType::bbEditClick()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    AdoItem->edit();
    edTypeNO->setFocus();
    edTypeNO->selectAll();
    UpdateButtons(true);
}

void TfrmProductType::commitEdits()
{
    // findChildren searches recursively, so every binding made in the constructor is committed.
    for (FieldBinding *b : findChildren<FieldBinding *>())
        b->commit();
}

void TfrmProductType::refuse(const QString &text, QWidget *focus)
{
    Dialogs::message(text, kInfo, Dialogs::Information, Dialogs::Ok, Dialogs::Ok, this);
    focus->setFocus();
    // The throw ends the caller's sequence of checks; bbSaveClick catches it, so the row stays in
    // Edit or Insert.
    throw AbortOperation();
}

void TfrmProductType::bbSaveClick()
{
    try {
        saveRow();
    } catch (const AbortOperation &) {
        // A check said why; the row stays in edit state.
    }
}

void TfrmProductType::saveRow()
{
    // Read before committing: a committed edit reshows the row in the others.
    const QString number = edTypeNO->text().trimmed();
    const QString name = edTypeName->text().trimmed();
    commitEdits();
    // There is nothing to save unless the row is being edited or inserted.
    if (AdoItem->state() != DataSet::Edit && AdoItem->state() != DataSet::Insert)
        return;
    if (number.isEmpty())
        refuse(QStringLiteral("类别编号不能为空！"), edTypeNO);
    if (name.isEmpty())
        refuse(QStringLiteral("类别名称不能为空！"), edTypeName);
    // Pasted text passes the key filter; the tree finds a type by a plain number only.
    if (!IsTypeNumber(number))
        refuse(QStringLiteral("“类别编号”只能由数字或字母构成"), edTypeNO);
    // One query finds rows that clash on number or name. own is the row's TypeID when editing and
    // empty when inserting, so on insert any match refuses. For example, editing TypeID 5 is
    // refused if rows 5 and 9 come back, and passes if only 5 does.
    const auto rows = DM->ADOConnection1.column(QStringLiteral("SELECT TypeID FROM ProductType\nwhere TypeNO=")
                                                + Sql::quote(number) + QStringLiteral(" Or TypeName=") + Sql::quote(name));
    const QString own = AdoItem->state() == DataSet::Insert
        ? QString()
        : QString::number(AdoItem->fieldByName(QStringLiteral("TypeID")).asInteger());
    for (const QString &id : rows) {
        if (id != own)
            refuse(QStringLiteral("输入的类别已存在，类别的编号及名称都不能重复！"), edTypeNO);
    }
    // The trimmed values replace what the boxes committed, so the stored number and name carry no
    // surrounding spaces.
    AdoItem->fieldByName(QStringLiteral("TypeNO")).setValue(number);
    AdoItem->fieldByName(QStringLiteral("TypeName")).setValue(name);
    AdoItem->post();
    // The TypeID is read after post so that the type can be found again in the rebuilt tree.
    const int saved = int(AdoItem->fieldByName(QStringLiteral("TypeID")).asInteger());
    UpdateButtons(false);
    // BuildTree selects the first type; the saved type is then reselected if the rebuilt tree
    // contains it.
    BuildTree();
    if (QTreeWidgetItem *node = TypeTree::find(TreeView1, saved)) {
        TreeView1->setCurrentItem(node);
        TreeView1Change(node);
    }
}

void TfrmProductType::bbCancelClick()
{
    // Cancel is skipped outside Edit or Insert, but the buttons are reset in every case.
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->cancel();
    UpdateButtons(false);
}

void TfrmProductType::bbRefreshClick()
{
    BuildTree();
    UpdateButtons(false);
}

void TfrmProductType::bbDelClick()
{
    // Deletion needs the delete right, a real type (not the root, whose FTypeId is "0") and a
    // loaded row.
    if (Denied(2) || FTypeId == QStringLiteral("0") || !AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const QString table = QStringLiteral("ProductType");
    const QString id = Sql::number(FTypeId);
    auto &c = DM->ADOConnection1;
    TfrmChooseType dlg(this);
    dlg.TypeTable = table;
    // The dialog gets, as ExcludedIds, what DM->GetIdWithChildren returns for this TypeID, and as
    // its default the name of this type's parent, found by the subquery.
    dlg.ExcludedIds = DM->GetIdWithChildren(QStringLiteral("TypeID"), id, table);
    dlg.DefaultTypeName = c.scalar(QStringLiteral("SELECT TypeName FROM ") + table + QStringLiteral(" WHERE TypeID IN \n(SELECT ParentID FROM ")
                                   + table + QStringLiteral(" WHERE TypeID = ") + id + QStringLiteral(")"))
                              .toString();
    const QString typeName = AdoItem->fieldByName(QStringLiteral("TypeName")).asString();
    // Edit1 shows the name of the type being deleted; a rejected dialog changes nothing.
    dlg.Edit1->setText(typeName);
    if (dlg.exec() != QDialog::Accepted)
        return;
    {
        Transaction tx(c);
        // The target is looked up by the name chosen in ComboBox1; a name with no row gives 0, so
        // the products and sub-types go to the top level.
        const QVariant target = c.scalar(QStringLiteral("SELECT TypeID FROM ProductType WHERE TypeName = ")
                                         + Sql::quote(dlg.ComboBox1->currentText()));
        const QString to = Sql::number(qint64(target.isValid() ? target.toLongLong() : 0));
        // Products and direct sub-types are re-pointed before the DELETE so nothing keeps the
        // removed TypeID; deeper sub-types keep their own parents and move along with them.
        c.exec(QStringLiteral("UPDATE Product SET TypeID = ") + to + QStringLiteral("\nWHERE TypeID = ") + id);
        c.exec(QStringLiteral("UPDATE ProductType SET ParentID = ") + to + QStringLiteral("\nWHERE ParentID = ") + id);
        DM->WriteOperationLog(Caption(), QStringLiteral("删除 [") + typeName + QStringLiteral("]"));
        c.exec(QStringLiteral("DELETE FROM ProductType WHERE TypeID = ") + id);
        // The statements are committed together only after all of them ran; an exception skips the
        // commit.
        tx.commit();
    }
    // The tree is rebuilt after the transaction scope closes, which selects the first type again.
    BuildTree();
}

void TfrmProductType::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only on the first show, so the rights are read once; watchFrame runs on every
    // show.
    if (!m_shown) {
        m_shown = true;
        UiError::guard([this] { FormShow(); });
    }
    m_activation->watchFrame();
}

bool TfrmProductType::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edTypeNO && event->type() == QEvent::KeyPress) {
        // Letters, digits and the editing keys; pasted text comes through Ctrl+V unfiltered.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys with no text, such as the arrows and Delete, and Ctrl combinations pass untouched.
        // Ctrl+V can therefore paste anything, which is why saveRow checks IsTypeNumber again.
        if (!text.isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            const QChar ch = text.at(0);
            // Backspace (8), Tab (9) and Enter (13) stay allowed so the box can still be edited
            // and left. Any other character is swallowed by returning true: "-" or a space is
            // dropped, while "a" passes.
            const bool allowed = (ch.unicode() < 128 && ch.isLetterOrNumber()) || ch.unicode() == 8 || ch.unicode() == 9
                || ch.unicode() == 13;
            if (!allowed)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
