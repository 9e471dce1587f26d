/*
 * Runs stored reports for the current user: a tree of the reports they may run, a panel of
 * condition controls built from the report's ReportConfig rows, and a grid with the result.
 * Choosing a report loads its SQL parts, rights and condition panel; Find rereads what is stored,
 * composes the SQL from those parts and the entered conditions and opens it into ADOQuery. The
 * one-row table FConditionData mirrors the entered values and, with ADOQuery, is handed to DM as
 * the print sources on activation, printing and export. A signature of the condition rows tells
 * when the panel must be rebuilt.
 */
#include "reports/Report.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ActivationWatch.h"
#include "foundation/forms/ListPrinting.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include "reports/ReportStore.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <QVBoxLayout>

namespace {
// Tree items carry their report or group id under this role.
constexpr int kIdRole = Qt::UserRole;
// Both the tree's header and the module name under which the one shared preview choice is stored.
const QString kViewerName = QStringLiteral("报表查询");
constexpr int kConditionWidth = 200;   // condition values are held whole

// Rows sorted by kind and name, the same way each time, so their signatures can be compared.
QList<QSqlRecord> conditionRows(int reportId)
{
    return DM->ADOConnection1.rows(
        QStringLiteral("select * from ReportConfig where GroupID=%1 order by KindID,KJName").arg(reportId));
}

// Every value of every row joined by tabs; a change to any condition row changes the text, which
// is how readStoredReport spots a redesign.
QString signatureOf(const QList<QSqlRecord> &rows)
{
    QStringList out;
    for (const QSqlRecord &r : rows)
        for (int i = 0; i < r.count(); ++i)
            out << r.value(i).toString();
    return out.join(QLatin1Char('\t'));
}
} // namespace

