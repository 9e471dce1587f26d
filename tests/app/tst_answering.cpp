// The program keeps answering its clerk whatever the shop's data, server or
// files hold: a window that opens never makes it spin, a slow platform never
// takes the keyboard and mouse away and 停止 ends its wait, no message is
// taller than the screen, a workbook of long sheet names opens at once, a
// large settings file is read once, and 取消 leaves every window as it was.
// Each as a clerk meets it, in the main window, on a 1366x768 screen; each a
// bounded run, so that a window that spins fails instead of hanging.
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "masterdata/Fee.h"
#include "orders/Order.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/shipping/SaleZTC.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/app/MainWindowRun.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/orders/ShippingFixture.h"
#include "tests/support/Bounded.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/WhenModal.h"
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QString hostile(const QString &name)
{
    return qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/") + name;
}

// The tool button that shows `command`.
QWidget *buttonOf(QWidget *window, QAction *command)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(command))
            return b;
    return nullptr;
}

// Layout work of the grids of a window (sizes, layout requests, scroll bars
// shown or hidden) while the event loop runs and nobody touches anything.
class LayoutWatch : public QObject {
public:
    void watch(QWidget *window)
    {
        for (DataGrid *g : window->findChildren<DataGrid *>())
            for (QObject *o : {static_cast<QObject *>(g), static_cast<QObject *>(g->viewport()),
                               static_cast<QObject *>(g->verticalScrollBar()),
                               static_cast<QObject *>(g->horizontalScrollBar())})
                o->installEventFilter(this);
    }
    // What the grids still do once what was posted has been handled.
    int workWhenIdle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        m_count = 0;
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return m_count;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
            ++m_count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    int m_count = 0;
};

// Answers the next real message box: what it showed, its size, and whether its
// buttons lay within it; the button captioned `press` is clicked.
struct BoxSeen {
    QString text;
    QSize size;
    bool buttonsInside = false;
    bool seen = false;
};

void answerNextBox(BoxSeen *seen, const QString &press)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, press] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        seen->seen = true;
        seen->text = box->text();
        seen->size = box->frameGeometry().size();
        seen->buttonsInside = true;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            seen->buttonsInside = seen->buttonsInside && box->rect().contains(QRect(b->mapTo(box, QPoint(0, 0)), b->size()));
            if (b->text() == press)
                chosen = b;
        }
        QTest::mouseClick(chosen ? chosen : box->buttons().value(0), Qt::LeftButton);
    });
    timer->start();
}

// The main window's runs are bounded by their CPU time: its browser engine
// reserves address space by the gigabyte, so memory is left unbounded.
constexpr int WindowMegaBytes = 1 << 20;

// A run in the main window, bounded; QN_UNBOUNDED=1 runs it in the test itself.
bool bounded(const std::function<void()> &check, QString *why, int seconds = Bounded::Seconds)
{
    if (qEnvironmentVariableIntValue("QN_UNBOUNDED")) {
        check();
        return !QTest::currentTestFailed();
    }
    return Bounded::passes(check, why, seconds, WindowMegaBytes);
}

bool fitsTheScreen(QSize size)
{
    const QSize screen = ScreenRoom::screen();
    return size.isValid() && size.width() <= screen.width() && size.height() <= screen.height();
}

} // namespace

class TestAnswering : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void expenseListUnderTheReportDesigner();
    void everyListGridSettles();
    void stopEndsTheWaitForATricklingPlatform_data();
    void stopEndsTheWaitForATricklingPlatform();
    void titleQuestionFitsTheScreen_data();
    void titleQuestionFitsTheScreen();
    void longSheetNamesOpenAtOnce();
    void largeSettingsFileIsReadOnce();
    void cancelLeavesEveryWindowAsItWas_data();
    void cancelLeavesEveryWindowAsItWas();

private:
    void startMainWindow();
    QWidget *fromSideBar(const QString &group, const QString &item);
    void clickMenuItem(const QString &menu, int tag);

    QTemporaryDir m_home;
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<TfrmMain> m_main;
};

void TestAnswering::initTestCase()
{
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

void TestAnswering::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
    MainWindowRun::showGroupsToAdministrator();
}

void TestAnswering::cleanup()
{
    MainWindowRun::end(m_main, m_pf);
}

void TestAnswering::startMainWindow()
{
    m_main = MainWindowRun::start(ScreenRoom::mainWindowClient());
    QVERIFY(m_main);
}

