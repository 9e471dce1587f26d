/*
 * Replaces files by renaming, so a reader sees the old file or the whole new one. move() renames
 * the source straight onto the target when both are on one file system. On EXDEV, or when
 * pretendCrossDevice() forces it, it copies the source into a temporary file beside the target,
 * renames that over it, then deletes the source. write() puts the given bytes in place the same
 * way, with default permissions.
 */
#include "platform/os/FileReplace.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by pretendCrossDevice(); atomic, so threads can set and read it.
std::atomic<bool> g_crossDevice{false};

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

// The file made beside `target` by `fill` takes its place. The new name is made
// with O_EXCL, so nothing that stood there before (a link least of all) is opened.
template <typename Fill>
bool placeBeside(const QString &target, QFile::Permissions permissions, QString *why, Fill fill)
{
    const QString folder = QFileInfo(target).absolutePath();
    // Made in the target's own folder, hence on its file system, where a rename replaces it in one
    // step.
    QTemporaryFile part(folder + QStringLiteral("/.update-part-XXXXXX"));
    part.setAutoRemove(true);
    if (!part.open()) {
        say(why, QStringLiteral("无法在文件夹 %1 中创建文件").arg(shown(folder)));
        return false;
    }
    // fsync puts the data on disk before the name points to it; after a crash the target holds the
    // old bytes or the whole new ones.
    if (!fill(part) || !part.flush() || ::fsync(part.handle()) != 0) {
        say(why, QStringLiteral("无法写入 %1").arg(shown(target)));
        return false;
    }
    part.setPermissions(permissions);
    // A rename replaces the name itself: a link standing there goes, its target stays.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        say(why, QStringLiteral("无法替换 %1").arg(shown(target)));
        return false;
    }
    // The file now stands under the target's name; the temporary name is gone and nothing is left
    // to remove.
    part.setAutoRemove(false);
    return true;
}

// What a new file gets by default: read and write as the user's mask allows.
QFile::Permissions defaultPermissions()
{
    // The mask can only be read by setting it, so it is set to 0 and put back at once; mask 022
    // gives mode 0644: owner read and write, group and others read.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR)
        p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR)
        p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP)
        p |= QFile::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFile::WriteGroup;
    if (mode & S_IROTH)
        p |= QFile::ReadOther;
    if (mode & S_IWOTH)
        p |= QFile::WriteOther;
    return p;
}

} // namespace

bool FileReplace::move(const QString &source, const QString &target, QString *why)
{
    const QFileInfo from(source);
    // isFile() follows links, so a link to a file is refused separately.
    if (!from.isFile() || from.isSymLink()) {
        say(why, QStringLiteral("找不到文件 %1").arg(shown(source)));
        return false;
    }
    if (!g_crossDevice) {
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        // Only EXDEV falls through to copying; any other rename failure is final.
        if (errno != EXDEV) {
            say(why, QStringLiteral("无法替换 %1").arg(shown(target)));
            return false;
        }
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        say(why, QStringLiteral("无法读取 %1").arg(shown(source)));
        return false;
    }
    const bool placed = placeBeside(target, in.permissions(), why, [&in](QFile &out) {
        while (!in.atEnd()) {
            // Read in 1 MiB pieces; an empty piece before the end is a read failure.
            const QByteArray chunk = in.read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                return false;
        }
        return true;
    });
    in.close();
    // The source goes only once the target is in place; when copying fails it stays.
    if (placed)
        QFile::remove(source);
    return placed;
}

bool FileReplace::write(const QString &target, const QByteArray &bytes, QString *why)
{
    return placeBeside(target, defaultPermissions(), why,
                       [&bytes](QFile &out) { return out.write(bytes) == bytes.size(); });
}

void FileReplace::pretendCrossDevice(bool on)
{
    g_crossDevice = on;
}
