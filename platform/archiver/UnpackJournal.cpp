/*
 * Keeps an append-only journal of the steps that put unpacked files in place, inside a scratch
 * folder held under an exclusive flock. A run opens UnpackJournal, calls note() before each step
 * and commit() once everything is in place. takeBack() later reads the journal, undoes the noted
 * steps in reverse unless it reached a commit byte, and deletes the scratch folder.
 * takeBackLeftovers() applies this to each scratch folder in a root whose lock can be taken
 * without waiting.
 */
#include "platform/archiver/UnpackJournal.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString JournalName = QStringLiteral("journal");
// The end marker is a byte distinct from the three Done kinds, so the reader can tell it from the
// start of a record.
constexpr char Committed = 'C';

// A path as the file system takes it: length, then bytes.
void put(QByteArray &out, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Four length bytes in host byte order, which take() copies back the same way, then the bytes
    // themselves: a 5-byte name adds 9 bytes.
    const quint32 n = quint32(bytes.size());
    out.append(reinterpret_cast<const char *>(&n), sizeof n);
    out.append(bytes);
}

bool take(QByteArrayView &in, QString &path)
{
    quint32 n = 0;
    if (in.size() < qsizetype(sizeof n))
        return false;
    std::memcpy(&n, in.data(), sizeof n);
    in = in.sliced(sizeof n);
    // A length past the bytes that remain marks a record cut short; returning false makes the
    // reader stop there.
    if (in.size() < qsizetype(n))
        return false;
    path = QFile::decodeName(in.first(n).toByteArray());
    in = in.sliced(n);
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is retried; any other zero or negative count ends with false, and a
        // short write continues from where it stopped.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

int lockFolder(const QString &folder, bool wait)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc;
    // Without wait, LOCK_NB makes a lock held by a live run fail at once instead of blocking;
    // EINTR only repeats the attempt.
    while ((rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) < 0 && errno == EINTR) {
    }
    if (rc < 0) {
        ::close(fd);
        return -1;
    }
    // The open descriptor is the lock: it lasts until this descriptor is closed.
    return fd;
}

} // namespace

UnpackJournal::UnpackJournal(const QString &scratch)
{
    m_lock = lockFolder(scratch, false);
    m_locked = m_lock >= 0;
    m_fd = ::open(QFile::encodeName(scratch + QLatin1Char('/') + JournalName).constData(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

UnpackJournal::~UnpackJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_lock >= 0)
        ::close(m_lock);
}

bool UnpackJournal::note(const Done &done)
{
    // Straight to the file, unbuffered: a run killed a moment later has written it.
    QByteArray record(1, done.kind);
    put(record, done.path);
    put(record, done.aside);
    // False also when the journal file never opened, so the caller learns the step was not written
    // down.
    return m_fd >= 0 && writeAll(m_fd, record);
}

bool UnpackJournal::commit()
{
    return m_fd >= 0 && writeAll(m_fd, QByteArray(1, Committed));
}

void UnpackJournal::undo(const QList<Done> &done)
{
    // Reverse order matters: a folder is removed only after the files made in it, since rmdir
    // leaves a folder that is not empty.
    for (auto it = done.crbegin(); it != done.crend(); ++it) {
        switch (it->kind) {
        case Done::Made:
            QFile::remove(it->path);
            break;
        case Done::SetAside:
            QFile::rename(it->aside, it->path);
            break;
        case Done::Folder:
            QDir().rmdir(it->path);
            break;
        }
    }
}

void UnpackJournal::takeBack(const QString &scratch, bool wait)
{
    const int lock = lockFolder(scratch, wait);
    if (lock < 0)
        return;
    QFile file(scratch + QLatin1Char('/') + JournalName);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QList<Done> done;
    bool committed = false;
    // A record cut short was never acted on: the run writes it down first.
    for (QByteArrayView in(bytes); !in.isEmpty();) {
        const char kind = in.front();
        in = in.sliced(1);
        // Reading stops at the commit byte; any byte that is no known kind, or a record take()
        // cannot finish, ends the list with the records read so far.
        if (kind == Committed) {
            committed = true;
            break;
        }
        Done d{Done::Kind(kind), {}, {}};
        if ((kind != Done::Folder && kind != Done::Made && kind != Done::SetAside) || !take(in, d.path) || !take(in, d.aside))
            break;
        done.append(d);
    }
    // Without a commit every recorded step is undone; an empty or unreadable journal gives an
    // empty list and undoes nothing. The folder is removed in both cases.
    if (!committed)
        undo(done);
    QDir(scratch).removeRecursively();
    ::close(lock);
}

void UnpackJournal::takeBackLeftovers(const QString &root, const QString &except)
{
    // With the pattern ".unzlib-XXXXXX" this gives ".unzlib-*".
    const QString pattern = scratchPattern().replace(QStringLiteral("XXXXXX"), QStringLiteral("*"));
    const QDir folder(root);
    for (const QString &name : folder.entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QString path = folder.filePath(name);
        // Both paths are made absolute so a relative except still skips the caller's own folder;
        // every other folder is tried without waiting, so one a live run still locks is left
        // alone.
        if (QFileInfo(path).absoluteFilePath() != QFileInfo(except).absoluteFilePath())
            takeBack(path, false);
    }
}
