/*
 * Base widget for list windows: a toolbar, a grid bound to the AdoItem query, a hidden side panel,
 * and a status bar showing the record count. On its first showing, FormShow loads the module's
 * rights and runs the query. Each activation then points printing at this window and clears the
 * SQL override. The override is a string the caller owns, shared by reference, that replaces the
 * query's SQL at the next RefreshData. Every handler runs through run, so errors go to
 * UiError::guard. UpdateButtons merges the actions' current states with the rights and applies the
 * result to the actions and the grid.
 */
#include "foundation/forms/ListFormBase.h"
#include "platform/widgets/ElidedLabel.h"
#include "foundation/forms/ActivationWatch.h"
#include "platform/widgets/Dialogs.h"
#include "foundation/Prompt.h"
#include "foundation/DataModule.h"
#include "foundation/forms/CriteriaBar.h"
#include "foundation/forms/FindRecord.h"
#include "foundation/forms/ListPrinting.h"
#include "platform/widgets/DataGrid.h"
#include "platform/db/Sql.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/UiError.h"
#include "platform/widgets/DateEdit.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

void ListQuery::doOpen()
{
    Query::doOpen();
    // Runs after the base open has created the fields, so display settings can look them up by
    // name.
    if (onFieldsDefined)
        onFieldsDefined();
}

void ListQuery::writeRow(Row &row)
{
    Query::writeRow(row);
    // The base write comes first. The hook then sees the row's status, original values and new
    // values, which lets a form act on each written row.
    if (alsoWrite)
        alsoWrite(row.status, row.original, row.values);
}

ListFormBase::ListFormBase(ListKind kind, QWidget *parent)
    : ListFormBase(kind, m_ownSqlOverride, 0, parent)
{
}

ListFormBase::ListFormBase(ListKind kind, QString &sqlOverride, int moduleNO, QWidget *parent)
    : QWidget(parent)
    , Tag(moduleNO)
    , m_kind(kind)
    , m_sqlOverride(&sqlOverride)
{
    m_activation = new ActivationWatch(this, [this] { run([this] { FormActivate(); }); });
    CurrentModuleName.clear();
    // A stale value in the caller's string would otherwise replace the query's SQL at the first
    // refresh.
    sqlOverride.clear();

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    AdoItem = new ListQuery(&DM->ADOConnection1, this);
    AdoItem->setObjectName(QStringLiteral("AdoItem"));
    AdoItem->setBatchMode(kind == ListKind::Editable);
    ADOQuery1 = new Query(&DM->ADOConnection1, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));

    buildToolBar();

    DBGrid1 = new DataGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(AdoItem);
    DBGrid1->setStatusColor(DataSet::Modified, DataGrid::ModifiedColor);
    DBGrid1->setCtrlDeleteEnabled(true);
    DBGrid1->setCancelOnExit(true);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, QColor(244, 244, 240));
    Panel1->setPalette(pal);
    // The side panel starts hidden. Stretch factor 1 on the grid gives it any extra width when the
    // panel is shown.
    Panel1->hide();
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(DBGrid1);
    Splitter1->addWidget(Panel1);
    Splitter1->setStretchFactor(0, 1);
    // StatusBar1 does not exist yet, so the splitter is appended after the toolbar. The status bar
    // is added below it next.
    setCentralArea(Splitter1);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel;
    StatusPanel0->setFixedWidth(100);
    // The shortcut hints end in "…" in a narrow window rather than widening it.
    StatusPanel1 = new ElidedLabel;
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);
    m_layout->addWidget(StatusBar1);

    buildGridMenu();

    AdoItem->onFieldsDefined = [this] { applyFieldDisplays(); };
    AdoItem->afterOpen = [this](DataSet &) { AdoItemAfterOpen(); };
    auto dataChange = [this] { run([this] { DataSource1DataChange(); }); };
    connect(AdoItem, &DataSet::currentChanged, this, dataChange);
    connect(AdoItem, &DataSet::recordChanged, this, dataChange);
    connect(AdoItem, &DataSet::layoutReset, this, dataChange);
    connect(AdoItem, &DataSet::rowInserted, this, dataChange);
    connect(AdoItem, &DataSet::rowRemoved, this, dataChange);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int section) {
        // A pressed section with no grid column behind it is ignored.
        if (const DataGridColumn *c = DBGrid1->columnForSection(section))
            run([this, c] { DBGrid1TitleClick(c->index()); });
    });
    connect(DBGrid1, &DataGrid::recordsDeleted, this, [this] { run([this] { UpdateButtons(true); }); });
    connect(DBGrid1, &DataGrid::columnMenuToggled, this,
            [this](int column, bool shown) { run([=, this] { ColumnMenuItemClick(column, shown); }); });
}

