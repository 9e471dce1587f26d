#include "platform/widgets/DesktopKeys.h"
#include "platform/widgets/CommandGate.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

const char *const Refusal = "qn_refusal";
const char *const OwnTip = "qn_ownTip";

// The command of `form` that `key` stands beside, enabled or not: first on the
// way from the focus up to the form, then anywhere in the form (its tool bars).
QAction *commandOf(QWidget *focus, QWidget *form, const QKeySequence &key, bool enabled)
{
    const auto matches = [&](const QAction *a) {
        return a->isEnabled() == enabled && a->shortcutContext() != Qt::ApplicationShortcut && a->shortcuts().contains(key);
    };
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        for (QAction *a : w->actions())
            if (matches(a))
                return a;
        if (w == form)
            break;
    }
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (CommandGate::formOf(w) != form)
            continue;
        for (QAction *a : w->actions())
            if (matches(a))
                return a;
    }
    return nullptr;
}

// The window the focus is in, when it is not the window `other` belongs to
// (the main window, whose menu bar spoke).
QWidget *focusForm(QWidget *focus, const QWidget *other)
{
    QWidget *form = focus ? CommandGate::formOf(focus) : nullptr;
    return form && form != other ? form : nullptr;
}

// Whether `focus` takes `key` for itself before any command (a box's Ctrl+A).
bool claimsKey(QWidget *focus, const QKeyEvent *key)
{
    QKeyEvent probe(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

// A multi-line box moves on with Tab unless it holds tabs already.
void tabMovesOn(QObject *box)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box); plain && !plain->isReadOnly())
        plain->setTabChangesFocus(!plain->document()->toPlainText().contains(QLatin1Char('\t')));
    else if (auto *rich = qobject_cast<QTextEdit *>(box); rich && !rich->isReadOnly())
        rich->setTabChangesFocus(!rich->document()->toPlainText().contains(QLatin1Char('\t')));
}

class Keys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Shortcut: return shortcut(watched, static_cast<QShortcutEvent *>(event));
        default: return false;
        }
    }

private:
    static bool keyPress(QObject *watched, QKeyEvent *key)
    {
        QWidget *focus = QApplication::focusWidget();
        if (watched != focus)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            tabMovesOn(watched);
            return false;
        }
        // A greyed command's key: its window says why.
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !(key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35))
            return false;
        QWidget *form = focusForm(focus, nullptr);
        const QKeySequence sequence(key->keyCombination());
        QAction *greyed = form ? commandOf(focus, form, sequence, false) : nullptr;
        if (!greyed || DesktopKeys::refusal(greyed).isEmpty() || claimsKey(focus, key))
            return false;
        Dialogs::information(DesktopKeys::refusal(greyed), QStringLiteral("提示"), form);
        return true;
    }

    // The menu bar's key, or a key two commands share: the command of the window
    // being typed in runs.
    static bool shortcut(QObject *watched, QShortcutEvent *se)
    {
        auto *bar = qobject_cast<QMenuBar *>(watched);
        if (!bar && !(qobject_cast<QAction *>(watched) && se->isAmbiguous()))
            return false;
        QWidget *focus = QApplication::focusWidget();
        QWidget *form = focusForm(focus, bar ? bar->window() : nullptr);
        QAction *command = form ? commandOf(focus, form, se->key(), true) : nullptr;
        if (!command)
            return false;
        const QPointer<QAction> run(command);
        if (CommandGate::handOver(focus) && run)
            run->trigger();
        return true;
    }
};

QPointer<Keys> g_keys;

} // namespace

void DesktopKeys::install()
{
    if (g_keys || !qApp)
        return;
    g_keys = new Keys(qApp);
    qApp->installEventFilter(g_keys);
}

void DesktopKeys::setRefusal(QAction *command, const QString &why)
{
    if (!command->property(OwnTip).isValid())
        command->setProperty(OwnTip, command->toolTip());
    command->setProperty(Refusal, why);
    command->setToolTip(why.isEmpty() ? command->property(OwnTip).toString() : why);
}

QString DesktopKeys::refusal(const QAction *command)
{
    return command->property(Refusal).toString();
}