QWidget *TestAnswering::fromSideBar(const QString &groupCaption, const QString &itemCaption)
{
    int group = -1;
    for (int g = 0; g < m_main->dxSideBar1->count(); ++g)
        if (m_main->dxSideBar1->itemText(g) == groupCaption)
            group = g;
    QListWidget *side = group < 0 ? nullptr : MainWindowRun::openSideBarGroup(*m_main, group);
    QListWidgetItem *item = side ? side->findItems(itemCaption, Qt::MatchExactly).value(0) : nullptr;
    if (!item)
        return nullptr;
    side->scrollToItem(item);
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualItemRect(item).center());
    QWidget *w = nullptr;
    QTest::qWaitFor([&] {
        QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
        w = sub && sub->widget() && sub->widget()->windowTitle() == itemCaption ? sub->widget() : nullptr;
        return w != nullptr;
    });
    return w;
}

// A menu of the menu bar opened with a click, and its item of `tag` clicked.
void TestAnswering::clickMenuItem(const QString &menuCaption, int tag)
{
    QMenu *menu = m_main->menuByCaption(menuCaption);
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(m_main->itemByTag(tag)).center());
}

// 经营费用登记 over three years of seven expenses, then 工具 → 报表设计 on top
// of it: the list's grid, resized by the window that opened, lays itself out
// once and then rests.
void TestAnswering::expenseListUnderTheReportDesigner()
{
    DM->ADOConnection1.exec(
        QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES "
                       "('2026-01-05 09:00:00', '房租', 1500, '一月'), ('2026-03-05 09:00:00', '电费', 120.5, NULL), "
                       "('2026-07-01 09:00:00', '平台费', 30, NULL), ('2026-12-01 09:00:00', '房租', 1500, '十二月'), "
                       "('2026-12-02 09:00:00', '电费', 98, NULL), ('2027-06-01 09:00:00', '房租', 1600, NULL), "
                       "('2028-12-31 18:00:00', '电费', 110, '年末')"));
    QString why;
    const bool passed = bounded(
        [&] {
            ScriptedDialogs dialogs;
            startMainWindow();
            auto *fee = qobject_cast<TfrmFee *>(fromSideBar(s("网店管理"), s("经营费用登记")));
            QVERIFY(fee);
            for (auto [box, typed] : {std::pair{fee->DateEdit1, "2026-01-01"}, std::pair{fee->DateEdit2, "2028-12-31"}}) {
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
                QTRY_VERIFY(box->hasFocus());
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(box, QString::fromLatin1(typed));
                QTest::keyClick(box, Qt::Key_Tab);
            }
            QCOMPARE(fee->DateEdit1->date(), QDate(2026, 1, 1));
            QCOMPARE(fee->DateEdit2->date(), QDate(2028, 12, 31));
            QTest::mouseClick(buttonOf(fee, fee->bbFind), Qt::LeftButton);
            QTRY_COMPARE(fee->AdoItem->recordCount(), 7);
            LayoutWatch watch;
            watch.watch(fee);
            clickMenuItem(s("工具(&T)"), 201);
            QTRY_VERIFY(m_main->mdiArea->activeSubWindow()
                        && m_main->mdiArea->activeSubWindow()->widget()->windowTitle() == s("报表设计"));
            QCOMPARE(watch.workWhenIdle(), 0);
            // And the program is there for the next command.
            m_main->ActivateChildForm(s("经营费用登记"));
            QCOMPARE(watch.workWhenIdle(), 0);
            QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        },
        &why);
    QVERIFY2(passed, qPrintable(why));
}

