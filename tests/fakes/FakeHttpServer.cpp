/*
 * Serves the fakes over HTTP/1.1 on the loopback address. Each accepted socket gets a byte buffer.
 * onReadyRead fills that buffer until the head and the Content-Length body are in, parses one
 * Request and drops the buffer, so later bytes on that connection are ignored. answer logs the
 * request, picks the path's handler, the fallback or a 404, emits requestReceived and passes the
 * Response to send. send carries out the response's stall, drop, raw, cut and piece settings.
 * Request and Response hold the small parsing and building helpers the handlers use.
 */
#include "tests/fakes/FakeHttpServer.h"

#include <QEventLoop>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Only the listed codes get their usual phrase; any other status goes out with the placeholder
// phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Form decoding: '+' is a blank, %XX a byte; the bytes must be UTF-8.
QString decodeFormPart(QByteArray part, bool *utf8)
{
    // '+' becomes a blank before percent-decoding, so an encoded plus survives: "a+b%2B" decodes
    // to "a b+".
    part.replace('+', ' ');
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString s = dec(QByteArray::fromPercentEncoding(part));
    // The decoder is new for each part, so hasError reports only this part. *utf8 is only ever
    // lowered here, so one caller flag can cover many parts, and the decoded text is returned even
    // when the flag drops.
    if (dec.hasError())
        *utf8 = false;
    return s;
}

// "bytes=first-last", "bytes=first-" or "bytes=-suffix" against a body of `size`
// bytes. False when there is no single byte range to serve (the whole body goes).
bool parseRange(const QByteArray &header, qint64 size, qint64 *first, qint64 *last, bool *satisfiable)
{
    const QByteArray spec = header.trimmed();
    // Multi-range requests (a comma) and units other than bytes get false, and content() then
    // sends the full body with 200.
    if (!spec.startsWith("bytes=") || spec.contains(','))
        return false;
    const QByteArray range = spec.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    if (dash < 0)
        return false;
    const QByteArray a = range.left(dash).trimmed(), b = range.mid(dash + 1).trimmed();
    bool okA = true, okB = true;
    // A missing first number means a suffix range: on a 10-byte body "bytes=-3" gives first 7,
    // last 9. A suffix longer than the body starts at 0.
    if (a.isEmpty()) {
        const qint64 suffix = b.toLongLong(&okB);
        if (!okB || suffix <= 0)
            return false;
        *first = qMax<qint64>(0, size - suffix);
        *last = size - 1;
    } else {
        *first = a.toLongLong(&okA);
        *last = b.isEmpty() ? size - 1 : qMin(b.toLongLong(&okB), size - 1);
        // An open end, or an end past the body, is capped at size - 1, so "bytes=2-100" on 10
        // bytes gives 2..9. The order check uses the uncapped end, so "bytes=5-3" is rejected and
        // the whole body goes.
        if (!okA || !okB || *first < 0 || (!b.isEmpty() && b.toLongLong() < *first))
            return false;
    }
    *satisfiable = *first < size && size > 0;
    // A well-formed single range returns true even when *satisfiable is false. That happens when
    // the range starts at or past the end ("bytes=12-" on 10 bytes) or the body is empty, and
    // content() turns it into 416.
    return true;
}

} // namespace

// The first header of that name wins, so a repeated header yields only its first value.
QByteArray FakeHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QByteArray FakeHttpServer::Request::cookie(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Every Cookie header is searched, each split on ';'. The name is compared after trimming
        // but case-sensitively, and a pair with nothing before '=' is skipped.
        for (const QByteArray &pair : h.second.split(';')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0 && pair.left(eq).trimmed() == name)
                return pair.mid(eq + 1).trimmed();
        }
    }
    return {};
}

QString FakeHttpServer::Request::queryItem(const QString &name) const
{
    // The raw query is parsed again on each call.
    return QUrlQuery(QString::fromUtf8(query)).queryItemValue(name, QUrl::FullyDecoded);
}

