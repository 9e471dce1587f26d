#include "platform/os/UpdateGuard.h"
#include "platform/os/FileReplace.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/ProgramDatabase.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QStringList partsOf(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool sameName(const QString &a, const QString &b)
{
    // The names came from a file system that ignores letter case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The shop's data: its database folder, its user layouts, its settings files.
bool isShopData(const QStringList &parts)
{
    const QString first = parts.value(0);
    if (sameName(first, QStringLiteral("DataBase")) || sameName(first, QStringLiteral("UserConfig")))
        return true;
    return parts.size() == 1 && (sameName(first, QStringLiteral("Setting.INI")) || sameName(first, QStringLiteral("SYS.INI")));
}

// The shop's own files that an update may bring or replace but never delete:
// its waybill templates with the waybill-number lists, and its product pictures.
bool isShopFolder(const QStringList &parts)
{
    return parts.size() > 0 && (sameName(parts.first(), QStringLiteral("PrintSet")) || sameName(parts.first(), QStringLiteral("GoodsPic")));
}

// Without these no later update can be fetched or unpacked.
bool isUpdater(const QStringList &parts)
{
    return parts.size() == 1 && (sameName(parts.first(), QStringLiteral("Brislow")) || sameName(parts.first(), QStringLiteral("UnZLib.DLL")));
}

// The program's own executables: without them the program cannot start again.
bool isProgram(const QStringList &parts)
{
    if (parts.size() != 1)
        return false;
    for (const char *name : {"Quillon", "ZLib.DLL", "XlsRead", "DbCheck"})
        if (sameName(parts.first(), QLatin1String(name)))
            return true;
    return false;
}

QString root(const QString &appPath)
{
    return QDir::cleanPath(appPath);
}

// A path as the file system reaches it: the folders on the way that exist taken
// through their links, the rest as named. The last part is not followed: a link
// replaced or deleted leaves what it points at alone.
QString placeOf(const QString &path)
{
    QString at = QDir::cleanPath(path);
    QStringList rest;
    while (!QFileInfo(at).isDir()) {
        const QFileInfo fi(at);
        const QString up = fi.absolutePath();
        if (up == at)
            break;
        rest.prepend(fi.fileName());
        at = up;
    }
    const QString base = QFileInfo(at).canonicalFilePath();
    return QDir::cleanPath((QStringList{base.isEmpty() ? at : base} + rest).join(QLatin1Char('/')));
}

} // namespace

UpdateGuard::UpdateGuard(const QString &appPath) : m_appPath(appPath)
{
    m_realRoot = QFileInfo(appPath).canonicalFilePath();
    if (m_realRoot.isEmpty())
        m_realRoot = root(appPath);
    const QString database = ProgramDatabase::file(appPath);
    if (database.isEmpty())
        return;
    m_databases << placeOf(database);
    // A database reached through a link is as much in use where the link leads.
    const QString real = QFileInfo(database).canonicalFilePath();
    if (!real.isEmpty() && !m_databases.contains(real))
        m_databases << real;
}

UpdateGuard::Touch UpdateGuard::touchesDatabase(const QString &path) const
{
    const QString place = placeOf(path);
    for (const QString &database : m_databases) {
        // The file, its log files and every folder that holds it.
        if (sameName(place, database))
            return Touch::File;
        for (const char *log : {"-wal", "-shm", "-journal"})
            if (sameName(place, database + QLatin1String(log)))
                return Touch::File;
        if (database.startsWith(place + QLatin1Char('/'), Qt::CaseInsensitive))
            return Touch::Folder;
    }
    return Touch::Nothing;
}

QString UpdateGuard::refusal(const QString &relative) const
{
    const QString p = relative.trimmed();
    if (p.isEmpty())
        return QStringLiteral("文件名为空");
    if (p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\')) || p.startsWith(QLatin1Char('~'))
        || (p.size() > 1 && p.at(1) == QLatin1Char(':')))
        return QStringLiteral("不允许绝对路径：%1").arg(relative);
    const QStringList parts = partsOf(p);
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QStringLiteral("不允许跳出程序目录：%1").arg(relative);
    if (parts.isEmpty())
        return QStringLiteral("文件名为空");
    if (isShopData(parts))
        return QStringLiteral("不允许更改数据和设置文件：%1").arg(relative);
    if (const QString why = linkRefusal(relative, parts); !why.isEmpty())
        return why;
    switch (touchesDatabase(localPath(m_appPath, p))) {
    case Touch::File: return QStringLiteral("不允许更改程序正在使用的数据库：%1").arg(relative);
    case Touch::Folder: return QStringLiteral("不允许更改存放程序所用数据库的文件夹：%1").arg(relative);
    case Touch::Nothing: break;
    }
    if (parts.size() == 1 && sameName(parts.first(), PendingMoves::FileName))
        return QStringLiteral("不允许更改升级程序的待移动文件列表：%1").arg(relative);
    return {};
}

