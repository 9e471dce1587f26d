// Every module the main window offers, walked through the module registry so
// that a window added later is walked too, whatever class it is built on. A
// role that may look at every module (浏览, no 新增/修改) opens each window from
// the side bar or the menu and tries every way a clerk writes: typing into its
// boxes and grids with Enter and Ctrl+S, its tool bar's buttons and keys, every
// item of its pop-up menus, and closing it with 是 to every question; every
// table and Setting.INI stay byte for byte as they were. A role with nothing
// finds no item and no way in. A holder of the rights types, saves with Ctrl+S,
// types again and closes: the change is written, closing asks first, and the
// close's save is logged as Ctrl+S's is. Beside the walk: the API tab's AppKey
// and the running session of a user whose id was changed.
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ListPrinting.h"
#include "foundation/forms/PrintSetup.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "platform/os/ShellOpen.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "products/Product.h"
#include "products/items/ProductCollect.h"
#include "shell/Main.h"
#include "tests/app/MainWindowRun.h"
#include "tests/app/RightsRun.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TypeText.h"
#include "tests/support/Users.h"
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace RightsRun;

namespace {

enum class Role {
    BrowseOnly,   // 浏览 on every module, none of its operations
    Holder,       // every module with every operation
    Nothing,      // no right on any module but 退出
    NoLayout,     // every right but 打印设置 and those under 工具 (报表设计器)
    Layout,       // every right; both query and print the user report
};

const QString kUser = QStringLiteral("clerk");

struct Module {
    int number = 0;
    QString name, operations;
};

// The modules of a fresh database: number, name and the operations its rights offer.
QMap<int, Module> readModules()
{
    QMap<int, Module> out;
    for (const QSqlRecord &r : DM->ADOConnection1.rows(QStringLiteral("SELECT ModuleNO, ModuleName, Operation FROM [Module]")))
        out.insert(r.value(0).toInt(), Module{r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

// A record in every table a window lists, so that each window has one to show.
QStringList everyTableOneRecord()
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    return {
        QStringLiteral("INSERT INTO Company (ID, TaobaoName, CompanyName, EmployeeName, Mobile) VALUES (1, 'shop1', '甲店', '张三', '13800000001')"),
        QStringLiteral("INSERT INTO [Account] (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                       "VALUES ('淘宝', 'shop1', '12345678', 'SECRET', 'SESSION')"),
        QStringLiteral("INSERT INTO Postage (Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES ('广东', 1, '圆通', 1, 1, 10, 5)"),
        QStringLiteral("INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')"),
        QStringLiteral("INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES (1, '甲厂', 'JC', 1)"),
        QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, '01', '服装', 0), (2, '0101', 'T恤', 1)"),
        QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, TypeID, Unit, ListNO, Weight, CostPrice, State) "
                       "VALUES (7, '纯棉T恤', 'TX-01', 'T恤', 2, '件', 'L1', 0.5, 60, 1)"),
        QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')"),
        QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) "
                       "VALUES ('转账', 'ZP0100', '%1', '李四', '6222000011112222', 100, '货款')")
            .arg(today),
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, TaobaoName, EmployeeName, ProductText, ProductNO, Sheng, Addr, "
                       "Qty, Price, [Money], OrderDate, isPrint, IsGet) "
                       "VALUES ('1001', '1001', 'lily', '王五', '纯棉T恤', 'TX-01', '广东省', '广东省 广州市 天河区 体育西路1号', "
                       "1, 100, 100, '%1 09:00:00', 0, 0)")
            .arg(today),
        QStringLiteral("INSERT INTO SaleMemo (Create_Date, OrderNO, EmployeeName) VALUES ('%1', 'T1', '张三')").arg(today),
        QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1 10:00:00', '房租', 1000, 'a')").arg(today),
        QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '财务', 0, NULL, NULL), "
                       "(2, '费用', 1, 'SELECT [Type], [Money] FROM Fee', 'ORDER BY [Money]')"),
    };
}

// The rights rows of the role: every module of the database with `operations`
// ('0' or '1') in each place its rights offer.
QList<TestUsers::Right> rightsOnEveryModule(const QMap<int, Module> &modules, QChar operations)
{
    QList<TestUsers::Right> out;
    for (const Module &m : modules)
        if (m.number > 100)
            out.append({m.number, m.number / 100, true, QString(m.operations.size(), operations)});
    return out;
}

// The rights of the layout roles: every module with every operation, but for
// NoLayout no 打印设置 and no module under 工具; the user report 费用 with
// 查询, 打印 and 另存为.
QList<TestUsers::Right> layoutRights(const QMap<int, Module> &modules, bool layout)
{
    QList<TestUsers::Right> out;
    for (const Module &m : modules) {
        if (m.number <= 100 || (!layout && m.number / 100 == 2))
            continue;
        QString operations(m.operations.size(), u'1');
        if (const qsizetype at = m.operations.indexOf(u'E'); !layout && at >= 0)
            operations[at] = u'0';
        out.append({m.number, m.number / 100, true, operations});
    }
    out.append({2, 88, true, QStringLiteral("111")});
    return out;
}

// Every file under PrintSet/, by its path, with its bytes.
QMap<QString, QByteArray> printSetFiles()
{
    QMap<QString, QByteArray> out;
    const QString root = AppPath + QStringLiteral("PrintSet");
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable"));
    }
    return out;
}

// What a clerk meets in each print preview he gets to: 编辑 seen and clicked
// as he clicks it, and whether the designer opened (what he was told is in
// the message history).
struct PreviewVisit {
    int previews = 0;
    bool editShown = false;     // in every preview
    bool editEnabled = false;   // in any preview
    bool designer = false;
    QStringList others;                 // any other dialog, shut
    std::function<void()> beforeEdit;   // runs once the preview shows, before the click
};

