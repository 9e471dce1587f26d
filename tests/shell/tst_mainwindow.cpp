/*
 * Checks the main window against the user and module rows of a fresh program folder: which menus,
 * items and side-bar groups a user sees, how module windows open once and are brought back, the
 * about box and maker links, the status bar and background settings, and what closing asks and
 * stores. open builds the folder, runs optional setup statements before connecting, sets the
 * current user, shows the window and runs its timer handler once. cleanup destroys the window, the
 * data module and the folder, and unregisters modules 701 and 702, which tests register with the
 * small factories of the anonymous namespace. Dialog answers come from ScriptedDialogs, and opened
 * URLs are read back from ScriptedShellOpen.
 */
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ShellOpen.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/Dialogs.h"
#include "shell/About.h"
#include "shell/Main.h"
#include "shell/MakerInfo.h"
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/forms/ModuleRegistry.h"
#include "tests/support/Users.h"
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolBox>
#include <QCloseEvent>
#include <QStyle>
#include <QtTest>

// Lets Dialogs::Button serve as a column type in the QTest data tables.
Q_DECLARE_METATYPE(Dialogs::Button)

using namespace TestUsers;

namespace {

// Texts of the visible bar actions: with menus true, those that carry a menu; otherwise the plain
// items.
QStringList visibleTexts(const TfrmMain &m, bool menus)
{
    QStringList out;
    for (QAction *a : m.barItems())
        if (a->isVisible() && bool(a->menu()) == menus)
            out << a->text();
    return out;
}

// One string per side-bar page, in the form "caption: entry,entry"; "网店管理: 网店订单" when only that
// entry is there. Each page must be a QListWidget.
QStringList sideBar(const TfrmMain &m)
{
    QStringList out;
    for (int i = 0; i < m.dxSideBar1->count(); ++i) {
        auto *list = qobject_cast<QListWidget *>(m.dxSideBar1->widget(i));
        QStringList entries;
        for (int j = 0; j < list->count(); ++j)
            entries << list->item(j)->text();
        out << m.dxSideBar1->itemText(i) + QStringLiteral(": ") + entries.join(QLatin1Char(','));
    }
    return out;
}

// A module window as later subsystems register them; counts its creations.
int g_created = 0;
// Factory for a plain module window. g_created counts its calls, so tests see whether triggering
// an item made a new window or reused the open one.
QWidget *makeChild()
{
    ++g_created;
    return new QWidget;
}

// A module window with pending changes: asks its own question when closed,
// and once they are saved or dropped has nothing more to ask.
class AskingChild : public QWidget {
public:
    // While changes are pending, the close asks Yes/No/Cancel. Only Cancel keeps them pending and
    // refuses the close, so a later close after Yes or No goes through without a question.
    void closeEvent(QCloseEvent *event) override
    {
        if (!m_pending) {
            event->accept();
            return;
        }
        const Dialogs::Button answer = Dialogs::message(QStringLiteral("是否保存对窗口 [") + windowTitle() + QStringLiteral("] 的更改？"),
                                                        Dialogs::defaultCaption(), Dialogs::Question,
                                                        Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes, this);
        m_pending = answer == Dialogs::Cancel;
        if (m_pending)
            event->ignore();
        else
            event->accept();
    }

private:
    // Starts pending, so the first close always asks.
    bool m_pending = true;
};

QWidget *makeAskingChild()
{
    return new AskingChild;
}

// The picture of a side-bar entry, to compare entries with each other.
QImage entryImage(const QListWidgetItem *entry)
{
    // Drawn at 30 by 30, so the pictures of two entries can be compared pixel for pixel.
    return entry->icon().pixmap(30, 30).toImage();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void administratorMenus();
    void onlyModule701();
    void noModuleAboveFourHidesSideBar();
    void longerPermittedNameKeepsItem();
    void childWindowOpensOnce();
    void unregisteredCommandDoesNothing();
    void aboutGoesWithTheHelpMenu_data();
    void aboutGoesWithTheHelpMenu();
    void aboutBox();
    void showSetsStatusAndGlobals();
    void background_data();
    void background();
    void backgroundCommands();
    void userIdCannotLeaveUserConfig();
    void closeAsksAndStoresState();
    void closeAsksEachChild_data();
    void closeAsksEachChild();
    void sideBarPicturesAndWidth();
    void failedOpenIsTold();
    void exitItemDoesNotStoreState();
    void makerLinks();
    void secondStartRestoresWindow();

private:
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<TfrmMain> m_main;
    // Tests that must write files before connecting build the folder themselves instead of calling
    // this.
    void open(const QString &userId, const QStringList &setup = {});
};

void TestMainWindow::init()
{
    // Reset before each test; otherwise the counts left by earlier tests would carry over.
    g_created = 0;
}

void TestMainWindow::cleanup()
{
    // DM is set to null after deletion. Both module numbers are unregistered, so factories
    // registered by one test open no windows in the next.
    m_main.reset();
    delete DM;
    DM = nullptr;
    m_pf.reset();
    ModuleRegistry::unregister(701);
    ModuleRegistry::unregister(702);
}

// setup statements run on the folder's database before it is connected, so the window is built
// from the changed rows. clipboardText returns an empty string, so the clipboard pickup finds
// nothing.
void TestMainWindow::open(const QString &userId, const QStringList &setup)
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    if (!setup.isEmpty())
        exec(*m_pf, setup);
    QVERIFY(m_pf->connect());
    CurrentUserId = userId;
    CurrentUserName = DM->GetUserName(userId);
    m_main = std::make_unique<TfrmMain>();
    m_main->clipboardText = [] { return QString(); };
    m_main->FormShow();
    m_main->show();
    // The start's own pickup, before the tests put their children in place.
    m_main->Timer1Timer();
}

