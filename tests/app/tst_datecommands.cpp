// A date box holding text that is no date, and a command started in every way
// a clerk starts one: the command does not run, the message shows once, the
// text and the focus stay in the box. Every window with date boxes, opened as
// the menu opens it.
#include "app/AppModules.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "tests/app/MainWindowRun.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WindowFixture.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QString Impossible = QStringLiteral("2026-12-32");

// A window with a date box and the command that reads it.
struct DateWindow {
    const char *caption;
    int tag;
    int box;               // among the window's shown date boxes, top to bottom, left to right
    const char *command;   // its tool button
    QKeySequence key;      // its shortcut
    QStringList routes;
};

const DateWindow kWindows[] = {
    {"网店订单", 701, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key", "enter", "menu", "filter"}},
    {"订单明细查询", 710, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key", "enter"}},
    {"订单汇总查询", 711, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key"}},
    {"客服业绩统计", 712, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key"}},
    {"客户信息分析", 731, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key"}},
    {"发货问题记录", 705, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key"}},
    {"经营费用登记", 707, 1, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key", "enter"}},
    {"报表查询", 301, 0, "查询", QKeySequence(Qt::CTRL | Qt::Key_F), {"button", "key", "enter"}},
    // A new cheque typed on its page: 保存 reads the date box.
    {"支票管理", 601, 0, "保存", QKeySequence(Qt::CTRL | Qt::Key_S), {"button", "key", "enter"}},
};

const DateWindow &windowNamed(const QString &caption)
{
    return *std::find_if(std::begin(kWindows), std::end(kWindows),
                         [&](const DateWindow &w) { return QString::fromUtf8(w.caption) == caption; });
}

// The window's date boxes that show, in reading order.
QList<QDateEdit *> dateBoxes(QWidget *window)
{
    QList<QDateEdit *> boxes;
    for (QDateEdit *d : window->findChildren<QDateEdit *>())
        if (d->isVisible())
            boxes << d;
    std::sort(boxes.begin(), boxes.end(), [window](QDateEdit *a, QDateEdit *b) {
        const QPoint pa = a->mapTo(window, QPoint()), pb = b->mapTo(window, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return boxes;
}

// What every list of the window holds: its statement, its rows and whether they wait to be saved.
QStringList lists(QWidget *window)
{
    QStringList seen;
    for (DataGrid *g : window->findChildren<DataGrid *>()) {
        DataSet *ds = g->dataSet();
        if (!ds)
            continue;
        if (auto *q = qobject_cast<Query *>(ds))
            seen << q->sql();
        seen << (ds->isActive() ? QStringLiteral("open") : QStringLiteral("closed"));
        for (int r = 0; ds->isActive() && r < ds->recordCount(); ++r) {
            QStringList row{QString::number(ds->statusAt(r))};
            for (int f = 0; f < ds->fieldCount(); ++f)
                row << ds->displayTextAt(r, f);
            seen << row.join(QLatin1Char('|'));
        }
    }
    return seen;
}

QToolButton *toolButton(QWidget *window, const QString &caption)
{
    for (QToolButton *b : window->findChildren<QToolButton *>())
        if (b->isVisible() && b->text() == caption)
            return b;
    return nullptr;
}

// The window's "购买日期：" ticked, when it has one, so that its range counts.
void tickDates(QWidget *window)
{
    for (QCheckBox *dated : window->findChildren<QCheckBox *>())
        if (dated->text() == QStringLiteral("购买日期：") && dated->isVisible() && !dated->isChecked())
            QTest::mouseClick(dated, Qt::LeftButton, {}, QPoint(5, dated->height() / 2));
}

void typeInto(QDateEdit *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// The first two date boxes of `scope` from 2026-12-05 to 2026-12-3 (a date, before the start).
void typeReversedRange(QWidget *scope)
{
    QList<QDateEdit *> boxes;
    QTRY_VERIFY((boxes = dateBoxes(scope)).size() >= 2);
    for (QDateEdit *d : boxes)
        QTRY_VERIFY(d->isEnabled());
    typeInto(boxes.at(0), QStringLiteral("2026-12-05"));
    QTest::keyClick(boxes.at(0), Qt::Key_Tab);
    typeInto(boxes.at(1), QStringLiteral("2026-12-3"));
}

// The range was refused once, and nothing more was said.
void expectRangeRefusedOnce(const ModalMessages &messages)
{
    QTRY_COMPARE(messages.told.size(), 1);
    QVERIFY2(messages.told.first().contains(QStringLiteral("结束日期不能早于开始日期")), qPrintable(messages.told.first()));
    QTest::qWait(100);
    QCOMPARE(messages.told.size(), 1);
}

} // namespace

class TestDateCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void impossibleDateStopsTheCommand_data();
    void impossibleDateStopsTheCommand();
    void textStaysThroughWindowSwitches_data();
    void textStaysThroughWindowSwitches();
    void rangeEndingBeforeItStartsIsRefused_data();
    void rangeEndingBeforeItStartsIsRefused();
    void reversedRangeOfTheApiTabAndReports_data();
    void reversedRangeOfTheApiTabAndReports();
    void newExpenseRowAndMouseCommands_data();
    void newExpenseRowAndMouseCommands();

private:
    QWidget *open(const DateWindow &spec);
    QTemporaryDir m_home;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<QMdiArea> m_area;   // the main window's, as the menu opens the window into it
    std::unique_ptr<TfrmMain> m_main;
};

void TestDateCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

// Lines, expenses and problems of a day long past, of last month and of next
// week: whichever range a wrongly read date makes, the list changes.
void TestDateCommands::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    QStringList rows;
    const QStringList days{QStringLiteral("2020-06-01"), QStringLiteral("2026-11-15"), QStringLiteral("2026-12-20"),
                           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))};
    for (int i = 0; i < days.size(); ++i) {
        const QString day = days.at(i) + QStringLiteral(" 10:00:00");
        rows << QStringLiteral("INSERT INTO [Order] (RecNO, ListNO, OrderNO, TaobaoName, ProductText, Qty, OrderDate, isPrint, "
                               "IsGet, OrderStateNO) VALUES (%1, 'L%1', 'N%1', 'buyer%1', '衬衫', 1, '%2', 0, 0, 1)")
                    .arg(i + 1)
                    .arg(day)
             << QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1', '房租', %2, 'n%2')")
                    .arg(day)
                    .arg(i + 1)
             << QStringLiteral("INSERT INTO SaleMemo (Create_Date, OrderNO, State) VALUES ('%1', 'N%2', '退货')").arg(day).arg(i + 1);
    }
    rows << QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')")
         << QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '财务', 0, NULL, NULL), "
                           "(2, '费用', 1, 'SELECT [Type], [Money], Create_Date FROM Fee', 'ORDER BY [Money]')")
         << QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, KJHeight, CS, "
                           "IsNum, OperSign, [Default]) VALUES (2, 0, 1, 'Label001', 10, 10, 60, 20, '日期', 0, NULL, NULL), "
                           "(2, 2, 1, 'DtPicker001', 80, 10, 120, 22, 'Create_Date', 0, '>=', '0')");
    m_fx->exec(rows);
}

void TestDateCommands::cleanup()
{
    m_main.reset();
    m_area.reset();
    m_fx.reset();
}

QWidget *TestDateCommands::open(const DateWindow &spec)
{
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(1280, 720);
    QWidget *w = ModuleRegistry::childFactory(spec.tag)();
    w->setWindowTitle(QString::fromUtf8(spec.caption));
    m_area->addSubWindow(w);
    m_area->show();
    w->show();
    m_area->activateWindow();
    if (!QTest::qWaitForWindowActive(m_area.get()))
        return nullptr;
    return w;
}

void TestDateCommands::impossibleDateStopsTheCommand_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("route");
    for (const DateWindow &w : kWindows)
        for (const QString &route : w.routes)
            QTest::addRow("%s, %s", w.caption, qPrintable(route)) << QString::fromUtf8(w.caption) << route;
}

void TestDateCommands::impossibleDateStopsTheCommand()
{
    QFETCH(QString, window);
    QFETCH(QString, route);
    const DateWindow &spec = windowNamed(window);
    if (spec.tag == 301)   // a clerk who may run (查询) the expenses report
        m_fx->logInWith(QStringLiteral("clerk"), {{2, 88, true, QStringLiteral("100")}});
    QWidget *w = open(spec);
    QVERIFY(w);
    ModalMessages messages(w);

    // What the window needs before its date boxes count: the order window's date
    // range ticked; a new cheque, complete but for its date.
    if (auto *dated = w->findChild<QCheckBox *>(QStringLiteral("CheckBox1")); dated && !dated->isChecked())
        QTest::mouseClick(dated, Qt::LeftButton, {}, QPoint(5, dated->height() / 2));
    if (spec.tag == 601) {
        QToolButton *add = toolButton(w, QStringLiteral("新增"));
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        DataGrid *grid = w->findChild<DataGrid *>();
        QTRY_COMPARE(grid->dataSet()->state(), DataSet::Insert);
        grid->dataSet()->fieldByName(QStringLiteral("Payee")).setValue(QStringLiteral("杭州纸箱厂"));
        grid->dataSet()->fieldByName(QStringLiteral("AccountNO")).setValue(QStringLiteral("6222000011112222"));
        grid->dataSet()->fieldByName(QStringLiteral("Money")).setValue(10.0);
    }
    QList<QDateEdit *> boxes;
    QTRY_VERIFY((boxes = dateBoxes(w)).size() > spec.box);
    for (QDateEdit *d : boxes)
        QTRY_VERIFY(d->isEnabled());
    if (spec.box > 0) {
        typeInto(boxes.first(), QStringLiteral("2020-01-01"));
        QTest::keyClick(boxes.first(), Qt::Key_Tab);
    }
    QDateEdit *box = boxes.at(spec.box);
    typeInto(box, Impossible);
    QCOMPARE(box->text(), Impossible);
    const QStringList before = lists(w);
    const int checks = DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Check]")).toInt();

    if (route == QLatin1String("button")) {
        QToolButton *b = toolButton(w, QString::fromUtf8(spec.command));
        QVERIFY(b);
        // The left of the button: a button with a drop-down has its arrow on the right.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 3, b->height() / 2));
    } else if (route == QLatin1String("key")) {
        QTest::keySequence(QApplication::focusWidget(), spec.key);
    } else if (route == QLatin1String("enter")) {
        QTest::keyClick(box, Qt::Key_Return);
    } else if (route == QLatin1String("menu")) {
        // 查询's drop-down, 快速查询.
        QToolButton *b = toolButton(w, QString::fromUtf8(spec.command));
        QVERIFY(b && b->defaultAction()->menu<QMenu *>());
        QAction *quick = nullptr;
        for (QAction *a : b->defaultAction()->menu<QMenu *>()->actions())
            if (a->text() == QStringLiteral("快速查询"))
                quick = a;
        QVERIFY(quick);
        bool chosen = false;
        QTimer::singleShot(50, [&] {
            if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                chosen = true;
                QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(quick).center());
            }
        });
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 4, b->height() / 2));
        QTRY_VERIFY(chosen);
    } else if (route == QLatin1String("filter")) {
        QRadioButton *all = nullptr;
        for (QRadioButton *r : w->findChildren<QRadioButton *>())
            if (r->text() == QStringLiteral("全部") && r->isVisible() && !r->isChecked())
                all = r;
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    }

    messages.expectDateRefusedOnce(Impossible, m_area.get(), box);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(box->text(), Impossible);
    QCOMPARE(lists(w), before);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Check]")).toInt(), checks);
}

