// Backup and restore of a large embedded database against a plain copy of the
// same file, and the archiver programs' throughput on a folder of mixed files.
// Target: a backup takes at most twice the time of the plain copy.
//
//   bench_backup [database MB (500)] [archive MB (200)]
#include "foundation/DatabaseMaintenance.h"
#include "platform/archiver/ArchiverRun.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Gives the elapsed time as fractional seconds, so that short copies still divide into sensible
// MB/s figures.
double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// A database file of about `mb` megabytes in WAL mode, rows of text and blobs.
bool makeDatabase(const QString &path, int mb)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // Each row carries about 3,200 bytes: 1,200 characters of hex text plus a 2,000-byte blob. For
    // example, 500 MB gives 524,288,000 / 3,200 = 163,840 rows.
    const int rows = mb * 1024 * 1024 / 3200;
    // A recursive CTE counts x from 1 to rows, so a single INSERT fills the table without a loop
    // in C++.
    const QByteArray sql = QStringLiteral(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
        "CREATE TABLE [Order] (ID INTEGER PRIMARY KEY, OrderNO varchar(50), Memo text, Pic blob);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
        "INSERT INTO [Order] SELECT x, 'T' || x, hex(randomblob(600)), randomblob(2000) FROM c;")
                               .arg(rows)
                               .toUtf8();
    // sqlite3_exec runs the statements in order and stops at the first failure. The handle is
    // closed whether or not it succeeded.
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Half compressible text, half random bytes, in nested folders.
void makeFiles(const QString &root, int mb)
{
    QRandomGenerator rng(7);
    const qint64 total = qint64(mb) * 1024 * 1024;
    qint64 written = 0;
    // Writes whole files until the running total reaches the target. The last file can overshoot,
    // so at least mb MB are written.
    for (int i = 0; written < total; ++i) {
        // Since 7 and 3 share no factor, the folder pairs cycle through all 21 combinations. For
        // example, i = 10 lands in d3/e1.
        const QString dir = root + QStringLiteral("/d%1/e%2").arg(i % 7).arg(i % 3);
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/f%1.%2").arg(i).arg(i % 2 ? QStringLiteral("txt") : QStringLiteral("bin")));
        f.open(QIODevice::WriteOnly);
        // Each file holds between 64 KiB and 64 KiB plus just under 2 MiB.
        const int size = 64 * 1024 + int(rng.bounded(2 * 1024 * 1024));
        QByteArray data(size, Qt::Uninitialized);
        // Odd files, named .txt, repeat the literal's first 40 bytes, so they compress well.
        if (i % 2) {
            for (int k = 0; k < size; ++k)
                data[k] = "订单 收货地址 广东省 0123456789\r\n"[k % 40];
        } else {
            // Even files, named .bin, get random 32-bit words that the archiver cannot shrink.
            rng.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
        }
        f.write(data);
        written += size;
    }
}

// QFile::copy does not overwrite an existing file, so the target is removed first, outside the
// timing.
double copyTime(const QString &from, const QString &to)
{
    QFile::remove(to);
    QElapsedTimer t;
    t.start();
    QFile::copy(from, to);
    return seconds(t);
}

} // namespace

int main(int argc, char *argv[])
{
    // The sizes come from the optional arguments and default to 500 and 200 MB.
    const int dbMb = argc > 1 ? atoi(argv[1]) : 500;
    const int archiveMb = argc > 2 ? atoi(argv[2]) : 200;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Quillon.db"));
    std::printf("building a %d MB database...\n", dbMb);
    if (!makeDatabase(db, dbMb)) {
        std::fprintf(stderr, "cannot build the database\n");
        return 1;
    }
    // The rates use the file's real size rather than the requested figure.
    const double mb = double(QFileInfo(db).size()) / (1024 * 1024);

    // Warm the page cache once so neither side pays the first read.
    copyTime(db, dir.filePath(QStringLiteral("warm.db")));
    QFile::remove(dir.filePath(QStringLiteral("warm.db")));
    // This timed copy is the floor that the backup ratio is measured against.
    const double copy = copyTime(db, dir.filePath(QStringLiteral("plain.db")));
    QFile::remove(dir.filePath(QStringLiteral("plain.db")));

    QElapsedTimer t;
    t.start();
    // An empty text means success, as the check below assumes.
    const QString backupError = DatabaseMaintenance::backupFile(db, dir.filePath(QStringLiteral("b.bak")));
    const double backup = seconds(t);
    t.restart();
    // The restore writes the backup back over the original file and is timed on its own.
    const QString restoreError = DatabaseMaintenance::restoreFile(dir.filePath(QStringLiteral("b.bak")), db);
    const double restore = seconds(t);
    // Both steps run before either error is checked, so a failure reports both texts together.
    if (!backupError.isEmpty() || !restoreError.isEmpty()) {
        std::fprintf(stderr, "backup: %s\nrestore: %s\n", qPrintable(backupError), qPrintable(restoreError));
        return 1;
    }
    std::printf("database %.0f MB\n", mb);
    std::printf("  plain copy (floor)  %6.2f s  %7.1f MB/s\n", copy, mb / copy);
    std::printf("  backup              %6.2f s  %7.1f MB/s  ratio %.2f (target <= 2.00)\n", backup, mb / backup, backup / copy);
    std::printf("  restore (+ check)   %6.2f s  %7.1f MB/s  ratio %.2f\n", restore, mb / restore, restore / copy);
    QFile::remove(db);
    QFile::remove(dir.filePath(QStringLiteral("b.bak")));

    const QString programs = QStringLiteral(QN_PROGRAM_DIR) + QLatin1Char('/');
    const QString src = dir.filePath(QStringLiteral("files"));
    std::printf("writing %d MB of mixed files...\n", archiveMb);
    makeFiles(src, archiveMb);
    const QString archive = dir.filePath(QStringLiteral("files.rar"));
    ArchiverRun run;
    t.restart();
    // The archiver runs at level 3, with the arguments built by ArchiverRun.
    const bool packed = run.run(programs + QStringLiteral("ZLib.DLL"),
                                ArchiverRun::compressArguments(3, QStringLiteral("807214"), archive, {src}));
    const double pack = seconds(t);
    t.restart();
    const bool unpacked = run.run(programs + QStringLiteral("UnZLib.DLL"),
                                  ArchiverRun::extractArguments(QStringLiteral("807214"), archive, dir.filePath(QStringLiteral("out"))));
    const double unpack = seconds(t);
    if (!packed || !unpacked) {
        std::fprintf(stderr, "archiver: %s\n", qPrintable(run.errorText()));
        return 1;
    }
    // The packed size shows how much the compressible half shrank.
    std::printf("archive of %d MB (AES, level 3): %.0f MB packed\n", archiveMb,
                double(QFileInfo(archive).size()) / (1024 * 1024));
    // These rates use the requested size, not the slightly larger amount actually written.
    std::printf("  pack    %6.2f s  %7.1f MB/s\n", pack, archiveMb / pack);
    std::printf("  unpack  %6.2f s  %7.1f MB/s\n", unpack, archiveMb / unpack);
    return 0;
}
