/*
 * Checks file names sent by the update server and turns accepted ones into local paths. refusal()
 * rejects empty, absolute, dot and protected names, and localPath() rebuilds the same parts that
 * partsOf() yields, so both read a name the same way.
 */
#include "updater/versionlist/UpdatePaths.h"
#include <QStringList>

namespace {

QStringList partsOf(const QString &path)
{
    QString p = path;
    // Both separators count and empty parts are dropped, so "Bin\\\\a.dll" gives "Bin" and
    // "a.dll".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isProtected(const QStringList &parts)
{
    // The shop's data: compared without regard to case, as the files came from
    // a file system that ignores it.
    static const QStringList folders = {QStringLiteral("DataBase"), QStringLiteral("UserConfig")};
    static const QStringList files = {QStringLiteral("Setting.INI"), QStringLiteral("SYS.INI")};
    const QString first = parts.value(0);
    for (const QString &f : folders)
        if (first.compare(f, Qt::CaseInsensitive) == 0)
            return true;
    // Settings files are protected only at the top of the folder, so "Bin/SYS.INI" passes.
    if (parts.size() == 1)
        for (const QString &f : files)
            if (first.compare(f, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

QString UpdatePaths::refusal(const QString &path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return QStringLiteral("文件名为空");
    // A colon as the second character catches drive names such as "C:".
    if (p.startsWith(QLatin1Char('/')) || p.startsWith(QLatin1Char('\\')) || p.startsWith(QLatin1Char('~'))
        || (p.size() > 1 && p.at(1) == QLatin1Char(':')))
        return QStringLiteral("不允许绝对路径：%1").arg(path);
    const QStringList parts = partsOf(p);
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QStringLiteral("不允许跳出程序目录：%1").arg(path);
    if (parts.isEmpty())
        return QStringLiteral("文件名为空");
    if (isProtected(parts))
        return QStringLiteral("不允许更改数据和设置文件：%1").arg(path);
    return {};
}

QString UpdatePaths::localPath(const QString &appPath, const QString &path)
{
    // appPath is joined with no separator added, so it must end with "/": "Bin\\a.dll" becomes
    // appPath + "Bin/a.dll".
    return appPath + partsOf(path.trimmed()).join(QLatin1Char('/'));
}