void TestDateCommands::textStaysThroughWindowSwitches_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("typed");
    for (const char *window : {"网店订单", "订单明细查询"})
        for (const char *typed : {"2026-12-32", "2026-02-30"})
            QTest::addRow("%s, %s", window, typed) << QString::fromUtf8(window) << QString::fromUtf8(typed);
}

// The main window as the clerk has it: a range typed into the window's date
// boxes, the end one holding no date and not left; side bar → 发货直通车, then
// side bar back to the window. Nothing is said on the way, the box still shows
// what was typed, and 查询 refuses it with the list as it was.
void TestDateCommands::textStaysThroughWindowSwitches()
{
    QFETCH(QString, window);
    QFETCH(QString, typed);
    // The administrator's role names the group 网店管理 for its side bar.
    m_fx->exec({QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 7, 0, 1, '')")});
    m_main = MainWindowRun::start(QSize(1360, 740));
    QVERIFY(m_main);
    QToolBox *side = m_main->dxSideBar1;
    int group = -1;
    for (int g = 0; g < side->count(); ++g)
        if (side->itemText(g) == QStringLiteral("网店管理"))
            group = g;
    QListWidget *items = group >= 0 ? MainWindowRun::openSideBarGroup(*m_main, group) : nullptr;
    QVERIFY(items);
    const auto activeChild = [this]() -> QWidget * {
        QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    const auto sideBar = [&](const QString &caption) {
        const QList<QListWidgetItem *> found = items->findItems(caption, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(caption));
        items->scrollToItem(found.first());
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualItemRect(found.first()).center());
        QTRY_VERIFY2(activeChild() && activeChild()->windowTitle() == caption, qPrintable(caption));
    };

    sideBar(window);
    QWidget *w = activeChild();
    ModalMessages messages(w);
    tickDates(w);
    QList<QDateEdit *> boxes;
    QTRY_VERIFY((boxes = dateBoxes(w)).size() >= 2);
    typeInto(boxes.at(0), QStringLiteral("2026-12-01"));
    QTest::keyClick(boxes.at(0), Qt::Key_Tab);
    QPointer<QDateEdit> box = boxes.at(1);
    typeInto(box, typed);
    const QStringList before = lists(w);

    sideBar(QStringLiteral("发货直通车"));
    sideBar(window);
    QVERIFY(box);
    QCOMPARE(box->text(), typed);
    // Going to another window is no leaving: nothing is said on the way.
    QCOMPARE(messages.told, QStringList());

    QToolButton *find = toolButton(w, QStringLiteral("查询"));
    QVERIFY(find);
    QTest::mouseClick(find, Qt::LeftButton, {}, QPoint(find->width() / 3, find->height() / 2));
    messages.expectDateRefusedOnce(typed, m_main.get(), box);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(box->text(), typed);
    QCOMPARE(lists(w), before);
}

void TestDateCommands::rangeEndingBeforeItStartsIsRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tag");
    for (const DateWindow &w : kWindows)
        if (w.box == 1)
            QTest::addRow("%s", w.caption) << QString::fromUtf8(w.caption) << w.tag;
    QTest::addRow("发货直通车") << QStringLiteral("发货直通车") << 702;
}

