/*
 * sourceDir() reads the source root from QN_SOURCE_DIR and gives an empty string when that is
 * unset. runTool() finds the tool on PATH and returns its standard output. If the tool is missing,
 * runs past 30 seconds or exits with a nonzero code, it returns a message in angle brackets
 * instead.
 */
#include "tests/support/TestSupport.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

QString TestSupport::sourceDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("QN_SOURCE_DIR"));
}

QString TestSupport::runTool(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return QStringLiteral("<%1 not installed>").arg(tool);
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