// The administrator sees the four main menus and four side-bar groups with the second one open;
// side-bar entries carry "number-name" tooltips.
void TestMainWindow::administratorMenus()
{
    open(QStringLiteral("system"));
    // Main modules 1 to 4 in the menu bar; the groups above 4 in the side bar.
    QCOMPARE(visibleTexts(*m_main, true),
             (QStringList{"系统(&S)", "工具(&T)", "报表(&R)", "帮助(&H)"}));
    QVERIFY(m_main->itemByTag(204)->isVisible());
    QCOMPARE(m_main->itemByTag(204)->text(), QStringLiteral("报表设计器"));
    QVERIFY(m_main->CompactItem->isVisible());
    QVERIFY(m_main->itemByTag(301)->isVisible());
    QCOMPARE(m_main->dxSideBar1->count(), 4);
    QCOMPARE(m_main->dxSideBar1->itemText(0), QStringLiteral("基础信息"));
    QCOMPARE(m_main->dxSideBar1->currentIndex(), 1);
    QCOMPARE(sideBar(*m_main).at(2), QStringLiteral("网店管理: 网店订单,发货直通车,发货问题记录,经营费用登记,订单明细查询,订单汇总查询,客服业绩统计,客户信息分析"));
    auto *list = qobject_cast<QListWidget *>(m_main->dxSideBar1->widget(2));
    QCOMPARE(list->item(0)->toolTip(), QStringLiteral("701-网店订单"));
}

void TestMainWindow::onlyModule701()
{
    // The clerk's role has rows for 701 and 702 only. With 701 alone left visible, every menu is
    // hidden, and the order list is reached through the side bar.
    open(QStringLiteral("clerk"), roleRows(2, {{701, 7, true, QStringLiteral("11111")}, {702, 7, false, QStringLiteral("1111")}})
                                      + userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {2}));
    // Only the order list, reached through the side bar; nothing under 帮助, so no help menu.
    QCOMPARE(visibleTexts(*m_main, true), QStringList());
    QStringList items = visibleTexts(*m_main, false);
    items.removeAll(QStringLiteral("压缩和修复数据库"));   // shown for the embedded database, inside the hidden tools menu
    QCOMPARE(items, QStringList{"网店订单"});
    QCOMPARE(sideBar(*m_main), QStringList{"网店管理: 网店订单"});
    QVERIFY(!m_main->dxSideBar1->isHidden());

    ModuleRegistry::registerMdiChild(701, makeChild);
    // The entry name with blanks around it still opens module 701 once, titled with the bare name.
    m_main->dxSideBar1ItemClick(QStringLiteral(" 网店订单 "));
    QCOMPARE(g_created, 1);
    QCOMPARE(m_main->mdiArea->subWindowList().size(), 1);
    QCOMPARE(m_main->mdiArea->subWindowList().first()->widget()->windowTitle(), QStringLiteral("网店订单"));
}

