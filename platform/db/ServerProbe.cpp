/*
 * Checks whether a SQL Server at host:port answers within a time limit, using one deadline for
 * every step. The host name is resolved, then each address is tried in turn. For each one the code
 * makes a non-blocking connect, sends the fixed pre-login packet and waits for a single byte back.
 * The first address that replies ends the search, and every socket is closed before the next
 * address is tried. When nothing answers, the error text tells apart a server that was reached but
 * stayed silent from one that could never be connected to.
 */
#include "platform/db/ServerProbe.h"
#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// PRELOGIN (type 0x12, end of message): VERSION and ENCRYPTION ("not supported"), then the terminator.
constexpr unsigned char kPreLogin[] = {0x12, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00,
                                       0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00, 0x01, 0xFF,
                                       0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};

// Polls one descriptor until the requested events arrive or the deadline passes. An interrupted
// poll is retried with whatever time is left. An expired deadline gives a zero timeout, so poll
// only checks once.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r < 0 && errno == EINTR)
            continue;
        // Returns false on timeout, on a poll error, or when revents carries only error or hang-up
        // bits without the requested event.
        return r > 0 && (p.revents & events);
    }
}

} // namespace

bool ServerProbe::answers(const QString &host, int port, int timeoutMs, QString *error)
{
    const QDeadlineTimer deadline(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found) {
        *error = QStringLiteral("找不到服务器 %1").arg(host);
        return false;
    }
    bool answered = false;
    bool reached = false;
    // All addresses share the one deadline, so a slow first address leaves less time for the
    // others. The loop stops at the first address that answered.
    for (addrinfo *a = found; a && !answered && !deadline.hasExpired(); a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int soError = 0;
        socklen_t len = sizeof(soError);
        // The connect either completes at once or reports EINPROGRESS. Writability then marks that
        // the attempt has finished, and SO_ERROR says whether it succeeded. The && chain stops at
        // the first failing step.
        const bool connected = (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS)
                               && waitFor(fd, POLLOUT, deadline)
                               && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
        if (connected) {
            // This is set even when no reply follows, and it decides which error message is given.
            reached = true;
            char reply = 0;
            // Any single byte counts as an answer, and its content is not checked. MSG_NOSIGNAL
            // keeps a peer that resets the connection from raising SIGPIPE.
            answered = ::send(fd, kPreLogin, sizeof(kPreLogin), MSG_NOSIGNAL) == ssize_t(sizeof(kPreLogin))
                       && waitFor(fd, POLLIN, deadline) && ::recv(fd, &reply, 1, 0) == 1;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (!answered)
        *error = reached ? QStringLiteral("服务器 %1:%2 在 %3 秒内没有响应").arg(host).arg(port).arg(timeoutMs / 1000)
                         : QStringLiteral("无法连接服务器 %1:%2").arg(host).arg(port);
    return answered;
}
