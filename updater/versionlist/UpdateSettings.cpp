#include "updater/versionlist/UpdateSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpClient.h"
#include "platform/os/FileReplace.h"
#include "updater/versionlist/VersionList.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <unistd.h>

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
    if (written)
        *written = false;
    const QString folder = QFileInfo(target).absolutePath();
    // The server is not asked when its answer cannot be kept: the folder must
    // take a new file, and the list an earlier check left there must go (it may
    // be another user's, left by a check as root).
    if (QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX")); !probe.open())
        return QStringLiteral("无法写入程序目录中的文件夹 %1，没有读取升级服务器的版本列表。").arg(QDir::toNativeSeparators(folder));
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        return QStringLiteral("无法替换程序目录中的文件 %1（%2），没有读取升级服务器的版本列表。请删除该文件后重试。")
            .arg(QDir::toNativeSeparators(target),
                 errno == EISDIR ? QStringLiteral("这是一个文件夹") : QStringLiteral("没有删除它的权限"));
    http.setTimeout(settings.stallMs);
    http.setStallTimeout(settings.stallMs);
    const HttpClient::Response r = http.get(VersionList::listUrl(settings.url));
    // The server answered, but not within the time the list may take.
    if (r.error == HttpClient::Timeout && r.status == 200)
        return QStringLiteral("升级服务器 %1 发送版本列表太慢，%2 秒内没有发送完，没有读取版本列表。")
            .arg(settings.url)
            .arg((settings.stallMs + 999) / 1000);
    // An error page is no version list.
    if (r.status != 200 || !r.ok())
        return QStringLiteral("无法连接升级服务器 %1：%2")
            .arg(settings.url, r.errorText.isEmpty() ? QStringLiteral("服务器没有给出版本列表") : r.errorText);
    // Made beside and renamed into place: a link standing there is replaced, not written through.
    if (QString why; !FileReplace::write(target, r.body, &why))
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(target), why);
    if (written)
        *written = true;
    return {};
}
