#pragma once
#include <functional>
#include "platform/db/Query.h"
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>

class QAction;
class QLabel;
class QListWidgetItem;
class QMenu;
class QSplitter;
class QTimer;
class QToolBox;
class UpdateCheck;

// The MDI area with the user's background picture behind the children.
class BackgroundArea : public QMdiArea {
    Q_OBJECT
public:
    using QMdiArea::QMdiArea;
    void setPicture(const QPixmap &picture) { m_picture = picture; viewport()->update(); }
    const QPixmap &picture() const { return m_picture; }
    void setStretch(bool on) { m_stretch = on; viewport()->update(); }
    bool stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_stretch = true;
};

// The main window: menu bar, side bar, status bar and the MDI area in which
// the module windows open. Menu items carry their module number (Tag) in
// QAction::data(); what each Tag opens comes from ModuleRegistry.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Rights-filtered menu and side bar, background, status bar. Runs once,
    // before the window is first shown; database errors propagate.
    void FormShow();
    void BuildMenuByRights();
    // The child whose caption is that of the menu item, brought to the front.
    bool ActivateChildForm(const QString &menuText);
    // A child's caption: the menu item's text without its accelerator marker.
    static QString childCaption(const QString &menuText);

    // The command of a menu item (also run by the side bar).
    void RunItem(QAction *item);
    // The side bar's click: runs the first menu item whose caption contains `caption`.
    void dxSideBar1ItemClick(const QString &caption);

    // Every menu and menu item, in the order they were made.
    const QList<QAction *> &barItems() const { return m_items; }
    QAction *itemByTag(int tag) const;
    QAction *itemByCaption(const QString &caption) const;
    QMenu *menuByCaption(const QString &caption) const;

    // Background commands of PopupMenu1.
    void N1Click();   // choose a picture
    void N2Click();   // clear
    void N4Click();   // toggle stretching
    void SetBackgroundPicture(const QString &path);

    // "退出(&X)": asks, and ends the program on Yes without storing the window state.
    void ExitProgram();

    QMenuBar *dxBarManager1;
    QToolBox *dxSideBar1;
    QSplitter *Splitter1;   // side bar | MDI area
    BackgroundArea *mdiArea;
    QList<QLabel *> StatusPanels;
    QWidget *ContactPanel;
    QMenu *PopupMenu1;
    QAction *N4;
    QAction *N1;
    QAction *N2;
    QAction *CompactItem;   // "压缩和修复数据库"
    QTimer *Timer5;
    UpdateCheck *OnlineUpdater;   // "在线升级" and the automatic check (Timer2)
    Query ADOPopedom;

    // Hand-over pickup (MainHandover.cpp): the clipboard's page after the marker
    // word goes to ClipboardPageText, and the order list opens to collect it.
    void ReadClipboardPage();
    void Timer1Timer();
    QTimer *Timer1;
    QAction *bbTestClipboard;   // "测试剪切板", Ctrl+F8
    // The clipboard; tests put their own in its place.
    std::function<QString()> clipboardText;
    std::function<void()> clearClipboard;

    // Closes every child window, each asking about changes not yet saved; none
    // closes unless all may. False when one stays (its caption in `stays`):
    // then every window is as it was, the same one in front.
    bool closeChildren(QString *stays = nullptr);

public slots:
    // Another start of the program handed over to this one.
    void WMSecondInstance();

protected:
    void closeEvent(QCloseEvent *event) override;   // FormClose
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildSideBar();
    void buildStatusBar();
    void Timer5Timer();
    void openChild(int tag, const QString &menuText);
    void openWebSite();
    void openMail();
    void endProgram();
    void fitSideBarWidth();
    void placeSideBar();
    void limitSideBar();
    void saveSideBarWidth();
    void buildHandover();

    QList<QAction *> m_items;
    bool m_ending = false;
    bool FPageReady = false;
    int m_fittedSideBarWidth = 95;
    bool m_placeSideBar = false;
};
