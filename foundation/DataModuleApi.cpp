/*
 * Opens the account table filtered by app key or by seller, and reads page counts and error
 * messages out of API XML replies. Both openers close ADOApiKey, replace its SQL with the shared
 * select plus their own WHERE clause and reopen it, so any earlier cursor position is lost. The
 * two parsers pull tagged values out with length-limited mid-text extraction.
 */
#include "foundation/DataModule.h"
#include "foundation/TextExtract.h"
#include "platform/db/Sql.h"

namespace {
const QString ApiKeySelect = QStringLiteral("SELECT UserName, AppKey, AppSecret, SessionKey\nFROM [Account]");
}

void TDM::OpenApiKeyByAppKey(const QString &appKey)
{
    ADOApiKey.close();
    QString sql = ApiKeySelect;
    // An empty app key adds no WHERE clause, so every account row is opened.
    if (!appKey.isEmpty())
        sql += QStringLiteral("\nWHERE (AppKey = ") + Sql::quote(appKey) + QLatin1Char(')');
    ADOApiKey.setSql(sql);
    ADOApiKey.open();
}

void TDM::OpenApiKeyBySeller(const QString &sellerName)
{
    ADOApiKey.close();
    // Rows with an empty AppKey are left out, so only accounts with a key for that user name are
    // opened.
    ADOApiKey.setSql(ApiKeySelect + QStringLiteral("\nWHERE (AppKey<>") + Sql::quote(QString())
                     + QStringLiteral(")\nAND (UserName = ") + Sql::quote(sellerName) + QLatin1Char(')'));
    ADOApiKey.open();
}

int TDM::GetApiPageCount(const QString &xml, int pageSize, int &total)
{
    bool ok = false;
    const int t = GetMidText(xml, 10, QStringLiteral("<total_results>"), QStringLiteral("</total_results>")).toInt(&ok);
    // A missing or non-numeric total, a page size of zero or less, or a negative total returns 0
    // and leaves total unchanged.
    if (!ok || pageSize <= 0 || t < 0)
        return 0;
    total = t;
    // Ceiling division done in 64 bits so a total near the int limit cannot overflow: 45 results
    // at 20 per page give (45 + 19) / 20 = 3.
    return int((qint64(t) + pageSize - 1) / pageSize);
}

bool TDM::GetApiError(const QString &xml, QString &msg)
{
    const GbkString e = TextExtract::getMidText(GbkString::fromUnicode(xml), 500,
                                                GbkString::fromUnicode(QStringLiteral("<error_response>")),
                                                GbkString::fromUnicode(QStringLiteral("</error_response>")));
    auto tag = [&e](const char *name, int maxLen) {
        const QByteArray n(name);
        return TextExtract::getMidText(e, maxLen, GbkString("<" + n + ">"), GbkString("</" + n + ">")).toUnicode();
    };
    const QString code = tag("code", 20);
    // msg and sub_msg are joined with no separator.
    const QString text = tag("msg", 50) + tag("sub_msg", 50);
    msg.clear();
    if (!text.isEmpty())
        msg = QStringLiteral("API返回错误:") + text;
    if (!code.isEmpty())
        msg += QStringLiteral(" 错误代号:") + code;
    // True when either text or a code was found; a code alone gives a message that starts with the
    // code label.
    return !msg.isEmpty();
}
