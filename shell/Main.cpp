/*
 * Main window of the program: a menu bar built from kMenus, whose actions carry their tags as
 * data, a side bar of module lists beside an MDI area, and a status bar. FormShow hides what
 * CurrentUserId's rights do not grant, rebuilds the side bar from the rights queries, and loads
 * the user's background picture and side-bar width from a per-user file. RunItem is the one path
 * from a menu or side-bar click to a command or child window through ModuleRegistry. Closing asks
 * once, then closes all children or none.
 */
#include "shell/Main.h"
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "shell/About.h"
#include "shell/MakerInfo.h"
#include "shell/ProgramIcon.h"
#include "shell/UpdateCheck.h"
#include "foundation/Prompt.h"
#include "foundation/MenuRights.h"
#include "foundation/forms/ModuleRegistry.h"
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QScrollBar>

namespace {

// One menu entry: tag identifies it to RunItem and ModuleRegistry, and newGroup puts a separator
// before it.
struct MenuItemDef {
    const char *caption;
    int tag;
    bool newGroup;
    // The item's name in table [Module] where it differs from the caption.
    const char *moduleName = nullptr;
};

struct MenuDef {
    const char *caption;
    int tag;   // 0: none
    std::initializer_list<MenuItemDef> items;
};

const int kExitTag = 110;
const int kOnlineUpdateTag = 400;
const int kWebSiteTag = 401;
const int kMailTag = 402;
const int kManualTag = 405;
const int kAboutTag = 406;
const char *const kHelpMenu = "帮助(&H)";

// The menu bar as the [Module] table names it; the captions are the module names.
const MenuDef kMenus[] = {
    {"系统(&S)", 1,
     {{"修改密码", 101, false}, {"角色管理", 102, true}, {"用户管理", 103, false}, {"用户权限", 104, false},
      {"参数设置", 105, true}, {"操作日志", 106, false}, {"退出(&X)", kExitTag, true}}},
    {"工具(&T)", 2,
     {{"报表设计(&E)", 201, false}, {"设置输入法", 203, false},
      // Our own report designer; databases made before it name the module row "FastReport".
      {"报表设计器", 204, false, "FastReport"},
      {"系统初始化", 208, true}, {"数据库备份", 209, true}, {"数据库还原", 210, false},
      {"压缩和修复数据库", ModuleRegistry::CompactDatabaseCommand, false}, {"采集规则设计", 212, true},
      {"导入模板", 221, true}, {"备份模板", 222, false}}},
    {"基础信息(&B)", 5,
     {{"基础资料设定", 501, false}, {"账户设置", 502, true}, {"发件信息", 503, false}, {"订单状态设置", 504, true},
      {"邮资设定", 505, false}, {"快递自动选择设定", 506, false}, {"供应商类型", 511, true}, {"供应商资料", 512, false},
      {"产品类别", 521, true}, {"产品资料", 522, false}}},
    {"财务票据(&F)", 6, {{"支票管理", 601, false}}},
    {"网店管理(&S)", 7,
     {{"网店订单", 701, false}, {"发货直通车", 702, false}, {"发货问题记录", 705, true}, {"经营费用登记", 707, false},
      {"订单明细查询", 710, true}, {"订单汇总查询", 711, false}, {"客服业绩统计", 712, true}, {"客户信息分析", 731, false}}},
    {"库存管理(&K)", 0, {{"多店库存同步", 805, false}, {"宝贝库存明细", 807, false}}},
    {"报表(&R)", 3, {{"报表查询(&Q)", 301, false}}},
    {kHelpMenu, 4,
     {{"在线升级", kOnlineUpdateTag, false}, {"开发商网站", kWebSiteTag, false}, {"电子邮件", kMailTag, false},
      {"用户手册(&H)", kManualTag, true}, {"关于(&A)...", kAboutTag, true}}},
};

// Name of the dynamic property on an action that holds moduleName; BuildMenuByRights reads it.
const char *const kModuleNameProperty = "moduleName";

// Reads a key from section "配置" of SYS.INI in the program folder, with def when the key is absent.
QString sysIniText(const QString &key, const QString &def)
{
    return IniFile(AppPath + QStringLiteral("SYS.INI")).readString(QStringLiteral("配置"), key, def);
}

// A user id names a file: keep it a plain file name inside UserConfig.
QString userFileName(const QString &userId)
{
    // Slashes become underscores, and so does a leading dot: "a/b" gives "a_b" and ".." gives
    // "_.", so the name cannot point outside UserConfig.
    QString name = userId;
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    if (name.startsWith(QLatin1Char('.')))
        name.replace(0, 1, QLatin1Char('_'));
    return name;
}

const QString kPicSection = QStringLiteral("Pic");
// The side bar's width as the user left it, in the user's own file.
const QString kMainWindowSection = QStringLiteral("MainWindow");
const QString kSideBarWidthKey = QStringLiteral("SideBarWidth");

} // namespace

