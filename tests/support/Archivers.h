#pragma once
#include <QFile>
#include <QString>
#include <QtTest>

// Copies the archiver programs of the built program folder into a test's program folder.
namespace Archivers {

inline void installInto(const QString &programFolder)
{
    const QString from = qEnvironmentVariable("QN_PROGRAM_DIR") + QLatin1Char('/');
    for (const char *name : {"ZLib.DLL", "UnZLib.DLL"}) {
        const QString n = QString::fromLatin1(name);
        QFile::remove(programFolder + n);
        QVERIFY2(QFile::copy(from + n, programFolder + n), qPrintable(from + n));
    }
}

} // namespace Archivers
