#include "tests/fakes/FakeGateway.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray errorXml(int code, const QByteArray &msg, const QByteArray &subMsg)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>" + QByteArray::number(code)
        + "</code><msg>" + msg + "</msg><sub_msg>" + subMsg + "</sub_msg></error_response>";
}

// Form decoding: '+' is a blank, %XX a byte; the bytes must be UTF-8.
QString decodeFormPart(QByteArray part, bool *utf8)
{
    part.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(part);
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString s = dec(bytes);
    if (dec.hasError())
        *utf8 = false;
    return s;
}

} // namespace

QByteArray FakeGateway::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString FakeGateway::Request::field(const QString &name) const
{
    for (const auto &f : form) {
        if (f.first == name)
            return f.second;
    }
    return {};
}

bool FakeGateway::Request::hasField(const QString &name) const
{
    return std::any_of(form.begin(), form.end(), [&](const auto &f) { return f.first == name; });
}

FakeGateway::FakeGateway(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            s->setParent(this);
            m_buffers.insert(s, {});
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_buffers.remove(s);
                s->deleteLater();
            });
        }
    });
}

FakeGateway::~FakeGateway() = default;

bool FakeGateway::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeGateway::port() const
{
    return m_server->serverPort();
}

QUrl FakeGateway::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void FakeGateway::loadRecordedAnswers()
{
    const QDir dir(QStringLiteral(QN_FAKE_ANSWERS_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("taobao.*.xml")}, QDir::Files)) {
        QString method = name;
        method.chop(4);
        setAnswer(method, recordedAnswer(name));
    }
}

QByteArray FakeGateway::recordedAnswer(const QString &fileName)
{
    QFile f(QStringLiteral(QN_FAKE_ANSWERS_DIR "/") + fileName);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("FakeGateway: no recorded answer %s", qPrintable(fileName));
    return f.readAll();
}

void FakeGateway::setRoute(const QString &path, const QByteArray &body, int status, const QByteArray &contentType)
{
    m_routes.insert(path, Route{body, status, contentType});
}

QString FakeGateway::signatureOf(const QList<QPair<QString, QString>> &form, const QString &secret)
{
    QList<QPair<QString, QString>> sorted;
    for (const auto &f : form) {
        if (f.first != QLatin1String("sign"))
            sorted.append(f);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString s = secret;
    for (const auto &f : sorted)
        s += f.first + f.second;
    s += secret;
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

void FakeGateway::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    Request r;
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
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            chunked = true;
    }
    if (buf.size() < headEnd + 4 + length)
        return;   // the body is still on its way
    r.body = buf.mid(headEnd + 4, length);
    buf.clear();
    if (chunked) {
        reply(socket, 400, "text/plain", "chunked bodies are not understood here");
        return;
    }
    handle(socket, r);
}

void FakeGateway::handle(QTcpSocket *socket, Request r)
{
    const bool api = r.path == apiPath().toLatin1() && r.verb == "POST";
    if (api) {
        for (const QByteArray &pair : r.body.split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            const QByteArray name = eq < 0 ? pair : pair.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            r.form.append({decodeFormPart(name, &r.formUtf8), decodeFormPart(value, &r.formUtf8)});
        }
        r.apiMethod = r.field(QStringLiteral("method"));
        r.signatureValid = r.hasField(QStringLiteral("sign"))
            && r.field(QStringLiteral("sign")) == signatureOf(r.form, m_secret);
    }
    m_requests.append(r);
    emit requestReceived();

    if (m_stall)
        return;
    if (!m_rawReply.isEmpty()) {
        socket->write(m_rawReply);
        socket->disconnectFromHost();
        return;
    }
    if (api) {
        reply(socket, m_apiStatus, "text/xml;charset=UTF-8", apiAnswer(r));
        return;
    }
    const auto route = m_routes.constFind(QString::fromUtf8(r.path));
    if (route == m_routes.constEnd())
        reply(socket, 404, "text/plain", "not found");
    else
        reply(socket, route->status, route->contentType, route->body);
}

QByteArray FakeGateway::apiAnswer(const Request &r) const
{
    if (!r.formUtf8)
        return errorXml(15, "Remote service error", "form text is not UTF-8");
    if (!r.signatureValid)
        return errorXml(25, "Invalid signature", "the signature does not match");
    const auto a = m_answers.constFind(r.apiMethod);
    if (a == m_answers.constEnd())
        return errorXml(22, "Invalid method", "no such method: " + r.apiMethod.toUtf8());
    return *a;
}

void FakeGateway::reply(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}
