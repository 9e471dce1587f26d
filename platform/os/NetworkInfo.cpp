/*
 * Builds the workstation facts for the log. Adapter addresses are read as text from each adapter's
 * "address" file, and the host name and IPv4 address come from Qt's host and interface queries.
 * Unreadable or unusable entries are skipped silently.
 */
#include "platform/os/NetworkInfo.h"
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStringList>

QString NetworkInfo::macAddresses(const QString &sysClassNet)
{
    const QDir root(sysClassNet);
    QStringList out;
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (name == QLatin1String("lo"))
            continue;
        QFile f(root.filePath(name + QStringLiteral("/address")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Example: "aa:bb:cc:dd:ee:ff" becomes "AABBCCDDEEFF"; an address of any other length
        // fails the 12-digit check below.
        QString hex = QString::fromLatin1(f.readAll()).trimmed().remove(QLatin1Char(':')).toUpper();
        // Only Ethernet-style 6-byte addresses have the form the log keeps.
        static const QRegularExpression sixBytes(QStringLiteral("^[0-9A-F]{12}$"));
        if (!sixBytes.match(hex).hasMatch() || hex == QLatin1String("000000000000"))
            continue;
        out << hex;
    }
    return out.join(QLatin1Char(';'));
}

QString NetworkInfo::hostName()
{
    return QHostInfo::localHostName();
}

QString NetworkInfo::firstIPv4Address()
{
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        // Interfaces that are down or loopback are passed over, and the first IPv4 address in Qt's
        // interface order wins.
        if (!(iface.flags() & QNetworkInterface::IsUp) || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a.toString();
        }
    }
    return {};
}
