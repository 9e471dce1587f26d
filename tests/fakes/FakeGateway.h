#pragma once
#include "tests/fakes/FakeHttpServer.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// A stand-in for the shop platform's open-API gateway, on FakeHttpServer. API
// posts to apiPath() are decoded, checked (UTF-8, signature) and answered with
// the XML set for their method; other paths answer from routes (downloads).
class FakeGateway : public QObject {
    Q_OBJECT
public:
    struct Request : FakeHttpServer::Request {
        QList<QPair<QString, QString>> form;   // decoded form fields, in body order
        bool formUtf8 = true;                  // every form name and value was valid UTF-8
        bool signatureValid = false;           // "sign" matches the configured secret
        QString apiMethod;                     // the form field "method"

        QString field(const QString &name) const;          // form field; empty when absent
        bool hasField(const QString &name) const;
    };

    explicit FakeGateway(QObject *parent = nullptr);
    ~FakeGateway() override;

    bool listen() { return m_http.listen(); }
    quint16 port() const { return m_http.port(); }
    QUrl url(const QString &path = apiPath()) const { return m_http.url(path); }
    // The server underneath, for answers the gateway has no shorthand for.
    FakeHttpServer &http() { return m_http; }
    static QString apiPath() { return QStringLiteral("/router/rest"); }

    // API answers. A post whose signature does not match the secret gets an
    // error_response; a method without an answer gets one too.
    void setSecret(const QString &secret) { m_secret = secret; }
    void setAnswer(const QString &method, const QByteArray &xml) { m_answers.insert(method, xml); }
    // An answer built from each request (pages, item ids); it wins over setAnswer.
    using Answerer = std::function<QByteArray(const Request &request)>;
    void setAnswerer(const QString &method, Answerer answerer) { m_answerers.insert(method, std::move(answerer)); }
    // Every recorded answer of tests/fakes/answers/<method>.xml.
    void loadRecordedAnswers();
    static QByteArray recordedAnswer(const QString &fileName);
    void setApiStatus(int status) { m_apiStatus = status; }

    // Other paths (downloads, update lists).
    void setRoute(const QString &path, const QByteArray &body, int status = 200,
                  const QByteArray &contentType = "application/octet-stream");

    // Requests are read and recorded, but never answered.
    void setStall(bool on) { m_stall = on; }
    // Only the API posts this says yes to are never answered (one trade of a run).
    void setStallWhen(std::function<bool(const Request &request)> when) { m_stallWhen = std::move(when); }
    // Only the API posts this says yes to are read, recorded and left without an
    // answer, their connection closed (a dropped connection).
    void setDropWhen(std::function<bool(const Request &request)> when) { m_dropWhen = std::move(when); }
    // Only the API posts this says yes to are answered with `status` (the gateway's error page).
    void setStatusWhen(int status, std::function<bool(const Request &request)> when)
    {
        m_whenStatus = status;
        m_statusWhen = std::move(when);
    }
    // Only the API posts this says yes to are answered 200 with `body` as a web
    // page (a proxy's or the gateway's own page; empty: an empty answer).
    void setPageWhen(const QByteArray &body, std::function<bool(const Request &request)> when)
    {
        m_page = body;
        m_pageWhen = std::move(when);
    }
    // The shipping methods answer as the platform does: a trade's first ship
    // request succeeds, a later one is refused ("订单状态不允许发货").
    void shipEachTradeOnce();
    // Only the API posts this says yes to are answered without Content-Length and
    // their connection closed halfway through the answer (a gateway cut off
    // mid-answer: nothing tells the client the answer is short).
    void setCutWhen(std::function<bool(const Request &request)> when) { m_cutWhen = std::move(when); }
    // Written as it stands instead of an HTTP answer.
    void setRawReply(const QByteArray &bytes) { m_rawReply = bytes; }
    // API answers, correct ones, come one byte every `everyMs` (0: at once).
    void setTrickle(int everyMs) { m_trickleMs = everyMs; }

    // taobao.trades.sold.get answered per request from `count` generated trades
    // (tid 3200000000000001 on, each with one line), paged by page_no and
    // page_size; one page may answer an error_response or never answer.
    struct SoldTrades {
        int count = 0;
        int errorPage = 0;   // 0: none
        int stallPage = 0;   // 0: none
    };
    void setSoldTrades(const SoldTrades &trades);
    static QString soldTradeId(int index);   // 0-based
    // The page_no of every trades.sold.get request, in order.
    QList<int> soldPagesRequested() const;
    // The taobao.trade.memo.update requests, in order.
    QList<Request> memoUpdates() const;

    const QList<Request> &requests() const { return m_requests; }
    // The form field `name` of every API request received, in order (a request sent twice shows twice).
    QStringList fieldOfRequests(const QString &name) const;
    Request lastRequest() const { return m_requests.isEmpty() ? Request() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    // The signature the gateway expects for these form fields ("sign" left out).
    static QString signatureOf(const QList<QPair<QString, QString>> &form, const QString &secret);

signals:
    void requestReceived();

private:
    FakeHttpServer::Response answerApi(const FakeHttpServer::Request &request);
    const Request &record(const FakeHttpServer::Request &request);
    FakeHttpServer::Response delivered(FakeHttpServer::Response response) const;
    QByteArray apiAnswer(const Request &request) const;
    FakeHttpServer::Response soldTradesAnswer(const Request &request) const;

    FakeHttpServer m_http;
    QHash<QString, QByteArray> m_answers;
    QHash<QString, Answerer> m_answerers;
    QList<Request> m_requests;
    QString m_secret;
    QByteArray m_rawReply;
    int m_apiStatus = 200;
    bool m_stall = false;
    std::function<bool(const Request &)> m_stallWhen;
    std::function<bool(const Request &)> m_dropWhen;
    std::function<bool(const Request &)> m_statusWhen;
    std::function<bool(const Request &)> m_pageWhen;
    std::function<bool(const Request &)> m_cutWhen;
    QByteArray m_page;
    int m_whenStatus = 200;
    int m_trickleMs = 0;
    std::optional<SoldTrades> m_soldTrades;
};