// Watches the modal dialogs while a print runs: each preview's 编辑 clicked,
// the preview then shut; the designer shut unsaved; the print-setup dialog's
// 预览 clicked once, then the dialog shut.
class PreviewWatch : public QObject {
public:
    explicit PreviewWatch(PreviewVisit &visit) : m_visit(visit)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(20);
    }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property("qn_watched").toBool())
            return;
        // A preview is seen first while it lays the pages out (it shows the
        // first page before the rest): the clerk acts once it waits for him.
        if (qobject_cast<ReportPreview *>(modal) && !modal->property("qn_seen").toBool()) {
            modal->setProperty("qn_seen", true);
            return;
        }
        modal->setProperty("qn_watched", true);
        // Not from this timer's own call: a dialog a click opens runs a loop
        // of its own, in which this timer must fire again.
        QTimer::singleShot(0, modal, [this, modal] { act(modal); });
    }

    void act(QWidget *modal)
    {
        if (auto *designer = qobject_cast<ReportDesigner *>(modal)) {
            m_visit.designer = true;
            designer->reject();
        } else if (auto *preview = qobject_cast<ReportPreview *>(modal)) {
            ++m_visit.previews;
            if (m_visit.beforeEdit)
                m_visit.beforeEdit();
            QAction *edit = preview->findChild<QAction *>(QStringLiteral("actEdit"));
            QWidget *button = edit ? toolButton(preview, edit) : nullptr;
            m_visit.editShown = (m_visit.previews == 1 || m_visit.editShown) && button && button->isVisible();
            m_visit.editEnabled = m_visit.editEnabled || (edit && edit->isEnabled());
            if (button && button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            if (edit)
                edit->trigger();
            preview->reject();
        } else if (auto *setup = qobject_cast<TfrmPrintSetup *>(modal)) {
            if (auto *again = setup->findChild<QPushButton *>(QStringLiteral("bbPreview")); again && again->isVisible())
                QTest::mouseClick(again, Qt::LeftButton);
            setup->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            m_visit.others << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    }

    PreviewVisit &m_visit;
    QTimer m_timer;
};

// Commands that only read, print, export, move about or lay out the list, or
// leave: no right of the walk's concern governs them, and some log a look.
bool onlyReads(const QAction *a)
{
    static const QStringList names{QStringLiteral("bbRefresh"), QStringLiteral("bbFind"),      QStringLiteral("bbFirst"),
                                   QStringLiteral("bbPrior"),   QStringLiteral("bbNext"),      QStringLiteral("bbLast"),
                                   QStringLiteral("bbSaveAs"),  QStringLiteral("bbPrints"),    QStringLiteral("bbPrint"),
                                   QStringLiteral("bbPrintSetup"), QStringLiteral("bbIsPrintPreview"),
                                   QStringLiteral("bbExit"),    QStringLiteral("miFilter"),    QStringLiteral("miFrozenCols"),
                                   QStringLiteral("save"),      QStringLiteral("reset")};
    static const QStringList texts{QStringLiteral("刷新"), QStringLiteral("查询"), QStringLiteral("查找"), QStringLiteral("打印"),
                                   QStringLiteral("另存为"), QStringLiteral("导出"), QStringLiteral("退出"), QStringLiteral("预览")};
    if (names.contains(a->objectName()))
        return true;
    for (const QString &t : texts)
        if (a->text().startsWith(t))
            return true;
    return false;
}

// Ticking order lines needs no right (printing depends on them): the ticks
// may change for a role that only looks.
bool needsNoRight(const QAction *a)
{
    return a->objectName() == QLatin1String("bbGet") || a->objectName() == QLatin1String("ChooesAll");
}

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The first line where two texts part.
QString firstDifference(const QString &before, const QString &after)
{
    const QStringList a = before.split(QLatin1Char('\n')), b = after.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("was \"%1\", now \"%2\"").arg(a.value(i), b.value(i));
    return {};
}

// The tabs and pages that hide `w`, brought forward by a click on their tab.
void reveal(QWidget *w)
{
    QList<QWidget *> chain;
    for (QWidget *p = w; p; p = p->parentWidget())
        chain.prepend(p);
    for (QWidget *p : chain) {
        auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->currentWidget() != p && tabs->isVisible()) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(p)).center());
            QTest::qWaitFor([tabs, p] { return tabs->currentWidget() == p; }, 1000);
        }
    }
}

// A free note: its text is checked against nothing, so a typed letter is a change that saves.
bool isNote(const Field *f)
{
    return f->fieldName().compare(QLatin1String("Memo"), Qt::CaseInsensitive) == 0;
}

// The grid's first row, first cell the user may type into: a text column's,
// else a tick box's; invalid when none. `onlyEditable` false: the cell a clerk
// would try, whether the grid lets him or not.
QModelIndex editableCell(DataGrid *g, bool *tick = nullptr, bool onlyEditable = true)
{
    if (!g->model() || g->model()->rowCount() == 0 || !g->dataSet() || !g->dataSet()->isActive())
        return {};
    QModelIndex found;
    for (const Field::Type wanted : {Field::String, Field::Boolean})
        for (const DataGridColumn *c : g->visualColumns()) {
            const Field *f = g->dataSet()->findField(c->fieldName());
            if (f && f->type() == wanted && !f->readOnly && (!onlyEditable || g->isColumnEditable(*c))
                && (!found.isValid() || isNote(f))) {
                if (tick)
                    *tick = wanted == Field::Boolean;
                found = g->model()->index(0, c->section());
            }
        }
    return found;
}

