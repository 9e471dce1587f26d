/*
 * Runs one child process to its end in a blocking loop that wakes every 10 ms. Each round kills
 * the child if StopRequested is set, hands any new standard output and error to the callbacks, and
 * calls OnIdle. After the loop a last read drains what is left, then the exit code is recorded and
 * OnTerminated fires.
 */
#include "platform/archiver/ConsoleProcess.h"
#include <QProcess>

ConsoleProcess::ConsoleProcess(const QString &program, const QStringList &arguments)
    : m_program(program), m_arguments(arguments)
{
}

ConsoleProcess::~ConsoleProcess()
{
    StopRequested = Running;
}

void ConsoleProcess::Run()
{
    StopRequested = false;
    m_started = false;
    m_exitCode = -1;
    QProcess p;
    p.setProgram(m_program);
    p.setArguments(m_arguments);
    // Nothing is ever written to the child: a program that asks on its input
    // reads end-of-file instead of waiting for ever.
    p.setInputChannelMode(QProcess::ManagedInputChannel);
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(-1))
        return;
    p.closeWriteChannel();
    m_started = true;
    Running = true;

    const auto readBoth = [&] {
        const QByteArray out = p.readAllStandardOutput();
        if (!out.isEmpty() && OnOutput)
            OnOutput(*this, QString::fromLocal8Bit(out));
        const QByteArray err = p.readAllStandardError();
        if (!err.isEmpty() && OnErrorOutput)
            OnErrorOutput(*this, QString::fromLocal8Bit(err));
    };
    // waitForFinished returns false both on time-out and when the child is already gone; the state
    // check ends the loop in the second case.
    while (!p.waitForFinished(10) && p.state() != QProcess::NotRunning) {
        if (StopRequested)
            p.kill();
        readBoth();
        if (OnIdle)
            OnIdle(*this);
    }
    readBoth();
    // A crash or a kill is recorded as -1 rather than as whatever code QProcess holds for it.
    m_exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    Running = false;
    if (OnTerminated)
        OnTerminated(*this);
}
