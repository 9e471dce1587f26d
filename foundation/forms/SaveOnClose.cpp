/*
 * Asks before a window closes with unsaved changes. A filter parented to the window catches its
 * Close event and commits the focused editor's typing. It then asks the PendingChanges whether
 * anything is unwritten and, if so, lets CloseAskingToSave accept or ignore the event.
 */
#include "foundation/forms/SaveOnClose.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QCloseEvent>

namespace {

class SaveOnCloseFilter : public QObject {
public:
    SaveOnCloseFilter(QWidget *window, PendingChanges changes) : QObject(window), m_window(window), m_changes(std::move(changes)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::Close)
            return false;
        auto *close = static_cast<QCloseEvent *>(event);
        // Committing first lets text still in the focused editor count in pending().
        commitTyping(m_window);
        // A missing pending function counts as nothing pending, so the window closes without
        // asking.
        if (!m_changes.pending || !m_changes.pending())
            return false;
        CloseAskingToSave(m_window, m_window->windowTitle(), close, m_changes.save, m_changes.discard);
        // A refused close never reaches the window.
        return !close->isAccepted();
    }

private:
    QWidget *m_window;
    PendingChanges m_changes;
};

} // namespace

int AskSaveChanges(const QString &caption, QWidget *parent)
{
    return Dialogs::message(QStringLiteral("是否保存对窗口 [") + caption + QStringLiteral("] 的更改？"),
                            QStringLiteral("Tollan网店管理系统"), Dialogs::Warning, Dialogs::Yes | Dialogs::No | Dialogs::Cancel,
                            Dialogs::Yes, parent);
}

void CloseAskingToSave(QWidget *window, const QString &caption, QCloseEvent *event, const std::function<bool()> &save,
                       const std::function<void()> &discard)
{
    const int answer = AskSaveChanges(caption, window);
    if (answer == Dialogs::Yes) {
        // A failed save ignores the event: the window stays open with its changes still pending.
        if (!save()) {
            event->ignore();
            return;
        }
        event->accept();
    } else if (answer == Dialogs::No) {
        if (discard)
            discard();
        event->accept();
    } else {
        event->ignore();
    }
}

void askToSaveOnClose(QWidget *window, PendingChanges changes)
{
    window->installEventFilter(new SaveOnCloseFilter(window, std::move(changes)));
}

void commitTyping(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    // Only a widget inside this window loses focus; focus in another window is left alone.
    if (focused && window->isAncestorOf(focused))
        focused->clearFocus();
}