ListFormBase::~ListFormBase()
{
    // The grid goes before the dataset it watches.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void ListFormBase::run(const std::function<void()> &handler)
{
    UiError::guard(handler);
}

void ListFormBase::buildToolBar()
{
    dxBarManager1 = new ListToolBar(QStringLiteral("工具栏"));
    dxBarManager1->setObjectName(QStringLiteral("dxBarManager1"));
    m_layout->addWidget(dxBarManager1);

    // Shortcuts count while the focus is anywhere in this window, and only there:
    // several list windows share the main window.
    auto local = [this](QAction *a) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    auto command = [&](QAction *&slot, const char *name, const QString &caption, const QKeySequence &key,
                       const char *icon) {
        slot = local(dxBarManager1->addCommand(QString::fromLatin1(name), caption, key,
                                               ListToolBar::themeIcon(QString::fromLatin1(icon))));
    };
    // Only editable lists get the add, edit, delete, save and cancel actions. In other lists these
    // pointers stay null, and commands and applyCommands skip them.
    if (m_kind == ListKind::Editable) {
        command(bbAdd, "bbAdd", QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), "document-new");
        command(bbEdit, "bbEdit", QStringLiteral("修改"), QKeySequence(Qt::Key_F7), "accessories-text-editor");
        command(bbDel, "bbDel", QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), "edit-delete");
        command(bbSave, "bbSave", QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), "document-save");
        dxBarManager1->addSeparator();
        command(bbCancel, "bbCancel", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Z), "edit-undo");
    }
    command(bbRefresh, "bbRefresh", QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), "view-refresh");
    command(bbFind, "bbFind", QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_F), "edit-find");
    dxBarManager1->addSeparator();
    command(bbFirst, "bbFirst", QStringLiteral("最前"), QKeySequence(Qt::ALT | Qt::Key_Home), "go-first");
    command(bbPrior, "bbPrior", QStringLiteral("向前"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), "go-previous");
    command(bbNext, "bbNext", QStringLiteral("向后"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), "go-next");
    command(bbLast, "bbLast", QStringLiteral("最后"), QKeySequence(Qt::ALT | Qt::Key_End), "go-last");
    dxBarManager1->addSeparator();
    command(bbSaveAs, "bbSaveAs", QStringLiteral("另存为"), QKeySequence(Qt::CTRL | Qt::Key_E), "document-save-as");

    PrintMenu = new QMenu(this);
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    bbPrints = dxBarManager1->addMenuCommand(QStringLiteral("bbPrints"), QStringLiteral("打印"), PrintMenu,
                                             ListToolBar::themeIcon(QStringLiteral("document-print")));
    command(bbExit, "bbExit", QStringLiteral("退出"), QKeySequence(Qt::ALT | Qt::Key_X), "system-log-out");

    auto item = [&](QAction *&slot, const char *name, const QString &caption, const QKeySequence &key, const char *icon) {
        slot = PrintMenu->addAction(ListToolBar::themeIcon(QString::fromLatin1(icon)), caption);
        slot->setObjectName(QString::fromLatin1(name));
        slot->setToolTip(caption);
        // Only menu items with a shortcut are added to the window, so their keys work while the
        // menu is closed. The preview toggle has none.
        if (!key.isEmpty()) {
            slot->setShortcut(key);
            local(slot);
        }
    };
    item(bbIsPrintPreview, "bbIsPrintPreview", QStringLiteral("开启预览"), QKeySequence(), "document-print-preview");
    bbIsPrintPreview->setToolTip(QStringLiteral("设定是否打印预览"));
    bbIsPrintPreview->setCheckable(true);
    // This default holds only until FormShow reads the user's saved preview setting.
    bbIsPrintPreview->setChecked(true);
    item(bbPrintSetup, "bbPrintSetup", QStringLiteral("打印设置"), QKeySequence(Qt::Key_F12), "document-properties");
    item(bbPrint, "bbPrint", QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), "document-print");

    auto wire = [this](QAction *a, void (ListFormBase::*handler)()) {
        // Each toolbar and menu action goes through run. Both the print menu button and its print
        // item call bbPrintClick.
        connect(a, &QAction::triggered, this, [this, handler] { run([this, handler] { (this->*handler)(); }); });
    };
    wire(bbRefresh, &ListFormBase::bbRefreshClick);
    wire(bbFind, &ListFormBase::bbFindClick);
    wire(bbFirst, &ListFormBase::bbFirstClick);
    wire(bbPrior, &ListFormBase::bbPriorClick);
    wire(bbNext, &ListFormBase::bbNextClick);
    wire(bbLast, &ListFormBase::bbLastClick);
    wire(bbSaveAs, &ListFormBase::bbSaveAsClick);
    wire(bbPrints, &ListFormBase::bbPrintClick);
    wire(bbPrint, &ListFormBase::bbPrintClick);
    wire(bbPrintSetup, &ListFormBase::bbPrintSetupClick);
    wire(bbIsPrintPreview, &ListFormBase::bbIsPrintPreviewClick);
    wire(bbExit, &ListFormBase::bbExitClick);
}