// Typed into the cell as a clerk types: a click, then the text; a tick box's click ticks it.
void typeIntoCell(DataGrid *g, const QModelIndex &cell, bool tick, const QString &text)
{
    g->scrollTo(cell);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
    if (!tick)
        typeAtFocus(g, text);
}

} // namespace

Q_DECLARE_METATYPE(Role)

class TestModuleRights : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void everyModule_data();
    void everyModule();
    void modulesWithoutAWindow();
    void previewDesignerFollowsTheLayoutRight_data();
    void previewDesignerFollowsTheLayoutRight();
    void menuItemsAskAtTheClick();
    void apiTabShowsTheAppKeyToAccountBrowsers_data();
    void apiTabShowsTheAppKeyToAccountBrowsers();
    void endedSession_data();
    void endedSession();

private:
    bool useRole(Role role);
    // A program folder and main window of its own for `user` with these rights.
    bool startAs(const QString &user, const QList<TestUsers::Right> &rights);
    void endRole();
    bool clickItem(int tag);
    QWidget *openModule(int tag);
    QMdiSubWindow *frameOf(QWidget *child) const;
    // The main window active and `child` its active window.
    bool bringForward(QWidget *child);
    void closeOthers(QWidget *child);
    // The walk of a limited role: false with m_failure set when a route wrote.
    bool limitedWrites(QWidget *w, const QString &caption);
    bool holderWrites(QWidget *w, const QString &caption);
    bool unchanged(const QString &route);
    int logRows() const;

    QTemporaryDir m_home;
    QMap<int, Module> m_modules;
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<TfrmMain> m_main;
    std::optional<Role> m_role;
    QString m_before;
    QByteArray m_settingsBefore;
    QString m_failure;
    QStringList m_modals;
    QElapsedTimer m_clock;
};

void TestModuleRights::initTestCase()
{
    m_clock.start();
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
    ProgramFolder pf;
    QVERIFY(pf.connect());
    m_modules = readModules();
    delete DM;
    DM = nullptr;
    QVERIFY(!m_modules.isEmpty());
}

void TestModuleRights::cleanup()
{
    Dialogs::clearScript();
    Dialogs::clearHistory();
    ListPrinting::setPrintList({});
    ListPrinting::setPrintSetup({});
    if (m_main) {
        // Whatever the row left open goes unsaved.
        ScriptedDialogs no(Dialogs::No);
        for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
            sub->close();
        QTest::qWaitFor([this] { return m_main->mdiArea->subWindowList().isEmpty(); }, 2000);
        if (!m_main->mdiArea->subWindowList().isEmpty())
            endRole();   // the next row starts afresh
    }
}

void TestModuleRights::cleanupTestCase()
{
    endRole();
    qInfo("the walk took %.1f s", m_clock.elapsed() / 1000.0);
}

void TestModuleRights::endRole()
{
    m_main.reset();
    ModuleRegistry::setOpener({});
    delete DM;
    DM = nullptr;
    m_pf.reset();
    m_role.reset();
}

// One program folder and main window per role, shared by its rows: the limited
// roles change nothing, the holder's changes are his rows' own.
bool TestModuleRights::useRole(Role role)
{
    if (m_role == role && m_main)
        return true;
    QList<TestUsers::Right> rights;
    switch (role) {
    case Role::Nothing: rights = {{110, 1, true, QString()}}; break;
    case Role::BrowseOnly: rights = rightsOnEveryModule(m_modules, u'0'); break;
    case Role::Holder: rights = rightsOnEveryModule(m_modules, u'1'); break;
    case Role::NoLayout: rights = layoutRights(m_modules, false); break;
    case Role::Layout: rights = layoutRights(m_modules, true); break;
    }
    if (!startAs(kUser, rights))
        return false;
    // The start-up list, where the role lets it open, before the walk begins.
    if (role != Role::Nothing && !QTest::qWaitFor([this] { return !m_main->mdiArea->subWindowList().isEmpty(); }, 5000))
        return false;
    m_role = role;
    return true;
}

bool TestModuleRights::startAs(const QString &user, const QList<TestUsers::Right> &rights)
{
    endRole();
    m_pf = std::make_unique<ProgramFolder>();
    if (!m_pf->connect())
        return false;
    for (const QString &s : everyTableOneRecord())
        DM->ADOConnection1.exec(s);
    CollectFixture::addRule({{"URL", "trade_detail.htm"}});
    for (const QString &s : TestUsers::roleRows(7, rights) + TestUsers::userRows(user, QStringLiteral("小王"), QStringLiteral("pw"), {7}))
        DM->ADOConnection1.exec(s);
    CurrentUserId = user;
    CurrentUserName = DM->GetUserName(user);
    UserConfigFile = m_pf->path() + QStringLiteral("UserConfig/") + user + QStringLiteral(".qzv");
    m_main = std::make_unique<TfrmMain>();
    m_main->clipboardText = [] { return QString(); };
    m_main->clearClipboard = [] {};
    m_main->resize(1360, 740);
    m_main->FormShow();
    m_main->show();
    m_main->activateWindow();
    return QTest::qWaitForWindowActive(m_main.get());
}

QMdiSubWindow *TestModuleRights::frameOf(QWidget *child) const
{
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        if (sub->widget() == child)
            return sub;
    return nullptr;
}

bool TestModuleRights::bringForward(QWidget *child)
{
    QMdiSubWindow *sub = frameOf(child);
    if (!sub)
        return false;
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get()))
        return false;
    m_main->mdiArea->setActiveSubWindow(sub);
    if (!sub->isMaximized())
        sub->resize(1200, 650);
    return QTest::qWaitFor([this, sub] { return m_main->mdiArea->activeSubWindow() == sub; }, 1000);
}