// The base class paints the area's background first. The picture goes over it, stretched across
// the viewport or at its own size from the top left.
void BackgroundArea::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter p(viewport());
    if (m_stretch)
        p.drawPixmap(viewport()->rect(), m_picture);
    else
        p.drawPixmap(0, 0, m_picture);
}

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent), ADOPopedom(DM ? &DM->ADOConnection1 : nullptr)
{
    setWindowTitle(MakerInfo::productName());
    dxBarManager1 = menuBar();
    mdiArea = new BackgroundArea(this);
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    dxSideBar1 = new QToolBox(this);
    dxSideBar1->setMinimumWidth(95);
    dxSideBar1->setStyleSheet(QStringLiteral("QToolBox::tab { font: 13px \"宋体\"; }"));
    // A child wider or taller than the area stays reachable; without scroll bars
    // the area would also demand the widest child's width of the main window.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Splitter1 = new QSplitter(this);
    Splitter1->addWidget(dxSideBar1);
    Splitter1->addWidget(mdiArea);
    // The side bar keeps its width when the window changes size; neither part can vanish.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setCollapsible(0, false);
    Splitter1->setCollapsible(1, false);
    // The filter lets eventFilter size and place the side bar on each resize and each showing.
    Splitter1->installEventFilter(this);
    // Each drag of the handle is written to the user's file at once.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { saveSideBarWidth(); });
    setCentralWidget(Splitter1);

    buildMenus();
    buildStatusBar();

    PopupMenu1 = new QMenu(this);
    N4 = PopupMenu1->addAction(QStringLiteral("图片拉伸"));
    N4->setCheckable(true);
    N4->setChecked(true);
    PopupMenu1->addSeparator();
    N1 = PopupMenu1->addAction(QStringLiteral("选取背景图片"));
    N2 = PopupMenu1->addAction(QStringLiteral("清除背景设置"));
    connect(N4, &QAction::triggered, this, &TfrmMain::N4Click);
    connect(N1, &QAction::triggered, this, &TfrmMain::N1Click);
    connect(N2, &QAction::triggered, this, &TfrmMain::N2Click);
    // The background menu opens on the free area behind the children.
    mdiArea->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mdiArea->viewport(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Only a click on the bare viewport opens the menu, not a click on a child window.
        if (!mdiArea->viewport()->childAt(pos))
            PopupMenu1->popup(mdiArea->viewport()->mapToGlobal(pos));
    });

    Timer5 = new QTimer(this);
    Timer5->setInterval(100);
    Timer5->setSingleShot(true);
    connect(Timer5, &QTimer::timeout, this, &TfrmMain::Timer5Timer);
    // Must follow buildMenus, because itemByTag searches m_items, which is empty before then.
    OnlineUpdater = new UpdateCheck(this, itemByTag(kOnlineUpdateTag));
    buildHandover();
    // Modules elsewhere open children through this; the destructor clears it so no call reaches a
    // destroyed window.
    ModuleRegistry::setOpener([this](int tag) {
        const QAction *item = itemByTag(tag);
        openChild(tag, item ? item->text() : QString());
    });
}

TfrmMain::~TfrmMain()
{
    ModuleRegistry::setOpener({});
}

