/*
 * Runs the external pack and unpack programs through ArchiverRun and relays their progress and
 * idle ticks to the owner's callbacks, after making sure the program file exists.
 */
#include "foundation/RarCompress.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/archiver/ArchiverRun.h"
#include "platform/db/DataSet.h"
#include <QFileInfo>

namespace {

// Names only the missing file, not its folder, then throws so the caller's action ends without a
// second message.
void requireProgram(const QString &path)
{
    if (QFileInfo::exists(path))
        return;
    Prompt::message(QStringLiteral("在当前目录没找到 %1 文件!").arg(QFileInfo(path).fileName()), QStringLiteral("错误"),
                    Prompt::Critical, Prompt::Ok);
    throw AbortOperation{};
}

} // namespace

QString TOBRARCompress::compressProgram()
{
    return AppPath + QStringLiteral("ZLib.DLL");
}

QString TOBRARCompress::extractProgram()
{
    return AppPath + QStringLiteral("UnZLib.DLL");
}

bool TOBRARCompress::Compress()
{
    requireProgram(compressProgram());
    return run(compressProgram(), ArchiverRun::compressArguments(CompressLevel, Password, RARFileName, SourceFiles));
}

bool TOBRARCompress::Extract()
{
    requireProgram(extractProgram());
    return run(extractProgram(), ArchiverRun::extractArguments(Password, RARFileName, UnPath));
}

bool TOBRARCompress::run(const QString &program, const QStringList &arguments)
{
    ArchiverRun r;
    // The callbacks are looked up at each event, so one that is unset or cleared later is skipped.
    r.onProgress = [this](ConsoleProcess &sender, int percent) {
        if (OnCompressing)
            OnCompressing(sender, percent);
    };
    r.onIdle = [this] {
        if (OnIdle)
            OnIdle();
    };
    const bool ok = r.run(program, arguments);
    // Overwritten on every run and kept whether or not the run succeeded.
    m_errorText = r.errorText().trimmed();
    return ok;
}