// Windows other than `child` that a command opened (another module's, held by its own rights).
void TestModuleRights::closeOthers(QWidget *child)
{
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        if (sub->widget() != child)
            sub->close();
}

// The module's item clicked as a clerk clicks it: in the side bar where it has
// one, else in its menu. False when he cannot get at it.
bool TestModuleRights::clickItem(int tag)
{
    QToolBox *side = m_main->dxSideBar1;
    for (int g = 0; g < side->count(); ++g) {
        auto *list = qobject_cast<QListWidget *>(side->widget(g));
        for (int i = 0; list && i < list->count(); ++i) {
            QListWidgetItem *entry = list->item(i);
            if (!entry->toolTip().startsWith(QString::number(tag) + QLatin1Char('-')))
                continue;
            list = MainWindowRun::openSideBarGroup(*m_main, g);
            if (!list)
                return false;
            list->scrollToItem(entry);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
            return true;
        }
    }
    QAction *item = m_main->itemByTag(tag);
    return item && MainWindowRun::clickMenuItem(*m_main, item);
}

// The module's window opened as a clerk opens it (clickItem).
QWidget *TestModuleRights::openModule(int tag)
{
    QAction *item = m_main->itemByTag(tag);
    if (!item)
        return nullptr;
    const QString caption = TfrmMain::childCaption(item->text());
    if (m_main->ActivateChildForm(caption)) {
        QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    if (!clickItem(tag))
        return nullptr;
    QWidget *child = nullptr;
    QTest::qWaitFor([&] {
        QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
        child = sub && sub->widget() && sub->widget()->windowTitle() == caption ? sub->widget() : nullptr;
        return child != nullptr;
    }, 5000);
    return child;
}

int TestModuleRights::logRows() const
{
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog")).toInt();
}

bool TestModuleRights::unchanged(const QString &route)
{
    QTest::qWait(20);
    const QString now = databaseText();
    if (now != m_before) {
        m_failure = route + QStringLiteral(" wrote: ") + firstDifference(m_before, now);
        return false;
    }
    if (settingsFile() != m_settingsBefore) {
        m_failure = route + QStringLiteral(" wrote Setting.INI");
        return false;
    }
    return true;
}

bool TestModuleRights::limitedWrites(QWidget *w, const QString &caption)
{
    // Every bound box refuses typing.
    for (FieldBinding *b : w->findChildren<FieldBinding *>())
        if (!b->isReadOnly()) {
            m_failure = QStringLiteral("the box %1 (%2) takes typing").arg(describe(b->editor()), b->fieldName());
            return false;
        }
    m_before = databaseText();
    m_settingsBefore = settingsFile();

    // Typing into each bound box, Enter, Ctrl+S, and the box left.
    for (FieldBinding *b : w->findChildren<FieldBinding *>()) {
        QWidget *e = b->editor();
        reveal(e);
        if (!e->isVisible() || !e->isEnabled())
            continue;
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_End);
        typeAtFocus(e, QStringLiteral("Z"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e, Qt::Key_S, Qt::ControlModifier);
        if (!unchanged(QStringLiteral("typing, Enter and Ctrl+S in %1").arg(describe(e))))
            return false;
    }
    // The same in each grid's first text cell.
    for (DataGrid *g : w->findChildren<DataGrid *>()) {
        reveal(g);
        bool tick = false;
        const QModelIndex cell = editableCell(g, &tick, false);
        if (!g->isVisible() || !cell.isValid())
            continue;
        typeIntoCell(g, cell, tick, QStringLiteral("Z"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g, Qt::Key_S, Qt::ControlModifier);
        if (!unchanged(QStringLiteral("typing, Enter and Ctrl+S in the grid %1").arg(g->objectName())))
            return false;
    }
    // Every command of its tool bars that may write, and every command with a
    // key of its own: its button clicked (a drop-down's item chosen), then its key.
    QList<QAction *> commands;
    for (QToolBar *bar : w->findChildren<QToolBar *>())
        for (QAction *a : bar->actions()) {
            commands << a;
            if (a->menu())
                commands << a->menu()->actions();
        }
    for (QAction *a : w->findChildren<QAction *>())
        if (!a->shortcut().isEmpty() && !commands.contains(a))
            commands << a;
    for (QAction *a : std::as_const(commands)) {
        if (a->isSeparator() || onlyReads(a) || needsNoRight(a))
            continue;
        if (!bringForward(w))
            return false;
        if (QWidget *button = toolButton(w, a); button && button->isVisible() && !a->menu()) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (!a->menu() && a->isEnabled() && a->isVisible() && qobject_cast<QMenu *>(a->parent())) {
            a->trigger();   // a drop-down's item, chosen
        }
        closeOthers(w);
        if (!unchanged(QStringLiteral("the button %1 (%2)").arg(a->text(), a->objectName())))
            return false;
        if (!a->shortcut().isEmpty() && frameOf(w)) {
            QWidget *focus = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(focus, a->shortcut()[0].key(), a->shortcut()[0].keyboardModifiers());
            closeOthers(w);
            if (!unchanged(QStringLiteral("the key %1 of %2").arg(a->shortcut().toString(), a->text())))
                return false;
        }
        if (!frameOf(w)) {
            m_failure = QStringLiteral("the window closed itself on %1").arg(a->text());
            return false;
        }
    }
    // Every item of the pop-up menus of its lists and trees.
    for (QAbstractItemView *view : w->findChildren<QAbstractItemView *>()) {
        if (!qobject_cast<DataGrid *>(view) && !qobject_cast<QTreeWidget *>(view))
            continue;
        reveal(view);
        if (!view->isVisible() || view->model()->rowCount() == 0)
            continue;
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        auto popUp = [&]() -> QMenu * {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QContextMenuEvent menuKey(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &menuKey);
            QMenu *menu = nullptr;
            QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, 500);
            return menu;
        };
        QMenu *menu = popUp();
        if (!menu)
            continue;
        QList<QAction *> items;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->menu() && a->isVisible() && !onlyReads(a))
                items << a;
        menu->close();
        for (QAction *a : std::as_const(items)) {
            menu = popUp();
            if (!menu)
                break;
            const bool chosen = a->isEnabled() && chooseFromMenu(menu, a, false);
            if (menu->isVisible())
                menu->close();
            closeOthers(w);
            if (!unchanged(QStringLiteral("the pop-up item %1 (%2)%3").arg(a->text(), a->objectName(),
                                                                          chosen ? QString() : QStringLiteral(", greyed"))))
                return false;
            if (!frameOf(w)) {
                m_failure = QStringLiteral("the window closed itself on %1").arg(a->text());
                return false;
            }
        }
    }
    // Closing it, 是 to whatever it asks.
    const QString question = QStringLiteral("是否保存对窗口 [%1] 的更改？").arg(caption);
    frameOf(w)->close();
    if (!QTest::qWaitFor([&] { return !frameOf(w); }, 3000)) {
        m_failure = QStringLiteral("it stays open on closing");
        return false;
    }
    if (!unchanged(QStringLiteral("closing")))
        return false;
    for (const Dialogs::Shown &s : Dialogs::history())
        if (s.text == question) {
            m_failure = QStringLiteral("closing asks to save what could not be typed");
            return false;
        }
    return true;
}