void TfrmMain::buildMenus()
{
    // Menu actions join m_items too, so rights can hide a whole menu; itemByTag skips them by
    // their menu().
    for (const MenuDef &m : kMenus) {
        QMenu *menu = dxBarManager1->addMenu(QString::fromUtf8(m.caption));
        menu->menuAction()->setData(m.tag);
        m_items << menu->menuAction();
        for (const MenuItemDef &i : m.items) {
            if (i.newGroup)
                menu->addSeparator();
            QAction *a = menu->addAction(QString::fromUtf8(i.caption));
            a->setData(i.tag);
            if (i.moduleName)
                a->setProperty(kModuleNameProperty, QString::fromUtf8(i.moduleName));
            if (i.tag == kManualTag)
                a->setShortcut(QKeySequence(Qt::Key_F1));
            connect(a, &QAction::triggered, this, [this, a] { RunItem(a); });
            m_items << a;
            if (i.tag == ModuleRegistry::CompactDatabaseCommand)
                CompactItem = a;
        }
    }
}

void TfrmMain::buildStatusBar()
{
    // Widths per panel, with 0 meaning none is fixed. Panel 2 later hosts ContactPanel, panel 3
    // takes the free width, and panel 4 stays hidden.
    static const int widths[] = {150, 420, 200, 0, 0};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(this);
        if (widths[i] > 0)
            l->setFixedWidth(widths[i]);
        StatusPanels << l;
        // The contact text stretches where the original's last panels were cut off.
        statusBar()->addWidget(l, i == 3 ? 1 : 0);
    }
    StatusPanels[4]->hide();
    ContactPanel = nullptr;
}

QAction *TfrmMain::itemByTag(int tag) const
{
    // Menus are skipped, so a menu's tag never answers here.
    for (QAction *a : m_items)
        if (!a->menu() && a->data().toInt() == tag)
            return a;
    return nullptr;
}

QAction *TfrmMain::itemByCaption(const QString &caption) const
{
    // Matches the exact text, with any "(&X)" marker, over menus and items alike.
    for (QAction *a : m_items)
        if (a->text() == caption)
            return a;
    return nullptr;
}

QMenu *TfrmMain::menuByCaption(const QString &caption) const
{
    QAction *a = itemByCaption(caption);
    return a ? a->menu() : nullptr;
}

void TfrmMain::FormShow()
{
    BuildMenuByRights();

    // One file per user in UserConfig, named by the cleaned user id: "system" gives
    // "UserConfig/system.qzv".
    UserConfigFile = AppPath + QStringLiteral("UserConfig/") + userFileName(CurrentUserId) + QStringLiteral(".qzv");
    {
        const IniFile user(UserConfigFile);
        BackgroundPicturePath = user.readString(kPicSection, QStringLiteral("ImgParth"));
        BackgroundStretch = user.readBool(kPicSection, QStringLiteral("Stretch"), false);
    }

    DM->BindSession();
    StatusPanels[0]->setText(QStringLiteral("  操作员：【") + CurrentUserName.trimmed() + QStringLiteral("】"));
    const QDateTime now = QDateTime::currentDateTime();
    StatusPanels[1]->setText(QStringLiteral("  登录时间：<") + QLocale().toString(now.date(), QLocale::ShortFormat)
                             + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('>'));
    // The contact text comes from SYS.INI, with MakerInfo's text when the key is absent.
    StatusPanels[3]->setText(QString(11, QLatin1Char(' ')) + sysIniText(QStringLiteral("联系方式"), MakerInfo::contactText()));

    // A missing or unreadable picture leaves the area plain.
    mdiArea->setStretch(BackgroundStretch);
    N4->setChecked(BackgroundStretch);
    mdiArea->setPicture(BackgroundPicturePath.isEmpty() ? QPixmap() : QPixmap(BackgroundPicturePath));

    // Each folder is made if it is absent; mkpath does nothing when it already exists.
    QDir().mkpath(AppPath + QStringLiteral("GoodsPic"));
    QDir().mkpath(AppPath + QStringLiteral("UserConfig"));

    // The compacting command is shown only on SQLite; otherwise it keeps the visibility it had.
    if (DM->dialect().isSqlite())
        CompactItem->setVisible(true);

    // Timer5 is single-shot, so Timer5Timer runs once, 100 ms later from the event loop, and sizes
    // the contact panel from the status panel's height at that moment.
    Timer5->start();
    OnlineUpdater->start();
    SqlTrue = DM->dialect().trueLiteral();
    ShippedStateNO = DM->GetOrderStateNO(QStringLiteral("已发货"), true);
    WaitShipStateNO = DM->GetOrderStateNO(QStringLiteral("等待发货"), true);
    ReadClipboardPage();
}

