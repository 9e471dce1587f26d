#include "updater/versionlist/UpdateSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpClient.h"
#include "updater/versionlist/VersionList.h"
#include <QFile>

UpdateSettings UpdateSettings::read(const QString &appPath)
{
    const IniFile ini(appPath + QStringLiteral("Setting.INI"));
    const QString section = QStringLiteral("USER SETTING");
    UpdateSettings s;
    QString url = ini.readString(section, QStringLiteral("UpdateURL"), DefaultUrl).trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    if (!url.isEmpty())
        s.url = url;
    s.stallMs = qMax(1, ini.readInteger(section, QStringLiteral("UpdateStallMs"), DefaultStallMs));
    return s;
}

bool FetchServerList(HttpClient &http, const UpdateSettings &settings, const QString &target)
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    http.setTimeout(settings.stallMs);
    const HttpClient::Response r = http.get(VersionList::listUrl(settings.url));
    // An error page is no version list.
    if (r.status == 200 && file.write(r.body) != r.body.size()) {
        file.resize(0);
        return false;
    }
    return true;
}
