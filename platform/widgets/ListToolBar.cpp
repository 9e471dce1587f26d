#include "platform/widgets/ListToolBar.h"
#include <QMenu>
#include <QToolButton>

ListToolBar::ListToolBar(const QString &title, QWidget *parent)
    : QToolBar(title, parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
}

QAction *ListToolBar::addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut,
                                 const QIcon &icon)
{
    QAction *a = addAction(icon, caption);
    a->setObjectName(name);
    a->setToolTip(caption);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // Shortcuts work anywhere in the window, also while the grid has the focus.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    m_commands.insert(name, a);
    return a;
}

QAction *ListToolBar::addMenuCommand(const QString &name, const QString &caption, QMenu *menu, const QIcon &icon)
{
    QAction *a = addCommand(name, caption, {}, icon);
    a->setMenu(menu);
    if (auto *button = qobject_cast<QToolButton *>(widgetForAction(a)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    return a;
}

QAction *ListToolBar::command(const QString &name) const
{
    return m_commands.value(name);
}

void ListToolBar::setCommandEnabled(const QString &name, bool enabled)
{
    if (QAction *a = command(name))
        a->setEnabled(enabled);
}

bool ListToolBar::isCommandEnabled(const QString &name) const
{
    const QAction *a = command(name);
    return a && a->isEnabled();
}