void ListFormBase::addTopPanel(QWidget *panel)
{
    // Index 0 is the toolbar, so a panel lands directly under it. Each later panel goes above the
    // ones added before.
    m_layout->insertWidget(1, panel);
}

void ListFormBase::setCentralArea(QWidget *area)
{
    if (m_central) {
        m_layout->removeWidget(m_central);
        m_central->setParent(nullptr);
        // The old area is detached at once but deleted later, since it may still be handling an
        // event.
        m_central->deleteLater();
    }
    m_central = area;
    const int statusAt = StatusBar1 ? m_layout->indexOf(StatusBar1) : -1;
    // Goes just above the status bar when there is one, otherwise at the end, with stretch 1 so it
    // takes the free height.
    m_layout->insertWidget(statusAt >= 0 ? statusAt : m_layout->count(), area, 1);
}

void ListFormBase::setFieldDisplay(const QString &field, const QString &label, int displayWidth, bool visible,
                                   const QString &displayFormat)
{
    // Only recorded here. applyFieldDisplays applies the list at every open of AdoItem.
    m_fieldDisplays.append({field, label, displayFormat, displayWidth, visible});
}

void ListFormBase::applyFieldDisplays()
{
    for (const FieldDisplay &d : std::as_const(m_fieldDisplays)) {
        Field *f = AdoItem->findField(d.field);
        // Settings for fields the current SQL does not return are skipped.
        if (!f)
            continue;
        if (!d.label.isEmpty())
            f->displayLabel = d.label;
        if (d.width > 0)
            f->displayWidth = d.width;
        if (!d.format.isEmpty())
            f->displayFormat = d.format;
        // An empty label or format, or a width of 0 or less, keeps the field's own value, but
        // visibility is always applied.
        f->visible = d.visible;
    }
}

ListCommands ListFormBase::commands() const
{
    ListCommands c;
    // An action missing from this kind of list reads as off.
    auto on = [](QAction *a, bool fallback) { return a ? a->isEnabled() : fallback; };
    c.add = on(bbAdd, false);
    c.edit = on(bbEdit, false);
    c.del = on(bbDel, false);
    c.save = on(bbSave, false);
    c.cancel = on(bbCancel, false);
    c.refresh = bbRefresh->isEnabled();
    c.find = bbFind->isEnabled();
    c.saveAs = bbSaveAs->isEnabled();
    c.printSetup = bbPrintSetup->isEnabled();
    c.print = bbPrint->isEnabled();
    c.printPreview = bbIsPrintPreview->isEnabled();
    c.prints = bbPrints->isEnabled();
    c.gridEditable = !DBGrid1->isReadOnly();
    return c;
}

void ListFormBase::applyCommands(const ListCommands &c)
{
    auto set = [](QAction *a, bool on) {
        if (a)
            a->setEnabled(on);
    };
    set(bbAdd, c.add);
    set(bbEdit, c.edit);
    set(bbDel, c.del);
    set(bbSave, c.save);
    set(bbCancel, c.cancel);
    set(bbRefresh, c.refresh);
    set(bbFind, c.find);
    set(bbSaveAs, c.saveAs);
    set(bbPrintSetup, c.printSetup);
    set(bbPrint, c.print);
    set(bbIsPrintPreview, c.printPreview);
    set(bbPrints, c.prints);
    if (!c.gridEditable)
        DBGrid1->setReadOnly(true);
    // Moving below the last row must not create a row the user may not add.
    DBGrid1->setAppendAllowed(bbAdd && bbAdd->isEnabled());
    // Deleting rows in the grid follows the delete action the same way.
    DBGrid1->setDeleteAllowed(bbDel && bbDel->isEnabled());
}