// A query window's range from 2026-12-05 to 2026-12-3 (a date, before the
// start): 查询 says so and the list stays as it was.
void TestDateCommands::rangeEndingBeforeItStartsIsRefused()
{
    QFETCH(QString, window);
    QFETCH(int, tag);
    QWidget *w = open({"", tag, 1, "查询", {}, {}});
    QVERIFY(w);
    w->setWindowTitle(window);
    ModalMessages messages(w);
    tickDates(w);
    typeReversedRange(w);
    if (QTest::currentTestFailed())
        return;
    const QStringList before = lists(w);

    QToolButton *find = toolButton(w, QStringLiteral("查询"));
    QVERIFY(find);
    QTest::mouseClick(find, Qt::LeftButton, {}, QPoint(find->width() / 3, find->height() / 2));
    expectRangeRefusedOnce(messages);
    QCOMPARE(lists(w), before);
}

void TestDateCommands::reversedRangeOfTheApiTabAndReports_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("网店订单, API高速接口's 成交时间") << QStringLiteral("网店订单");
    QTest::newRow("报表查询, a report's two date conditions") << QStringLiteral("报表查询");
}

// The siblings of the query windows' range: the API tab's 成交时间 from
// 2026-12-05 to 2026-12-3 is not sent to the platform (F8), a report's
// conditions ">= 2026-12-05" and "<= 2026-12-3" on one column do not run (查询).
void TestDateCommands::reversedRangeOfTheApiTabAndReports()
{
    QFETCH(QString, window);
    const bool report = window == QStringLiteral("报表查询");
    if (report) {
        m_fx->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, KJHeight, "
                                   "CS, IsNum, OperSign, [Default]) VALUES (2, 2, 2, 'DtPicker002', 220, 10, 120, 22, "
                                   "'Create_Date', 0, '<=', '0')")});
        m_fx->logInWith(QStringLiteral("clerk"), {{2, 88, true, QStringLiteral("100")}});
    }
    QWidget *w = open(windowNamed(window));
    QVERIFY(w);
    ModalMessages messages(w);
    QPlainTextEdit *log = nullptr;
    QWidget *scope = w;
    if (!report) {
        auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("RzPageControl1"));
        QVERIFY(tabs);
        int api = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("API高速接口"))
                api = i;
        QVERIFY(api >= 0);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(api).center());
        QTRY_COMPARE(tabs->currentIndex(), api);
        auto *dated = tabs->currentWidget()->findChild<QCheckBox *>(QStringLiteral("CheckBox8"));
        QVERIFY(dated);
        QTest::mouseClick(dated, Qt::LeftButton, {}, QPoint(5, dated->height() / 2));
        QVERIFY(dated->isChecked());
        log = tabs->currentWidget()->findChild<QPlainTextEdit *>(QStringLiteral("RzMemo1"));
        QVERIFY(log);
        scope = tabs->currentWidget();
    }
    typeReversedRange(scope);
    if (QTest::currentTestFailed())
        return;
    const QStringList before = lists(w);

    if (report) {
        QToolButton *find = toolButton(w, QStringLiteral("查询"));
        QVERIFY(find);
        QTest::mouseClick(find, Qt::LeftButton, {}, QPoint(find->width() / 3, find->height() / 2));
    } else {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    }
    expectRangeRefusedOnce(messages);
    QCOMPARE(lists(w), before);
    if (log)
        QCOMPARE(log->toPlainText(), QString());   // nothing went to the platform
}

