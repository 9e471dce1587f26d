/*
 * Sends one request at a time through a QNetworkAccessManager made on first use, and waits for it
 * in a local event loop inside run(), which get, getToFile, postForm and post all go through.
 * run() checks the URL and adds the client's headers. A body sent with any verb but GET goes in a
 * device that can be read only once. It then starts a timer for the whole request, an optional
 * silence timer that each progress signal restarts, and a 100 ms check of the stop flag. While it
 * waits, an event filter drops user input unless the caller lets it through. When the reply ends,
 * the flags set by the timers, abort() and the sink choose the Error, in a fixed order.
 */
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

namespace {

// A request body that can be read once. QNetworkAccessManager sends a request
// again by itself when the connection closes before the answer; for a body it
// cannot rewind it gives up instead (ContentReSendError). A post may have
// changed something on the server already, so it must never go out twice
// unless the caller sends it again.
class OneShotBody : public QIODevice {
public:
    // Opened at once, so it can be read as soon as it is handed to the manager.
    explicit OneShotBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    // The unread part of m_data plus anything QIODevice already holds in its own buffer; e.g. 10
    // bytes with 4 read out and none buffered gives 6.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // What is left, capped at maxSize: with 10 bytes, m_pos 8 and maxSize 4, two bytes are
        // copied.
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_pos);
        // -1 tells the reader the body is done; 0 comes back only when maxSize is 0 and bytes
        // remain.
        if (n <= 0)
            return m_pos >= m_data.size() ? -1 : 0;
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Clicks and keys while a request waits go nowhere. Held back until the wait
// ends, they would act on whatever is under the mouse then: another window, or
// the button that took the place of the one clicked.
class InputDropped : public QObject {
protected:
    // Returning true swallows the event before any widget sees it; every other type, such as
    // painting, timers and network events, passes on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // Accepting the override keeps Qt from running a shortcut for the key; the key press that
        // follows is then dropped below.
        case QEvent::ShortcutOverride:
            event->accept();   // no shortcut either
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

// For example, 404 with the phrase "Not Found" gives the message ending in "404 Not Found"; an
// empty phrase leaves just the number.
QString statusText(int status, const QByteArray &reason)
{
    QString t = QStringLiteral("服务器返回错误：%1").arg(status);
    if (!reason.isEmpty())
        t += QLatin1Char(' ') + QString::fromLatin1(reason);
    return t;
}

} // namespace

// The first header whose name matches in any case wins; later headers of the same name are not
// looked at.
QByteArray HttpClient::Response::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

// A header already set under any case of the name keeps its first spelling and place and takes the
// new value; run() applies them in this order.
void HttpClient::setRawHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

// A client that never sends makes no manager; once made, it serves every later request.
QNetworkAccessManager &HttpClient::manager()
{
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();
    return *m_manager;
}

// Pairs are joined with '&' in the order given, names and values percent-encoded as UTF-8: ("a","1
// 2"),("b","&") gives "a=1%202&b=%26"; an empty form gives an empty body.
QByteArray HttpClient::formBody(const Form &fields)
{
    QByteArray body;
    for (const auto &f : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return body;
}

// A stop flag needs a click to set it, so input is let through; passing null leaves m_userInput as
// it was.
void HttpClient::setStopFlag(const bool *stop)
{
    m_stop = stop;
    if (stop)
        m_userInput = true;
}

void HttpClient::abort()
{
    if (!m_current)
        return;
    // run() checks m_aborted first when it names the outcome, so Aborted wins over a timeout or a
    // status.
    m_aborted = true;
    m_current->abort();
}

HttpClient::Response HttpClient::get(const QUrl &url)
{
    return run("GET", url, {}, {}, nullptr);
}

HttpClient::Response HttpClient::getToFile(const QUrl &url, const QString &filePath)
{
    // QSaveFile writes beside the file and replaces it only on commit(); cancelWriting() drops
    // what came, leaving the old file.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        Response r;
        r.error = FileError;
        r.errorText = QStringLiteral("无法写入文件：%1").arg(filePath);
        return r;
    }
    Response r = run("GET", url, {}, {}, &file);
    if (!r.ok()) {
        file.cancelWriting();
        return r;
    }
    // Even after the whole body arrived, the commit can fail; status and headers stay in the
    // result, marked FileError.
    if (!file.commit()) {
        r.error = FileError;
        r.errorText = QStringLiteral("无法写入文件：%1").arg(filePath);
    }
    return r;
}

HttpClient::Response HttpClient::postForm(const QUrl &url, const Form &fields)
{
    return run("POST", url, formBody(fields), "application/x-www-form-urlencoded; charset=utf-8", nullptr);
}

HttpClient::Response HttpClient::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType)
{
    return run("POST", url, body, contentType, nullptr);
}

