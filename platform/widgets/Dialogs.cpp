/*
 * Sends messages through message(), which fits the text and then either hands it to an installed
 * script or runs a modal QMessageBox with the mapped icon, buttons and its own button labels. The
 * wrappers fix the icon and buttons for common cases. With a script set, no box appears: each
 * message is appended to the history and the script's answer is returned. ScriptedDialogs uses
 * this to answer from a queue while it exists.
 */
#include "platform/widgets/Dialogs.h"
#include "platform/text/MessageText.h"
#include <QAbstractButton>
#include <QMessageBox>

namespace {
Dialogs::Script g_script;
QList<Dialogs::Shown> g_history;
} // namespace

QString Dialogs::defaultCaption()
{
    return QStringLiteral("系统提示");
}

Dialogs::Button Dialogs::message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                                 Button defaultButton, QWidget *parent)
{
    // Whatever a message names, the box fits the screen and is laid out at once.
    const Shown shown{MessageText::fit(text), caption, icon, buttons};
    // Only scripted messages are recorded in the history. Messages shown on screen leave no trace
    // there.
    if (g_script) {
        g_history.append(shown);
        return g_script(shown);
    }
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // Messages name marks, paths and values as they stand: "<SPAN ..." is text.
    box.setTextFormat(Qt::PlainText);
    box.setText(shown.text);
    switch (icon) {
    case Information: box.setIcon(QMessageBox::Information); break;
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case NoIcon: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons sb;
    if (buttons & Ok) sb |= QMessageBox::Ok;
    if (buttons & Cancel) sb |= QMessageBox::Cancel;
    if (buttons & Yes) sb |= QMessageBox::Yes;
    if (buttons & No) sb |= QMessageBox::No;
    box.setStandardButtons(sb);
    // Any Button value outside the four cases falls back to Ok.
    const auto toStd = [](Button b) {
        switch (b) {
        case Ok: return QMessageBox::Ok;
        case Cancel: return QMessageBox::Cancel;
        case Yes: return QMessageBox::Yes;
        case No: return QMessageBox::No;
        }
        return QMessageBox::Ok;
    };
    box.setDefaultButton(toStd(defaultButton));
    for (auto [b, label] : {std::pair{QMessageBox::Ok, "确定"}, {QMessageBox::Cancel, "取消"},
                            {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}}) {
        if (auto *w = box.button(b))
            w->setText(QString::fromUtf8(label));
    }
    // Any result other than Ok, Yes or No is reported as Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    default: return Cancel;
    }
}

void Dialogs::information(const QString &text, const QString &caption, QWidget *parent)
{
    message(text, caption, Information, Ok, Ok, parent);
}

void Dialogs::warning(const QString &text, const QString &caption, QWidget *parent)
{
    message(text, caption, Warning, Ok, Ok, parent);
}

void Dialogs::error(const QString &text, const QString &caption, QWidget *parent)
{
    message(text, caption, Critical, Ok, Ok, parent);
}

bool Dialogs::confirm(const QString &text, const QString &caption, QWidget *parent)
{
    return message(text, caption, Question, Yes | No, Yes, parent) == Yes;
}

Dialogs::Button Dialogs::askYesNoCancel(const QString &text, const QString &caption, QWidget *parent)
{
    return message(text, caption, Question, Yes | No | Cancel, Yes, parent);
}

void Dialogs::setScript(Script script)
{
    g_script = std::move(script);
}

void Dialogs::clearScript()
{
    g_script = nullptr;
}

const QList<Dialogs::Shown> &Dialogs::history()
{
    return g_history;
}

QStringList Dialogs::historyTexts()
{
    QStringList texts;
    for (const Shown &shown : g_history)
        texts << shown.text;
    return texts;
}

void Dialogs::clearHistory()
{
    g_history.clear();
}

ScriptedDialogs::ScriptedDialogs(Dialogs::Button fallback)
{
    Dialogs::clearHistory();
    // Answers are taken first in, first out, and the fallback answers once the queue is empty. For
    // example, after enqueue(No), two confirm calls return false, then whatever the fallback
    // gives. The script captures this, and the destructor removes it.
    Dialogs::setScript([this, fallback](const Dialogs::Shown &) {
        return m_queue.isEmpty() ? fallback : m_queue.takeFirst();
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::clearScript();
}

void ScriptedDialogs::enqueue(Dialogs::Button answer)
{
    m_queue.append(answer);
}

QString ScriptedDialogs::lastText() const
{
    // The result is empty when nothing has been shown since the history was last cleared.
    return Dialogs::history().isEmpty() ? QString() : Dialogs::history().constLast().text;
}