TfrmReport::TfrmReport(QWidget *parent) : QWidget(parent), m_runner(DM->ADOConnection1)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("报表"));
    // Activation reaches FormActivate through the watch, with errors passed through
    // UiError::guard.
    m_activation = new ActivationWatch(this, [this] { UiError::guard([this] { FormActivate(); }); });
    auto *bar = new QToolBar(this);
    // Each toolbar command gets its object name, an optional shortcut, and its handler run inside
    // UiError::guard.
    auto add = [&](const char *name, const QString &caption, const QString &key, std::function<void()> f) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence(key));
        connect(a, &QAction::triggered, this, [f] { UiError::guard(f); });
        return a;
    };
    add("bbRefresh", QStringLiteral("刷新"), QStringLiteral("F5"), [this] { bbRefreshClick(); });
    bbFind = add("bbFind", QStringLiteral("查询"), QStringLiteral("Ctrl+F"), [this] { bbFindClick(); });
    bar->addSeparator();
    // Navigation does nothing until a query has been opened.
    add("bbFirst", QStringLiteral("最前"), QStringLiteral("Alt+Home"), [this] { if (ADOQuery.isActive()) ADOQuery.first(); });
    add("bbPrior", QStringLiteral("向前"), QStringLiteral("Ctrl+PgUp"), [this] { if (ADOQuery.isActive()) ADOQuery.prior(); });
    add("bbNext", QStringLiteral("向后"), QStringLiteral("Ctrl+PgDown"), [this] { if (ADOQuery.isActive()) ADOQuery.next(); });
    add("bbLast", QStringLiteral("最后"), QStringLiteral("Alt+End"), [this] { if (ADOQuery.isActive()) ADOQuery.last(); });
    bar->addSeparator();
    bbSaveAs = add("bbSaveAs", QStringLiteral("另存为"), QStringLiteral("Ctrl+E"), [this] { bbSaveAsClick(); });
    auto *printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("PrintMenu"));
    bbIsPrintPreview = printMenu->addAction(QStringLiteral("开启预览"));
    bbIsPrintPreview->setObjectName(QStringLiteral("bbIsPrintPreview"));
    bbIsPrintPreview->setCheckable(true);
    bbIsPrintPreview->setToolTip(QStringLiteral("设定打印时是否先预览"));
    connect(bbIsPrintPreview, &QAction::triggered, this, [this] { UiError::guard([this] { bbIsPrintPreviewClick(); }); });
    bbPrintSetup = printMenu->addAction(QStringLiteral("打印设置"));
    bbPrintSetup->setObjectName(QStringLiteral("bbPrintSetup"));
    bbPrintSetup->setShortcut(QKeySequence(QStringLiteral("F12")));
    connect(bbPrintSetup, &QAction::triggered, this, [this] { UiError::guard([this] { bbPrintSetupClick(); }); });
    bbPrint = printMenu->addAction(QStringLiteral("打印"));
    bbPrint->setObjectName(QStringLiteral("bbPrint"));
    bbPrint->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    connect(bbPrint, &QAction::triggered, this, [this] { UiError::guard([this] { bbPrintClick(); }); });
    // The toolbar button prints directly; its menu holds preview, setup and print.
    bbPrints = add("bbPrints", QStringLiteral("打印"), {}, [this] { bbPrintClick(); });
    bbPrints->setMenu(printMenu);
    // The drop-down opens on the button's arrow, as in the other windows, not only when the button is held.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(bbPrints)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addSeparator();
    QAction *exit = bar->addAction(QStringLiteral("退出"));
    exit->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderLabel(kViewerName);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Panel2 = new QGroupBox(QStringLiteral("查询条件"));
    Panel2->setLayout(new QVBoxLayout);
    Panel2->layout()->setContentsMargins(0, 0, 0, 0);
    // The condition box stays hidden until a report with condition rows is chosen.
    Panel2->hide();
    DBGrid1 = new DataGrid;
    DBGrid1->setReadOnly(true);
    DBGrid1->setMultiLineTitles(true);
    DBGrid1->setDataSet(&ADOQuery);
    PopupMenu1 = new QMenu(this);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->mapToGlobal(pos)); });
    // Prompt shown over the grid until a query has run; TreeView1Change centres it.
    Panel8 = new QLabel(QStringLiteral("请按 \" 查询(Ctrl+F) \" 按钮进行查询"), DBGrid1);
    Panel8->setFrameShape(QFrame::Panel);
    Panel8->setAutoFillBackground(true);
    Panel8->adjustSize();

    auto *status = new QStatusBar;
    // Panel 1 has width 0 and is hidden; panel 0 names the report and panel 2 shows the state or
    // the record count.
    const int widths[4] = {380, 0, 120, 400};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel;
        m_status[i]->setMinimumWidth(widths[i]);
        m_status[i]->setVisible(widths[i] > 0);
        status->addWidget(m_status[i]);
    }

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Panel2);
    rightLayout->addWidget(DBGrid1, 1);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(TreeView1);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(status);

    // One preview choice for all reports.
    const QString module = CurrentModuleName;
    // CurrentModuleName is swapped for kViewerName only around the read, so the global is left as
    // it was found.
    CurrentModuleName = kViewerName;
    bbIsPrintPreview->setChecked(DM->GetPrintPreviewFlag(UserConfigFile));
    CurrentModuleName = module;

    // Connected before the tree is filled, so selecting the second node already loads that report
    // through TreeView1Change.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { UiError::guard([this] { TreeView1Change(); }); });
    LoadReportTree(0, 0, nullptr);
    selectSecondNode();
    applyRights();
}

void TfrmReport::applyRights()
{
    // With no report loaded the commands come from an empty rights string.
    m_commands = ReportCommandsFor(FReportId > 0 ? DM->GetReportRights(FReportId) : QString());
    bbFind->setEnabled(m_commands.find);
    bbSaveAs->setEnabled(m_commands.saveAs);
    for (QAction *a : {bbPrints, bbPrint, bbPrintSetup, bbIsPrintPreview})
        a->setEnabled(m_commands.print);
}

void TfrmReport::selectSecondNode()
{
    QTreeWidgetItemIterator it(TreeView1);
    // The iterator walks depth first, so the second item is the first child of the first top-level
    // node when it has one, else the second top-level node; with fewer than two items nothing is
    // selected.
    if (*it && *(++it))
        TreeView1->setCurrentItem(*it);
}

