#include "platform/db/SqliteFile.h"
#include "platform/os/ProcessLimits.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <sqlite3.h>

namespace SqliteFile {

namespace {

// The clerk's words for what SQLite reports; its own texts are English.
QString reasonOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB: return QStringLiteral("文件不是数据库");
    case SQLITE_CORRUPT: return QStringLiteral("数据库文件已损坏");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return inUse();
    case SQLITE_CANTOPEN: return QStringLiteral("无法打开数据库文件");
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return QStringLiteral("数据库文件不可写入（只读或没有权限）");
    case SQLITE_IOERR: return QStringLiteral("读写数据库文件时出错");
    case SQLITE_NOMEM: return QStringLiteral("内存不足");
    default: return QStringLiteral("数据库出错（错误代码 %1）").arg(code);
    }
}

class Handle {
public:
    Handle(const QString &path, int flags) : m_path(path)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Handle() { sqlite3_close_v2(m_db); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3 *db() const { return m_db; }
    int code() const { return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM; }
    QString error() const { return (code() & 0xff) == SQLITE_FULL ? fullDisk() : reasonOf(code()); }
    // A full disk named the same way by every run that writes.
    QString fullDisk() const { return QStringLiteral("磁盘空间不足，无法写入 %1").arg(QFileInfo(m_path).absolutePath()); }

    // Runs statements; false with error() set on failure.
    bool exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        m_error = error();
        return false;
    }
    QString execError() const { return m_error; }

    // First column of the first row as text; sets `failed` on an error.
    QString scalar(const char *sql, bool &failed)
    {
        sqlite3_stmt *st = nullptr;
        failed = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK;
        QString out;
        if (!failed) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            else if (rc != SQLITE_DONE)
                failed = true;
        }
        if (failed)
            m_error = error();
        sqlite3_finalize(st);
        return out;
    }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_ERROR;
    QString m_error;
};

// Every page of `src` into `dst` through the backup API, with progress. The
// destination takes the pages in one transaction: when the copy fails, it is
// as it was.
QString copyPages(Handle &src, Handle &dst, const Progress &progress)
{
    sqlite3_backup *b = sqlite3_backup_init(dst.db(), "main", src.db(), "main");
    if (!b)
        return dst.error();
    int rc;
    int chunk = 0;
    do {
        rc = sqlite3_backup_step(b, chunk > 0 ? chunk : 256);
        const int total = sqlite3_backup_pagecount(b);
        if (chunk == 0)
            chunk = qMax(256, total / 100);
        if (progress && total > 0)
            progress(int(qint64(total - sqlite3_backup_remaining(b)) * 100 / total));
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc == SQLITE_DONE)
        return {};
    if ((rc & 0xff) == SQLITE_FULL)
        return dst.fullDisk();
    return dst.error();
}

} // namespace

void removeWithSideFiles(const QString &path)
{
    QFile::remove(path);
    for (const QString &s : sideFiles(path))
        QFile::remove(s);
}

QStringList sideFiles(const QString &database)
{
    return {database + QStringLiteral("-wal"), database + QStringLiteral("-shm"), database + QStringLiteral("-journal")};
}

QString backup(const QString &database, const QString &target, const Progress &progress)
{
    if (!QFileInfo(database).isFile())
        return QStringLiteral("数据库文件不存在：%1").arg(database);
    // A target that cannot be written is named with its folder, as a full disk
    // is: the shop's database is not to blame.
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("文件夹不存在，无法写入 %1").arg(QDir::toNativeSeparators(folder));
    const auto unwritable = [&](const Handle &dst) {
        switch (dst.code() & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH: return QStringLiteral("文件夹只读或没有写入权限，无法写入 %1").arg(QDir::toNativeSeparators(folder));
        default: return dst.error();
        }
    };
    const QString part = target + QStringLiteral(".part");
    removeWithSideFiles(part);
    QString error;
    {
        Handle src(database, SQLITE_OPEN_READWRITE);
        if (!src.ok())
            return src.error();
        Handle dst(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!dst.ok()) {
            error = unwritable(dst);
        } else {
            // A scratch file until it is renamed: no journal needed while it is written.
            dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
            error = copyPages(src, dst, progress);
            if (!error.isEmpty() && error != dst.fullDisk())
                error = unwritable(dst);
            // The copy carries the source's WAL mark; a backup is one file on its own.
            if (error.isEmpty() && !dst.exec("PRAGMA journal_mode=DELETE"))
                error = dst.execError();
        }
    }
    if (error.isEmpty()) {
        QFile::remove(target);
        if (!QFile::rename(part, target))
            error = QStringLiteral("无法写入 %1").arg(target);
    }
    if (!error.isEmpty())
        removeWithSideFiles(part);
    return error;
}