void ListFormBase::UpdateButtons(bool editing)
{
    // The actions' current states and the grid's state are combined with the list kind, the module
    // rights and the editing flag, then written back.
    applyCommands(UpdateListCommands(commands(), m_kind, FRights, editing));
}

void ListFormBase::cancelRow()
{
    // Only a record being edited or inserted is cancelled. Browsing leaves the dataset alone.
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->cancel();
}

void ListFormBase::writeLog(const QString &operation)
{
    DM->WriteOperationLog(Caption(), operation);
}

CriteriaBar *ListFormBase::addCriteriaBar()
{
    auto *bar = new CriteriaBar;
    bar->setObjectName(QStringLiteral("Panel2"));
    addTopPanel(bar);
    return bar;
}

void ListFormBase::showFooterSums(const QString &captionField, const QStringList &moneyFields,
                                  const QStringList &quantityFields)
{
    DBGrid1->setFooterVisible(true);
    if (DataGridColumn *c = DBGrid1->findColumn(captionField))
        c->setFooter(DataGridColumn::FooterText, QStringLiteral("合计"));
    for (const QString &f : moneyFields)
        if (DataGridColumn *c = DBGrid1->findColumn(f))
            c->setColor(DataGrid::MoneyGreen).setFooter(DataGridColumn::FooterSum).setFooterColor(DataGrid::MoneyGreen);
    for (const QString &f : quantityFields)
        if (DataGridColumn *c = DBGrid1->findColumn(f))
            c->setFooter(DataGridColumn::FooterSum);
}

QString ListFormBase::pickListEntry(const QString &typed, const QStringList &items)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    // Lets a clerk type an entry's position. With items a, b, c, typing " 2 " gives b, while "4",
    // "0" or "x" come back unchanged.
    return ok && n >= 1 && n <= items.size() ? items.at(n - 1) : typed;
}

QStringList ListFormBase::lookupNames(const QString &listName, const QString &orderBy)
{
    QStringList names;
    ADOQuery1->close();
    // listName is quoted as a value, while orderBy is appended as SQL text.
    ADOQuery1->setSql(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType =") + Sql::quote(listName)
                      + QStringLiteral(" Order by ") + orderBy);
    ADOQuery1->open();
    for (ADOQuery1->first(); !ADOQuery1->eof(); ADOQuery1->next())
        names << ADOQuery1->fieldByName(QStringLiteral("SystemName")).asString();
    ADOQuery1->close();
    return names;
}

// ---- shared handlers -------------------------------------------------------------

void ListFormBase::FormShow()
{
    CurrentModuleName = Caption();
    // Rights are looked up by the module number held in Tag.
    FRights = DM->GetModuleRights(QString::number(Tag));
    bbIsPrintPreview->setChecked(DM->GetPrintPreviewFlag(UserConfigFile));
    if (const QString sql = listSql(); !sql.isEmpty())
        *m_sqlOverride = sql;
    // Browse windows switch the input method before their query runs, the others after.
    if (m_kind == ListKind::Browse)
        TDM::ActivateIme(CurrentImeName);
    RefreshData();
    if (m_kind != ListKind::Browse)
        TDM::ActivateIme(CurrentImeName);
}

void ListFormBase::TakePrintSources()
{
    DM->dsPrintItem = AdoItem;
    // Printing and export work on this window's list alone, with no master dataset.
    DM->dsMaster = nullptr;
    CurrentModuleName = Caption();
}

void ListFormBase::FormActivate()
{
    // Several list windows share the main window, so each activation points printing at the active
    // one.
    TakePrintSources();
    // The grid takes the focus, unless a date box holds text to be mended: taken
    // from it, the box would have to refuse it before the clerk did anything.
    const DateEntryBox *typing = DateEntryBox::of(focusWidget());
    if (m_kind == ListKind::Browse && !(typing && typing->holdsNoDate()))
        DBGrid1->setFocus();
    // Another window's SQL must not serve this window's next refresh.
    m_sqlOverride->clear();
}

