/*
 * Builds the command lines for an archiver's compress and extract modes and runs one such command
 * through ConsoleProcess, judging it by what it prints. run() resets the flag and error text,
 * wires the output, error and idle callbacks, and blocks in ConsoleProcess::Run until the child
 * ends; the kind of piece seen last, together with the exit code, decides the result.
 */
#include "platform/archiver/ArchiverRun.h"

namespace {

QString passwordSwitch(const QString &password)
{
    // Always given, also empty: an archiver must never stop to ask on its input.
    return QStringLiteral("-p") + password;
}

} // namespace

QStringList ArchiverRun::compressArguments(int level, const QString &password, const QString &archive,
                                           const QStringList &sources)
{
    // The level follows the switch directly, so level 5 gives "-m5"; the sources are appended
    // after the archive name, each as its own argument.
    QStringList args{QStringLiteral("a"), QStringLiteral("-y"), QStringLiteral("-m%1").arg(level),
                     passwordSwitch(password), QStringLiteral("-ep1"), archive};
    return args + sources;
}

QStringList ArchiverRun::extractArguments(const QString &password, const QString &archive, const QString &targetDir)
{
    return {QStringLiteral("x"), QStringLiteral("-y"), passwordSwitch(password), archive, targetDir};
}

int ArchiverRun::progressOf(const QString &output)
{
    const int at = output.indexOf(QLatin1Char('%'));
    if (at < 0)
        return 0;
    bool ok = false;
    // Only the text before the first "%" is read: " 42%" gives 42, while "done 42%" fails toInt
    // and gives 0.
    const int n = output.left(at).trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool ArchiverRun::run(const QString &program, const QStringList &arguments)
{
    m_flag = false;
    m_errorText.clear();
    ConsoleProcess console(program, arguments);
    console.OnOutput = [this](ConsoleProcess &sender, const QString &text) {
        if (!text.contains(QLatin1Char('%')))
            return;
        m_flag = true;
        if (onProgress)
            onProgress(sender, progressOf(text));
    };
    console.OnErrorOutput = [this](ConsoleProcess &, const QString &text) {
        m_flag = false;
        m_errorText += text;
    };
    console.OnIdle = [this](ConsoleProcess &) {
        if (onIdle)
            onIdle();
    };
    console.Run();
    // Checked before the flag because a program that never started fires no event, so the error
    // text is set here instead.
    if (!console.started()) {
        m_errorText = QStringLiteral("无法运行 %1").arg(program);
        return false;
    }
    return m_flag && console.exitCode() == 0;
}
