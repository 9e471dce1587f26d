#pragma once
#include <QString>
#include <functional>

// How the widget-free layers (the data module, the engines) ask a person or
// touch the desktop: they call these, and the program installs the real
// answers at start (message boxes, save dialog, clipboard, hourglass). Without
// an installation nothing is shown: a message answers its default button, a
// save name is empty, the clipboard is left alone. The values of Icon and
// Button are those of the widget layer's message boxes.
namespace Prompt {

enum Icon { Information, Warning, Critical, Question, NoIcon };
enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };

struct Handlers {
    std::function<Button(const QString &text, const QString &caption, Icon icon, int buttons, Button defaultButton)>
        message;
    // A save dialog: the chosen path or empty. The dialog asks no overwrite
    // question; callers ask their own once the name is complete.
    std::function<QString(const QString &caption, const QString &proposedPath, const QString &filter)> askSaveName;
    std::function<void(const QString &text)> setClipboardText;
    std::function<void(bool on)> busy;
    // An input box: false for Cancel; `text` comes in as the proposed answer.
    std::function<bool(const QString &caption, const QString &prompt, QString *text)> askText;
};

// Replaces every handler; empty members fall back to the silent answers.
void install(Handlers handlers);

QString defaultCaption();   // "系统提示"

Button message(const QString &text, const QString &caption, Icon icon, int buttons, Button defaultButton = Ok);
void information(const QString &text, const QString &caption = defaultCaption());
void warning(const QString &text, const QString &caption = defaultCaption());
void error(const QString &text, const QString &caption = defaultCaption());
bool confirm(const QString &text, const QString &caption = defaultCaption());   // Yes/No, true for Yes

QString askSaveName(const QString &caption, const QString &proposedPath, const QString &filter);
// Asks for a line of text; `text` holds the proposed answer and receives the
// typed one. False for Cancel (and when nothing is installed).
bool askText(const QString &caption, const QString &prompt, QString *text);
// Opens a web or mail address or a file with the desktop's program; when
// nothing opens it, tells the user which address or path it was. False then.
bool openDocument(const QString &target);
// Opens a file the program has just written; when nothing opens it, tells the
// user where the file was written, and that no program opens it. False then.
bool openWrittenFile(const QString &path);
void setClipboardText(const QString &text);

// For tests: while alive, askSaveName is answered by `answer` (given the
// proposed path); the other handlers stay as installed.
class ScriptedSaveName {
public:
    explicit ScriptedSaveName(std::function<QString(const QString &proposedPath)> answer);
    ~ScriptedSaveName();
    ScriptedSaveName(const ScriptedSaveName &) = delete;
    ScriptedSaveName &operator=(const ScriptedSaveName &) = delete;

private:
    decltype(Handlers::askSaveName) m_before;
};

// For tests: while alive, askText is answered by `answer` (given the prompt and
// the proposed text, which it may replace).
class ScriptedText {
public:
    explicit ScriptedText(std::function<bool(const QString &prompt, QString *text)> answer);
    ~ScriptedText();
    ScriptedText(const ScriptedText &) = delete;
    ScriptedText &operator=(const ScriptedText &) = delete;

private:
    decltype(Handlers::askText) m_before;
};

// The hourglass for the length of a scope, also when it ends by an exception.
class Busy {
public:
    Busy();
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

} // namespace Prompt
