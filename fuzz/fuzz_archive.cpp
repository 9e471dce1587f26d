// The extractor: whatever the archive holds, nothing may land, be copied or be
// linked outside the target, and a refused archive leaves the target empty. The
// work it caused is the fuzzer's signal (FuzzWork), and what the archive's stream
// inflates to is measured here as well, written or skipped: an archive the
// extractor took while its budget saw less of that than was there (data skipped
// and never counted) is a finding.
#include "fuzz/FuzzFiles.h"
#include "platform/archiver/ArchiveCore.h"
#include <QDirIterator>
#include <QFileInfo>
#include <archive.h>

namespace {

// What the archive's decompressing filters put out when every entry's data is
// read through, up to a little past `cap`.
qint64 inflatedStream(const QString &path, qint64 cap)
{
    archive *a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_add_passphrase(a, "pw");
    const auto streamed = [a] {
        qint64 bytes = 0;
        for (int i = 0, filters = archive_filter_count(a) - 1; i < filters; ++i)
            bytes += archive_filter_bytes(a, i);
        return bytes;
    };
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *e;
        qint64 read = 0;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK && streamed() <= cap && read <= cap) {
            const void *block;
            size_t size;
            la_int64_t offset;
            while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK && streamed() <= cap && read <= cap)
                read += qint64(size);
        }
    }
    const qint64 bytes = streamed();
    archive_read_free(a);
    return bytes;
}

// Every path under `folder` must stay in it, links followed as the system would.
void checkInside(const QString &root)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (!fi.isSymLink())
            continue;
        const QString target = fi.canonicalFilePath();   // empty when it leads nowhere
        if (!target.isEmpty() && target != canonical && !target.startsWith(canonical + QLatin1Char('/'))) {
            fprintf(stderr, "%s leads out to %s\n", qPrintable(it.filePath()), qPrintable(target));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archive = FuzzFiles::write(data, size, QStringLiteral("in.tar"));
    const QString outer = FuzzFiles::folder() + QStringLiteral("/outer");
    QDir(outer).removeRecursively();
    QDir().mkpath(outer + QStringLiteral("/target"));
    WorkBudget budget;
    ArchiveCore::Hooks hooks;
    hooks.budget = &budget;
    const QString error = ArchiveCore::unpack(archive, outer + QStringLiteral("/target"), QStringLiteral("pw"), qint64(64) << 20, {}, hooks);
    // The target's parent holds the target and nothing else.
    if (QDir(outer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) != QStringList{"target"})
        std::abort();
    checkInside(outer + QStringLiteral("/target"));
    if (!error.isEmpty() && !QDir(outer + QStringLiteral("/target")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        std::abort();
    // Taken whole, its stream was read through: all of it counts, whatever was made of it.
    if (error.isEmpty()) {
        const qint64 seen = budget.spent(WorkBudget::Inflated);
        if (const qint64 there = inflatedStream(archive, qint64(16) << 20); seen < there) {
            fprintf(stderr, "inflated %lld bytes, counted %lld\n", qlonglong(there), qlonglong(seen));
            std::abort();
        }
    }
    FuzzWork::done(budget);
    return 0;
}