bool TestModuleRights::holderWrites(QWidget *w, const QString &caption)
{
    // Where a clerk types: the first bound text box, else the first text cell of a grid.
    QWidget *box = nullptr;
    DataGrid *grid = nullptr;
    int column = -1;
    bool tick = false;
    for (FieldBinding *b : w->findChildren<FieldBinding *>()) {
        const Field *f = b->field();
        if (qobject_cast<QLineEdit *>(b->editor()) && f && f->type() == Field::String && !b->isReadOnly()
            && (!box || isNote(f)))
            box = b->editor();
    }
    for (DataGrid *g : w->findChildren<DataGrid *>()) {
        if (box || grid)
            break;
        reveal(g);
        if (const QModelIndex cell = editableCell(g, &tick); cell.isValid() && g->isVisible()) {
            grid = g;
            column = cell.column();
        }
    }
    if (!box && !grid) {
        m_failure = QStringLiteral("no box or cell takes the holder's typing");
        return false;
    }
    QString target = box ? describe(box) : QString();
    if (grid)
        target = QStringLiteral("the grid's %1 cell").arg(grid->column(grid->model()->index(0, column).column()).fieldName());
    auto type = [&](const QString &text) {
        // 修改 first, where the window has it, as the clerk starts a change.
        if (auto *edit = w->findChild<QAction *>(QStringLiteral("bbEdit")); edit && edit->isEnabled()) {
            if (QWidget *button = toolButton(w, edit))
                QTest::mouseClick(button, Qt::LeftButton);
            bringForward(w);   // after whatever 修改 opened
        }
        if (box) {
            reveal(box);
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_End);
            typeAtFocus(box, text);
            return;
        }
        reveal(grid);
        typeIntoCell(grid, grid->model()->index(0, column), tick, text);
    };

    // Typed and saved by its key.
    QString before = databaseText();
    int logs = logRows();
    type(QStringLiteral("Z"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_S, Qt::ControlModifier);
    if (!QTest::qWaitFor([&] { return databaseText() != before; }, 3000)) {
        m_failure = QStringLiteral("Ctrl+S wrote nothing of what was typed into %1 (%2)")
                        .arg(target, Dialogs::history().isEmpty() ? QStringLiteral("nothing said") : Dialogs::history().constLast().text);
        return false;
    }
    const int loggedByKey = logRows() - logs;

    // Typed again and closed: asked, 是, written and logged as the key's save is.
    before = databaseText();
    logs = logRows();
    type(QStringLiteral("Y"));
    Dialogs::clearHistory();
    frameOf(w)->close();
    if (!QTest::qWaitFor([&] { return !frameOf(w); }, 3000)) {
        m_failure = QStringLiteral("it stays open on closing with 是");
        return false;
    }
    const QString question = QStringLiteral("是否保存对窗口 [%1] 的更改？").arg(caption);
    if (Dialogs::history().isEmpty() || Dialogs::history().constFirst().text != question) {
        m_failure = QStringLiteral("closing with changes does not ask (%1)")
                        .arg(Dialogs::history().isEmpty() ? QStringLiteral("nothing asked") : Dialogs::history().constFirst().text);
        return false;
    }
    if (databaseText() == before) {
        m_failure = QStringLiteral("是 on closing wrote nothing");
        return false;
    }
    if (logRows() - logs != loggedByKey) {
        m_failure = QStringLiteral("是 on closing logged %1 rows, Ctrl+S %2").arg(logRows() - logs).arg(loggedByKey);
        return false;
    }
    return true;
}

void TestModuleRights::everyModule_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<int>("tag");
    const std::pair<Role, const char *> roles[] = {
        {Role::BrowseOnly, "浏览 only"}, {Role::Holder, "holder"}, {Role::Nothing, "nothing"}};
    for (const auto &[role, name] : roles)
        for (int tag : ModuleRegistry::tags()) {
            if (tag <= 0 || (role != Role::Nothing && !ModuleRegistry::childFactory(tag)))
                continue;
            QTest::addRow("%s: %s", name, qPrintable(m_modules.value(tag).name)) << role << tag;
        }
}