void TfrmReport::bbRefreshClick()
{
    const QTreeWidgetItem *current = TreeView1->currentItem();
    // The id is taken before the clear, which destroys the items.
    const QVariant id = current ? current->data(0, kIdRole) : QVariant();
    QTreeWidgetItem *again = nullptr;
    {
        // The chosen report stays chosen, its conditions and result as they are.
        const QSignalBlocker block(TreeView1);
        TreeView1->clear();
        LoadReportTree(0, 0, nullptr);
        // The search stops at the first item with the same id.
        for (QTreeWidgetItemIterator it(TreeView1); id.isValid() && *it && !again; ++it)
            if ((*it)->data(0, kIdRole) == id)
                again = *it;
        if (again)
            TreeView1->setCurrentItem(again);
    }
    // The old choice is gone: TreeView1Change runs with no current item, which clears the menu and
    // closes the query, then a new report is selected, its change signal no longer blocked.
    if (!again) {
        TreeView1Change();
        selectSecondNode();
    } else if (again->parent()) {
        // Its statements and conditions as 报表设计 saved them last.
        readStoredReport();
    }
    // Rights granted or taken since the window opened count from now on.
    applyRights();
}

TfrmReport::~TfrmReport()
{
    // The grid goes before the query it shows.
    delete DBGrid1;
    // DM's sources are cleared only if they still point at this window's data, so DM keeps no
    // pointer into it and pointers set by another window stay.
    if (DM && DM->dsMaster == FConditionData.get())
        DM->dsMaster = nullptr;
    if (DM && DM->dsPrintItem == &ADOQuery)
        DM->dsPrintItem = nullptr;
}

void TfrmReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The print sources follow the active window.
    m_activation->watchFrame();
}

QString TfrmReport::statusText(int panel) const
{
    return m_status[panel]->text();
}

QString TfrmReport::selectedName() const
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    return node ? node->text(0) : QString();
}

void TfrmReport::LoadReportTree(int parentId, int depth, QTreeWidgetItem *parentNode)
{
    for (const ReportStore::Node &n : ReportStore::runnableChildren(DM->ADOConnection1, parentId, CurrentUserId)) {
        auto *item = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(TreeView1);
        item->setText(0, n.name);
        item->setData(0, kIdRole, n.id);
        // A node listed as its own child is not descended into, which stops endless recursion.
        if (n.id != parentId)
            LoadReportTree(n.id, depth + 1, item);
    }
}

void TfrmReport::FormActivate()
{
    // The active report window becomes the print and export source; CurrentModuleName follows the
    // chosen node.
    DM->dsPrintItem = &ADOQuery;
    DM->dsMaster = FConditionData.get();
    if (TreeView1->currentItem())
        CurrentModuleName = selectedName();
}

void TfrmReport::TreeView1Change()
{
    PopupMenu1->clear();
    // Any former result is closed as soon as the choice changes.
    ADOQuery.close();
    QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node)
        return;
    CurrentModuleName = node->text(0);
    // The prompt is centred on the grid, placed at 0 when the grid is narrower or lower than it.
    Panel8->move(std::max(0, (DBGrid1->width() - Panel8->width()) / 2),
                 std::max(0, (DBGrid1->height() - Panel8->height()) / 2));
    Panel8->show();
    // Top-level nodes only show the prompt; reports are the nodes with a parent.
    if (!node->parent())
        return;
    m_status[0]->setText(QStringLiteral("                      当前选取的报表为  <") + node->text(0) + QLatin1Char('>'));
    m_status[2]->setText(QStringLiteral("    状态：未执行"));
    ReportStore::Report r;
    // If the report cannot be loaded, the previous report's id, SQL and panel stay.
    if (!ReportStore::loadReport(DM->ADOConnection1, node->data(0, kIdRole).toInt(), r))
        return;
    FReportId = r.id;
    FReportName = r.name;
    FFrontSQL = r.frontSql;
    FLastSQL = r.lastSql;
    applyRights();
    BuildConditionPanel();
}