void TestMainWindow::noModuleAboveFourHidesSideBar()
{
    // A role with only module 101 leaves no side-bar group, so the side bar is hidden and only the
    // system menu remains, with item 101 shown and item 102 not.
    open(QStringLiteral("clerk"), roleRows(2, {{101, 1, true, QString()}})
                                      + userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {2}));
    QVERIFY(m_main->dxSideBar1->isHidden());
    QCOMPARE(visibleTexts(*m_main, true), QStringList{"系统(&S)"});
    QVERIFY(m_main->itemByTag(101)->isVisible());
    QVERIFY(!m_main->itemByTag(102)->isVisible());
}

void TestMainWindow::longerPermittedNameKeepsItem()
{
    // Module names are changed before connecting. Item 301 stays visible because its permitted
    // name is its caption with 明细 added, and 204 stays because its name matches its caption
    // exactly.
    open(QStringLiteral("system"), {QStringLiteral("UPDATE [Module] SET ModuleName='报表查询(&Q)明细' WHERE ModuleNO=301"),
                                    QStringLiteral("UPDATE [Module] SET ModuleName='报表设计器' WHERE ModuleNO=204"),
                                    QStringLiteral("UPDATE [Module] SET ModuleName='设置' WHERE ModuleNO=203")});
    QVERIFY(m_main->itemByTag(301)->isVisible());
    QVERIFY(m_main->itemByTag(204)->isVisible());
    // A name shorter than the caption does not keep it.
    QVERIFY(!m_main->itemByTag(203)->isVisible());
}

// Triggering an open module brings its window to the front without a new creation: g_created reads
// 1, 2, 2, and then 3 after that window is closed and deleted.
void TestMainWindow::childWindowOpensOnce()
{
    open(QStringLiteral("system"));
    ModuleRegistry::registerMdiChild(701, makeChild);
    ModuleRegistry::registerMdiChild(702, makeChild);
    m_main->itemByTag(701)->trigger();
    m_main->itemByTag(701)->trigger();
    QCOMPARE(g_created, 1);
    m_main->itemByTag(702)->trigger();
    QCOMPARE(g_created, 2);
    QCOMPARE(m_main->mdiArea->subWindowList().size(), 2);
    QCOMPARE(m_main->mdiArea->activeSubWindow()->widget()->windowTitle(), QStringLiteral("发货直通车"));

    m_main->itemByTag(701)->trigger();
    QCOMPARE(g_created, 2);
    QCOMPARE(m_main->mdiArea->activeSubWindow()->widget()->windowTitle(), QStringLiteral("网店订单"));

    // A closed child is made anew, and its frame goes with it.
    QPointer<QWidget> child = m_main->mdiArea->activeSubWindow()->widget();
    child->close();
    QTRY_VERIFY(!child);
    QTRY_COMPARE(m_main->mdiArea->subWindowList().size(), 1);
    // ActivateChildForm finds the remaining window by its title and reports false for the closed
    // one.
    QVERIFY(m_main->ActivateChildForm(QStringLiteral("发货直通车")));
    QVERIFY(!m_main->ActivateChildForm(QStringLiteral("网店订单")));
    m_main->itemByTag(701)->trigger();
    QCOMPARE(g_created, 3);
}

// Tags 505 and 101 have no registered window: triggering them shows no box and opens no child.
void TestMainWindow::unregisteredCommandDoesNothing()
{
    open(QStringLiteral("system"));
    ScriptedDialogs sd;
    m_main->itemByTag(505)->trigger();
    m_main->itemByTag(101)->trigger();
    QVERIFY(m_main->mdiArea->subWindowList().isEmpty());
    QVERIFY(sd.shown().isEmpty());
}

void TestMainWindow::aboutGoesWithTheHelpMenu_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<bool>("shown");
    // The clerk's user rows are shared by both role rows.
    const QStringList clerk = userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {2});
    QTest::newRow("administrator") << "system" << QStringList() << true;
    QTest::newRow("role with the update check") << "clerk" << roleRows(2, {{400, 4, true, QString()}}) + clerk << true;
    QTest::newRow("role with nothing under help") << "clerk"
                                                  << roleRows(2, {{701, 7, true, QStringLiteral("00010")}, {101, 1, true, QString()}}) + clerk
                                                  << false;
}

