#include "foundation/forms/Base1.h"
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

QString Base1SQL;

TfrmBase1::TfrmBase1(QWidget *parent)
    : TfrmBase1(Base1SQL, 0, parent)
{
}

TfrmBase1::TfrmBase1(int moduleNO, QWidget *parent)
    : TfrmBase1(Base1SQL, moduleNO, parent)
{
}

TfrmBase1::TfrmBase1(QString &sqlOverride, int moduleNO, QWidget *parent)
    : ListFormBase(ListKind::Editable, sqlOverride, moduleNO, parent)
{
    StatusPanel1->setText(QStringLiteral("[Ctrl+A：新增]  [F7：修改]  [Ctrl+D：删除]  [Ctrl+S：保存]  [Ctrl+Z：取消]  "
                                         "[F5：刷新]  [Ctrl+F：查找记录]  [Ctrl+P：打印]..."));
    DBGrid1->setMultiSelect(true);

    auto wire = [this](QAction *a, void (TfrmBase1::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
    };
    wire(bbAdd, &TfrmBase1::bbAddClick);
    wire(bbEdit, &TfrmBase1::bbEditClick);
    wire(bbDel, &TfrmBase1::bbDelClick);
    wire(bbSave, &TfrmBase1::bbSaveClick);
    wire(bbCancel, &TfrmBase1::bbCancelClick);
    connect(AdoItem, &DataSet::stateChanged, this, [this] { run([this] { DataSource1StateChange(); }); });
    AdoItem->mayChange = [this](DataSet::Change change) { return change == DataSet::Deleting ? DeleteRight() : AddRight(); };

    // Cell editors live on the viewports of the grid and of its frozen overlay
    // (the filter row's editors on those of the headers are no cell editors).
    for (QAbstractItemView *v : cellViews())
        v->viewport()->installEventFilter(this);
}

TfrmBase1::~TfrmBase1()
{
    // The boxes still hand on their typing while the window is taken down: a
    // window on its way out changes nothing (and asks no override that is gone).
    AdoItem->mayChange = [](DataSet::Change) { return false; };
}

QList<QAbstractItemView *> TfrmBase1::cellViews() const
{
    QList<QAbstractItemView *> views{DBGrid1};
    for (QAbstractItemView *v : DBGrid1->findChildren<QAbstractItemView *>()) {
        if (!qobject_cast<QHeaderView *>(v))
            views << v;
    }
    return views;
}

bool TfrmBase1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto *editor = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            watchCellEditor(editor);
    } else if (event->type() == QEvent::KeyPress && watched->property("qn_watched").toBool()
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape drops the typing; a row left without a change is no longer being edited.
        QMetaObject::invokeMethod(this, [this] {
            if (AdoItem->isActive() && AdoItem->state() == DataSet::Edit && !AdoItem->modified())
                run([this] { AdoItem->cancel(); });
        }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::ShortcutOverride && watched->property("qn_watched").toBool()) {
        // The window's commands keep their keys in a cell editor (Ctrl+Z cancels
        // the changes rather than undoing the typing), but for the editor's own
        // text keys: Ctrl+A selects what the cell holds, copy, cut and paste act on it.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste))
            return TfrmBase1::ListFormBase::eventFilter(watched, event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction *a : actions()) {
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
                return true;   // not taken by the editor: the shortcut runs
        }
    }
    return TfrmBase1::ListFormBase::eventFilter(watched, event);
}

void TfrmBase1::watchCellEditor(QWidget *editor)
{
    if (editor->property("qn_watched").toBool())
        return;
    // The first change typed into a cell starts editing the row, as any change
    // of the row does: save and cancel come, and closing asks.
    auto startEdit = [this] {
        if (AdoItem->isActive() && AdoItem->state() == DataSet::Browse)
            run([this] { AdoItem->edit(); });
    };
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        connect(box, &QComboBox::activated, this, startEdit);
        line = box->lineEdit();
    }
    if (!line && !qobject_cast<QComboBox *>(editor))
        return;
    editor->setProperty("qn_watched", true);
    editor->installEventFilter(this);
    if (line) {
        connect(line, &QLineEdit::textEdited, this, startEdit);
        if (line != editor) {
            line->setProperty("qn_watched", true);
            line->installEventFilter(this);
        }
    }
}

