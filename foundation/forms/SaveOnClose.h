#pragma once
#include <QString>
#include <functional>

class QCloseEvent;
class QWidget;

// The question of a window closed with changes not yet written, also when the
// program ends and closes it: Yes, No or Cancel.
int AskSaveChanges(const QString &caption, QWidget *parent);

// Closing `window` with changes not yet written, after that question: Yes runs
// `save` and closes unless it returns false; No runs `discard` and closes;
// Cancel keeps the window as it is, its changes pending.
void CloseAskingToSave(QWidget *window, const QString &caption, QCloseEvent *event, const std::function<bool()> &save,
                       const std::function<void()> &discard = {});

// What a window that writes its changes only on "保存" tells about them.
struct PendingChanges {
    std::function<bool()> pending;   // something changed and not yet written
    std::function<bool()> save;      // writes it; false when that failed (the window stays)
    std::function<void()> discard;
};

// Makes `window` ask before it closes while it has pending changes. What was
// typed into the focused editor and not yet left counts as a change.
void askToSaveOnClose(QWidget *window, PendingChanges changes);

// The focused editor inside `window` hands over what was typed (it loses the
// focus, as when the user leaves it).
void commitTyping(QWidget *window);