// Item 406 and the help menu must be shown or hidden together, whatever rights the role holds.
void TestMainWindow::aboutGoesWithTheHelpMenu()
{
    QFETCH(QString, user);
    QFETCH(QStringList, setup);
    QFETCH(bool, shown);
    open(user, setup);
    // The about box has no module row, so no rights row can name it: it goes with its menu.
    QVERIFY(!DM->ADOConnection1.scalar(QStringLiteral("SELECT ModuleNO FROM [Module] WHERE ModuleNO=406")).isValid());
    QCOMPARE(m_main->menuByCaption(QStringLiteral("帮助(&H)"))->menuAction()->isVisible(), shown);
    QCOMPARE(m_main->itemByTag(406)->isVisible(), shown);
    QCOMPARE(visibleTexts(*m_main, false).contains(QStringLiteral("关于(&A)...")), shown);
}

void TestMainWindow::aboutBox()
{
    open(QStringLiteral("system"));
    // Characters of a query are text in the company name, not syntax.
    SysParams.CompanyName = QStringLiteral("小店 满100%20减&Co#1");
    QString title, product;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        product = box->ProductName->text() + QLatin1Char(' ') + box->Version->text();
        box->OKButton->click();
    });
    m_main->itemByTag(406)->trigger();
    QCOMPARE(title, QStringLiteral("关于"));
    QCOMPARE(product, QStringLiteral("Tollan网店管理系统 V3.22"));

    // The URLs asked to be opened are read back from so, so clicking the label must yield exactly
    // one mailto URL.
    ScriptedShellOpen so;
    TAboutBox box;
    box.Label2Click();
    QCOMPARE(so.opened().size(), 1);
    const QUrl mail = so.opened().first();
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    const QUrlQuery q(mail);
    QCOMPARE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("关于【Tollan网店管理系统】"));
    QCOMPARE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("使用单位：小店 满100%20减&Co#1"));
}

void TestMainWindow::showSetsStatusAndGlobals()
{
    // Built by hand: SYS.INI is written in GBK with a contact entry, and UserConfig is removed,
    // before connecting. FormShow must recreate UserConfig and GoodsPic, fill the status panels
    // and set the state numbers and the true value for SQL.
    m_pf = std::make_unique<ProgramFolder>();
    QFile sys(m_pf->filePath(QStringLiteral("SYS.INI")));
    QVERIFY(sys.open(QIODevice::WriteOnly));
    sys.write(Gbk::fromUnicode(QStringLiteral("[配置]\r\n联系方式=电话 12345\r\n")));
    sys.close();
    QDir(m_pf->path()).rmdir(QStringLiteral("UserConfig"));
    QVERIFY(m_pf->connect());
    CurrentUserId = QStringLiteral("system");
    // The name has blanks around it; the status panel must show it trimmed inside the brackets.
    CurrentUserName = QStringLiteral(" 管理员 ");
    m_main = std::make_unique<TfrmMain>();
    m_main->FormShow();
    QCOMPARE(m_main->StatusPanels[0]->text(), QStringLiteral("  操作员：【管理员】"));
    QVERIFY(m_main->StatusPanels[1]->text().startsWith(QStringLiteral("  登录时间：<")));
    QCOMPARE(m_main->StatusPanels[3]->text(), QString(11, QLatin1Char(' ')) + QStringLiteral("电话 12345"));
    QCOMPARE(UserConfigFile, m_pf->filePath(QStringLiteral("UserConfig/system.qzv")));
    QVERIFY(QDir(m_pf->filePath(QStringLiteral("UserConfig"))).exists());
    QVERIFY(QDir(m_pf->filePath(QStringLiteral("GoodsPic"))).exists());
    QCOMPARE(ShippedStateNO, QStringLiteral("3"));
    QCOMPARE(WaitShipStateNO, QStringLiteral("2"));
    QCOMPARE(SqlTrue, QStringLiteral("1"));
    // The contact panel is built once, shortly after showing.
    m_main->show();
    QTRY_VERIFY(m_main->ContactPanel);
    QCOMPARE(m_main->StatusPanels[2]->width(), 290);
}