void TestDateCommands::newExpenseRowAndMouseCommands_data()
{
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    for (bool newRow : {true, false})
        for (const char *typed : {"abc", "2026-12-32"})
            for (const char *command : {"保存", "取消"})
                QTest::addRow("%s, %s, %s", newRow ? "新增" : "stored row", typed, command)
                    << newRow << QString::fromUtf8(typed) << QString::fromUtf8(command);
}

// 经营费用登记 in the main window's work area: no date typed into the date cell
// of a new row (新增) or of a stored one, then 保存 or 取消 clicked with the
// mouse. 保存 refuses the text once and keeps the row, its text and the focus;
// 取消 drops what was typed without a word. Nothing is stored either way.
void TestDateCommands::newExpenseRowAndMouseCommands()
{
    QFETCH(bool, newRow);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QWidget *w = open(windowNamed(QStringLiteral("经营费用登记")));
    QVERIFY(w);
    ModalMessages messages(w);
    DataGrid *grid = w->findChild<DataGrid *>();
    DataSet &ds = *grid->dataSet();
    QTRY_VERIFY(ds.isActive());
    const int rows = ds.recordCount();
    QVERIFY(rows > 0);
    const QString feesSql = QStringLiteral("SELECT Create_Date || '|' || [Money] FROM Fee ORDER BY ID");
    const QStringList stored = DM->ADOConnection1.column(feesSql);
    if (newRow) {
        QTest::mouseClick(toolButton(w, QStringLiteral("新增")), Qt::LeftButton);
        QTRY_COMPARE(ds.state(), DataSet::Insert);
    }
    const DataSet::State typing = newRow ? DataSet::Insert : DataSet::Edit;
    const int dateColumn = grid->columnIndex(QStringLiteral("Create_Date"));
    const QModelIndex cell = grid->model()->index(newRow ? grid->currentIndex().row() : 0, dateColumn);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);   // a click, not a double click
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QPointer<QLineEdit> editor;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed);
    QTRY_COMPARE(ds.state(), typing);

    QToolButton *b = toolButton(w, command);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    if (command == QStringLiteral("保存")) {
        messages.expectDateRefusedOnce(typed, m_area.get(), editor.data());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(editor->text(), typed);
        QCOMPARE(grid->currentColumn(), dateColumn);
        QCOMPARE(ds.state(), typing);
        QCOMPARE(ds.recordCount(), newRow ? rows + 1 : rows);
    } else {
        QTRY_COMPARE(ds.state(), DataSet::Browse);
        QTRY_VERIFY(!editor || !editor->isVisible());
        QCOMPARE(ds.recordCount(), rows);
        QTest::qWait(100);
        QCOMPARE(messages.told, QStringList());
        QVERIFY(!toolButton(w, QStringLiteral("保存"))->isEnabled());
    }
    QCOMPARE(DM->ADOConnection1.column(feesSql), stored);
}

QTEST_MAIN(TestDateCommands)
#include "tst_datecommands.moc"
