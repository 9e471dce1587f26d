#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Every message box of the program goes through here, so the wording and the
// caption are in one place and tests can answer boxes without a person. A box
// shows what MessageText::fit keeps of its text: it never outgrows the screen.
class Dialogs {
public:
    enum Icon { Information, Warning, Critical, Question, NoIcon };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    using Buttons = int;

    struct Shown {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };

    static QString defaultCaption();   // "系统提示"

    // Shows a modal box; returns the button pressed (Cancel when closed).
    static Button message(const QString &text, const QString &caption, Icon icon, Buttons buttons,
                          Button defaultButton = Ok, QWidget *parent = nullptr);

    static void information(const QString &text, const QString &caption = defaultCaption(), QWidget *parent = nullptr);
    static void warning(const QString &text, const QString &caption = defaultCaption(), QWidget *parent = nullptr);
    static void error(const QString &text, const QString &caption = defaultCaption(), QWidget *parent = nullptr);
    // Yes/No question; true for Yes.
    static bool confirm(const QString &text, const QString &caption = defaultCaption(), QWidget *parent = nullptr);
    // Yes/No/Cancel question.
    static Button askYesNoCancel(const QString &text, const QString &caption = defaultCaption(), QWidget *parent = nullptr);

    // Tests: while a script is installed no box is shown; the script answers each
    // box and every box is recorded.
    using Script = std::function<Button(const Shown &)>;
    static void setScript(Script script);
    static void clearScript();
    static const QList<Shown> &history();
    // The texts of the boxes recorded, in order.
    static QStringList historyTexts();
    static void clearHistory();
};

// Installs a script for the lifetime of a test scope: answers come from the
// queue, then `fallback`.
class ScriptedDialogs {
public:
    explicit ScriptedDialogs(Dialogs::Button fallback = Dialogs::Ok);
    ~ScriptedDialogs();
    void enqueue(Dialogs::Button answer);
    const QList<Dialogs::Shown> &shown() const { return Dialogs::history(); }
    QString lastText() const;

private:
    QList<Dialogs::Button> m_queue;
};
