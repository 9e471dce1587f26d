/*
 * Base widget of the two rights windows. It builds the toolbar, tree, grid and status bar, binds
 * the grid to AdoListData in batch mode, and installs the administrator check as the hook that
 * runs before every batch commit. Subclasses add their commands through addCommands and call
 * setCentral once with their right-hand widget, which lays everything out. FormShow runs on the
 * first show only, and afterwards each state or record change of AdoListData sets whether save,
 * cancel and refresh are enabled.
 */
#include "admin/RightsForm.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/UiError.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

RightsForm::RightsForm(int tag, QWidget *parent)
    : QWidget(parent), Tag(tag), AdoListData(&DM->ADOConnection1)
{
    dxBarManager1 = new ListToolBar(QStringLiteral("工具栏"), this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setAppendAllowed(false);
    StatusBar1 = new QStatusBar(this);
    StatusPanel0 = new QLabel(this);
    // The only panel: it has the bar's width, whatever its text.
    StatusBar1->addWidget(StatusPanel0, 1);
    AdoListData.setBatchMode(true);
    // The hook throws DbError when no user would keep both administrator rights, and that refuses
    // the whole batch.
    AdoListData.beforeCommit = [] { AdminRights::requireAdministrator(DM->ADOConnection1); };
    DBGrid1->setDataSet(&AdoListData);
    // Both signals recompute dirtiness through isDirty rather than taking it from the signal.
    connect(&AdoListData, &DataSet::stateChanged, this, [this] { UpdateButtons(isDirty()); });
    connect(&AdoListData, &DataSet::recordChanged, this, [this] { UpdateButtons(isDirty()); });
}

RightsForm::~RightsForm()
{
    // A subclass destructor may already have called releaseGrid; DBGrid1 is then null, and
    // deleting it does nothing.
    releaseGrid();
}

void RightsForm::releaseGrid()
{
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void RightsForm::setCentral(QWidget *right)
{
    // addCommands runs first, so a subclass's commands come before save, cancel, refresh and exit
    // on the toolbar. bbSave and the others exist only from this point, and UpdateButtons needs
    // them.
    addCommands();
    bbSave = dxBarManager1->addCommand(QStringLiteral("bbSave"), QStringLiteral("保存"), QKeySequence(QStringLiteral("Ctrl+S")));
    bbCancel = dxBarManager1->addCommand(QStringLiteral("bbCancel"), QStringLiteral("取消"), QKeySequence(QStringLiteral("Ctrl+Z")));
    bbRefresh = dxBarManager1->addCommand(QStringLiteral("bbRefresh"), QStringLiteral("刷新"), QKeySequence(Qt::Key_F5));
    bbExit = dxBarManager1->addCommand(QStringLiteral("bbExit"), QStringLiteral("退出"), QKeySequence(QStringLiteral("Alt+X")));
    connect(bbSave, &QAction::triggered, this, [this] { run([this] { bbSaveClick(); }); });
    connect(bbCancel, &QAction::triggered, this, [this] { run([this] { bbCancelClick(); }); });
    connect(bbRefresh, &QAction::triggered, this, [this] { run([this] { bbRefreshClick(); }); });
    // Exit is not wrapped in run: close goes through FormClose, which guards its own write.
    connect(bbExit, &QAction::triggered, this, [this] { bbExitClick(); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    // Only the right pane grows when the window is resized.
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dxBarManager1);
    layout->addWidget(splitter, 1);
    layout->addWidget(StatusBar1);
}

void RightsForm::run(const std::function<void()> &handler)
{
    UiError::guard(handler);
}

void RightsForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads the data; showing the window again keeps its pending edits.
    if (!m_shown) {
        m_shown = true;
        run([this] { FormShow(); });
    }
}

bool RightsForm::isDirty() const
{
    // Dirty means pending batch updates, or a row still in edit or insert state; a closed query is
    // never dirty.
    return AdoListData.isActive()
           && (AdoListData.hasPendingUpdates() || AdoListData.state() == DataSet::Edit || AdoListData.state() == DataSet::Insert);
}

void RightsForm::UpdateButtons(bool dirty)
{
    bbSave->setEnabled(dirty);
    bbCancel->setEnabled(dirty);
    // Refresh reopens the rows, so it is offered only when nothing is pending.
    bbRefresh->setEnabled(!dirty);
}

void RightsForm::showCount()
{
    StatusPanel0->setText(QStringLiteral("  记录数：") + QString::number(AdoListData.recordCount()));
}

void RightsForm::writeRows()
{
    // A row still being edited is posted first so it joins the batch that applyUpdates writes. A
    // refused write throws out of here and leaves the rows pending.
    if (AdoListData.state() == DataSet::Edit || AdoListData.state() == DataSet::Insert)
        AdoListData.post();
    AdoListData.applyUpdates();
}

void RightsForm::bbSaveClick()
{
    writeRows();
    // The buttons are reset only after the write returns; a refusal throws past this line, so they
    // stay as dirty.
    UpdateButtons(false);
}

void RightsForm::bbCancelClick()
{
    AdoListData.cancelUpdates();
    UpdateButtons(false);
}

void RightsForm::closeEvent(QCloseEvent *event)
{
    FormClose(event);
}

void RightsForm::FormClose(QCloseEvent *event)
{
    // An enabled refresh means the last UpdateButtons call saw no changes; isDirty checks again
    // for edits made since then.
    if (bbRefresh->isEnabled() && !isDirty()) {
        event->accept();
        return;
    }
    // A refused write keeps the window open with its changes.
    CloseAskingToSave(this, Caption(), event, [this] { return UiError::guard([this] { writeRows(); }); });
}