void TfrmReport::BuildConditionPanel()
{
    // DM's master source is detached before the reset below frees the old table.
    if (DM->dsMaster == FConditionData.get())
        DM->dsMaster = nullptr;
    FConditionData = std::make_unique<MemTable>();
    // The ID field comes first, then one field per input control, named after it.
    FConditionData->addField(QStringLiteral("ID"), Field::String, 20);
    m_rows.clear();
    // Deleting the old panel takes its condition controls with it; m_rows, cleared above, pointed
    // at them.
    delete Panel100;
    Panel100 = new QWidget;
    Panel100->setObjectName(QStringLiteral("Panel100"));
    Panel100->setAutoFillBackground(true);
    Panel100->setPalette(QPalette(Qt::white));
    Panel2->layout()->addWidget(Panel100);

    const QList<QSqlRecord> rows = conditionRows(FReportId);
    m_conditionsRead = signatureOf(rows);
    int maxTop = 0;
    for (const QSqlRecord &r : rows) {
        const int kind = r.value(QStringLiteral("KindID")).toInt();
        const QString name = r.value(QStringLiteral("KJName")).toString();
        // Only input controls count for the height: with the lowest one at top 40 the box is 95
        // high.
        if (kind != 0)
            maxTop = std::max(maxTop, r.value(QStringLiteral("KJTop")).toInt());
        // Labels get no field; edits and combos hold up to kConditionWidth characters.
        if (kind == ReportSql::Condition::Edit || kind == ReportSql::Condition::Combo)
            FConditionData->addField(name, Field::String, kConditionWidth);
        else if (kind == ReportSql::Condition::Date)
            FConditionData->addField(name, Field::Date);
    }
    Panel2->setFixedHeight(maxTop + 55);
    Panel2->setVisible(!rows.isEmpty());
    FConditionData->createDataSet();
    // One record is appended and stays the only one, holding the entered values.
    FConditionData->append();
    DM->dsMaster = FConditionData.get();

    const QDate today = QDate::currentDate();
    for (const QSqlRecord &r : rows) {
        ConditionRow row;
        row.kind = r.value(QStringLiteral("KindID")).toInt();
        row.name = r.value(QStringLiteral("KJName")).toString();
        row.cs = r.value(QStringLiteral("CS")).toString();
        row.isNum = r.value(QStringLiteral("IsNum")).toInt() != 0;
        row.operSign = r.value(QStringLiteral("OperSign")).toString();
        const QString def = r.value(QStringLiteral("Default")).toString();
        QWidget *w = nullptr;
        switch (row.kind) {
        case ReportSql::Condition::Label: {
            auto *l = new QLabel(row.cs, Panel100);
            l->setFont(QFont(QStringLiteral("宋体"), 9));
            w = l;
            break;
        }
        case ReportSql::Condition::Edit: {
            // editDefault turns the stored default into the starting text, given today's date.
            auto *e = new QLineEdit(ReportSql::editDefault(def, today), Panel100);
            e->setMaxLength(kConditionWidth);
            w = e;
            break;
        }
        case ReportSql::Condition::Date: {
            bool ok = false;
            QDate d = ReportSql::dateDefault(def, today, &ok);
            // An unreadable date default is reported and today is used.
            if (!ok) {
                Dialogs::warning(ReportSql::badDateDefaultText(row.name, def.trimmed()));
                d = today;
            }
            auto *e = new DateEdit(d, Panel100);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            w = e;
            break;
        }
        default: {
            auto *c = new QComboBox(Panel100);
            c->setEditable(true);
            c->lineEdit()->setMaxLength(kConditionWidth);
            if (!def.trimmed().isEmpty()) {
                try {
                    // A combo's default is SQL; only the first value of each row becomes an item.
                    for (const QStringList &item : m_runner.rows(def.trimmed(), 1))
                        c->addItem(item.value(0));
                } catch (const DbError &e) {
                    Dialogs::warning(ReportSql::comboFailedText(row.name, e.message()));
                }
            }
            // The combo starts blank even when items were loaded.
            c->setCurrentIndex(-1);
            c->setEditText(QString());
            w = c;
            break;
        }
        }
        w->setObjectName(row.name);
        // Geometry is taken from the row as stored, without the designer's clamping.
        w->setGeometry(r.value(QStringLiteral("KJLeft")).toInt(), r.value(QStringLiteral("KJTop")).toInt(),
                       r.value(QStringLiteral("KJWidth")).toInt(), r.value(QStringLiteral("KJHeight")).toInt());
        w->show();
        row.control = w;
        m_rows.append(row);
    }
    // The initial values go into the record at once.
    syncConditionData();
}

QWidget *TfrmReport::conditionControl(const QString &name) const
{
    // Names match regardless of case.
    for (const ConditionRow &r : m_rows)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return r.control;
    return nullptr;
}

// The entered values as the print master source sees them.
void TfrmReport::syncConditionData()
{
    if (!FConditionData || !FConditionData->isActive())
        return;
    // The record is put into edit state only from browse; a record still being appended or edited
    // is posted as it is.
    if (FConditionData->state() == DataSet::Browse)
        FConditionData->edit();
    for (const ConditionRow &r : std::as_const(m_rows)) {
        Field *f = FConditionData->findField(r.name);
        // Labels have no field and destroyed controls have no value, so both are skipped.
        if (!f || !r.control)
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(r.control.data()))
            f->setValue(e->text());
        else if (auto *c = qobject_cast<QComboBox *>(r.control.data()))
            f->setValue(c->currentText());
        else if (auto *d = qobject_cast<QDateEdit *>(r.control.data()))
            f->setValue(d->date());
    }
    FConditionData->post();
}