// Every list window's grids, with rows, at every height a window takes, and
// hidden, minimised, maximised and covered by another window opening: each
// change of size is laid out and then rests.
void TestAnswering::everyListGridSettles()
{
    QString why;
    const bool passed = bounded(
        [&] {
            ScriptedDialogs dialogs;
            startMainWindow();
            int walked = 0;
            // Every window the registry makes, whether a menu or the side bar opens it.
            for (int tag : ModuleRegistry::tags()) {
                if (tag <= 0 || !ModuleRegistry::childFactory(tag))
                    continue;
                ModuleRegistry::openChild(tag);
                QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
                QVERIFY2(sub && sub->widget(), qPrintable(QString::number(tag)));
                QWidget *window = sub->widget();
                const QList<DataGrid *> grids = window->findChildren<DataGrid *>();
                if (grids.isEmpty()) {
                    sub->close();
                    continue;
                }
                ++walked;
                // Rows to lay out: what the window lists, and some more where it takes them.
                for (DataGrid *g : grids)
                    if (DataSet *d = g->dataSet(); d && d->isActive())
                        for (int r = d->recordCount(); r < 12; ++r)
                            try {
                                d->appendRecord({});
                            } catch (...) {   // a list that takes none, or not so
                                d->cancel();
                                break;
                            }
                LayoutWatch watch;
                watch.watch(window);
                const QString name = window->windowTitle();
                QVERIFY2(!name.isEmpty(), qPrintable(QString::number(tag)));
                auto settled = [&](const QString &how) {
                    const int work = watch.workWhenIdle();
                    if (work != 0)
                        QFAIL(qPrintable(QStringLiteral("%1, %2: still laying out (%3 events)").arg(name, how).arg(work)));
                };
                sub->showNormal();
                for (int height = 120; height <= 600; height += 7) {
                    sub->resize(700, height);
                    settled(QStringLiteral("%1 high").arg(height));
                }
                sub->showMaximized();
                settled(QStringLiteral("maximised"));
                sub->showMinimized();
                settled(QStringLiteral("minimised"));
                sub->hide();
                settled(QStringLiteral("hidden"));
                sub->showMaximized();
                settled(QStringLiteral("shown again"));
                clickMenuItem(s("工具(&T)"), 201);
                settled(QStringLiteral("under 报表设计"));
                m_main->ActivateChildForm(name);
                settled(QStringLiteral("in front again"));
                for (DataGrid *g : grids)
                    if (g->dataSet() && g->dataSet()->isActive() && g->dataSet()->changeCount() > 0)
                        g->dataSet()->cancelUpdates();
                sub->close();
            }
            QVERIFY2(walked >= 15, qPrintable(QString::number(walked)));
        },
        &why, 90);   // about ten times what the walk takes
    QVERIFY2(passed, qPrintable(why));
}

void TestAnswering::stopEndsTheWaitForATricklingPlatform_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("停止 clicked") << false;
    QTest::newRow("F10") << true;
}

