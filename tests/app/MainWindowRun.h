#pragma once
// The main window as the whole-program tests start it: a home of their own,
// a fresh program folder, the administrator logged in.
#include "app/AppModules.h"
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "shell/Main.h"
#include "tests/support/ProgramFolder.h"
#include <QAbstractButton>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QToolBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace MainWindowRun {

// Once per test program: the login installs the browser script and shortcuts,
// which must not land in the real home.
inline void useHome(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    installWidgetPrompt();
    registerAllModules();
}

// The groups of the side bar above 4 show for the administrator's role only
// when the role names them: a fresh program folder does not.
inline void showGroupsToAdministrator()
{
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES "
                                           "(1, 5, 0, 1, ''), (1, 6, 0, 1, ''), (1, 7, 0, 1, ''), (1, 8, 0, 1, '')"));
}

// Shown and active at `size`, with the order list the start's own pickup opens;
// null when the window never got there.
inline std::unique_ptr<TfrmMain> start(QSize size)
{
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = DM->GetUserName(CurrentUserId);
    auto main = std::make_unique<TfrmMain>();
    main->clipboardText = [] { return QString(); };
    main->resize(size);
    main->FormShow();
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()))
        return nullptr;
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main.get())
        || !QTest::qWaitFor([&] { return main->ActivateChildForm(QStringLiteral("网店订单")); }))
        return nullptr;
    return main;
}

// Side-bar group `g` opened by a click on its title; its list of items, or
// null when the group did not open.
inline QListWidget *openSideBarGroup(TfrmMain &main, int g)
{
    QToolBox *side = main.dxSideBar1;
    for (QAbstractButton *b : side->findChildren<QAbstractButton *>())
        if (b->text() == side->itemText(g) && b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton);
    if (!QTest::qWaitFor([side, g] { return side->currentIndex() == g && side->widget(g)->isVisible(); }))
        return nullptr;
    return qobject_cast<QListWidget *>(side->widget(g));
}

// `item` clicked in its menu, the menu opened by a click on the menu bar;
// false when the user cannot get at it (the menu or item is hidden).
inline bool clickMenuItem(TfrmMain &main, QAction *item)
{
    QMenu *menu = nullptr;
    for (QAction *a : main.barItems())
        if (a->menu() && a->menu()->actions().contains(item))
            menu = a->menu();
    if (!menu || !menu->menuAction()->isVisible() || !item->isVisible())
        return false;
    QMenuBar *bar = main.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// The window first, then the data module it used, then the folder.
inline void end(std::unique_ptr<TfrmMain> &main, std::unique_ptr<ProgramFolder> &folder)
{
    main.reset();
    delete DM;
    DM = nullptr;
    folder.reset();
}

}
