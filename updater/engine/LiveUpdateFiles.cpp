#include "updater/engine/LiveUpdate.h"
#include "platform/archiver/ArchiverRun.h"
#include "platform/ini/IniFile.h"
#include "platform/os/FileReplace.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/Processes.h"
#include "platform/os/UpdateGuard.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace {

// A fetched file takes the permissions of the file it replaces; a new program
// (a binary or a script) is made runnable.
void carryPermissions(const QString &source, const QString &target)
{
    // A link standing there is replaced, not taken after.
    if (const QFileInfo there(target); there.exists() && !there.isSymLink()) {
        QFile::setPermissions(source, QFile::permissions(target));
        return;
    }
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = f.read(4);
    if (head == QByteArray("\x7f" "ELF", 4) || head.startsWith("#!"))
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace

bool LiveUpdate::ReplaceFiles()
{
    bool postponed = false;
    const QString pending = PendingMoves::listFile(m_appPath);
    for (const Row &r : std::as_const(m_rows)) {
        const QString source = m_tempPath + r.file.FileName;
        const QString target = m_appPath + r.file.FileName;
        carryPermissions(source, target);
        if (moveFile(source, target))
            continue;
        PendingMoves::add(pending, source, target);
        postponed = true;
    }
    m_postponed = m_postponed || postponed;
    return postponed;
}

void LiveUpdate::InstallVersionList()
{
    const QString local = m_appPath + VersionList::UpdateInfoFile;
    if (!m_postponed) {
        if (moveFile(m_newList, local))
            m_newList = local;
        return;
    }
    // Kept under a name of its own until the next start moves it: a check
    // before then fetches the server's list again into Temp/.
    const QString waiting = m_tempPath + VersionList::UpdateInfoFile + QStringLiteral(".next");
    if (moveFile(m_newList, waiting)) {
        m_newList = waiting;
        PendingMoves::add(PendingMoves::listFile(m_appPath), waiting, local, true);
    }
}

LiveUpdate::Unpack LiveUpdate::UnpackMainArchive(QStringList *refused)
{
    const QString archive = m_appPath + MainRarName;
    if (!QFile::exists(archive))
        return Unpack::NoArchive;
    if (!QFile::exists(extractorPath()))
        return Unpack::NoExtractor;
    m_unpackError.clear();
    // Unpacked aside first, so that no entry lands in the program folder unchecked.
    QDir staging(m_tempPath + QStringLiteral("Unpack"));
    // A link in its place goes itself: emptied, it would empty the folder it leads to.
    if (QFileInfo(staging.path()).isSymLink())
        QFile::remove(staging.path());
    staging.removeRecursively();
    if (!QDir().mkpath(staging.path())) {
        m_unpackError = QStringLiteral("无法创建文件夹 %1").arg(staging.path());
        return Unpack::Failed;
    }
    ArchiverRun run;
    if (!run.run(extractorPath(), ArchiverRun::extractArguments({}, archive, staging.path() + QLatin1Char('/')))) {
        m_unpackError = run.errorText().trimmed();
        staging.removeRecursively();
        // Refused once is refused for good: left here it would be unpacked, and
        // refused, at every later update.
        QFile::remove(archive);
        return Unpack::Failed;
    }
    bool allMoved = true;
    int placed = 0;
    const auto place = [&](const QString &source, const QString &target) {
        ++placed;
        if (!moveFile(source, target)) {
            PendingMoves::add(PendingMoves::listFile(m_appPath), source, target);
            allMoved = false;
            m_postponed = true;
        }
    };
    const QStringList left = m_guard.placeUnpacked(staging.path(), m_appPath, place);
    if (refused)
        for (const QString &why : left)
            *refused << QStringLiteral("%1 未全部解压：%2").arg(MainRarName, why);
    if (allMoved)
        staging.removeRecursively();
    QFile::remove(archive);
    // An archive that put nothing in place installed nothing: the update is not in.
    if (placed == 0) {
        m_unpackError = left.isEmpty() ? QStringLiteral("压缩文件中没有文件") : QStringLiteral("压缩文件中的文件都未安装");
        return Unpack::Failed;
    }
    return Unpack::Unpacked;
}

QStringList LiveUpdate::RunExeCapp()
{
    QStringList refused;
    const IniFile list(m_newList);
    for (const auto &[key, parameters] : list.readSectionValues(VersionList::ExeCappSection)) {
        if (const QString why = m_guard.refusal(key); !why.isEmpty()) {
            refused << QStringLiteral("%1 未运行：%2").arg(key, why);
            continue;
        }
        const QString program = UpdateGuard::localPath(m_appPath, key);
        Processes::startDetached(program, QProcess::splitCommand(parameters), QFileInfo(program).absolutePath());
    }
    return refused;
}

QStringList LiveUpdate::DeleteDelFiles()
{
    QStringList refused;
    const IniFile list(m_newList);
    const QStringList keys = list.keys(VersionList::DelFilesSection);
    QElapsedTimer told;
    told.start();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if (onWork && (i == 0 || told.hasExpired(100))) {
            told.restart();
            onWork(QStringLiteral("正在删除旧文件（%1/%2）...").arg(i + 1).arg(keys.size()), i, keys.size());
        }
        if (const QString why = m_guard.deletionRefusal(key); !why.isEmpty()) {
            refused << QStringLiteral("%1 未删除：%2").arg(key, why);
            continue;
        }
        const QString path = UpdateGuard::localPath(m_appPath, key);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            refused << QStringLiteral("%1 未删除：无法删除 %2").arg(key, QDir::toNativeSeparators(path));
    }
    if (onWork && !keys.isEmpty())
        onWork(QStringLiteral("已删除旧文件"), keys.size(), keys.size());
    return refused;
}

QString LiveUpdate::writeLog(const QStringList &lines) const
{
    const QString path = m_appPath + LogName;
    const QFileInfo there(path);
    // Put in place anew each time: a link standing there is replaced, never written through.
    QByteArray text;
    if (there.isFile() && !there.isSymLink()) {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            text = old.readAll();
    }
    text += QStringLiteral("%1 在线升级\n").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).toUtf8();
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    text += '\n';
    return FileReplace::write(path, text) ? path : QString();
}