// 发货直通车 → API高速接口, two trades ticked, F9, against a platform that
// answers a byte every five seconds: the window keeps taking clicks (the side
// bar opens another window), 停止 or F10 ends the wait at once, the trade whose
// request went out is named as perhaps shipped, the other is left as it was,
// and nothing clicked meanwhile acts again afterwards.
void TestAnswering::stopEndsTheWaitForATricklingPlatform()
{
    QFETCH(bool, byKey);
    using namespace ShippingFixture;
    QString why;
    const bool passed = bounded(
        [&] {
            auto gw = std::make_unique<FakeGateway>();
            QVERIFY(gw->listen());
            gw->setSecret(QStringLiteral("s3cret"));
            gw->loadRecordedAnswers();
            gw->setTrickle(5000);
            IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, gw->url().toString());
            DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Account] (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                                                   "VALUES ('淘宝', '店A', 'keyA', 's3cret', 'session')"));
            insert({QStringLiteral("5101"), QStringLiteral("5101"), s("圆通"), QStringLiteral("Y1"), s("店A"), 1, 2, false});
            insert({QStringLiteral("5102"), QStringLiteral("5102"), s("圆通"), QStringLiteral("Y2"), s("店A"), 2, 2, false});
            ScriptedDialogs dialogs;
            int saveAsked = 0;
            Prompt::ScriptedSaveName saveAs([&saveAsked](const QString &) {
                ++saveAsked;
                return QString();
            });
            startMainWindow();
            auto *w = qobject_cast<TfrmSaleZTC *>(fromSideBar(s("网店管理"), s("发货直通车")));
            QVERIFY(w);
            QTRY_COMPARE(w->AdoItem->recordCount(), 2);
            // Both trades ticked in their boxes.
            for (int row = 0; row < 2; ++row) {
                DataGrid *g = w->DBGrid1;
                const QModelIndex box = g->model()->index(row, g->column(QStringLiteral("IsGet1")).section());
                g->scrollTo(box);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(box).center());
            }
            QTRY_VERIFY(w->AdoItem->valueAt(0, w->AdoItem->fieldByName(QStringLiteral("IsGet1")).index()).toBool()
                        && w->AdoItem->valueAt(1, w->AdoItem->fieldByName(QStringLiteral("IsGet1")).index()).toBool());
            QTabBar *tabs = w->RzPageControl1->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet2);

            // What the clerk does while the platform trickles.
            QString statusWhileWaiting;
            bool otherWindowOpened = false, stopped = false;
            int rounds = 0;
            QTimer clerk;
            clerk.setInterval(50);
            QObject::connect(&clerk, &QTimer::timeout, [&] {
                ++rounds;
                if (!stopped && gw->requests().size() == 1 && !otherWindowOpened) {
                    statusWhileWaiting = w->StatusPanelTrade->text();
                    otherWindowOpened = fromSideBar(s("网店管理"), s("发货问题记录")) != nullptr;
                    fromSideBar(s("网店管理"), s("发货直通车"));
                } else if (otherWindowOpened && !stopped) {
                    stopped = true;
                    if (byKey) {
                        w->DBGrid1->setFocus();
                        QTest::keyClick(w->DBGrid1, Qt::Key_F10);
                    } else {
                        QTest::mouseClick(buttonOf(w, w->bbStop), Qt::LeftButton);
                    }
                } else if (rounds > 200) {
                    // Ten seconds and still waiting: the platform goes, so that the test ends.
                    clerk.stop();
                    gw.reset();
                }
            });
            clerk.start();
            w->DBGrid1->setFocus();
            QTest::keyClick(w->DBGrid1, Qt::Key_F9);
            QTRY_VERIFY(!w->running());
            clerk.stop();
            QVERIFY2(statusWhileWaiting.startsWith(s("正在发货:5101")), qPrintable(statusWhileWaiting));
            QVERIFY(otherWindowOpened);
            QVERIFY(stopped);
            QVERIFY2(gw, "the run went on waiting after 停止");
            QCOMPARE(gw->requests().size(), 1);
            QVERIFY2(dialogs.lastText().contains(s("订单5101的发货请求已发出")) && dialogs.lastText().contains(s("可能已在平台发货")),
                     qPrintable(dialogs.lastText()));
            QVERIFY2(!dialogs.lastText().contains(QStringLiteral("5102")), qPrintable(dialogs.lastText()));
            QVERIFY(value(QStringLiteral("5101"), QStringLiteral("FH_Error")).toString().contains(s("可能已发货")));
            QCOMPARE(value(QStringLiteral("5101"), QStringLiteral("IsGet1")).toInt(), 0);
            QCOMPARE(value(QStringLiteral("5102"), QStringLiteral("IsGet1")).toInt(), 1);
            QVERIFY(value(QStringLiteral("5102"), QStringLiteral("FH_Error")).isNull());
            // Nothing given while waiting acts afterwards.
            QTest::qWait(200);
            QCOMPARE(saveAsked, 0);
            QCOMPARE(gw->requests().size(), 1);
            QCOMPARE(m_main->mdiArea->activeSubWindow()->widget(), w);
        },
        &why);
    QVERIFY2(passed, qPrintable(why));
}

void TestAnswering::titleQuestionFitsTheScreen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("titles");   // > 0: a CSV of that many long titles, made here
    QTest::newRow("c21s-2000-titles.csv") << hostile(QStringLiteral("sheet-csv/c21s-2000-titles.csv")) << 0;
    QTest::newRow("16,000 titles, 9.6 MB") << QString() << 16000;
}

