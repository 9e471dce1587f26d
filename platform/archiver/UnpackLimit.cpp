#include "platform/archiver/UnpackLimit.h"
#include "platform/ini/IniFile.h"

qint64 UnpackLimit::maxBytes(const QString &programFolder)
{
    const IniFile ini(programFolder + QStringLiteral("Setting.INI"));
    bool ok = false;
    const qint64 mb = ini.readString(QStringLiteral("USER SETTING"), QStringLiteral("MaxUnpackMB")).trimmed().toLongLong(&ok);
    // Beyond a petabyte the limit means nothing and the product would overflow.
    return (ok && mb > 0 && mb < (qint64(1) << 30) ? mb : DefaultMB) << 20;
}
