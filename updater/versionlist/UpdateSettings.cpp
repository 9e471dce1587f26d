#include "updater/versionlist/UpdateSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpClient.h"
#include "updater/versionlist/VersionList.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

QString FetchServerList(HttpClient &http, const UpdateSettings &settings, const QString &target, bool *written)
{
    QFile file(target);
    const bool open = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written)
        *written = open;
    // The server is not asked when its answer cannot be kept.
    if (!open)
        return QStringLiteral("无法写入程序目录中的文件夹 %1，没有读取升级服务器的版本列表。")
            .arg(QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
    http.setTimeout(settings.stallMs);
    http.setStallTimeout(settings.stallMs);
    const HttpClient::Response r = http.get(VersionList::listUrl(settings.url));
    // An error page is no version list.
    if (r.status != 200 || !r.ok())
        return QStringLiteral("无法连接升级服务器 %1：%2")
            .arg(settings.url, r.errorText.isEmpty() ? QStringLiteral("服务器没有给出版本列表") : r.errorText);
    if (file.write(r.body) != r.body.size()) {
        file.resize(0);
        if (written)
            *written = false;
        return QStringLiteral("无法写入文件 %1").arg(target);
    }
    return {};
}
