#pragma once
#include "foundation/Console.h"
#include <QString>
#include <QStringList>
#include <functional>

// Packs and unpacks archives with the archiver programs of the program folder:
// ZLib.DLL packs, UnZLib.DLL unpacks (platform/archiver).
//
// A missing program shows "在当前目录没找到 ZLib.DLL 文件!" (or UnZLib.DLL) and
// throws AbortOperation, which ends the caller's action without a further word.
// Otherwise Compress and Extract return whether the program printed progress,
// wrote no error after it and exited with 0 (ArchiverRun). Folders among the
// sources are packed with their contents under their own names.
class TOBRARCompress {
public:
    QStringList SourceFiles;
    QString RARFileName;
    QString UnPath;
    QString Password;
    int CompressLevel = 3;
    // Progress of the running program ("NN%" of its output).
    std::function<void(TRedirectedConsole &sender, int progress)> OnCompressing;
    // Every 10 ms while the program runs: a window processes its messages here.
    std::function<void()> OnIdle;

    bool Compress();
    bool Extract();

    // What the program reported on its error output in the last run.
    QString errorText() const { return m_errorText; }

    static QString compressProgram();   // AppPath + "ZLib.DLL"
    static QString extractProgram();    // AppPath + "UnZLib.DLL"

private:
    bool run(const QString &program, const QStringList &arguments);
    QString m_errorText;
};
