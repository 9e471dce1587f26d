// A date box holding text that is no date, and a command started in every way
// a clerk starts one: the command does not run, the message shows once, the
// text and the focus stay in the box. Every window with date boxes, opened as
// the menu opens it.
#include "app/AppModules.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WindowFixture.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMenu>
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

void typeInto(QDateEdit *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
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

private:
    QWidget *open(const DateWindow &spec);
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<QMdiArea> m_area;   // the main window's, as the menu opens the window into it
};

void TestDateCommands::initTestCase()
{
    registerAllModules();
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

QTEST_MAIN(TestDateCommands)
#include "tst_datecommands.moc"