HttpClient::Response HttpClient::run(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                     const QByteArray &contentType, QIODevice *sink)
{
    Response r;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        r.error = InvalidUrl;
        r.errorText = QStringLiteral("网址无效：%1").arg(url.toString());
        return r;
    }
    // Without an application object there is no event loop to wait in.
    if (!QCoreApplication::instance()) {
        r.error = NetworkError;
        r.errorText = QStringLiteral("网络出错：程序未初始化");
        return r;
    }

    QNetworkRequest request(url);
    for (const auto &h : m_headers)
        request.setRawHeader(h.first, h.second);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);

    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = manager().sendCustomRequest(request, verb, body);
    } else {
        // Unbuffered, so the manager keeps no copy to send again; the body lives as long as the reply.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        // A sequential device has no size the manager could ask for, so the length is set from the
        // bytes.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        auto *once = new OneShotBody(body);
        reply = manager().sendCustomRequest(request, verb, once);
        // Parented only now because the reply did not exist before; the body is then deleted with
        // the reply.
        once->setParent(reply);
    }
    QEventLoop loop;
    QTimer whole, silence, stopWatch;
    whole.setSingleShot(true);
    silence.setSingleShot(true);
    bool timedOut = false;
    bool wholeLimit = false;
    bool sinkFailed = false;
    // timedOut is set before the abort, so the outcome reads as Timeout rather than the cancel
    // that abort() causes.
    auto giveUp = [&] {
        timedOut = true;
        reply->abort();
    };
    // wholeLimit tells the whole-time limit from the silence limit; with a status it selects the
    // too-slow message.
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        wholeLimit = true;
        giveUp();
    });
    QObject::connect(&silence, &QTimer::timeout, &loop, giveUp);
    // With m_stallMs 0 the silence timer never starts, and only the whole limit applies.
    auto alive = [&] {
        if (m_stallMs > 0)
            silence.start(m_stallMs);
    };
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (m_stop && *m_stop)
            abort();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        alive();
        if (m_progress)
            m_progress(received, total);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        alive();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (m_progress)
            m_progress(0, length.isValid() ? length.toLongLong() : -1);
    });
    // With a sink the body goes to it piece by piece and is not held in memory; a failed write
    // aborts the download instead of letting it run on.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        alive();
        if (sink && sink->write(reply->readAll()) < 0) {
            sinkFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A limit of 0 or less becomes 1 ms, so the timer always starts and no setting lets a request
    // wait without end.
    whole.start(qMax(1, m_timeoutMs));
    alive();
    // abort() reaches the reply through m_current; the previous request's m_aborted is cleared.
    m_current = reply;
    m_aborted = false;
    // A flag already true gives the request up before the wait begins.
    if (m_stop) {
        stopWatch.start(100);
        if (*m_stop)
            abort();
    }
    {
        // The filter is removed when it is destroyed at the end of this block, which ends the
        // dropping of input.
        InputDropped dropped;
        // Input events go to the application's thread, so the filter is installed only when
        // waiting there.
        if (!m_userInput && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::instance()->installEventFilter(&dropped);
        // A quit of the program ends every event loop: the request goes with it.
        while (!reply->isFinished()) {
            // When exec() returns with the reply still running, the reply is aborted and waited
            // for again, so it is never read while still running.
            loop.exec();
            if (!reply->isFinished())
                abort();
        }
    }
    // From here abort() and isBusy() see no request.
    m_current = nullptr;
    whole.stop();
    silence.stop();
    stopWatch.stop();

    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.headers = reply->rawHeaderPairs();
    // Bytes that arrived after the last readyRead; a closed reply, as after an abort, gives none.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!sink)
        r.body = rest;
    else if (!rest.isEmpty() && sink->write(rest) < 0)
        sinkFailed = true;

    QNetworkReply::NetworkError e = reply->error();
    // Qt at times takes the close that ends an answer without a length for a
    // lost connection and wants to send the request again, which a post here
    // refuses. The answer had come: it is all that arrived before the close.
    const bool closeEnded = r.status != 0 && reply->rawHeader("Content-Length").isEmpty()
                            && !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (e == QNetworkReply::ContentReSendError && closeEnded)
        e = QNetworkReply::NoError;
    r.networkError = e;
    r.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // Order: abort, whole limit with a status, other timeouts, sink failure, status 400 or above,
    // then network errors; a 500 whose body came too slowly is a Timeout.
    if (m_aborted) {
        r.error = Aborted;
        r.errorText = QStringLiteral("请求已被中止");
    } else if (timedOut && wholeLimit && r.status != 0) {
        // The server answered, only not whole within the limit.
        r.error = Timeout;
        // Milliseconds rounded up to seconds: 30000 gives 30, 1500 gives 2.
        r.errorText = QStringLiteral("服务器回答太慢，%1 秒内没有传完").arg((m_timeoutMs + 999) / 1000);
    } else if (timedOut) {
        r.error = Timeout;
        r.errorText = QStringLiteral("连接超时，服务器没有响应");
    } else if (sinkFailed) {
        r.error = FileError;
        r.errorText = QStringLiteral("无法写入文件");
    } else if (r.status >= 400) {
        r.error = HttpStatus;
        r.errorText = statusText(r.status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    } else if (e == QNetworkReply::ConnectionRefusedError) {
        r.error = ConnectionRefused;
        r.errorText = QStringLiteral("无法连接服务器：连接被拒绝");
    } else if (e == QNetworkReply::HostNotFoundError) {
        r.error = HostNotFound;
        r.errorText = QStringLiteral("找不到服务器：%1").arg(url.host());
    } else if (e == QNetworkReply::ProtocolUnknownError) {
        // Only a redirect can lead to a scheme this client does not speak.
        r.error = NetworkError;
        // The Location header names where the redirect led; without one the reply's own URL is
        // shown.
        const QByteArray location = reply->rawHeader("Location");
        r.errorText = QStringLiteral("服务器把请求转到了不支持的网址：%1")
                          .arg(location.isEmpty() ? reply->url().toString() : QString::fromUtf8(location));
    } else if (e == QNetworkReply::ContentReSendError) {
        r.error = NetworkError;
        // With status 0 the connection dropped before any answer; otherwise an answer of known
        // length was cut off, since close-ended answers were cleared above.
        r.errorText = r.status == 0 ? QStringLiteral("网络出错：连接在服务器回答之前断开")
                                    : QStringLiteral("网络出错：服务器的回答中途中断");
    } else if (e != QNetworkReply::NoError) {
        r.error = NetworkError;
        r.errorText = QStringLiteral("网络出错：%1").arg(reply->errorString());
    } else if (r.status == 0) {
        // No error and no status means no HTTP answer came; so a result without error always has a
        // status.
        r.error = NetworkError;
        r.errorText = QStringLiteral("网络出错：服务器没有回答");
    }
    // The reply and its OneShotBody child go once control is back in an event loop.
    reply->deleteLater();
    return r;
}