void ListFormBase::RefreshData()
{
    {
        // The busy prompt ends before the buttons are updated.
        Prompt::Busy busy;
        AdoItem->close();
        AdoItem->clearParams();
        // With no override, the query reopens with the SQL it already has.
        if (!m_sqlOverride->isEmpty())
            AdoItem->setSql(*m_sqlOverride);
        AdoItem->open();
    }
    UpdateButtons(false);
}

void ListFormBase::AdoItemAfterOpen()
{
    LoadGridLayout();
}

void ListFormBase::bbRefreshClick()
{
    RefreshData();
}

void ListFormBase::setDateRange(QDateEdit *from, QDateEdit *to, const QString &name, QCheckBox *use)
{
    m_rangeFrom = from;
    m_rangeTo = to;
    m_rangeName = name;
    m_rangeUse = use;
}

bool ListFormBase::dateRangeRefused()
{
    // No range was set, or its checkbox is unticked, so there is nothing to check.
    if (!m_rangeFrom || !m_rangeTo || (m_rangeUse && !m_rangeUse->isChecked()))
        return false;
    return DateEntry::refuseRange(m_rangeFrom, m_rangeTo, m_rangeName, this);
}

void ListFormBase::bbFindClick()
{
    if (dateRangeRefused())
        return;
    // Lists that build their own SQL run a new query rather than opening the find dialog.
    if (const QString sql = listSql(); !sql.isEmpty()) {
        *m_sqlOverride = sql;
        RefreshData();
        return;
    }
    DM->dsPrintItem = AdoItem;
    if (!frmFindRecord)
        frmFindRecord = new TfrmFindRecord(AdoItem, this);
    frmFindRecord->exec();
}

void ListFormBase::bbFirstClick()
{
    if (AdoItem->isActive())
        AdoItem->first();
}

void ListFormBase::bbPriorClick()
{
    if (AdoItem->isActive())
        AdoItem->prior();
}

void ListFormBase::bbNextClick()
{
    if (AdoItem->isActive())
        AdoItem->next();
}

void ListFormBase::bbLastClick()
{
    if (AdoItem->isActive())
        AdoItem->last();
}

void ListFormBase::bbSaveAsClick()
{
    TakePrintSources();
    DM->SaveGridToExcel();
}

void ListFormBase::bbPrintClick()
{
    TakePrintSources();
    AdoItem->disableControls();
    const bool hadRecord = AdoItem->isActive() && !AdoItem->isEmpty();
    // 0 only fills the bookmark when there is no record. restore never uses it then.
    const DataSet::Bookmark mark = hadRecord ? AdoItem->bookmark() : 0;
    bool disabledHere = false;
    auto restore = [&] {
        if (hadRecord && AdoItem->bookmarkValid(mark))
            AdoItem->gotoBookmark(mark);
        AdoItem->enableControls();
        // The print action is turned back on only by the call that turned it off. When it was
        // already off, nothing is printed.
        if (disabledHere)
            bbPrint->setEnabled(true);
    };
    try {
        Prompt::Busy busy;
        if (bbPrint->isEnabled()) {
            // No second start while a print run is on its way.
            bbPrint->setEnabled(false);
            disabledHere = true;
            ListPrinting::printList(*DBGrid1, bbIsPrintPreview->isChecked());
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void ListFormBase::bbPrintSetupClick()
{
    TakePrintSources();
    ListPrinting::printSetup(this, DBGrid1);
}

void ListFormBase::bbIsPrintPreviewClick()
{
    DM->SetPrintPreviewFlag(UserConfigFile, bbIsPrintPreview->isChecked());
}

void ListFormBase::bbExitClick()
{
    close();
}

void ListFormBase::DataSource1DataChange()
{
    // A closed query shows 0 records.
    StatusPanel0->setText(QStringLiteral("  记录数：") + QString::number(AdoItem->isActive() ? AdoItem->recordCount() : 0));
}

void ListFormBase::DBGrid1TitleClick(int column)
{
    // The grid sorts by the marked titles itself, through the dataset.
    Q_UNUSED(column);
}

// ---- window events ------------------------------------------------------------------

void ListFormBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once: restoring a minimised window is no new showing (pending changes stay).
    if (!property("qn_formShown").toBool()) {
        setProperty("qn_formShown", true);
        run([this] { FormShow(); });
    }
    // Runs at every showing, not only the first.
    m_activation->watchFrame();
}

void ListFormBase::closeEvent(QCloseEvent *event)
{
    // The window stays open unless FormClose accepts the event.
    event->ignore();
    run([this, event] { FormClose(event); });
}

