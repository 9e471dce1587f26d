#pragma once
// What the rights tests read and do the way a clerk does: the whole database
// and Setting.INI to compare, a window's tool button, the focus, a menu item.
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "tests/support/TypeText.h"
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QSqlRecord>
#include <QToolBar>
#include <QtTest>

namespace RightsRun {

// Every row of every table, to show that a refused command wrote nothing.
inline QString databaseText()
{
    Connection &c = DM->ADOConnection1;
    QStringList out;
    for (const QString &table : c.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
        out << QStringLiteral("[%1]").arg(table);
        for (const QSqlRecord &r : c.rows(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Setting.INI as it stands on disk.
inline QByteArray settingsFile()
{
    QFile f(SettingFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tool button that shows `command` in `window`'s tool bars.
inline QWidget *toolButton(QWidget *window, QAction *command)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(command))
            return b;
    return nullptr;
}

// Shown, active, with the focus in `focus`, so that keys reach the window's shortcuts.
inline bool activate(QWidget *window, QWidget *focus)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    focus->setFocus();
    return QTest::qWaitFor([focus] { return focus->hasFocus(); });
}

// `item` in an open menu: clicked, or walked to with the arrow keys and taken
// with Enter. False when the menu would not let the user get at it (the menu
// is closed again then).
inline bool chooseFromMenu(QMenu *menu, QAction *item, bool byKeys)
{
    if (!byKeys) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTest::qWait(20);
        if (!menu->isVisible())
            return true;
        QTest::keyClick(menu, Qt::Key_Escape);
        return false;
    }
    for (qsizetype i = 0; i < 2 * menu->actions().size(); ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() == item) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    return false;
}

// In 用户管理's grid (shown, its window active) the id `from` typed over with
// `to` in its cell, and Ctrl+S; false when no cell editor opened.
inline bool changeUserId(DataGrid *g, const QString &from, const QString &to)
{
    if (!g->dataSet()->locate(QStringLiteral("UserId"), {from}))
        return false;
    const QModelIndex id = g->model()->index(g->dataSet()->recNo() - 1, g->column(QStringLiteral("UserId")).section());
    g->scrollTo(id);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(id).center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(id).center());
    if (!QTest::qWaitFor([] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }))
        return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ShiftModifier);
    typeAtFocus(g, to);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    return true;
}

} // namespace RightsRun
