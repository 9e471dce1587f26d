#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Runs a console program as a child and hands its output over as it comes:
// standard output and standard error are read whenever bytes wait (never
// blocking), an idle call comes every 10 ms, and run() returns only when the
// child has ended. The caller's window processes no messages meanwhile unless
// the idle call does so.
//
// The program and its arguments are passed as a list: names with blanks or
// quotes reach the child as they are.
class ConsoleProcess {
public:
    ConsoleProcess(const QString &program, const QStringList &arguments);
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess &) = delete;
    ConsoleProcess &operator=(const ConsoleProcess &) = delete;

    QString program() const { return m_program; }
    QStringList arguments() const { return m_arguments; }

    bool Hidden = true;           // no window of its own (a console child never has one here)
    bool Running = false;
    bool StopRequested = false;   // set from an event: the child is killed at the next round

    std::function<void(ConsoleProcess &sender, const QString &text)> OnOutput;
    std::function<void(ConsoleProcess &sender, const QString &text)> OnErrorOutput;
    std::function<void(ConsoleProcess &sender)> OnIdle;
    std::function<void(ConsoleProcess &sender)> OnTerminated;

    // When the program cannot be started nothing happens: no event fires and
    // started() is false.
    void Run();

    bool started() const { return m_started; }
    // Exit code of the ended child; -1 when it crashed, was killed or never ran.
    int exitCode() const { return m_exitCode; }

private:
    QString m_program;
    QStringList m_arguments;
    bool m_started = false;
    int m_exitCode = -1;
};
