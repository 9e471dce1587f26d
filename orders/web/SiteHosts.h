#pragma once
#include <QString>

// The shop platforms' hosts: keys of Setting.INI [USER SETTING], each defaulting
// to the platform's real host. Read at each use, so a changed setting counts at once.
namespace SiteHosts {
inline const QString Seller = QStringLiteral("SellerHost");        // main platform's seller pages
inline const QString Login = QStringLiteral("LoginHost");          // its encrypted login host
inline const QString Trade = QStringLiteral("TradeHost");          // memo pages
inline const QString Paipai = QStringLiteral("PaipaiHost");        // second platform
inline const QString Youa = QStringLiteral("YouaHost");            // third platform
inline const QString Messenger = QStringLiteral("MessengerHost");  // the messenger page
inline const QString OpenPlatform = QStringLiteral("OpenPlatformHost");   // open platform's developer home
inline const QString Container = QStringLiteral("ContainerHost");         // its authorisation container
inline const QString Logistics = QStringLiteral("LogisticsHost");  // the consign pages

// The host of a key, without a trailing "/".
QString host(const QString &key);
// Pages on the other platforms that both browser tabs open.
inline const QString PaipaiLoginPath = QStringLiteral("/cgi-bin/login_entry?PTAG=20060.1.4");
inline const QString YouaOrdersPath = QStringLiteral("/order/0/seller/0/all");

// host(key) + path.
QString address(const QString &key, const QString &path);
// The messenger link of a buyer: kind 0 the platform's messenger page, kind 2 the
// desktop messenger; empty for other kinds. The buyer id is percent-encoded.
QString messengerLink(int orderKind, const QString &buyer);
}
