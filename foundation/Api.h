#pragma once
#include "platform/net/HttpClient.h"
#include <QList>
#include <QPair>
#include <QString>

// Setting.INI, section USER SETTING: the address of the shop platform's open-API
// gateway (http or https).
namespace ApiSettings {
inline const QString GatewayKey = QStringLiteral("ApiGateway");
inline const QString DefaultGateway = QStringLiteral("http://gw.api.taobao.com/router/rest");
}
QString ApiGatewayAddress();   // read at each call

// One call of the shop platform's open REST API: created for a method, given its
// parameters, signed with the keys of the account DM->ADOApiKey stands on and
// posted. Execute returns the dump: method, request line, seller line, answer.
class TApi {
public:
    using Params = QList<QPair<QString, QString>>;

    explicit TApi(const QString &method);

    // A blank value is ignored; a name set twice keeps its place and takes the new value.
    void AddParam(const QString &name, const QString &value);
    // Signs the parameters as they will be sent ("sign" itself excepted): MD5 of
    // secret + name1 + value1 + ... + secret, 32 upper-case hex digits; query gets
    // "&name=value..." in the same (name) order.
    void Sign(QString &sign, const QString &secret, QString &query) const;
    // Posts; result is empty after a network failure or an answer cut short,
    // which has been reported to the user unless the caller words it itself
    // (setReportFailures(false)).
    void Execute(QString &result);
    void setReportFailures(bool on) { m_reportFailures = on; }
    // What kept the last Execute from an answer; NoError when one came.
    HttpClient::Error failure() const { return m_failure; }
    // The HTTP status of the last answer; 0 when none came.
    int httpStatus() const { return m_httpStatus; }
    // Whether the last answer came with an empty body (the dump holds the request all the same).
    bool answerEmpty() const { return m_answerEmpty; }
    // Whether the last answer's document ended before it closed (the connection
    // was cut mid-answer): failure() NetworkError, and no part of it is returned.
    bool answerCut() const { return m_answerCut; }
    // What the user is told of the last failure (empty after a stop or success).
    QString failureText() const { return m_failureText; }

    QString method() const { return m_method; }
    QString param(const QString &name) const;
    const Params &params() const { return m_params; }   // in the order they are posted
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // A run's stop (停止): while the call waits, the window keeps taking clicks
    // and keys, and once `*stop` is true the call is given up within a moment,
    // failure() Aborted, and nothing is reported for it.
    void setStop(const bool *stop) { m_stop = stop; }

    // The dump's request line shows this in place of the session key and the signature.
    static QString maskText() { return QStringLiteral("******"); }

private:
    Params sortedParams() const;

    QString m_method;
    Params m_params;
    int m_timeoutMs;
    const bool *m_stop = nullptr;
    bool m_reportFailures = true;
    HttpClient::Error m_failure = HttpClient::NoError;
    int m_httpStatus = 0;
    bool m_answerEmpty = false;
    bool m_answerCut = false;
    QString m_failureText;
};
