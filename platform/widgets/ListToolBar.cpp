#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/CommandGate.h"
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>

namespace {
// Installed with the program's packages; its pictures are PNG files, which need
// no image plug-in, and the same on every workstation whatever its desktop.
const QString IconTheme = QStringLiteral("Tango");
} // namespace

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
    // 取消 throws away what is typed: it never waits for the typing to be handed on.
    if (name == QLatin1String("bbCancel"))
        CommandGate::letThrough(a);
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

QIcon ListToolBar::themeIcon(const QString &iconName)
{
    QIcon icon;
    // The data folders, not the platform's icon paths: those are empty where no
    // desktop runs (offscreen).
    QStringList themes = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons/") + IconTheme,
                                                   QStandardPaths::LocateDirectory);
    for (const QString &base : QIcon::themeSearchPaths())
        themes << base + QLatin1Char('/') + IconTheme;
    for (const QString &path : std::as_const(themes)) {
        const QDir theme(path);
        if (!theme.exists())
            continue;
        for (const char *size : {"16x16", "22x22", "24x24", "32x32"}) {
            for (const char *context : {"actions", "apps", "mimetypes", "places"}) {
                const QString file = theme.filePath(QStringLiteral("%1/%2/%3.png").arg(QLatin1String(size), QLatin1String(context), iconName));
                if (QFileInfo::exists(file)) {
                    icon.addFile(file);
                    break;
                }
            }
        }
        if (!icon.isNull())
            return icon;
    }
    return QIcon::fromTheme(iconName);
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