QList<ReportSql::Condition> TfrmReport::conditions(QList<QWidget *> *controls) const
{
    QList<ReportSql::Condition> out;
    for (const ConditionRow &r : std::as_const(m_rows)) {
        // Labels, rows with an empty CS and destroyed controls give no condition.
        if (r.kind == ReportSql::Condition::Label || r.cs.trimmed().isEmpty() || !r.control)
            continue;
        ReportSql::Condition c;
        c.kind = r.kind;
        c.cs = r.cs;
        c.isNum = r.isNum;
        c.operSign = r.operSign;
        if (auto *e = qobject_cast<QLineEdit *>(r.control.data()))
            c.text = e->text();
        else if (auto *cb = qobject_cast<QComboBox *>(r.control.data()))
            c.text = cb->currentText();
        else if (auto *d = qobject_cast<QDateEdit *>(r.control.data()))
            c.date = d->date();
        out.append(c);
        // When asked for, controls runs parallel to the result, so an index into one finds the
        // same condition in the other.
        if (controls)
            controls->append(r.control.data());
    }
    return out;
}

bool TfrmReport::dateRangeReversed()
{
    QList<QWidget *> controls;
    const auto [from, to] = ReportSql::reversedRange(conditions(&controls));
    // A negative first index means no reversed pair was found.
    if (from < 0)
        return false;
    // The two date controls go to DateEntry::refuseRange, and its result decides whether the query
    // is abandoned.
    return DateEntry::refuseRange(qobject_cast<QDateEdit *>(controls.at(from)), qobject_cast<QDateEdit *>(controls.at(to)),
                                  QString(), this);
}

QString TfrmReport::BuildReportSQL()
{
    // The record is brought up to date first, so the print conditions match the SQL being run.
    syncConditionData();
    const QList<ReportSql::Condition> conditions = this->conditions();
    const ReportSql::Composed composed =
        ReportSql::compose(FFrontSQL, FLastSQL, conditions, DM->ADOConnection1.dialect());
    // A composing error is shown and an empty string returned, which callers treat as stop.
    if (!composed.error.isEmpty()) {
        Dialogs::warning(composed.error);
        return {};
    }
    FReportSQL = composed.sql;
    return FReportSQL;
}

bool TfrmReport::readStoredReport()
{
    ReportStore::Report r;
    // A report deleted meanwhile is reported, its front SQL cleared and the tree rebuilt; false
    // tells the caller to stop.
    if (!ReportStore::loadReport(DM->ADOConnection1, FReportId, r)) {
        Dialogs::information(QStringLiteral("报表“%1”已不存在：它在报表设计中被删除了。").arg(FReportName), QStringLiteral("提示"), this);
        FFrontSQL.clear();
        bbRefreshClick();
        return false;
    }
    FReportName = r.name;
    FFrontSQL = r.frontSql;
    FLastSQL = r.lastSql;
    // Unchanged condition rows keep the panel and what was typed.
    if (signatureOf(conditionRows(FReportId)) == m_conditionsRead)
        return true;
    // Typed values are kept by lower-cased name, matching conditionControl's case-blind lookup.
    QHash<QString, QVariant> typed;
    for (const ConditionRow &row : std::as_const(m_rows)) {
        if (auto *e = qobject_cast<QLineEdit *>(row.control.data()))
            typed.insert(row.name.toLower(), e->text());
        else if (auto *c = qobject_cast<QComboBox *>(row.control.data()))
            typed.insert(row.name.toLower(), c->currentText());
        else if (auto *d = qobject_cast<QDateEdit *>(row.control.data()))
            typed.insert(row.name.toLower(), d->date());
    }
    BuildConditionPanel();
    for (const ConditionRow &row : std::as_const(m_rows)) {
        const QVariant value = typed.value(row.name.toLower());
        if (!value.isValid())
            continue;
        // A value returns only to a control of matching type: an edit turned into a combo keeps
        // its text, one turned into a date does not.
        if (auto *e = qobject_cast<QLineEdit *>(row.control.data()); e && value.typeId() == QMetaType::QString)
            e->setText(value.toString());
        else if (auto *c = qobject_cast<QComboBox *>(row.control.data()); c && value.typeId() == QMetaType::QString)
            c->setEditText(value.toString());
        else if (auto *d = qobject_cast<QDateEdit *>(row.control.data()); d && value.typeId() == QMetaType::QDate)
            d->setDate(value.toDate());
    }
    syncConditionData();
    return true;
}