// 从Excel中导入 → 导入 on a sheet of thousands of long unknown titles: the
// question names the first of them and how many there are, fits the screen
// and is there at once; 否 stores nothing.
void TestAnswering::titleQuestionFitsTheScreen()
{
    QFETCH(QString, file);
    QFETCH(int, titles);
    if (titles > 0) {
        file = m_pf->filePath(QStringLiteral("titles.csv"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray line = Gbk::fromUnicode(s("订单号,姓名,地址"));
        QByteArray values = "T1,Wang,Hangzhou";
        for (int i = 0; i < titles; ++i) {
            line += ",T" + QByteArray::number(i).rightJustified(5, '0') + QByteArray(594, 'x');
            values += ",v";
        }
        f.write(line + "\r\n" + values + "\r\n");
    }
    QString why;
    const bool passed = bounded(
        [&] {
            startMainWindow();
            auto *orders = qobject_cast<TfrmOrder *>(m_main->mdiArea->activeSubWindow()->widget());
            QVERIFY(orders);
            orders->chooseImportFile = [&](const QString &, const QString &) { return file; };
            bool windowSeen = false;
            whenModal<TfrmGetExcel>([](TfrmGetExcel *dlg) { QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton); }, &windowSeen);
            BoxSeen question;
            answerNextBox(&question, s("否"));
            orders->DBGrid1->setFocus();
            QTest::keyClick(orders->DBGrid1, Qt::Key_O, Qt::ControlModifier);
            QTRY_VERIFY(question.seen);
            QVERIFY(windowSeen);
            QVERIFY2(fitsTheScreen(question.size),
                     qPrintable(QStringLiteral("%1 x %2").arg(question.size.width()).arg(question.size.height())));
            QVERIFY(question.buttonsInside);
            QVERIFY2(question.text.contains(s("等 2000 项")) || question.text.contains(s("等 16000 项")), qPrintable(question.text.left(2000)));
            QVERIFY2(question.text.contains(s("是否导入其余各列？")), qPrintable(question.text.left(2000)));
            QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt(), 0);
        },
        &why);
    QVERIFY2(passed, qPrintable(why));
}

// A workbook of 256 sheets named with 80,000 characters each: 从Excel中导入
// opens it at once with each tab's name cut to a sheet name's length, and the
// next file replaces the tabs at once.
void TestAnswering::longSheetNamesOpenAtOnce()
{
    const QString longNames = hostile(QStringLiteral("sheet-xlsx/x21-256-long-sheet-names.xlsx"));
    const QString next = hostile(QStringLiteral("sheet-csv/c21s-2000-titles.csv"));
    QString why;
    const bool passed = bounded(
        [&] {
            ScriptedDialogs dialogs;
            startMainWindow();
            auto *orders = qobject_cast<TfrmOrder *>(m_main->mdiArea->activeSubWindow()->widget());
            QVERIFY(orders);
            QStringList chosen{longNames, next};
            orders->chooseImportFile = [&](const QString &, const QString &) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); };
            bool windowSeen = false;
            int tabs = -1, longest = -1, tabsAfter = -1;
            whenModal<TfrmGetExcel>(
                [&](TfrmGetExcel *dlg) {
                    tabs = dlg->TabSet1->count();
                    for (int i = 0; i < tabs; ++i)
                        longest = qMax(longest, int(dlg->TabSet1->tabText(i).size()));
                    QTest::mouseClick(dlg->Button1, Qt::LeftButton);
                    tabsAfter = dlg->TabSet1->count();
                },
                &windowSeen);
            orders->DBGrid1->setFocus();
            QTest::keyClick(orders->DBGrid1, Qt::Key_O, Qt::ControlModifier);
            QTRY_VERIFY(windowSeen);
            QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
            QCOMPARE(tabs, 256);
            QVERIFY2(longest > 0 && longest <= 32, qPrintable(QString::number(longest)));
            QCOMPARE(tabsAfter, 1);
        },
        &why, 10);
    QVERIFY2(passed, qPrintable(why));
}

