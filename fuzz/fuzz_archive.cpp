// The extractor: whatever the archive holds, nothing may land, be copied or be
// linked outside the target, and a refused archive leaves the target empty. The
// work it caused is the fuzzer's signal (FuzzWork).
#include "fuzz/FuzzFiles.h"
#include "platform/archiver/ArchiveCore.h"
#include <QDirIterator>
#include <QFileInfo>

namespace {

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
    FuzzWork::done(budget);
    return 0;
}
