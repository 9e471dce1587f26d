// The whole program as a new user meets it: the main window with every
// subsystem's windows behind its menus, on an ordinary office screen, and
// closing the program with edits not yet saved.
#include "app/AppModules.h"
#include "cheques/Checks.h"
#include "orders/rules/forms/CJRule.h"
#include "reports/ReportEdit.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/WidgetPrompt.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Main.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/Users.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(Dialogs::Button)

namespace {

// A 1366×768 screen less a desktop panel and the window's title bar: what a
// maximised main window holds on the most common office laptop.
const QSize kScreen(1366, 768);
const QSize kMainClient(1366, 768 - 40 - 30);

QString describe(const QWidget *w)
{
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QLatin1String(w->metaObject()->className()), w->objectName(), text);
}

// What of `window` a user cannot see whole at its present size: a control
// reaching past the window, or squeezed below the room its text needs. What
// lies in a scrolled area, a list or a grid is reached by scrolling.
QStringList cutOff(QWidget *window)
{
    QStringList found;
    const QRect area = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) || p->isWindow())
                scrolled = true;
        if (scrolled)
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!area.adjusted(-1, -1, 1, 1).contains(r)) {
            found << describe(w) + QStringLiteral(" reaches past the window");
            continue;
        }
        const bool textControl = (qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->wordWrap()
                                  && !static_cast<QLabel *>(w)->hasScaledContents())
                                 || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                                 || qobject_cast<QLineEdit *>(w);
        if (textControl && w->width() < w->minimumSizeHint().width() - 1)
            found << describe(w) + QStringLiteral(" %1 wide, needs %2").arg(w->width()).arg(w->minimumSizeHint().width());
    }
    return found;
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindowFitsTheScreen();
    void saveQuestionOnExit_data();
    void saveQuestionOnExit();

private:
    void startMainWindow();
    QWidget *openByMenu(int tag);
    void exitThroughMenu();

    QTemporaryDir m_home;
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<TfrmMain> m_main;
};

void TestFirstStart::initTestCase()
{
    // The login installs the browser script and shortcuts: not into the real home.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    installWidgetPrompt();
    registerAllModules();
}

void TestFirstStart::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
}

void TestFirstStart::cleanup()
{
    m_main.reset();
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

void TestFirstStart::startMainWindow()
{
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = DM->GetUserName(CurrentUserId);
    m_main = std::make_unique<TfrmMain>();
    m_main->clipboardText = [] { return QString(); };
    m_main->resize(kMainClient);
    m_main->FormShow();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_main->activateWindow();
    // The start's own pickup opens the order list.
    QTRY_VERIFY(m_main->ActivateChildForm(QStringLiteral("网店订单")));
}

QWidget *TestFirstStart::openByMenu(int tag)
{
    QAction *item = m_main->itemByTag(tag);
    if (!item)
        return nullptr;
    item->trigger();
    QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
    return sub && sub->widget() && sub->widget()->windowTitle() == item->text() ? sub->widget() : nullptr;
}

// 系统 → 退出, clicked.
void TestFirstStart::exitThroughMenu()
{
    QMenu *system = m_main->menuByCaption(QStringLiteral("系统(&S)"));
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(system->menuAction()).center());
    QTRY_VERIFY(system->isVisible());
    QAction *exit = m_main->itemByTag(110);
    QTest::mouseClick(system, Qt::LeftButton, {}, system->actionGeometry(exit).center());
}

