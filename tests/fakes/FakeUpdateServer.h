#pragma once
#include "tests/fakes/FakeHttpServer.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// A stand-in for the update server, on FakeHttpServer: the version list under
// /WBQ/LiveUpInfo.txt and the files it names, each reachable by its key with
// "\" as "/". Files can fail, stall, arrive slowly or be cut short.
class FakeUpdateServer : public QObject {
    Q_OBJECT
public:
    explicit FakeUpdateServer(QObject *parent = nullptr);

    bool listen() { return m_http.listen(); }
    // The base address as a shop sets it: http://127.0.0.1:<port>, no trailing "/".
    QString baseUrl() const;
    FakeHttpServer &http() { return m_http; }

    // The list as its lines; served GBK with CRLF line ends.
    void setVersionList(const QStringList &lines);
    static QByteArray versionListBytes(const QStringList &lines);
    // A file by its key, e.g. "WBQ\\Quillon".
    void setFile(const QString &key, const QByteArray &body,
                 const QByteArray &contentType = "application/octet-stream");
    void setResponse(const QString &key, const FakeHttpServer::Response &response);
    static QString pathOf(const QString &key);

    // Paths requested so far, in order.
    QStringList requestedPaths() const;

private:
    FakeHttpServer m_http;
};
