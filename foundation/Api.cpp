/*
 * Builds and sends a signed call to the platform gateway. The constructor adds the common
 * parameters, taking key and session from the account row in DM->ADOApiKey. Execute signs the
 * sorted parameters as MD5 of secret, name-value pairs and secret again, then adds the signature
 * and posts the form. It records the failure state, and on success returns a dump of the method, a
 * masked request line, the seller name and the body. With isSaveWeb set it also writes that dump
 * to a file and copies the request line to the clipboard.
 */
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpClient.h"
#include "platform/text/XmlReader.h"
#include "foundation/Prompt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>

namespace {

QString apiKeyField(const char *name)
{
    // Without an open, non-empty key row every field reads as empty, and AddParam then leaves that
    // parameter out.
    if (!DM || !DM->ADOApiKey.isActive() || DM->ADOApiKey.isEmpty())
        return {};
    const QString value = DM->ADOApiKey.fieldByName(QLatin1String(name)).asString();
    // The one place the account's secrets are deciphered: to sign and send a call.
    const QLatin1String n(name);
    if (n == QLatin1String("AppSecret") || n == QLatin1String("SessionKey"))
        return DecipherSecret(value);
    return value;
}

// An XML answer whose connection closed before its document did: without a
// length the client cannot tell, and its first trades would pass for all.
bool cutShort(const QByteArray &body)
{
    if (!body.trimmed().startsWith('<'))
        return false;
    XmlReader xml(body);
    while (!xml.atEnd())
        xml.readNext();
    return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
}

} // namespace

QString ApiGatewayAddress()
{
    const QString v = IniFile(SettingFilePath()).readString(SettingKeys::UserSection, ApiSettings::GatewayKey).trimmed();
    return v.isEmpty() ? ApiSettings::DefaultGateway : v;
}

TApi::TApi(const QString &method)
    : m_method(method)
    , m_timeoutMs(HttpClient::DefaultTimeoutMs)
{
    AddParam(QStringLiteral("app_key"), apiKeyField("AppKey"));
    AddParam(QStringLiteral("session"), apiKeyField("SessionKey"));
    AddParam(QStringLiteral("timestamp"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    AddParam(QStringLiteral("method"), method);
    AddParam(QStringLiteral("format"), QStringLiteral("xml"));
    AddParam(QStringLiteral("v"), QStringLiteral("2.0"));
    AddParam(QStringLiteral("sign_method"), QStringLiteral("md5"));
    AddParam(QStringLiteral("partner_id"), QStringLiteral("top-apitools"));
}

void TApi::AddParam(const QString &name, const QString &value)
{
    // A blank value leaves the parameter out altogether, and so out of the signature; a repeated
    // name overwrites in place, so each name appears once.
    if (value.trimmed().isEmpty())
        return;
    for (auto &p : m_params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

QString TApi::param(const QString &name) const
{
    for (const auto &p : m_params) {
        if (p.first == name)
            return p.second;
    }
    return {};
}

TApi::Params TApi::sortedParams() const
{
    Params sorted;
    for (const auto &p : m_params) {
        if (p.first != QLatin1String("sign"))
            sorted.append(p);
    }
    // sign is dropped because Execute adds it after signing; otherwise a second Sign would hash
    // the old signature too.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return sorted;
}

void TApi::Sign(QString &sign, const QString &secret, QString &query) const
{
    // Signed exactly as sent: whole names and values, each name once.
    QString s = secret;
    query.clear();
    for (const auto &p : sortedParams()) {
        // With secret S and parameters a=1, b=2, the hashed text is "Sa1b2S" and the query is
        // "&a=1&b=2".
        s += p.first + p.second;
        query += QLatin1Char('&') + p.first + QLatin1Char('=') + p.second;
    }
    s += secret;
    sign = QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

void TApi::Execute(QString &result)
{
    QString sign, query;
    Sign(sign, apiKeyField("AppSecret"), query);
    // Added after signing, since sortedParams skips it; it is posted with the rest.
    AddParam(QStringLiteral("sign"), sign);
    result.clear();

    const QString gateway = ApiGatewayAddress();
    HttpClient http;
    http.setTimeout(m_timeoutMs);
    http.setStopFlag(m_stop);
    const HttpClient::Response answer = http.postForm(QUrl(gateway), m_params);
    m_failure = answer.error;
    m_httpStatus = answer.status;
    // An empty body and a truncated XML body are each flagged only when the transport itself
    // succeeded.
    m_answerEmpty = answer.ok() && answer.body.trimmed().isEmpty();
    m_answerCut = answer.ok() && cutShort(answer.body);
    m_failureText.clear();
    // A cut answer is turned into a network error, so the partial body never reaches the result.
    if (m_answerCut) {
        m_failure = HttpClient::NetworkError;
        m_failureText = QStringLiteral("平台接口的应答不完整（连接在应答中途中断），无法读取。\n接口地址：%1").arg(gateway);
    } else if (!answer.ok() && answer.error != HttpClient::Aborted) {
        // The address tried, and why it failed: a wrong or missing gateway shows here.
        m_failureText = QStringLiteral("网络出错，请检查互联网连接状况！\n接口地址：%1（%2）").arg(gateway, answer.errorText);
    }
    // An aborted call sets m_failure but no text, so it returns quietly even when failures are
    // reported.
    if (m_failure != HttpClient::NoError) {
        if (m_reportFailures && !m_failureText.isEmpty())
            Prompt::error(m_failureText, QStringLiteral("提示"));
        return;
    }

    // The request line keeps the parameters readable for analysis, but neither the
    // session key nor the signature: the dump is written to files and copied around.
    QString shownQuery;
    // Built from sortedParams, so sign stays out of the listed parameters and is masked separately
    // in front of them.
    for (const auto &p : sortedParams()) {
        const bool secret = p.first == QLatin1String("session");
        shownQuery += QLatin1Char('&') + p.first + QLatin1Char('=') + (secret ? maskText() : p.second);
    }
    const QString requestLine = gateway + QStringLiteral("?sign=") + maskText() + shownQuery;
    result = m_method + QStringLiteral(";\r\n") + requestLine + QStringLiteral("\r\nSellerID:<")
        + apiKeyField("UserName") + QStringLiteral(">\r\n") + QString::fromUtf8(answer.body);

    // Only with isSaveWeb is the dump saved in the temp folder as the method name plus ".txt" and
    // the request line copied to the clipboard.
    if (SysParams.isSaveWeb) {
        TDM::WriteTextFile(result, TempPath + m_method + QStringLiteral(".txt"));
        Prompt::setClipboardText(requestLine);
    }
}