void TfrmReport::bbFindClick()
{
    // Nothing runs without a report or the find right.
    if (FReportId == 0 || !m_commands.find)
        return;
    // What is stored runs, also after a change in 报表设计 while this window was open.
    if (!readStoredReport())
        return;
    if (FFrontSQL.trimmed().isEmpty()) {
        Dialogs::information(QStringLiteral("报表“%1”还没有前段SQL：请在“工具 → 报表设计”中选中它，输入前段SQL并保存。")
                                 .arg(FReportName),
                             QStringLiteral("提示"), this);
        return;
    }
    if (dateRangeReversed())
        return;
    // What the last statement showed goes, titles and all: a refused statement leaves an empty list.
    ADOQuery.closeAndClearFields();
    // The column menu is emptied now and refilled only after a successful open.
    PopupMenu1->clear();
    const QString sql = BuildReportSQL();
    if (sql.isEmpty())
        return;
    // The composed SQL is written to SQLTemp.txt in the temp folder before it runs, so a failing
    // statement can still be read there.
    TDM::WriteTextFile(sql, TempPath + QStringLiteral("SQLTemp.txt"));
    try {
        m_runner.open(ADOQuery, sql);
    } catch (const DbError &e) {
        // Only the refusal message is handled here; any other database error is rethrown to the
        // guard around the command.
        if (e.message() != ReportSql::refusedText())
            throw;
        Dialogs::error(e.message());
        return;
    }
    ReportRunner::showAsHeld(ADOQuery);
    DBGrid1->fillColumnMenu(PopupMenu1);
    Panel8->hide();
    // The record count replaces the not-run state in panel 2.
    m_status[2]->setText(QStringLiteral("  记录数：") + QString::number(ADOQuery.recordCount()));
}

void TfrmReport::takePrintSources()
{
    syncConditionData();
    // Printing and export use this report's name as the module name and its query and conditions
    // as sources.
    CurrentModuleName = FReportName;
    DM->dsPrintItem = &ADOQuery;
    DM->dsMaster = FConditionData.get();
}

void TfrmReport::bbPrintClick()
{
    // bbPrint is disabled while a print runs, so a second click during printing is ignored.
    if (!ADOQuery.isActive() || !bbPrint->isEnabled() || !m_commands.print)
        return;
    takePrintSources();
    // The current row is noted so it can be returned to after printing.
    const int row = ADOQuery.recNo();
    ADOQuery.disableControls();
    bbPrint->setEnabled(false);
    // The destructor re-enables printing and the grid and returns to the noted row even when
    // printList throws; a row of 0 or less is not restored.
    struct Restore {
        TfrmReport *f;
        int row;
        ~Restore()
        {
            f->bbPrint->setEnabled(true);
            f->ADOQuery.enableControls();
            if (row > 0 && f->ADOQuery.isActive())
                f->ADOQuery.setRecNo(row);
        }
    } restore{this, row};
    ListPrinting::printList(*DBGrid1, bbIsPrintPreview->isChecked());
}

void TfrmReport::bbPrintSetupClick()
{
    if (!m_commands.print)
        return;
    takePrintSources();
    ListPrinting::printSetup(this, DBGrid1);
}

void TfrmReport::bbSaveAsClick()
{
    if (!m_commands.saveAs)
        return;
    // Export needs an opened query.
    if (!ADOQuery.isActive()) {
        Dialogs::message(QStringLiteral("无数据需要导出！"), QStringLiteral("提示"), Dialogs::Information, Dialogs::Ok);
        return;
    }
    takePrintSources();
    DM->SaveGridToExcel();
}

void TfrmReport::bbIsPrintPreviewClick()
{
    // Stored under kViewerName, as read in the constructor, so the choice holds for all reports.
    const QString module = CurrentModuleName;
    CurrentModuleName = kViewerName;
    DM->SetPrintPreviewFlag(UserConfigFile, bbIsPrintPreview->isChecked());
    CurrentModuleName = module;
}