void TestMainWindow::background_data()
{
    QTest::addColumn<QString>("file");   // written into UserConfig/system.qzv; @PIC@ is a real picture
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("stretch");
    QTest::newRow("new user, no file") << QString() << false << false;
    QTest::newRow("picture, stretched") << "[Pic]\r\nImgParth=@PIC@\r\nStretch=1\r\n" << true << true;
    QTest::newRow("picture, natural size") << "[Pic]\r\nImgParth=@PIC@\r\nStretch=0\r\n" << true << false;
    // A missing picture file gives no picture, yet still keeps the stretch setting of 1.
    QTest::newRow("missing picture file") << "[Pic]\r\nImgParth=/nowhere/x.png\r\nStretch=1\r\n" << false << true;
    // Unreadable settings fall back to no picture and no stretch.
    QTest::newRow("damaged settings") << "\x01\x02garbage[[Pic\r\nImgParth\r\nStretch=yes\r\n" << false << false;
}

// Writes UserConfig/system.qzv in GBK with @PIC@ replaced by the real picture's path. It then
// checks that the picture, the MDI area's stretch flag, the N4 check mark and the
// BackgroundStretch global all agree.
void TestMainWindow::background()
{
    QFETCH(QString, file);
    QFETCH(bool, picture);
    QFETCH(bool, stretch);
    m_pf = std::make_unique<ProgramFolder>();
    const QString pic = m_pf->filePath(QStringLiteral("bg.png"));
    QPixmap px(8, 8);
    px.fill(Qt::red);
    QVERIFY(px.save(pic));
    if (!file.isEmpty()) {
        QFile f(m_pf->filePath(QStringLiteral("UserConfig/system.qzv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Gbk::fromUnicode(QString(file).replace(QStringLiteral("@PIC@"), pic)));
    }
    QVERIFY(m_pf->connect());
    CurrentUserId = QStringLiteral("system");
    m_main = std::make_unique<TfrmMain>();
    m_main->FormShow();
    QCOMPARE(!m_main->mdiArea->picture().isNull(), picture);
    QCOMPARE(m_main->mdiArea->stretch(), stretch);
    QCOMPARE(m_main->N4->isChecked(), stretch);
    QCOMPARE(BackgroundStretch, stretch);
}

void TestMainWindow::backgroundCommands()
{
    open(QStringLiteral("system"));
    const QString pic = m_pf->filePath(QStringLiteral("bg.png"));
    QPixmap px(8, 8);
    px.fill(Qt::blue);
    QVERIFY(px.save(pic));

    // Setting a picture shows it at once and stores its path under [Pic] ImgParth.
    m_main->SetBackgroundPicture(pic);
    QVERIFY(!m_main->mdiArea->picture().isNull());
    QCOMPARE(IniFile(UserConfigFile).readString(QStringLiteral("Pic"), QStringLiteral("ImgParth")), pic);

    // N4 toggles stretch: triggering it turns stretch on and stores 1, and N4Click called directly
    // turns it off and stores 0.
    m_main->N4->trigger();
    QVERIFY(m_main->N4->isChecked());
    QVERIFY(m_main->mdiArea->stretch());
    QCOMPARE(IniFile(UserConfigFile).readString(QStringLiteral("Pic"), QStringLiteral("Stretch")), QStringLiteral("1"));
    m_main->N4Click();
    QVERIFY(!m_main->N4->isChecked());
    QCOMPARE(IniFile(UserConfigFile).readString(QStringLiteral("Pic"), QStringLiteral("Stretch")), QStringLiteral("0"));

    // N2 clears the picture and the global path but keeps the ImgParth key with an empty value;
    // reading with the default x proves the key is there and empty, not missing.
    m_main->N2->trigger();
    QVERIFY(m_main->mdiArea->picture().isNull());
    QVERIFY(BackgroundPicturePath.isEmpty());
    QVERIFY(IniFile(UserConfigFile).valueExists(QStringLiteral("Pic"), QStringLiteral("ImgParth")));
    QCOMPARE(IniFile(UserConfigFile).readString(QStringLiteral("Pic"), QStringLiteral("ImgParth"), QStringLiteral("x")), QString());
}

void TestMainWindow::userIdCannotLeaveUserConfig()
{
    // An id built from .. parts must still give a config file directly inside UserConfig.
    open(QStringLiteral("../../x"));
    QCOMPARE(QFileInfo(UserConfigFile).absolutePath(), QFileInfo(m_pf->filePath(QStringLiteral("UserConfig"))).absoluteFilePath());
}

// The answer No keeps the window open. The state is written before the question is asked: 0 for a
// normal window, 1 for a maximised one.
void TestMainWindow::closeAsksAndStoresState()
{
    open(QStringLiteral("system"));
    m_main->showNormal();
    ScriptedDialogs sd;
    sd.enqueue(Dialogs::No);
    QVERIFY(!m_main->close());
    QVERIFY(m_main->isVisible());
    QCOMPARE(sd.lastText(), QStringLiteral("真的要退出Tollan网店管理系统吗？  "));
    QCOMPARE(sd.shown().last().caption, QStringLiteral("Tollan网店管理系统"));
    QCOMPARE(sd.shown().last().buttons, Dialogs::Buttons(Dialogs::Yes | Dialogs::No));
    // Written before the question, so also when the answer is No.
    QCOMPARE(IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), -1), 0);

    m_main->showMaximized();
    sd.enqueue(Dialogs::Yes);
    QVERIFY(m_main->close());
    QVERIFY(!m_main->isVisible());
    QCOMPARE(IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), -1), 1);
}

