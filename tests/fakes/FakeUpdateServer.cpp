/*
 * Serves update files from an embedded FakeHttpServer. A key with backslashes becomes a URL path,
 * and the version list is encoded as GBK with CRLF after every line, the last one included. The
 * requested paths are read back from the server's request log. Content and routes live on m_http,
 * so a test can replace them between requests.
 */
#include "tests/fakes/FakeUpdateServer.h"
#include "platform/text/Gbk.h"

FakeUpdateServer::FakeUpdateServer(QObject *parent) : QObject(parent) {}

QString FakeUpdateServer::baseUrl() const
{
    QString url = m_http.url(QStringLiteral("/")).toString();
    url.chop(1);
    return url;
}

QString FakeUpdateServer::pathOf(const QString &key)
{
    // "WBQ\\Quillon" becomes "/WBQ/Quillon".
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QLatin1Char('/') + path;
}

QByteArray FakeUpdateServer::versionListBytes(const QStringList &lines)
{
    return Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void FakeUpdateServer::setVersionList(const QStringList &lines)
{
    m_http.setContent(QStringLiteral("/WBQ/LiveUpInfo.txt"), versionListBytes(lines), "text/plain");
}

void FakeUpdateServer::setFile(const QString &key, const QByteArray &body, const QByteArray &contentType)
{
    m_http.setContent(pathOf(key), body, contentType);
}

void FakeUpdateServer::setResponse(const QString &key, const FakeHttpServer::Response &response)
{
    // The response is captured by value, so every request to this path gets the same answer,
    // switches included.
    m_http.route(pathOf(key), [response](const FakeHttpServer::Request &) { return response; });
}

QStringList FakeUpdateServer::requestedPaths() const
{
    QStringList paths;
    for (const auto &r : m_http.requests())
        paths << QString::fromUtf8(r.path);
    return paths;
}