void TfrmMain::BuildMenuByRights()
{
    DM->DeleteModules(QStringLiteral("406"));
    ADOPopedom.close();
    ADOPopedom.setSql(MenuRights::permittedNamesSql(CurrentUserId));
    ADOPopedom.open();
    QStringList permitted;
    // The first column lists the granted names; null rows are skipped.
    for (ADOPopedom.first(); !ADOPopedom.eof(); ADOPopedom.next())
        if (!ADOPopedom.field(0).isNull())
            permitted << ADOPopedom.field(0).asString();

    // Rights only hide here, never show an item again, and a menu hidden here takes its items with
    // it.
    for (QAction *item : std::as_const(m_items))
        if (!MenuRights::isGranted(item->text(), item->property(kModuleNameProperty).toString(), permitted))
            item->setVisible(false);
    // The about box has no module row (it is deleted above), so no rights row
    // can name it: it goes with its menu, there for a role that grants
    // something under 帮助 and hidden like the rest for one that grants nothing.
    itemByTag(kAboutTag)->setVisible(menuByCaption(QString::fromUtf8(kHelpMenu))->menuAction()->isVisible());

    ADOPopedom.close();
    ADOPopedom.setSql(MenuRights::sideBarGroupsSql(CurrentUserId));
    ADOPopedom.open();
    // removeItem does not delete a page, so each list is deleted here before the groups are
    // rebuilt.
    while (dxSideBar1->count() > 0) {
        QWidget *page = dxSideBar1->widget(0);
        dxSideBar1->removeItem(0);
        delete page;
    }
    // With no group the side bar is hidden, and its width is neither fitted nor placed.
    if (ADOPopedom.isEmpty()) {
        dxSideBar1->hide();
        ADOPopedom.close();
        return;
    }
    // DM's shared query serves each group's items in turn and is closed after each group.
    Query &items = DM->ADOTemp;
    for (ADOPopedom.first(); !ADOPopedom.eof(); ADOPopedom.next()) {
        const QString groupNO = ADOPopedom.fieldByName(QStringLiteral("ModuleNO")).asString();
        const QString groupName = MenuRights::groupCaption(ADOPopedom.fieldByName(QStringLiteral("ModuleName")).asString());
        auto *list = new QListWidget;
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        // One column that scrolls down: a second column would stand behind a sideways scroll bar.
        list->setWrapping(false);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setMovement(QListView::Static);
        list->setIconSize(QSize(30, 30));
        list->setWordWrap(false);
        list->setTextElideMode(Qt::ElideNone);
        list->setStyleSheet(QStringLiteral("QListWidget { background: #3a6ea5; color: white; font: 12px \"宋体\"; }"));
        items.close();
        items.setSql(MenuRights::sideBarItemsSql(CurrentUserId, groupNO));
        items.open();
        for (items.first(); !items.eof(); items.next()) {
            const QString no = items.fieldByName(QStringLiteral("ModuleNO")).asString();
            const QString name = items.fieldByName(QStringLiteral("ModuleName")).asString();
            // The icon follows the module number and name; the tooltip reads "number-name".
            auto *entry = new QListWidgetItem(ProgramIcon::sideBarIcon(no.toInt(), name), name, list);
            entry->setToolTip(no + QLatin1Char('-') + name);
        }
        items.close();
        // A click passes the item's text, which dxSideBar1ItemClick matches against the menu.
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem *entry) { dxSideBar1ItemClick(entry->text()); });
        dxSideBar1->addItem(list, groupName);
    }
    ADOPopedom.close();
    fitSideBarWidth();
    // With two groups or more, the second one is opened first.
    if (dxSideBar1->count() > 1)
        dxSideBar1->setCurrentIndex(1);
}