void TestMainWindow::closeAsksEachChild_data()
{
    QTest::addColumn<bool>("byExitItem");
    QTest::addColumn<Dialogs::Button>("exitAnswer");
    QTest::addColumn<Dialogs::Button>("secondChildAnswer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("ended");
    // Each answer set runs once through the close box and once through the exit item, eight rows
    // in all.
    for (const bool item : {false, true}) {
        const char *how = item ? "exit item" : "close box";
        QTest::addRow("%s: yes, children save", how) << item << Dialogs::Yes << Dialogs::Yes << 3 << true;
        QTest::addRow("%s: yes, child discards", how) << item << Dialogs::Yes << Dialogs::No << 3 << true;
        // The first child asked is the active one; the second cancels the whole exit.
        QTest::addRow("%s: a child cancels", how) << item << Dialogs::Yes << Dialogs::Cancel << 3 << false;
        QTest::addRow("%s: no, children never asked", how) << item << Dialogs::No << Dialogs::Yes << 1 << false;
    }
}

// Two asking children are opened, 702 last, so it is the active one. A stored WindowState of 7
// shows whether the close wrote anything. The queued answers go to the exit question, then to the
// active child, then to the other child; when the exit is answered No, the rest are never used.
void TestMainWindow::closeAsksEachChild()
{
    QFETCH(bool, byExitItem);
    QFETCH(Dialogs::Button, exitAnswer);
    QFETCH(Dialogs::Button, secondChildAnswer);
    QFETCH(int, questions);
    QFETCH(bool, ended);
    open(QStringLiteral("system"));
    ModuleRegistry::registerMdiChild(701, makeAskingChild);
    ModuleRegistry::registerMdiChild(702, makeAskingChild);
    m_main->itemByTag(701)->trigger();
    m_main->itemByTag(702)->trigger();
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), 7);
    m_main->showNormal();

    ScriptedDialogs sd;
    sd.enqueue(exitAnswer);
    sd.enqueue(Dialogs::Yes);
    sd.enqueue(secondChildAnswer);
    if (byExitItem)
        m_main->itemByTag(110)->trigger();
    else
        m_main->close();

    QCOMPARE(int(sd.shown().size()), questions);
    QCOMPARE(sd.shown().first().text, QStringLiteral("真的要退出Tollan网店管理系统吗？  "));
    if (questions > 1) {
        QCOMPARE(sd.shown().at(1).text, QStringLiteral("是否保存对窗口 [发货直通车] 的更改？"));
        QCOMPARE(sd.shown().at(2).text, QStringLiteral("是否保存对窗口 [网店订单] 的更改？"));
    }
    QCOMPARE(m_main->isVisible(), !ended);
    // A cancelled exit closes no window: each stays as it was, the same one in front.
    if (!ended && exitAnswer == Dialogs::Yes) {
        QCOMPARE(m_main->mdiArea->subWindowList().size(), 2);
        QCOMPARE(m_main->mdiArea->activeSubWindow()->widget()->windowTitle(), QStringLiteral("发货直通车"));
        for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
            QVERIFY(!sub->isMinimized());
    }
    // The close box stores the window state whatever the answers; the exit item never.
    QCOMPARE(IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), -1), byExitItem ? 7 : 0);
}