QList<QPair<QString, QString>> FakeHttpServer::Request::formFields(bool *utf8) const
{
    bool ok = true;
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        // Empty pieces, from "a=1&&b=2" or a trailing '&', are skipped. A piece without '='
        // becomes a field with an empty value.
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // Name and value report into the same flag, so *utf8 ends false if any part of any field
        // was not valid UTF-8.
        fields.append({decodeFormPart(eq < 0 ? pair : pair.left(eq), &ok),
                       decodeFormPart(eq < 0 ? QByteArray() : pair.mid(eq + 1), &ok)});
    }
    if (utf8)
        *utf8 = ok;
    return fields;
}

FakeHttpServer::Response &FakeHttpServer::Response::header(const QByteArray &name, const QByteArray &value)
{
    // Headers are appended, not replaced: two calls with one name send both lines.
    headers.append({name, value});
    return *this;
}

FakeHttpServer::Response &FakeHttpServer::Response::setCookie(const QByteArray &name, const QByteArray &value,
                                                               const QByteArray &attributes)
{
    // Empty attributes leave out the "; " separator, giving a bare "name=value".
    return header("Set-Cookie", name + '=' + value + (attributes.isEmpty() ? QByteArray() : "; " + attributes));
}

FakeHttpServer::Response FakeHttpServer::Response::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    Response r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

FakeHttpServer::Response FakeHttpServer::Response::redirect(const QByteArray &location, int status)
{
    // The body is empty and the content type stays the text default; only Location points onward.
    Response r = text({}, status);
    return r.header("Location", location);
}

FakeHttpServer::Response FakeHttpServer::Response::notFound()
{
    return text("not found", 404, "text/plain");
}

FakeHttpServer::Response FakeHttpServer::Response::content(const Request &request, const QByteArray &body,
                                                           const QByteArray &contentType)
{
    Response r = text(body, 200, contentType);
    // Accept-Ranges is set before the range check, so the 200 and the 206 both carry it. The 416
    // branch replaces r and loses it.
    r.header("Accept-Ranges", "bytes");
    const QByteArray range = request.header("Range");
    qint64 first = 0, last = 0;
    bool satisfiable = false;
    // With no Range header, or one parseRange rejects, the whole body goes with 200.
    if (range.isEmpty() || !parseRange(range, body.size(), &first, &last, &satisfiable))
        return r;
    if (!satisfiable) {
        r = text({}, 416, contentType);
        return r.header("Content-Range", "bytes */" + QByteArray::number(body.size()));
    }
    r.status = 206;
    // last is inclusive, hence the + 1: "bytes=2-4" on 10 bytes sends 3 bytes with "bytes 2-4/10".
    r.body = body.mid(first, last - first + 1);
    return r.header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                         + QByteArray::number(body.size()));
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections can queue before the signal is handled, so the loop drains them all.
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            // Parenting each socket to the server frees any sockets still open when the server is
            // destroyed.
            s->setParent(this);
            m_buffers.insert(s, {});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Removing the buffer also makes any later onReadyRead for this socket return at
                // once. deleteLater keeps the socket alive until the signal handler has returned.
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen()
{
    // Port 0 lets the system choose a free port, which port() reads back.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeHttpServer::route(const QString &path, Handler handler)
{
    m_routes.insert(path, std::move(handler));
}

void FakeHttpServer::setContent(const QString &path, const QByteArray &body, const QByteArray &contentType)
{
    route(path, [body, contentType](const Request &r) { return Response::content(r, body, contentType); });
}

void FakeHttpServer::setRedirect(const QString &path, const QByteArray &location, int status)
{
    route(path, [location, status](const Request &) { return Response::redirect(location, status); });
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    // When enough requests are already logged, this returns without entering the event loop.
    if (m_requests.size() >= count)
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The count is checked on every requestReceived. clearRequests lowers the count, so `count` is
    // the total since the last clear.
    connect(this, &FakeHttpServer::requestReceived, &loop, [&] {
        if (m_requests.size() >= count)
            loop.quit();
    });
    timer.start(timeoutMs);
    // The local loop also runs the sockets, so the client under test is served while the test
    // waits; the timer bounds the wait.
    loop.exec();
    return m_requests.size() >= count;
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket)
{
    const auto pending = m_buffers.find(socket);
    if (pending == m_buffers.end())
        return;   // answered already: one request per connection
    QByteArray &buf = *pending;
    buf += socket->readAll();
    // The head is complete only at the first blank line. Until then the bytes stay in the buffer
    // for the next readyRead.
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request r;
    // Lines are split on '\n' and then trimmed, which also strips each '\r'.
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    r.verb = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    const qsizetype q = target.indexOf('?');
    r.path = q < 0 ? target : target.left(q);
    r.query = q < 0 ? QByteArray() : target.mid(q + 1);
    qint64 length = 0;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        // A missing or unparsable Content-Length counts as 0, so the body is taken as empty.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            chunked = true;
    }
    if (!chunked && buf.size() < headEnd + 4 + length)
        return;   // the body is still on its way
    // Bytes past Content-Length are discarded along with the buffer.
    r.body = buf.mid(headEnd + 4, length);
    // Erasing the buffer before answering makes the connection answer once, whatever arrives
    // after.
    m_buffers.erase(pending);
    if (chunked) {
        // A chunked request is answered through send directly, so it is not logged and
        // requestReceived does not fire.
        send(socket, Response::text("chunked bodies are not understood here", 400, "text/plain"));
        return;
    }
    answer(socket, r);
}

void FakeHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // The request is logged before its handler runs, so a handler reading requests() already sees
    // it.
    m_requests.append(request);
    const auto route = m_routes.constFind(QString::fromUtf8(request.path));
    // An exact match on the still percent-encoded path comes first, then the fallback, then 404;
    // the query plays no part.
    const Response response = route != m_routes.constEnd() ? (*route)(request)
                              : m_fallback                 ? m_fallback(request)
                                                           : Response::notFound();
    // Logged before the answer goes out, so a test waiting on the signal sees it.
    emit requestReceived();
    send(socket, response);
}

void FakeHttpServer::send(QTcpSocket *socket, const Response &response)
{
    // The settings are checked in this order: stall before drop, drop before raw, raw before a
    // normal answer. A stalled socket stays open until the client closes it.
    if (response.stall)
        return;
    if (response.drop) {
        socket->disconnectFromHost();
        return;
    }
    if (!response.raw.isEmpty()) {
        socket->write(response.raw);
        socket->disconnectFromHost();
        return;
    }
    // Every answer ends with Connection: close, matching one request per connection.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    // With noLength, only the close tells the client where the body ends. Otherwise the length is
    // that of the full body even when cutAfter shortens what is sent, so a cut answer is visibly
    // short.
    if (!response.noLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    const QByteArray body = response.cutAfter >= 0 ? response.body.left(response.cutAfter) : response.body;
    // Without pieces, head and body go out in one write and the socket closes after it.
    if (response.pieceBytes <= 0) {
        socket->write(head + body);
        socket->disconnectFromHost();
        return;
    }
    // The head goes out at once; only the body trickles.
    socket->write(head);
    sendPieces(socket, body, response.pieceBytes, response.pieceDelayMs);
}

void FakeHttpServer::sendPieces(QTcpSocket *socket, QByteArray rest, int pieceBytes, int delayMs)
{
    // An empty rest closes the connection, which also ends a trickle one delay after its last
    // piece.
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(rest.left(pieceBytes));
    socket->flush();
    // The socket can be deleted between pieces after the client disconnects. QPointer turns that
    // into a null check, and the timer's context is the server, so it cannot fire after the server
    // is gone.
    QPointer<QTcpSocket> alive(socket);
    // Example: a 5-byte body in 2-byte pieces writes 2, 2 and then 1 byte, each delayMs apart, and
    // the socket closes delayMs after the last piece.
    QTimer::singleShot(delayMs, this, [this, alive, rest = rest.mid(pieceBytes), pieceBytes, delayMs] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            sendPieces(alive, rest, pieceBytes, delayMs);
    });
}