void TfrmMain::fitSideBarWidth()
{
    // As wide as the longest caption, so "快递自动选择设定" is never cut.
    int width = 95;
    for (int i = 0; i < dxSideBar1->count(); ++i) {
        auto *list = qobject_cast<QListWidget *>(dxSideBar1->widget(i));
        list->ensurePolished();   // the style sheet's font counts
        const QFontMetrics fm(list->font());
        int widest = 0;
        for (int j = 0; j < list->count(); ++j)
            widest = qMax(widest, fm.horizontalAdvance(list->item(j)->text()));
        // For a widest caption of 100 px and 30 px icons the cell is 116 px wide. With a 1 px
        // frame and a 17 px scroll bar the side bar needs 135 px, unless a group title needs more.
        const int cell = qMax(widest, list->iconSize().width()) + 16;
        list->setGridSize(QSize(cell, list->iconSize().height() + fm.height() + 14));
        const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
        width = qMax(width, cell + frame);
        QFont groupFont(QStringLiteral("宋体"));
        groupFont.setPixelSize(13);
        width = qMax(width, QFontMetrics(groupFont).horizontalAdvance(dxSideBar1->itemText(i)) + 40);
    }
    dxSideBar1->setMinimumWidth(width);
    m_fittedSideBarWidth = width;
    // Placed once the splitter has the window's width; before that its sizes mean nothing.
    m_placeSideBar = true;
    if (Splitter1->isVisible())
        placeSideBar();
}

void TfrmMain::placeSideBar()
{
    // Runs once per fit: the flag set by fitSideBarWidth is cleared here, and a splitter with no
    // width yet leaves the flag for the next resize.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    if (!m_placeSideBar || total <= 0)
        return;
    m_placeSideBar = false;
    const int stored = IniFile(UserConfigFile).readInteger(kMainWindowSection, kSideBarWidthKey, 0);
    // The user's width, never narrower than the captions nor wider than the limit.
    const int width = qBound(m_fittedSideBarWidth, stored, dxSideBar1->maximumWidth());
    Splitter1->setSizes({width, total - width});
}

void TfrmMain::limitSideBar()
{
    // The forms keep half the window at least, whatever the window's size or the user's dragging.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    if (total <= 0)
        return;
    // Half the splitter, rounded up, stays with the forms. At 1005 px with a 5 px handle, total is
    // 1000 and (1005+1)/2 is 503, so the side bar may take 497, though never less than the fitted
    // width.
    const int widest = qMax(m_fittedSideBarWidth, total - (Splitter1->width() + 1) / 2);
    dxSideBar1->setMaximumWidth(widest);
    // The splitter keeps the side bar's width when the window shrinks; past the limit it is narrowed.
    if (Splitter1->sizes().value(0) > widest)
        Splitter1->setSizes({widest, total - widest});
}

