/*
 * Reads DesignArchivePassword from the user section of the settings file, passing a fixed fallback
 * value to readString.
 */
#include "reports/DesignArchive.h"
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"

QString designArchivePassword()
{
    return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("DesignArchivePassword"),
                                                 QStringLiteral("mosel482095"));
}