void TestModuleRights::everyModule()
{
    QFETCH(Role, role);
    QFETCH(int, tag);
    QVERIFY(useRole(role));
    const Module module = m_modules.value(ModuleRegistry::rightsModule(tag));
    QAction *item = m_main->itemByTag(tag);
    QVERIFY2(item, "a registered window no menu item opens");
    const QString caption = TfrmMain::childCaption(item->text());

    // Every question answered so that whatever may write goes ahead; every
    // window a command opens shut; printing and exporting go nowhere.
    Dialogs::clearHistory();
    Dialogs::setScript([](const Dialogs::Shown &s) { return s.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok; });
    Prompt::ScriptedSaveName noFile([](const QString &) { return QString(); });
    Prompt::ScriptedText noText([](const QString &, QString *) { return false; });
    ScriptedShellOpen shell;
    ListPrinting::setPrintList([](DataGrid &, bool) {});
    ListPrinting::setPrintSetup([](QWidget *, DataGrid *) {});
    m_modals.clear();
    QTimer shut;
    shut.setInterval(20);
    connect(&shut, &QTimer::timeout, this, [this] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            m_modals << QString::fromLatin1(d->metaObject()->className());
            d->reject();
        }
    });
    shut.start();

    if (role == Role::Nothing) {
        // Neither the menu nor the side bar shows it, and a menu built before the
        // rights went (or any other way in) opens nothing.
        QVERIFY(!item->isVisible());
        QVERIFY(!m_main->dxSideBar1->isVisibleTo(m_main.get()));
        m_before = databaseText();
        m_settingsBefore = settingsFile();
        item->trigger();
        if (ModuleRegistry::childFactory(tag))
            ModuleRegistry::openChild(tag);
        QTest::qWait(100);
        QVERIFY2(m_main->mdiArea->subWindowList().isEmpty(), "a window opened");
        QVERIFY2(m_modals.isEmpty(), qPrintable(m_modals.join(QLatin1Char(','))));
        const QString refusal = QStringLiteral("您没有[%1]的[浏览]权限！").arg(m_modules.value(tag).name);
        QVERIFY2(!Dialogs::history().isEmpty() && Dialogs::history().constFirst().text == refusal,
                 qPrintable(Dialogs::history().isEmpty() ? QStringLiteral("nothing said") : Dialogs::history().constFirst().text));
        QVERIFY2(unchanged(QStringLiteral("opening it")), qPrintable(m_failure));
        return;
    }

    QWidget *w = openModule(tag);
    QVERIFY2(w, "its item opens no window");
    QVERIFY(bringForward(w));
    // The rights table offers no 新增/修改 here: 浏览 is what it takes to use the
    // window, and there is nothing to hold.
    if (!module.operations.contains(QLatin1Char('A')))
        return;
    if (role == Role::BrowseOnly)
        QVERIFY2(limitedWrites(w, caption), qPrintable(m_failure));
    else
        QVERIFY2(holderWrites(w, caption), qPrintable(m_failure));
}

// The menu's items that open no window of the registry, each for its reason.
void TestModuleRights::modulesWithoutAWindow()
{
    QVERIFY(useRole(Role::Holder));
    QStringList without;
    for (QAction *a : m_main->barItems())
        if (!a->menu() && !ModuleRegistry::childFactory(a->data().toInt()))
            without << a->text();
    const QStringList expected{
        // Dialogs and commands of their own: their modules offer no right beyond 浏览.
        QStringLiteral("修改密码"), QStringLiteral("参数设置"), QStringLiteral("退出(&X)"), QStringLiteral("设置输入法"),
        QStringLiteral("报表设计器"), QStringLiteral("系统初始化"), QStringLiteral("数据库备份"), QStringLiteral("数据库还原"),
        QStringLiteral("压缩和修复数据库"), QStringLiteral("导入模板"), QStringLiteral("备份模板"),
        // 供应商类型 opens no window: its rights hold 供应商资料.
        QStringLiteral("供应商类型"),
        QStringLiteral("在线升级"), QStringLiteral("开发商网站"), QStringLiteral("电子邮件"), QStringLiteral("用户手册(&H)"),
        QStringLiteral("关于(&A)..."),
    };
    QCOMPARE(without, expected);
}

void TestModuleRights::previewDesignerFollowsTheLayoutRight_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("takenWhileOpen");   // 打印设置 taken away while the preview shows
    const std::pair<Role, const char *> roles[] = {{Role::NoLayout, "without the layout right"},
                                                   {Role::Layout, "with the layout right"}};
    for (const auto &[role, name] : roles)
        for (int tag : ModuleRegistry::tags())
            if (tag > 0 && ModuleRegistry::childFactory(tag))
                QTest::addRow("%s: %s", name, qPrintable(m_modules.value(tag).name)) << role << tag << false;
    QTest::newRow("打印设置 taken away while the preview shows: 经营费用登记") << Role::Layout << 707 << true;
}