void TestMainWindow::sideBarPicturesAndWidth()
{
    open(QStringLiteral("system"));
    // Each entry's picture must differ from the style's file icon and from every other entry's
    // picture.
    const QImage blank = m_main->style()->standardIcon(QStyle::SP_FileIcon).pixmap(30, 30).toImage();
    QList<QImage> seen;
    QString longest;
    for (int i = 0; i < m_main->dxSideBar1->count(); ++i) {
        auto *list = qobject_cast<QListWidget *>(m_main->dxSideBar1->widget(i));
        for (int j = 0; j < list->count(); ++j) {
            const QImage image = entryImage(list->item(j));
            QVERIFY(!image.isNull());
            QVERIFY(image != blank);
            QVERIFY2(!seen.contains(image), qPrintable(list->item(j)->text()));
            seen << image;
            // Each caption is shown whole.
            const QFontMetrics fm(list->font());
            QVERIFY2(list->visualItemRect(list->item(j)).width() >= fm.horizontalAdvance(list->item(j)->text()),
                     qPrintable(list->item(j)->text()));
            if (list->item(j)->text().size() > longest.size())
                longest = list->item(j)->text();
        }
    }
    // The longest caption, counted in characters, sets the side bar's minimum width: its text
    // advance plus both frame edges of a list.
    QCOMPARE(longest, QStringLiteral("快递自动选择设定"));
    auto *list = qobject_cast<QListWidget *>(m_main->dxSideBar1->widget(0));
    QVERIFY(m_main->dxSideBar1->width() >= QFontMetrics(list->font()).horizontalAdvance(longest) + 2 * list->frameWidth());
}

void TestMainWindow::failedOpenIsTold()
{
    open(QStringLiteral("system"));
    // ShellOpen is made to fail, so the maker web command must show one box that starts with 无法打开
    // and names the web address; the handler is reset right after.
    installWidgetPrompt();
    ShellOpen::setHandler([](const QUrl &) { return false; });
    ScriptedDialogs sd;
    m_main->itemByTag(401)->trigger();
    ShellOpen::setHandler(nullptr);
    QCOMPARE(sd.shown().size(), 1);
    QVERIFY2(sd.lastText().contains(MakerInfo::webAddress()), qPrintable(sd.lastText()));
    QVERIFY(sd.lastText().startsWith(QStringLiteral("无法打开")));
}

void TestMainWindow::exitItemDoesNotStoreState()
{
    open(QStringLiteral("system"));
    // WindowState 7 must survive both triggers of the exit item, the first answered No and the
    // second Yes, each asking once.
    IniFile(SettingFilePath()).writeInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), 7);
    m_main->showNormal();
    ScriptedDialogs sd;
    sd.enqueue(Dialogs::No);
    m_main->itemByTag(110)->trigger();
    QVERIFY(m_main->isVisible());
    sd.enqueue(Dialogs::Yes);
    m_main->itemByTag(110)->trigger();
    QVERIFY(!m_main->isVisible());
    QCOMPARE(sd.shown().size(), 2);
    QCOMPARE(IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), -1), 7);
}

void TestMainWindow::makerLinks()
{
    open(QStringLiteral("system"));
    QFile sys(m_pf->filePath(QStringLiteral("SYS.INI")));
    QVERIFY(sys.open(QIODevice::WriteOnly));
    // SYS.INI is written after the window opened, and the item still opens the new address, so the
    // address is read when the item is used.
    sys.write(Gbk::fromUnicode(QStringLiteral("[配置]\r\n开发商网址=https://shop.example.net/\r\n")));
    sys.close();
    ScriptedShellOpen so;
    m_main->itemByTag(401)->trigger();
    m_main->itemByTag(402)->trigger();
    QCOMPARE(so.opened().size(), 2);
    QCOMPARE(so.opened().at(0), QUrl(QStringLiteral("https://shop.example.net/")));
    QCOMPARE(so.opened().at(1).scheme(), QStringLiteral("mailto"));
}

void TestMainWindow::secondStartRestoresWindow()
{
    open(QStringLiteral("system"));
    m_main->showMinimized();
    QVERIFY(m_main->isMinimized());
    // A second start's message brings a minimised window back to normal and leaves it visible.
    m_main->WMSecondInstance();
    QVERIFY(!m_main->isMinimized());
    QVERIFY(m_main->isVisible());
}

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