void TfrmMain::saveSideBarWidth()
{
    // Skipped until FormShow names the user's file, and while the side bar is hidden, so a hidden
    // bar's 0 is never stored.
    if (!UserConfigFile.isEmpty() && dxSideBar1->isVisible())
        IniFile(UserConfigFile).writeInteger(kMainWindowSection, kSideBarWidthKey, Splitter1->sizes().value(0));
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // limitSideBar goes first, so placeSideBar bounds the stored width by the current limit.
    if (watched == Splitter1 && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && Splitter1->isVisible()) {
        limitSideBar();
        placeSideBar();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::dxSideBar1ItemClick(const QString &caption)
{
    // The first action whose text contains the caption decides, in m_items order with each menu
    // before its items; a match on a menu runs nothing.
    const QString wanted = caption.trimmed();
    for (QAction *item : std::as_const(m_items)) {
        if (item->text().contains(wanted)) {
            if (!item->menu())
                RunItem(item);
            return;
        }
    }
}

void TfrmMain::RunItem(QAction *item)
{
    const int tag = item->data().toInt();
    // Exit runs before any rights or session check.
    if (tag == kExitTag) {
        ExitProgram();
        return;
    }
    // A window already open is brought forward, whatever became of its rights.
    if (ModuleRegistry::childFactory(tag) && ActivateChildForm(item->text()))
        return;
    // The menu was built at login. Each item asks at the click whether the
    // session is still its user's and, where the item is a module, whether his
    // roles still let him use it.
    const bool moduleLess = tag == kAboutTag || tag == ModuleRegistry::CompactDatabaseCommand;
    // The about box and compacting have no module row, so only the session is checked for them;
    // every other item goes through mayOpen.
    if (moduleLess ? !ModuleRegistry::sessionHolds(this) : !ModuleRegistry::mayOpen(tag, this))
        return;
    // These are built-in items. The rest go to ModuleRegistry, with a command taking precedence
    // over a child window.
    switch (tag) {
    case kOnlineUpdateTag: OnlineUpdater->OnlineUpdate(true); return;
    case kWebSiteTag: openWebSite(); return;
    case kMailTag: openMail(); return;
    case kAboutTag: {
        TAboutBox box(this);
        box.exec();
        return;
    }
    default: break;
    }
    if (const ModuleRegistry::Command command = ModuleRegistry::command(tag))
        command(this);
    else if (ModuleRegistry::childFactory(tag))
        openChild(tag, item->text());
}

QString TfrmMain::childCaption(const QString &menuText)
{
    // A window title shows "&" as it stands: "报表查询(&Q)" becomes "报表查询".
    static const QRegularExpression marker(QStringLiteral("\\(&[^)]\\)$"));
    return QString(menuText).remove(marker);
}

void TfrmMain::openChild(int tag, const QString &menuText)
{
    const QString caption = childCaption(menuText);
    // One window per caption: an open one is brought forward instead of a second being made.
    if (ActivateChildForm(caption))
        return;
    QWidget *child = ModuleRegistry::createChild(tag);
    if (!child)
        return;
    child->setWindowTitle(caption);
    child->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = mdiArea->addSubWindow(child);
    // The child and its frame each delete themselves on close.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A child that closes itself takes its frame along.
    connect(child, &QObject::destroyed, sub, &QWidget::close, Qt::QueuedConnection);
    sub->show();
    mdiArea->setActiveSubWindow(sub);
}

bool TfrmMain::ActivateChildForm(const QString &menuText)
{
    const QString caption = childCaption(menuText);
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists windows back to front, so walking it in reverse finds the topmost window
    // with that title first.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QMdiSubWindow *sub = *it;
        if (!sub->widget() || sub->widget()->windowTitle() != caption)
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        // The frame is enabled and shown, whatever state it was left in.
        sub->setEnabled(true);
        sub->show();
        mdiArea->setActiveSubWindow(sub);
        return true;
    }
    return false;
}

void TfrmMain::Timer5Timer()
{
    Timer5->stop();
    // The panel is built only once.
    if (ContactPanel)
        return;
    QLabel *host = StatusPanels[2];
    host->setFixedWidth(290);
    ContactPanel = new QWidget(host);
    // The panel lies over the status label as its child, as high as the label is at this moment.
    ContactPanel->setGeometry(0, 0, 290, host->height());
    auto *web = new QToolButton(ContactPanel);
    web->setObjectName(QStringLiteral("ContactWeb"));
    web->setText(MakerInfo::contactPanelText());
    web->setToolTip(MakerInfo::contactHint());
    web->setAutoRaise(true);
    web->setStyleSheet(QStringLiteral("QToolButton { border: none; background: rgb(131, 252, 227); font: 10pt \"微软雅黑\"; }"));
    web->setGeometry(0, 0, 90, host->height());
    connect(web, &QToolButton::clicked, this, &TfrmMain::openWebSite);
    const struct {
        QString text;
        QString link;
        const char *colour;
    } buttons[] = {{MakerInfo::salesButtonText(), MakerInfo::salesLink(), "blue"},
                   {MakerInfo::supportButtonText(), MakerInfo::supportLink(), "red"}};
    // The two link buttons share what the website button leaves: (290 - 90) / 2 = 100 px each, at
    // x 90 and 190.
    const int width = (290 - 90) / 2;
    int x = 90;
    for (const auto &b : buttons) {
        auto *button = new QToolButton(ContactPanel);
        button->setText(b.text);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font: 9pt \"微软雅黑\"; }").arg(QLatin1String(b.colour)));
        button->setGeometry(x, 0, width, host->height());
        // The link is captured by value, so each button keeps its own.
        connect(button, &QToolButton::clicked, this, [link = b.link] { Prompt::openDocument(link); });
        x += width;
    }
    ContactPanel->show();
}

void TfrmMain::openWebSite()
{
    Prompt::openDocument(sysIniText(QStringLiteral("开发商网址"), MakerInfo::webAddress()));
}

void TfrmMain::openMail()
{
    Prompt::openDocument(QStringLiteral("mailto:") + MakerInfo::supportMail());
}

void TfrmMain::N1Click()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选取背景图片"), QString(),
                                                      QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)"),
                                                      nullptr, QFileDialog::ReadOnly);
    // A cancelled chooser returns empty and changes nothing.
    if (!path.isEmpty())
        SetBackgroundPicture(path);
}