void TestFirstStart::everyWindowFitsTheScreen()
{
    startMainWindow();
    QVERIFY2(m_main->minimumSizeHint().width() <= kScreen.width(), qPrintable(QString::number(m_main->minimumSizeHint().width())));
    QVERIFY(m_main->minimumSizeHint().height() <= kMainClient.height());
    QCOMPARE(m_main->size(), kMainClient);
    // The forms get the window's width but the side bar's.
    QTRY_VERIFY(m_main->mdiArea->width() >= kMainClient.width() / 2);
    QCOMPARE(m_main->Splitter1->sizes().value(0), m_main->dxSideBar1->minimumWidth());

    ScriptedDialogs dialogs(Dialogs::Cancel);
    QStringList problems;
    for (QAction *item : m_main->barItems()) {
        const int tag = item->data().toInt();
        if (item->menu() || !ModuleRegistry::childFactory(tag))
            continue;
        QWidget *child = openByMenu(tag);
        QVERIFY2(child, qPrintable(item->text()));
        auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
        const QSize room = m_main->mdiArea->viewport()->size();
        const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
        if (least.width() > room.width() || least.height() > room.height())
            problems << item->text() + QStringLiteral(": needs %1×%2, has %3×%4")
                                           .arg(least.width()).arg(least.height()).arg(room.width()).arg(room.height());
        sub->showMaximized();
        QTest::qWait(20);
        for (const QString &p : cutOff(child))
            problems << item->text() + QStringLiteral(": ") + p;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestFirstStart::saveQuestionOnExit_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<Dialogs::Button>("answer");   // to the window's own question
    QTest::newRow("order window, saved") << 701 << Dialogs::Yes;
    QTest::newRow("order window, dropped") << 701 << Dialogs::No;
    QTest::newRow("shipping workbench") << 702 << Dialogs::Yes;
    QTest::newRow("products") << 522 << Dialogs::Yes;
    QTest::newRow("suppliers") << 512 << Dialogs::Yes;
    QTest::newRow("cheques") << 601 << Dialogs::Yes;
    QTest::newRow("collection rules") << 212 << Dialogs::Yes;
    QTest::newRow("report designer") << 201 << Dialogs::Yes;
}

// A line changed and not saved, then 系统 → 退出: the window asks its own
// question after the program's; Cancel keeps the program and the change, Yes
// writes it, No drops it.
void TestFirstStart::saveQuestionOnExit()
{
    QFETCH(int, tag);
    QFETCH(Dialogs::Button, answer);
    const QDate today = QDate::currentDate();
    TestUsers::exec(*m_pf, {
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, EmployeeName, OrderStateNO, OrderState, OrderDate, isPrint, IsGet) "
                       "VALUES ('T1', 'T1', '张三', 2, '等待发货', '%1 10:00:00', 0, 0)").arg(today.toString(Qt::ISODate)),
        QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName) VALUES (1, '宝贝', 'P1', '旧简称')"),
        QStringLiteral("INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES ('001', '旧供应商', 'JGYS', 1)"),
        QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')"),
        QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) VALUES "
                       "('转账', '00001', '%1', '李四', '6222000011112222', 100, '货款')").arg(today.toString(Qt::ISODate)),
        QStringLiteral("INSERT INTO CJRule (ID, Name, FatherId, URL) VALUES (1, '订单', 0, NULL), (2, '列表', 1, 'old.htm')"),
        QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId, frontSQL) VALUES (1, '销售报表', 0, NULL), "
                       "(2, '日报', 1, 'SELECT 1')"),
    });
    startMainWindow();
    QWidget *window = tag == 701 ? m_main->mdiArea->activeSubWindow()->widget() : openByMenu(tag);
    QVERIFY(window);
    const QString caption = window->windowTitle();
    auto button = [window](const QString &command) {
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (a->objectName() == command || a->text() == command)
                    return bar->widgetForAction(a);
        return static_cast<QWidget *>(nullptr);
    };
    auto typeInto = [](QWidget *editor, const QString &text) {
        QTRY_VERIFY(editor->isVisible());
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    };

    // The change, made as a clerk makes it; `saved` reads what the database holds.
    QString typed = QStringLiteral("新的值");
    std::function<QString()> saved;
    auto scalar = [](const QString &sql) { return [sql] { return DM->ADOConnection1.scalar(sql).toString(); }; };
    if (tag == 701 || tag == 522 || tag == 512 || tag == 601) {
        QWidget *edit = button(QStringLiteral("bbEdit"));
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        const char *editor = tag == 701 ? "Detail_EmployeeName" : tag == 522 ? "edProductName" : "edProviderName";
        auto *line = tag == 601 ? static_cast<TfrmChecks *>(window)->RzDBEdit1 : window->findChild<QLineEdit *>(QLatin1String(editor));
        QVERIFY2(line, editor);
        if (tag == 601)
            typed = QStringLiteral("00009");
        typeInto(line, typed);
        saved = scalar(tag == 701   ? QStringLiteral("SELECT EmployeeName FROM [Order]")
                       : tag == 522 ? QStringLiteral("SELECT ProductName FROM Product")
                       : tag == 512 ? QStringLiteral("SELECT ProviderName FROM Providers")
                                    : QStringLiteral("SELECT BillNO FROM [Check]"));
    } else if (tag == 702) {
        auto *grid = window->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        const QRect cell = grid->visualRect(grid->model()->index(0, grid->column(QStringLiteral("ExpressNO")).section()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        typed = QStringLiteral("YT1234567");
        QTest::keyClicks(QApplication::focusWidget(), typed);
        saved = scalar(QStringLiteral("SELECT ExpressNO FROM [Order]"));
    } else {
        QTreeWidget *tree = tag == 212 ? static_cast<TfrmCJRule *>(window)->TreeView1 : static_cast<TfrmReportEdit *>(window)->TreeView1;
        QVERIFY(tree);
        QTreeWidgetItem *node = tree->findItems(tag == 212 ? QStringLiteral("列表") : QStringLiteral("日报"),
                                                Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(node);
        tree->scrollToItem(node);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        if (tag == 212) {
            auto *url = window->findChild<QLineEdit *>(QStringLiteral("URL"));
            QTRY_COMPARE(url->text(), QStringLiteral("old.htm"));
            typed = QStringLiteral("new.htm");
            typeInto(url, typed);
            saved = scalar(QStringLiteral("SELECT URL FROM CJRule WHERE ID=2"));
        } else {
            QPlainTextEdit *memo = static_cast<TfrmReportEdit *>(window)->Memo1;
            QTRY_COMPARE(memo->toPlainText(), QStringLiteral("SELECT 1"));
            typed = QStringLiteral("SELECT 2");
            typeInto(memo, typed);
            saved = scalar(QStringLiteral("SELECT frontSQL FROM ReportInfo WHERE ID=2"));
        }
    }
    const QString before = saved();
    QVERIFY(before != typed);

    const QString question = QStringLiteral("是否保存对窗口 [") + caption + QStringLiteral("] 的更改？");
    {
        // Cancel: the exit is called off, the window and its change stay.
        ScriptedDialogs dialogs;
        dialogs.enqueue(Dialogs::Yes);
        dialogs.enqueue(Dialogs::Cancel);
        exitThroughMenu();
        QTRY_COMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(0).text, QStringLiteral("真的要退出Tollan网店管理系统吗？  "));
        QCOMPARE(dialogs.shown().at(1).text, question);
        QTest::qWait(50);
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->ActivateChildForm(caption));
        QCOMPARE(saved(), before);
    }
    {
        ScriptedDialogs dialogs;
        dialogs.enqueue(Dialogs::Yes);
        dialogs.enqueue(answer);
        exitThroughMenu();
        QTRY_VERIFY(!m_main->isVisible());
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(1).text, question);
        QCOMPARE(saved(), answer == Dialogs::Yes ? typed : before);
    }
}

QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
