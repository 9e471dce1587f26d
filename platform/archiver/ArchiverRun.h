#pragma once
#include "platform/archiver/ConsoleProcess.h"
#include <QString>
#include <QStringList>
#include <functional>

// One run of an archiver program (ZLib.DLL, UnZLib.DLL or any program with the
// same command lines) and the rule that judges it.
//
// Result: each piece of standard output holding "%" counts as progress and sets
// the run's flag; each piece of standard error clears it. The run succeeds when
// the flag is set at the end and the program exited with code 0, so a program
// that failed without a word on standard error is never taken for a success.
class ArchiverRun {
public:
    static QStringList compressArguments(int level, const QString &password, const QString &archive,
                                         const QStringList &sources);
    static QStringList extractArguments(const QString &password, const QString &archive, const QString &targetDir);

    // The number before the first "%" of an output piece, 0 when it is none.
    static int progressOf(const QString &output);

    // Called with the runner and the percent of each progress piece.
    std::function<void(ConsoleProcess &sender, int percent)> onProgress;
    // Called every 10 ms while the program runs (a window processes its messages here).
    std::function<void()> onIdle;

    bool run(const QString &program, const QStringList &arguments);
    // What the program wrote on standard error during the last run.
    QString errorText() const { return m_errorText; }

private:
    bool m_flag = false;
    QString m_errorText;
};
