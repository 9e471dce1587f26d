#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The program's HTTP client: one synchronous request at a time, waited for in a
// local event loop. Painting goes on meanwhile; clicks and keys are dropped,
// never kept for later (they would land on whatever window is in front when the
// wait ends), unless the caller lets them through to reach its stop command.
// A request has a limit on its whole time: a server that trickles its answer
// byte by byte is given up as surely as a silent one.
class HttpClient {
public:
    enum Error { NoError, InvalidUrl, HostNotFound, ConnectionRefused, Timeout, HttpStatus, FileError, NetworkError, Aborted };

    struct Response {
        int status = 0;                                  // HTTP status; 0 when no answer came
        QList<QPair<QByteArray, QByteArray>> headers;    // as received
        QByteArray body;                                 // empty for downloads into a file
        Error error = NoError;
        QString errorText;                               // for the user; empty on success
        int networkError = 0;                            // QNetworkReply::NetworkError, for callers that word errors themselves
        QByteArray reasonPhrase;                         // the status line's text

        bool ok() const { return error == NoError; }
        // No byte of the request can have reached the server (no address, no
        // connection). Any other failure may have come after the server took it.
        bool neverSent() const { return HttpClient::neverSent(error); }
        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };
    using Form = QList<QPair<QString, QString>>;

    static constexpr int DefaultTimeoutMs = 30000;
    // The failure leaves no doubt that the server never saw the request.
    static bool neverSent(Error e) { return e == InvalidUrl || e == HostNotFound || e == ConnectionRefused; }

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Longest time a request may take as a whole, from sending it to the last
    // byte of the answer, in milliseconds.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }
    // Longest wait without any data moving, within the whole limit; 0: none.
    void setStallTimeout(int ms) { m_stallMs = ms; }
    // Sent with every request of this client.
    void setRawHeader(const QByteArray &name, const QByteArray &value);

    // Called as the body arrives: bytes so far and the announced total (-1 when
    // unknown); once with 0 received when the headers are in.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    void setProgressHandler(Progress handler) { m_progress = std::move(handler); }
    // Lets clicks and keys through while a request waits, so a window's stop
    // button can reach abort() or the stop flag. Off by default.
    void setUserInputWhileWaiting(bool on) { m_userInput = on; }
    // A window's stop: looked at while a request waits (every 100 ms at most);
    // once it is true the request is given up and ends with Aborted. Setting
    // it lets clicks and keys through.
    void setStopFlag(const bool *stop);
    // Gives up the request in progress (from an event handler during the wait);
    // it ends with Aborted. Does nothing when no request runs.
    void abort();
    bool isBusy() const { return m_current != nullptr; }

    Response get(const QUrl &url);
    // Streams the body into the file; the file is replaced only when the whole body
    // arrived with a success status, and is left alone otherwise.
    Response getToFile(const QUrl &url, const QString &filePath);
    // application/x-www-form-urlencoded, names and values as UTF-8.
    Response postForm(const QUrl &url, const Form &fields);
    Response post(const QUrl &url, const QByteArray &body, const QByteArray &contentType);

    // The encoded form body as postForm sends it.
    static QByteArray formBody(const Form &fields);

private:
    Response run(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                 const QByteArray &contentType, QIODevice *sink);
    QNetworkAccessManager &manager();

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    int m_timeoutMs = DefaultTimeoutMs;
    int m_stallMs = 0;
    const bool *m_stop = nullptr;
    Progress m_progress;
    bool m_userInput = false;
    QNetworkReply *m_current = nullptr;
    bool m_aborted = false;
};
