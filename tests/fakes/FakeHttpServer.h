#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

// The one small web server the fakes stand on: HTTP/1.1 on 127.0.0.1 at an
// ephemeral port, one request per connection. Each path has a handler that
// turns the request into a response; the response also says how it travels
// (at once, in slow pieces, cut short, never). It runs in the test's thread:
// the client's local event loop drives it.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray verb;
        QByteArray path;       // without the query, still percent-encoded
        QByteArray query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;      // case-insensitive; empty when absent
        QByteArray cookie(const QByteArray &name) const;      // from the Cookie header
        QString queryItem(const QString &name) const;         // decoded; empty when absent
        // Form fields of an url-encoded body ('+' is a blank), in body order.
        QList<QPair<QString, QString>> formFields(bool *utf8 = nullptr) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;   // written after Content-Type
        QByteArray body;

        bool stall = false;       // the request is read and logged, but never answered
        bool drop = false;        // the request is read and logged, then the connection closes unanswered
        QByteArray raw;           // written as it stands instead of an HTTP answer
        int pieceBytes = 0;       // > 0: the body goes out in pieces of this size...
        int pieceDelayMs = 0;     // ...this far apart
        qint64 cutAfter = -1;     // >= 0: the connection closes after this many body bytes
        bool noLength = false;    // no Content-Length: the body ends where the connection closes

        Response &header(const QByteArray &name, const QByteArray &value);
        // Set-Cookie; attributes such as "Path=/; HttpOnly" as given.
        Response &setCookie(const QByteArray &name, const QByteArray &value, const QByteArray &attributes = "Path=/");

        static Response text(const QByteArray &body, int status = 200,
                             const QByteArray &contentType = "text/html; charset=utf-8");
        static Response redirect(const QByteArray &location, int status = 302);
        static Response notFound();
        // The body, or the part a Range header asks for (206 with Content-Range;
        // 416 when the range lies outside). Accept-Ranges says ranges are served.
        static Response content(const Request &request, const QByteArray &body,
                                const QByteArray &contentType = "application/octet-stream");
    };

    using Handler = std::function<Response(const Request &)>;

    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool listen();
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // A handler for every verb on this exact path (query left aside); a later
    // call replaces the earlier one.
    void route(const QString &path, Handler handler);
    // Shorthands: fixed content (ranges served), a redirect.
    void setContent(const QString &path, const QByteArray &body,
                    const QByteArray &contentType = "application/octet-stream");
    void setRedirect(const QString &path, const QByteArray &location, int status = 302);
    // Paths without a route; 404 unless set.
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }
    // Waits (events running) until `count` requests are logged in all; false on time-out.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const Response &response);
    void sendPieces(QTcpSocket *socket, QByteArray rest, int pieceBytes, int delayMs);

    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, Handler> m_routes;
    Handler m_fallback;
    QList<Request> m_requests;
};
