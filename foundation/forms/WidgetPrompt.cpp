/*
 * Fills the Prompt handlers with windowed answers and installs them. Messages go through Dialogs
 * with the enums cast across. The save-file and text dialogs open over the active window, and the
 * clipboard and wait cursor are set through QApplication.
 */
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/Prompt.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

void installWidgetPrompt()
{
    Prompt::Handlers h;
    h.message = [](const QString &text, const QString &caption, Prompt::Icon icon, int buttons,
                   Prompt::Button defaultButton) {
        // These casts rely on Prompt's Icon and Button values matching Dialogs' numerically.
        return static_cast<Prompt::Button>(Dialogs::message(text, caption, static_cast<Dialogs::Icon>(icon), buttons,
                                                            static_cast<Dialogs::Button>(defaultButton)));
    };
    h.askSaveName = [](const QString &caption, const QString &proposedPath, const QString &filter) {
        // With DontConfirmOverwrite, the dialog itself does not ask about an existing file.
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, proposedPath, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    h.askText = [](const QString &caption, const QString &prompt, QString *text) {
        bool ok = false;
        const QString typed = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, *text, &ok);
        // On cancel, *text keeps its old value and false is returned.
        if (ok)
            *text = typed;
        return ok;
    };
    h.setClipboardText = [](const QString &text) {
        // Without a QApplication, as in a core-only run, clipboard and cursor calls are skipped.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::clipboard()->setText(text);
    };
    h.busy = [](bool on) {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        // Qt stacks override cursors, so each busy(true) needs a matching busy(false).
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    Prompt::install(std::move(h));
}