// Each list's print as a clerk runs it, Ctrl+P with 开启预览 on (and 打印设置 →
// 预览 where the role may open it): the preview's 编辑 opens the designer,
// which writes the list's layout for everyone into PrintSet/, only for a role
// with the list's 打印设置 (报表设计器 for a user report), asked at the click.
void TestModuleRights::previewDesignerFollowsTheLayoutRight()
{
    QFETCH(Role, role);
    QFETCH(int, tag);
    QFETCH(bool, takenWhileOpen);
    QVERIFY(useRole(role));
    installListPrinting();
    Dialogs::clearHistory();
    Dialogs::setScript([](const Dialogs::Shown &s) { return s.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok; });
    const Module module = m_modules.value(ModuleRegistry::rightsModule(tag));
    if (!DM->MayBrowse(module.number))
        return;   // under 工具: the role does not see it

    QWidget *w = openModule(tag);
    QVERIFY2(w, "its item opens no window");
    QVERIFY(bringForward(w));
    auto *print = w->findChild<QAction *>(QStringLiteral("bbPrint"));
    if (!print) {
        QVERIFY2(!module.operations.contains(u'F'), "its module offers 打印, and it prints no list");
        return;
    }
    // A window that lists only a chosen report (报表查询): 费用, 查询.
    for (QTreeWidget *tree : w->findChildren<QTreeWidget *>())
        if (QTreeWidgetItem *report = tree->findItems(QStringLiteral("费用"), Qt::MatchExactly | Qt::MatchRecursive).value(0)) {
            tree->scrollToItem(report);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(report).center());
            QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
        }
    auto *previewFirst = w->findChild<QAction *>(QStringLiteral("bbIsPrintPreview"));
    QVERIFY(previewFirst);
    if (!previewFirst->isChecked())
        previewFirst->trigger();
    QTRY_VERIFY2(print->isEnabled(), "打印 greyed for a role that may print");

    const QMap<QString, QByteArray> before = printSetFiles();
    const QString taken = QStringLiteral("UPDATE RolePopedomSet SET Popedom='%1' WHERE ModuleNO=707 AND MainID=7");
    PreviewVisit visit;
    if (takenWhileOpen)
        visit.beforeEdit = [&taken] { DM->ADOConnection1.exec(taken.arg(QStringLiteral("111101"))); };
    {
        PreviewWatch watch(visit);
        QVERIFY(bringForward(w));
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_P, Qt::ControlModifier);
        QTRY_VERIFY2(visit.previews == 1, "Ctrl+P shows no preview");
        if (auto *setup = w->findChild<QAction *>(QStringLiteral("bbPrintSetup")); setup->isEnabled()) {
            QVERIFY(bringForward(w));
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_F12);
            QTRY_VERIFY2(visit.previews == 2, "打印设置 → 预览 shows no preview");
        }
    }
    if (takenWhileOpen)
        DM->ADOConnection1.exec(taken.arg(QStringLiteral("111111")));
    QVERIFY2(visit.others.isEmpty(), qPrintable(visit.others.join(QLatin1Char(','))));
    QVERIFY(visit.editShown);
    if (role == Role::Layout && !takenWhileOpen) {
        QVERIFY2(visit.editEnabled, "编辑 greyed for the holder of the layout right");
        QVERIFY2(visit.designer, "编辑 opens no designer for the holder of the layout right");
        return;
    }
    QVERIFY2(!visit.designer, "编辑 opened the designer");
    QVERIFY2(printSetFiles() == before, qPrintable(QStringList(printSetFiles().keys()).join(QLatin1Char(','))));
    if (takenWhileOpen)
        QCOMPARE(Dialogs::history().value(0).text, NoRightText(QStringLiteral("经营费用登记"), QStringLiteral("打印设置")));
    else
        QVERIFY2(!visit.editEnabled, "编辑 offered without the layout right");
}

// Every menu item that is a module, after the rights of the user's role went
// while he works: clicked in the menu he was shown at login, it asks at the
// click and is refused (在线升级 and 开发商网站 as much as a window's item);
// nothing opens, runs or is written.
void TestModuleRights::menuItemsAskAtTheClick()
{
    QVERIFY(startAs(kUser, rightsOnEveryModule(m_modules, u'1')));
    QTRY_VERIFY(!m_main->mdiArea->subWindowList().isEmpty());   // the start-up list
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        sub->close();
    QTRY_VERIFY(m_main->mdiArea->subWindowList().isEmpty());
    DM->ADOConnection1.exec(QStringLiteral("UPDATE RolePopedomSet SET IsBrowse=0, Popedom='' WHERE RoleID=7"));
    ScriptedDialogs dialogs(Dialogs::Ok);
    ScriptedShellOpen shell;
    QStringList modals;
    QTimer shut;
    connect(&shut, &QTimer::timeout, this, [&modals] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            modals << QString::fromLatin1(d->metaObject()->className());
            d->reject();
        }
    });
    shut.start(20);
    m_before = databaseText();
    m_settingsBefore = settingsFile();
    int asked = 0;
    QStringList failures;
    for (QAction *item : m_main->barItems()) {
        const int tag = item->data().toInt();
        if (item->menu() || !m_modules.contains(tag) || tag == 110)
            continue;
        Dialogs::clearHistory();
        modals.clear();
        if (!clickItem(tag)) {
            failures << item->text() + QStringLiteral(": out of reach");
            continue;
        }
        ++asked;
        const QString refusal = NoRightText(m_modules.value(tag).name, QStringLiteral("浏览"));
        QTest::qWaitFor([&] { return !dialogs.shown().isEmpty(); }, 1000);
        QString failure;
        if (dialogs.shown().isEmpty() || dialogs.shown().constFirst().text != refusal)
            failure = dialogs.shown().isEmpty() ? QStringLiteral("nothing said") : dialogs.shown().constFirst().text;
        else if (!m_main->mdiArea->subWindowList().isEmpty())
            failure = QStringLiteral("a window opened");
        else if (!modals.isEmpty())
            failure = modals.join(QLatin1Char(','));
        else if (!shell.opened().isEmpty())
            failure = QStringLiteral("opened ") + shell.opened().constFirst().toString();
        else if (!unchanged(item->text()))
            failure = m_failure;
        if (!failure.isEmpty())
            failures << item->text() + QStringLiteral(": ") + failure;
        for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
            sub->close();
        m_before = databaseText();
        m_settingsBefore = settingsFile();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    QVERIFY(asked > 20);
}

