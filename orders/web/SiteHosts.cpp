/*
 * Resolves each platform host from Setting.INI [USER SETTING], falling back to a built-in default,
 * and joins it with page paths; messengerLink builds a buyer's chat link from it.
 */
#include "orders/web/SiteHosts.h"
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"
#include <QHash>
#include <QUrl>

namespace SiteHosts {

QString host(const QString &key)
{
    // Built once. A key missing from the table and from the settings gives an empty host, so
    // address returns just the path.
    static const QHash<QString, QString> defaults{
        {Seller, QStringLiteral("http://trade.taobao.com")},   {Login, QStringLiteral("https://login.taobao.com")},
        {Trade, QStringLiteral("http://trade.taobao.com")},    {Paipai, QStringLiteral("http://member.paipai.com")},
        {Youa, QStringLiteral("http://youa.baidu.com")},       {Messenger, QStringLiteral("http://amos.im.alisoft.com")},
        {OpenPlatform, QStringLiteral("http://open.taobao.com")}, {Container, QStringLiteral("http://container.open.taobao.com")},
        {Logistics, QStringLiteral("http://wuliu.taobao.com")},
    };
    QString h = IniFile(SettingFilePath()).readString(SettingKeys::UserSection, key).trimmed();
    if (h.isEmpty())
        h = defaults.value(key);
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h;
}

QString address(const QString &key, const QString &path)
{
    return host(key) + path;
}

QString messengerLink(int orderKind, const QString &buyer)
{
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(buyer));
    // Kind 0 goes through the Messenger host and kind 2 through the desktop scheme; the id is
    // encoded once for both.
    if (orderKind == 0)
        return address(Messenger, QStringLiteral("/msg.aw?v=2&uid=%1&site=cntaobao&s=1").arg(id));
    if (orderKind == 2)
        return QStringLiteral("tencent://message/?uin=%1").arg(id);
    return {};
}

} // namespace SiteHosts
