#include "platform/os/ProgramDatabase.h"
#include "platform/ini/IniFile.h"
#include <QDir>

QString ProgramDatabase::resolve(const QString &appPath, const QString &address)
{
    QString out;
    int i = 0;
    while (i < address.size()) {
        // "..\" is a parent folder, not the program folder followed by ".".
        const bool parent = i > 0 && address.at(i - 1) == QLatin1Char('.');
        if (!parent && (address.mid(i, 2) == QLatin1String(".\\") || address.mid(i, 2) == QLatin1String("./"))) {
            out += appPath;
            i += 2;
        } else {
            out += address.at(i++);
        }
    }
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Other relative paths are relative to the program folder too, as they were
    // when the program ran from its own folder.
    if (!out.isEmpty() && QDir::isRelativePath(out))
        out.prepend(appPath);
    return out;
}

QString ProgramDatabase::file(const QString &appPath)
{
    const IniFile ini(appPath + QStringLiteral("Setting.INI"));
    return resolve(appPath, ini.readString(QStringLiteral("USER SETTING"), QStringLiteral("DBAddress")));
}