void TfrmBase1::postCellEditor()
{
    // Bound controls (a detail page) write what was typed and not yet left.
    for (FieldBinding *b : findChildren<FieldBinding *>()) {
        if (b->dataSet() == AdoItem)
            b->commit();
    }
    for (QAbstractItemView *v : cellViews()) {
        for (QWidget *w : v->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || !w->property("qn_watched").toBool())
                continue;
            emit v->itemDelegate()->commitData(w);
            emit v->itemDelegate()->closeEditor(w, QAbstractItemDelegate::NoHint);
        }
    }
}

void TfrmBase1::bbAddClick()
{
    postCellEditor();   // what was typed stays with its row
    AdoItem->append();
    writeLog(QStringLiteral("新增数据"));
    UpdateButtons(true);
    // The tool bar never keeps the focus: typing goes to the new row.
    DBGrid1->setFocus();
}

void TfrmBase1::bbEditClick()
{
    AdoItem->edit();
    UpdateButtons(true);
    DBGrid1->setFocus();
}

void TfrmBase1::bbDelClick()
{
    try {
        if (AdoItem->recordCount() >= 1)
            AdoItem->deleteRecord();
    } catch (...) {
        // A refused delete leaves the list as it was; nothing to tell.
    }
    UpdateButtons(true);
}

void TfrmBase1::saveBatch()
{
    postCellEditor();
    // A row nothing was typed into (Enter on the last row makes one) is no
    // record: it goes, as it would on moving off it.
    if (AdoItem->state() == DataSet::Insert && !AdoItem->modified())
        AdoItem->cancel();
    else if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    AdoItem->applyUpdates();
}

void TfrmBase1::bbSaveClick()
{
    saveBatch();
    RefreshData();
    writeLog(QStringLiteral("保存数据"));
    UpdateButtons(false);
}

void TfrmBase1::bbCancelClick()
{
    cancelRow();
    AdoItem->cancelUpdates();
    UpdateButtons(false);
}

void TfrmBase1::DataSource1StateChange()
{
    UpdateButtons(true);
}

void TfrmBase1::DataSource1DataChange()
{
    // A user without the add right must not keep a row made by moving below the
    // last one. Checked once the grid's own handling of the key is over. The
    // right, not the state of 新增, decides: windows that switch 新增 off while a
    // row is being typed would otherwise lose the row 新增 just made.
    if (AdoItem->state() == DataSet::Insert && !AddRight()) {
        QMetaObject::invokeMethod(this, [this] {
            if (AdoItem->state() == DataSet::Insert && !AddRight()
                && (AdoItem->eof() || AdoItem->recNo() == AdoItem->recordCount()))
                run([this] { cancelRow(); });
        }, Qt::QueuedConnection);
    }
    ListFormBase::DataSource1DataChange();
}

bool TfrmBase1::Granted(int position) const
{
    return RightGranted(FRights, position);
}

void TfrmBase1::DBGrid1TitleClick(int column)
{
    // Sorting moves rows about; the row being typed goes into the batch first.
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    ListFormBase::DBGrid1TitleClick(column);
}

void TfrmBase1::FormClose(QCloseEvent *event)
{
    postCellEditor();   // typed and not yet left counts as a change
    if (bbRefresh->isEnabled()) {
        event->accept();
        return;
    }
    CloseAskingToSave(this, Caption(), event, [this] { return SaveOnClose(); }, [this] { DiscardOnClose(); });
}

bool TfrmBase1::SaveOnClose()
{
    bbSaveClick();
    return !PendingChanges();
}

bool TfrmBase1::PendingChanges() const
{
    return AdoItem->isActive()
           && (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert || AdoItem->hasPendingUpdates());
}