namespace {

// The database for this run alone: leaving the write-ahead log needs every other
// connection closed, and exclusive locking keeps the lock until the handle goes.
bool takeAlone(Handle &live)
{
    bool failed = false;
    return live.exec("PRAGMA locking_mode=EXCLUSIVE")
           && live.scalar("PRAGMA journal_mode=DELETE", failed).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0
           && !failed && live.exec("BEGIN EXCLUSIVE; COMMIT");
}

} // namespace

QString restore(const QString &source, const QString &database, const Progress &progress)
{
    Handle src(source, SQLITE_OPEN_READWRITE);
    if (!src.ok())
        return src.error();
    {
        Handle live(database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!live.ok())
            return live.error();
        if (takeAlone(live))
            return copyPages(src, live, progress);
        const int code = live.code() & 0xff;
        if (code == SQLITE_OK || code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return inUse();
        if (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)
            return live.error();
    }
    // The file is no database any more (nobody can be working in it): a whole
    // copy beside it, renamed over it when complete.
    const QString incoming = database + QStringLiteral(".restore");
    if (const QString e = backup(source, incoming, progress); !e.isEmpty())
        return e;
    for (const QString &f : sideFiles(database))
        QFile::remove(f);
    if (std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(database).constData()) != 0) {
        removeWithSideFiles(incoming);
        return QStringLiteral("无法替换数据库文件 %1").arg(database);
    }
    return {};
}

QString check(const QString &path)
{
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return QStringLiteral("文件不是数据库");
    Handle h(path, SQLITE_OPEN_READWRITE);
    if (!h.ok())
        return h.error();
    bool failed = false;
    const QString tables = h.scalar("SELECT count(*) FROM sqlite_master WHERE type='table'", failed);
    if (failed)
        return h.execError();
    if (tables.toInt() == 0)
        return QStringLiteral("文件中没有数据表");
    const QString result = h.scalar("PRAGMA integrity_check", failed);
    if (failed)
        return h.execError();
    // The check lists what it found in English; the clerk needs the verdict.
    if (result != QLatin1String("ok"))
        return reasonOf(SQLITE_CORRUPT);
    return {};
}

int checkSeconds(qint64 bytes)
{
    // Three seconds, and one more for every 32 MB: a sound file checks in well
    // under a second for each 100 MB here.
    return 3 + int(qMax<qint64>(bytes, 0) >> 25);
}

QString checkApart(const QString &path, const Stop &stop)
{
    const QString beside = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return checkApart(path, beside + QStringLiteral("/DbCheck"), stop);
}

QString checkApart(const QString &path, const QString &program, const Stop &stop)
{
    const int seconds = checkSeconds(QFileInfo(path).size());
    QProcess p;
    p.setProgram(program);
    p.setArguments({QFileInfo(path).absoluteFilePath(), QString::number(seconds)});
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(30000))
        return QStringLiteral("无法运行检查数据库文件的程序 %1").arg(program);
    while (!p.waitForFinished(50)) {
        if (stop && stop()) {
            p.kill();
            p.waitForFinished(10000);
            return QStringLiteral("检查所选文件时已停止");
        }
    }
    const QString reason = QString::fromUtf8(p.readAllStandardOutput()).left(1000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == ProcessLimits::OutOfTime)
        return QStringLiteral("检查所选文件用了 %1 秒仍未完成（文件中的约束或索引计算量太大，可能已损坏或是特意构造的），已停止检查").arg(seconds);
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("检查所选文件时出错（可能已损坏，或检查需要的内存太多）");
    if (p.exitCode() != 0)
        return reason.isEmpty() ? QStringLiteral("检查所选文件时出错") : reason;
    return {};
}

QString inUse()
{
    return QStringLiteral("数据库正在被其他程序或本程序的其他窗口使用，当前数据没有改变。请关闭它们后重试。");
}

QString checkpoint(const QString &database)
{
    Handle h(database, SQLITE_OPEN_READWRITE);
    if (!h.ok())
        return h.error();
    return h.exec("PRAGMA wal_checkpoint(TRUNCATE)") ? QString() : h.execError();
}

QString vacuum(const QString &database)
{
    if (!QFileInfo(database).isFile())
        return QStringLiteral("数据库文件不存在：%1").arg(database);
    Handle h(database, SQLITE_OPEN_READWRITE);
    if (!h.ok())
        return h.error();
    if (!h.exec("VACUUM"))
        return h.execError();
    return h.exec("PRAGMA wal_checkpoint(TRUNCATE)") ? QString() : h.execError();
}

} // namespace SqliteFile