void TfrmMain::SetBackgroundPicture(const QString &path)
{
    // The stretch setting is kept; only the picture and its stored path change.
    BackgroundPicturePath = path;
    mdiArea->setStretch(BackgroundStretch);
    mdiArea->setPicture(QPixmap(path));
    IniFile(UserConfigFile).writeString(kPicSection, QStringLiteral("ImgParth"), path);
}

void TfrmMain::N2Click()
{
    BackgroundPicturePath.clear();
    // Clearing leaves the stretch setting as it is.
    IniFile(UserConfigFile).writeString(kPicSection, QStringLiteral("ImgParth"), QString());
    mdiArea->setPicture(QPixmap());
}

void TfrmMain::N4Click()
{
    // A click on a checkable action has already toggled it; a direct call toggles here.
    if (sender() != N4)
        N4->setChecked(!N4->isChecked());
    BackgroundStretch = N4->isChecked();
    mdiArea->setStretch(BackgroundStretch);
    IniFile(UserConfigFile).writeBool(kPicSection, QStringLiteral("Stretch"), BackgroundStretch);
}

void TfrmMain::WMSecondInstance()
{
    // A second start re-reads the clipboard page, then brings this window forward. Only the
    // minimized flag is cleared, so a maximized window stays maximized.
    ReadClipboardPage();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

namespace {

bool askExit(QWidget *parent)
{
    return Dialogs::message(QStringLiteral("真的要退出Tollan网店管理系统吗？  "), MakerInfo::productName(), Dialogs::Question,
                            Dialogs::Yes | Dialogs::No, Dialogs::No, parent)
           == Dialogs::Yes;
}

} // namespace

bool TfrmMain::closeChildren(QString *stays)
{
    // Window states and the front window are noted first, so a refusal can put everything back.
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::StackingOrder);
    const QPointer<QMdiSubWindow> front = mdiArea->activeSubWindow();
    // QPointer turns a window deleted while asking into null, which the restore loop skips.
    QList<std::pair<QPointer<QMdiSubWindow>, Qt::WindowStates>> states;
    for (QMdiSubWindow *sub : subs)
        states.append({sub, sub->windowState()});
    auto refused = [&](QWidget *window) {
        // Bringing each window forward to ask may have moved the others.
        for (const auto &[sub, state] : std::as_const(states)) {
            if (!sub || sub->windowState() == state)
                continue;
            if (state & Qt::WindowMinimized)
                sub->showMinimized();
            else if (state & Qt::WindowMaximized)
                sub->showMaximized();
            else
                sub->showNormal();
        }
        if (front)
            mdiArea->setActiveSubWindow(front);
        // stays receives the refusing window's title for the caller.
        if (stays)
            *stays = window->windowTitle();
        return false;
    };
    // Each window is asked first, front to back, as its closing asks (changes
    // not yet saved), and closes only once none has refused: a Cancel to the
    // last one leaves the others open too.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QWidget *window = (*it)->widget();
        if (!window)
            continue;
        mdiArea->setActiveSubWindow(*it);
        // The event starts accepted, and only a window whose closeEvent ignores it refuses. It
        // goes straight to the child widget, so nothing closes in this first pass.
        QCloseEvent ask;
        QCoreApplication::sendEvent(window, &ask);
        if (!ask.isAccepted())
            return refused(window);
    }
    // Second pass: each frame is closed for real, front to back, and a refusal here still stops
    // the loop and restores the windows.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        if (!(*it)->close())
            return refused((*it)->widget() ? (*it)->widget() : *it);
    return true;
}

void TfrmMain::ExitProgram()
{
    // The user is asked first, then the children; only when both agree does endProgram run.
    if (askExit(this) && closeChildren())
        endProgram();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Set by endProgram or by a closing already agreed to, so the window closes without asking
    // again.
    if (m_ending) {
        event->accept();
        return;
    }
    // The window state is written before the question, so it is stored even when the user stays: 1
    // for maximized or minimized, 0 otherwise.
    IniFile(SettingFilePath())
        .writeInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), (isMaximized() || isMinimized()) ? 1 : 0);
    if (askExit(this) && closeChildren()) {
        m_ending = true;
        event->accept();
        QCoreApplication::quit();
    } else {
        event->ignore();
    }
}

void TfrmMain::endProgram()
{
    // The flag is set before close(), so closeEvent accepts at once instead of asking a second
    // time.
    m_ending = true;
    close();
    QCoreApplication::quit();
}
