#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running program per user. The first start holds a lock file for its whole
// life and listens on a local socket of the same name; a later start finds the
// lock taken, sends its message number over the socket and ends. A lock left by
// a crashed process is recognised by its dead process id and taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The main program's name: its mutex text followed by the user's login name.
    static QString programKey();
    // Another program's name: its mutex text followed by the user's login name.
    static QString keyFor(const QString &mutexName);

    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True for the first instance. Needs no application object, so a later
    // start can end before it makes one.
    bool claim();
    bool isFirst() const { return m_first; }
    // The first instance: receive messages from now on (needs the application object).
    bool listen();

    // From a later start: hands `message` to the first instance. False when no
    // instance answered within the time (it may still be starting). Plain
    // socket calls: works before any application object exists.
    bool sendMessage(int message, int timeoutMs = 2000) const;

    QString serverName() const { return m_name; }
    // In the user's runtime folder (XDG_RUNTIME_DIR), never the shared temporary one.
    QString lockFilePath() const;
    QString socketFilePath() const;

signals:
    void messageReceived(int message);

private:
    void acceptConnections();
    void readMessages(QLocalSocket *s);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_first = false;
};
