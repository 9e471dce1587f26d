#pragma once
#include <QHash>
#include <QKeySequence>
#include <QToolBar>

class QMenu;

// The tool bar of a list window: large buttons with their captions under the
// icon, each command a QAction found by its name ("bbAdd"), so the rights code
// can enable and disable commands by name.
//   bar->addCommand("bbAdd", "新增", QKeySequence("Ctrl+A"));
class ListToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ListToolBar(const QString &title, QWidget *parent = nullptr);

    QAction *addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut = {},
                        const QIcon &icon = {});
    // A button whose arrow opens `menu`; clicking the button itself triggers the command.
    QAction *addMenuCommand(const QString &name, const QString &caption, QMenu *menu, const QIcon &icon = {});

    // A picture of the icon theme the program ships with ("document-save"), in the
    // sizes the theme has; the desktop's own theme only where ours lacks the name.
    static QIcon themeIcon(const QString &iconName);

    QAction *command(const QString &name) const;   // nullptr when there is none
    void setCommandEnabled(const QString &name, bool enabled);
    bool isCommandEnabled(const QString &name) const;

private:
    QHash<QString, QAction *> m_commands;
};