// A Setting.INI of 9.6 MB: read once when the program starts, and not again for
// each setting a window looks up (the API tab's gateway, the browser's hosts);
// a change written by another program is still seen.
void TestAnswering::largeSettingsFileIsReadOnce()
{
    {
        QFile f(SettingFilePath());
        QVERIFY(f.open(QIODevice::Append));
        QByteArray sections;
        for (int i = 0; sections.size() < 9600000; ++i)
            sections += "\r\n[PrintTemplate" + QByteArray::number(i) + "]\r\nLeft=12\r\nTop=30\r\nPrinter=\\\\SERVER\\HP LaserJet "
                + QByteArray::number(i) + "\r\nCopies=1\r\n";
        f.write(sections);
    }
    QString why;
    // One reading takes a fifth of a second here; a reading per look-up, and a
    // clerk going through the tabs thirty times, takes more than half a minute.
    const bool passed = bounded(
        [&] {
            startMainWindow();
            auto *orders = qobject_cast<TfrmOrder *>(m_main->mdiArea->activeSubWindow()->widget());
            QVERIFY(orders);
            QTabBar *tabs = orders->RzPageControl1->tabBar();
            for (int round = 0; round < 30; ++round)
                for (int t = 0; t < tabs->count(); ++t)
                    if (tabs->isTabVisible(t)) {
                        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
                        QTRY_COMPARE(tabs->currentIndex(), t);
                    }
            // Another program's change is seen.
            QCOMPARE(ApiGatewayAddress(), ApiSettings::DefaultGateway);
            QByteArray bytes;
            {
                QFile f(SettingFilePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
            }
            bytes.replace("[USER SETTING]", "[USER SETTING]\r\nApiGateway=http://127.0.0.1:9/router/rest");
            {
                QFile f(SettingFilePath());
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(bytes);
            }
            QCOMPARE(ApiGatewayAddress(), QStringLiteral("http://127.0.0.1:9/router/rest"));
        },
        &why, 25);
    QVERIFY2(passed, qPrintable(why));
}

void TestAnswering::cancelLeavesEveryWindowAsItWas_data()
{
    QTest::addColumn<bool>("compact");
    QTest::newRow("退出 → 取消") << false;
    QTest::newRow("压缩和修复数据库 → 取消") << true;
}

// 经营费用登记 with an amount changed and not saved, over 网店订单; its 退出,
// or 工具 → 压缩和修复数据库, and 取消 to the question: every window stays as
// it was, the change with it, and the next click lands where it was aimed. A
// compaction that does not run says why.
void TestAnswering::cancelLeavesEveryWindowAsItWas()
{
    QFETCH(bool, compact);
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES "
                                           "('%1 09:00:00', '房租', 1500, NULL)")
                                .arg(QDate::currentDate().toString(Qt::ISODate)));
    QString why;
    const bool passed = bounded(
        [&] {
            startMainWindow();
            auto *fee = qobject_cast<TfrmFee *>(fromSideBar(s("网店管理"), s("经营费用登记")));
            QVERIFY(fee);
            QTRY_COMPARE(fee->AdoItem->recordCount(), 1);
            QTest::mouseClick(buttonOf(fee, fee->bbEdit), Qt::LeftButton);
            DataGrid *grid = fee->DBGrid1;
            const QModelIndex money = grid->model()->index(0, grid->column(QStringLiteral("Money")).section());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(money).center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(money).center());
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("1800"));
            QTest::keyClick(editor, Qt::Key_Return);

            struct Was {
                QPointer<QMdiSubWindow> sub;
                Qt::WindowStates state;
                QRect geometry;
            };
            QList<Was> before;
            for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
                before.append({sub, sub->windowState(), sub->geometry()});
            QMdiSubWindow *front = m_main->mdiArea->activeSubWindow();
            QWidget *exit = buttonOf(fee, fee->bbExit);
            const QPoint exitAt = exit->mapTo(m_main.get(), exit->rect().center());

            ScriptedDialogs dialogs(Dialogs::Cancel);
            if (compact)
                clickMenuItem(s("工具(&T)"), ModuleRegistry::CompactDatabaseCommand);
            else
                QTest::mouseClick(exit, Qt::LeftButton);
            QTRY_VERIFY(!dialogs.shown().isEmpty());
            QTest::qWait(100);
            QCOMPARE(dialogs.shown().first().text, s("是否保存对窗口 [经营费用登记] 的更改？"));
            if (compact) {
                QCOMPARE(dialogs.shown().size(), 2);
                QVERIFY2(dialogs.lastText().contains(s("数据库压缩没有进行")), qPrintable(dialogs.lastText()));
            } else {
                QCOMPARE(dialogs.shown().size(), 1);
            }
            QCOMPARE(m_main->mdiArea->subWindowList().size(), before.size());
            for (const Was &w : before) {
                QVERIFY(w.sub);
                const QString title = w.sub->widget()->windowTitle();
                QVERIFY2(w.sub->windowState() == w.state, qPrintable(title));
                QVERIFY2(w.sub->geometry() == w.geometry, qPrintable(title));
            }
            QCOMPARE(m_main->mdiArea->activeSubWindow(), front);
            QCOMPARE(fee->AdoItem->fieldByName(QStringLiteral("Money")).asFloat(), 1800.0);
            // Where 退出 was, 退出 still is.
            QCOMPARE(m_main->childAt(exitAt), exit);
        },
        &why);
    QVERIFY2(passed, qPrintable(why));
}

QTEST_MAIN(TestAnswering)
#include "tst_answering.moc"
