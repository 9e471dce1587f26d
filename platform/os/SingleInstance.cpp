#include "platform/os/SingleInstance.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString loginName()
{
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

// The key becomes a file name in the user's runtime folder.
QString fileSafe(const QString &key)
{
    QString out;
    for (const QChar c : key)
        out += (c.isLetterOrNumber() || QStringLiteral("{}-_.").contains(c)) ? c : QLatin1Char('_');
    return out;
}

// Lock and socket live where only this user may create files: in the shared
// temporary folder another local user could take the name first and block the start.
QString privateFolder()
{
    // Without a session's runtime folder, the user's own cache folder (Qt's
    // stand-in would be made in the shared temporary folder).
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    return cache;
}

QString socketPath(const QString &name)
{
    return QDir(privateFolder()).filePath(name);
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString SingleInstance::programKey()
{
    return keyFor(QStringLiteral("{6F21C1BD-7B23-4189-AC13-6CE7FF898437}"));
}

QString SingleInstance::keyFor(const QString &mutexName)
{
    return mutexName + QLatin1Char('-') + loginName();
}

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent), m_name(fileSafe(key))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::lockFilePath() const
{
    return socketPath(m_name) + QStringLiteral(".lock");
}

QString SingleInstance::socketFilePath() const
{
    return socketPath(m_name);
}

bool SingleInstance::claim()
{
    if (m_first)
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Held as long as we run: only a dead holder makes the lock stale.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_first = true;
    return true;
}

bool SingleInstance::listen()
{
    if (!m_first)
        return false;
    if (m_server)
        return m_server->isListening();
    // We own the lock, so a socket file of that name is a leftover of a crash.
    QLocalServer::removeServer(socketPath(m_name));
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket later starts still end; they merely cannot wake us.
    if (!m_server->listen(socketPath(m_name)))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] { readMessages(s); });
        readMessages(s);
    }
}

void SingleInstance::readMessages(QLocalSocket *s)
{
    while (s->canReadLine()) {
        bool ok = false;
        const int message = s->readLine().trimmed().toInt(&ok);
        if (ok)
            emit messageReceived(message);
    }
}

bool SingleInstance::sendMessage(int message, int timeoutMs) const
{
    const QByteArray path = QFile::encodeName(socketPath(m_name));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof(addr)) == 0) {
            const bool sent = writeAll(fd, QByteArray::number(message) + '\n');
            ::close(fd);
            return sent;
        }
        ::close(fd);
        // The first instance may hold the lock but not listen yet.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
}