void TestModuleRights::apiTabShowsTheAppKeyToAccountBrowsers_data()
{
    QTest::addColumn<int>("tag");   // the window with the tab
    QTest::addColumn<bool>("accounts");   // the role may look at 账户设置
    QTest::newRow("网店订单, no right on 账户设置") << 701 << false;
    QTest::newRow("网店订单, 账户设置 to look at") << 701 << true;
    QTest::newRow("产品资料, no right on 账户设置") << 522 << false;
    QTest::newRow("产品资料, 账户设置 to look at") << 522 << true;
}

// The tab names the shop's accounts for collecting; their AppKey is 账户设置's
// to show, and the AppSecret nobody's.
void TestModuleRights::apiTabShowsTheAppKeyToAccountBrowsers()
{
    QFETCH(int, tag);
    QFETCH(bool, accounts);
    ScriptedDialogs dialogs(Dialogs::Ok);
    QList<TestUsers::Right> rights{{tag, tag / 100, true, QStringLiteral("11111")}, {110, 1, true, QString()}};
    if (accounts)
        rights.append({502, 5, true, QStringLiteral("000000")});
    QVERIFY(startAs(kUser, rights));
    QWidget *w = openModule(tag);
    QVERIFY(w);
    auto *pages = w->findChild<QTabWidget *>(tag == 701 ? QStringLiteral("RzPageControl1") : QStringLiteral("PageControl1"));
    QVERIFY(pages);
    QWidget *tab = nullptr;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i).trimmed() == QStringLiteral("API高速接口"))
            tab = pages->widget(i);
    QVERIFY(tab);
    reveal(tab);
    auto *accountList = tab->findChild<QComboBox *>(QStringLiteral("RzComboBoxTaoID"));
    QVERIFY(accountList);
    QTRY_COMPARE(accountList->currentText(), QStringLiteral("shop1"));
    QStringList shown;
    for (QLineEdit *e : tab->findChildren<QLineEdit *>())
        if (e->isVisible())
            shown << e->displayText();
    for (QLabel *l : tab->findChildren<QLabel *>())
        shown << l->text();
    const QString all = shown.join(QLatin1Char('|'));
    QCOMPARE(all.contains(QStringLiteral("12345678")), accounts);
    QVERIFY2(!all.contains(QStringLiteral("SECRET")), qPrintable(all));
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
}

// The administrator, at another workstation, changes the user list while
// xiaoli (a role that may look at 发件信息 only) works: her id changed, or
// her user deleted, and her id given to a new user of 系统管理员. Her session
// belongs to the user she logged in as: it opens nothing more, from the side
// bar or another window's button, holds no rights, and says why.
void TestModuleRights::endedSession_data()
{
    QTest::addColumn<QStringList>("administrator");   // what his save of 用户管理 writes
    QTest::addColumn<QString>("told");
    const QString renamed = QStringLiteral("用户[xiaoli]的用户编码已改为[xiaowang]，不能再打开窗口，请退出系统后重新登录！");
    const QString deleted = QStringLiteral("用户[xiaoli]已被删除，不能再打开窗口，请退出系统！");
    const QStringList rename{QStringLiteral("UPDATE UserInfo SET UserId='xiaowang' WHERE UserId='xiaoli'"),
                             QStringLiteral("UPDATE Popedom SET UserId='xiaowang' WHERE UserId='xiaoli'")};
    const QStringList remove{QStringLiteral("DELETE FROM UserInfo WHERE UserId='xiaoli'"),
                             QStringLiteral("DELETE FROM Popedom WHERE UserId='xiaoli'")};
    const QStringList reuse = TestUsers::userRows(QStringLiteral("xiaoli"), QStringLiteral("小丽"), QStringLiteral("pw2"), {1});
    QTest::newRow("renamed") << rename << renamed;
    QTest::newRow("renamed, the id given to an administrator") << rename + reuse << renamed;
    QTest::newRow("deleted") << remove << deleted;
    QTest::newRow("deleted, the id given to an administrator") << remove + reuse << deleted;
}

void TestModuleRights::endedSession()
{
    QFETCH(QStringList, administrator);
    QFETCH(QString, told);
    ScriptedDialogs dialogs(Dialogs::Ok);
    QVERIFY(startAs(QStringLiteral("xiaoli"), {{503, 5, true, QStringLiteral("000000")},
                                               {601, 6, true, QStringLiteral("000000")},
                                               {110, 1, true, QString()}}));
    QVERIFY(openModule(503));
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        sub->close();
    QTRY_VERIFY(m_main->mdiArea->subWindowList().isEmpty());
    for (const QString &statement : administrator)
        DM->ADOConnection1.exec(statement);
    m_before = databaseText();
    m_settingsBefore = settingsFile();

    // 支票管理 and 发件信息 from the side bar, and as another window's button opens them.
    for (const int tag : {601, 503}) {
        Dialogs::clearHistory();
        QVERIFY(clickItem(tag));
        QTRY_COMPARE(dialogs.lastText(), told);
    }
    Dialogs::clearHistory();
    ModuleRegistry::openChild(601);
    QTRY_COMPARE(dialogs.lastText(), told);
    QVERIFY(m_main->mdiArea->subWindowList().isEmpty());
    // No right of the id's new user is hers.
    QCOMPARE(DM->GetModuleRights(QStringLiteral("601")), QStringLiteral("000000000000000000"));
    QVERIFY(!DM->MayBrowse(601));
    QVERIFY2(unchanged(QStringLiteral("her session")), qPrintable(m_failure));
}

QTEST_MAIN(TestModuleRights)
#include "tst_modulerights.moc"
