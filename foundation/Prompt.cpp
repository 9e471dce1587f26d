/*
 * Routes every question and desktop action of the widget-free layers through one shared set of
 * handlers, which install() replaces wholesale. Each function reads its own handler at call time
 * and falls back to a silent answer when that handler is empty. The Scripted classes swap one
 * handler for the life of an object and restore the earlier one in their destructors. Busy pairs
 * busy(true) with busy(false) across a scope.
 */
#include "foundation/Prompt.h"
#include "platform/os/ShellOpen.h"
#include <QDir>

namespace Prompt {

namespace {
// The one handler set every function here reads; install() and the scoped helpers below are its
// only writers.
Handlers g_handlers;
} // namespace

void install(Handlers handlers)
{
    g_handlers = std::move(handlers);
}

QString defaultCaption()
{
    return QStringLiteral("系统提示");
}

Button message(const QString &text, const QString &caption, Icon icon, int buttons, Button defaultButton)
{
    // With no handler the default button is the answer, so confirm() returns true (its default is
    // Yes) until a handler is installed.
    if (!g_handlers.message)
        return defaultButton;
    return g_handlers.message(text, caption, icon, buttons, defaultButton);
}

void information(const QString &text, const QString &caption)
{
    message(text, caption, Information, Ok);
}

void warning(const QString &text, const QString &caption)
{
    message(text, caption, Warning, Ok);
}

void error(const QString &text, const QString &caption)
{
    message(text, caption, Critical, Ok);
}

bool openDocument(const QString &target)
{
    if (ShellOpen::open(target))
        return true;
    warning(QStringLiteral("无法打开：%1\n\n系统中没有可以打开它的程序，或地址、文件不存在。").arg(target.trimmed()));
    return false;
}

bool openWrittenFile(const QString &path)
{
    if (ShellOpen::open(path))
        return true;
    warning(QStringLiteral("文件已保存到：\n%1\n\n系统中没有可以打开此类文件的程序，请用其他程序打开它。")
                .arg(QDir::toNativeSeparators(path)));
    return false;
}

bool confirm(const QString &text, const QString &caption)
{
    return message(text, caption, Question, Yes | No, Yes) == Yes;
}

QString askSaveName(const QString &caption, const QString &proposedPath, const QString &filter)
{
    return g_handlers.askSaveName ? g_handlers.askSaveName(caption, proposedPath, filter) : QString();
}

bool askText(const QString &caption, const QString &prompt, QString *text)
{
    return g_handlers.askText && g_handlers.askText(caption, prompt, text);
}

void setClipboardText(const QString &text)
{
    if (g_handlers.setClipboardText)
        g_handlers.setClipboardText(text);
}

// Scoped objects must end in reverse order of creation; an install() made while one lives has its
// askSaveName undone when that object ends.
ScriptedSaveName::ScriptedSaveName(std::function<QString(const QString &proposedPath)> answer)
    : m_before(g_handlers.askSaveName)
{
    // Caption and filter are dropped: a test answer sees only the proposed path.
    g_handlers.askSaveName = [answer = std::move(answer)](const QString &, const QString &proposedPath, const QString &) {
        return answer(proposedPath);
    };
}

ScriptedSaveName::~ScriptedSaveName()
{
    g_handlers.askSaveName = m_before;
}

ScriptedText::ScriptedText(std::function<bool(const QString &prompt, QString *text)> answer)
    : m_before(g_handlers.askText)
{
    g_handlers.askText = [answer = std::move(answer)](const QString &, const QString &prompt, QString *text) {
        return answer(prompt, text);
    };
}

ScriptedText::~ScriptedText()
{
    g_handlers.askText = m_before;
}

Busy::Busy()
{
    if (g_handlers.busy)
        g_handlers.busy(true);
}

Busy::~Busy()
{
    if (g_handlers.busy)
        g_handlers.busy(false);
}

} // namespace Prompt