QString UpdateGuard::deletionRefusal(const QString &relative) const
{
    if (const QString why = refusal(relative); !why.isEmpty())
        return why;
    const QString p = relative.trimmed();
    const QStringList parts = partsOf(p);
    if (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')) || QFileInfo(localPath(m_appPath, p)).isDir())
        return QStringLiteral("不允许删除文件夹：%1").arg(relative);
    if (isShopFolder(parts))
        return QStringLiteral("不允许删除店铺的模板、快递单号和商品图片：%1").arg(relative);
    if (isUpdater(parts))
        return QStringLiteral("不允许删除升级程序：%1").arg(relative);
    if (isProgram(parts))
        return QStringLiteral("不允许删除程序文件：%1").arg(relative);
    return {};
}

QString UpdateGuard::linkRefusal(const QString &relative, const QStringList &parts) const
{
    // Where the file system takes the name: a link on the way may lead out of the
    // folder, or to a kept file under another name.
    const QString real = placeOf(localPath(m_appPath, parts.join(QLatin1Char('/'))));
    if (real.compare(m_realRoot, Qt::CaseInsensitive) == 0)
        return QStringLiteral("不允许更改程序目录本身：%1").arg(relative);
    if (!real.startsWith(m_realRoot + QLatin1Char('/'), Qt::CaseInsensitive))
        return QStringLiteral("不允许经由链接更改程序目录之外的文件：%1（指向 %2）").arg(relative, QDir::toNativeSeparators(real));
    const QStringList realParts = partsOf(real.mid(m_realRoot.size() + 1));
    if (realParts.join(QLatin1Char('/')).compare(parts.join(QLatin1Char('/')), Qt::CaseInsensitive) == 0)
        return {};
    // Reached by another name, a kept file is kept as strictly as a deletion keeps it.
    const QString named = realParts.join(QLatin1Char('/'));
    if (isShopData(realParts) || isShopFolder(realParts) || isUpdater(realParts) || isProgram(realParts)
        || (realParts.size() == 1 && sameName(realParts.first(), PendingMoves::FileName)))
        return QStringLiteral("不允许经由链接更改 %2：%1").arg(relative, named);
    return {};
}

bool UpdateGuard::relativeTo(const QString &appPath, const QString &path, QString *relative)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(p))
        p.prepend(appPath);
    const QString clean = QDir::cleanPath(p);
    const QString base = root(appPath);
    if (clean == base) {
        relative->clear();
        return true;
    }
    if (!clean.startsWith(base + QLatin1Char('/')))
        return false;
    *relative = clean.mid(base.size() + 1);
    return true;
}

QString UpdateGuard::refusalAt(const QString &path) const
{
    QString relative;
    if (!relativeTo(m_appPath, path, &relative))
        return QStringLiteral("不允许写到程序目录之外：%1").arg(path);
    if (relative.isEmpty())
        return QStringLiteral("不允许更改程序目录本身：%1").arg(path);
    return refusal(relative);
}

QString UpdateGuard::localPath(const QString &appPath, const QString &relative)
{
    return appPath + partsOf(relative.trimmed()).join(QLatin1Char('/'));
}

bool UpdateGuard::inUpdateArea(const QString &appPath, const QString &path)
{
    QString relative;
    return relativeTo(appPath, path, &relative) && partsOf(relative).size() > 1
           && partsOf(relative).first() == QLatin1String("Temp");
}

QStringList UpdateGuard::placeUnpacked(const QString &staging, const QString &target, QStringList *placed) const
{
    QStringList unwritten;
    QStringList left = placeUnpacked(staging, target, [&](const QString &from, const QString &to) {
        if (!FileReplace::move(from, to))
            unwritten << QStringLiteral("无法写入 %1").arg(to);
        else if (placed)
            *placed << QDir(target).relativeFilePath(to);
    });
    return left << unwritten;
}

QStringList UpdateGuard::placeUnpacked(const QString &staging, const QString &target, const Move &move) const
{
    QStringList refused;
    const QDir from(staging);
    // Links are listed too (to a folder, or leading nowhere), never followed.
    QDirIterator it(staging, QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo entry = it.fileInfo();
        // An update brings files: a link it carries is named, never made.
        if (entry.isSymLink()) {
            refused << QStringLiteral("不安装压缩文件中的链接：%1").arg(from.relativeFilePath(source));
            continue;
        }
        if (!entry.isFile())
            continue;
        const QString destination = QDir(target).filePath(from.relativeFilePath(source));
        if (const QString why = refusalAt(destination); !why.isEmpty()) {
            refused << why;
            continue;
        }
        QDir().mkpath(QFileInfo(destination).absolutePath());
        move(source, destination);
    }
    return refused;
}
