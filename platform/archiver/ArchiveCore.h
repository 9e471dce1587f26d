#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class WorkBudget;

// Packing and unpacking on libarchive, as the archiver programs do it.
//
// Packing writes a zip archive (AES-256 when a password is given). A file is
// stored under its own name; a folder is stored recursively under its own name,
// so the path above a source never enters the archive.
//
// Unpacking reads zip, 7z, tar and unencrypted RAR. Every entry is placed before
// anything is written, its path resolved link by link against the target as it is
// on disk and as the earlier entries leave it: an absolute name, a ".." step, a
// link or hard link that leads out of the target, or an entry that would land
// outside it through one, refuses the whole archive. So does an archive of more
// than MaxEntries entries, or one that unpacks to more than the limit, than
// MaxRatio allows or than the disk has free: every entry (file, link, folder, a name repeated) and every
// folder the entries make counts a block of the disk besides its size, so that a
// few kilobytes of empty names cannot make millions of them. The contents go
// to a scratch folder inside the target first and are moved into place only when
// all of them were read; a failure while moving them takes back what was moved, so
// a refused, damaged or wrongly protected archive leaves the target as it was;
// what a run killed half way did is taken back from its journal (UnpackJournal).
// Files of the same name are replaced.
//
// All the work an archive causes counts against one budget (WorkBudget): its
// entries, every part of a path or link resolved and every name looked up on
// disk, the characters of every path handed to the system, every folder made,
// every byte inflated and every byte written, a hard link's copy as much as its
// source. Data inflated and skipped (an entry named "." or a GNU dump folder
// carrying data) counts against the unpacked size as well, and a sparse file
// as far as it reaches. An archive that would cost more is refused before it
// is written.
namespace ArchiveCore {

using Progress = std::function<void(int percent)>;

// What a caller may watch of an unpacking.
struct Hooks {
    // The budget the work is counted against; one of its own when none is given.
    WorkBudget *budget = nullptr;
    // Told where the contents wait before they are placed.
    std::function<void(const QString &scratch)> scratchMade;
};

// Far more than any update package or template backup holds, and few enough that
// any archive is unpacked or refused within seconds.
inline constexpr int MaxEntries = 20000;
// The memory UnZLib.DLL allows itself while it unpacks.
inline constexpr int MaxMemoryMB = 512;
// An archive that unpacks to more than RatioFloorMB may unpack to at most
// MaxRatio times its own size. A few megabytes of zeros make gigabytes that take
// tens of seconds to read twice; real packages of programs and data unpack to
// two to five times their size, and a fresh database, which compresses forty
// times or more, is far below the floor. Forty times a 10 MB archive is read
// twice within a few seconds.
inline constexpr int MaxRatio = 40;
inline constexpr int RatioFloorMB = 256;

// Both return an empty text on success, otherwise the reason (Chinese).
// level: 0 stores, 1 fastest ... 5 best.
QString pack(const QString &archive, const QStringList &sources, const QString &password, int level,
             const Progress &progress = {});
QString unpack(const QString &archive, const QString &targetDir, const QString &password, qint64 maxBytes,
               const Progress &progress = {}, const Hooks &hooks = {});

// The refusal of an archive whose reading needs more memory than allowed.
QString outOfMemory();

// An entry name that stays inside the folder it is unpacked into ("\" counts as
// a separator as well).
bool isSafeEntryName(const QString &name);
// A link stored at `entryName` that points at `target` stays inside the folder as
// far as its text tells: relative, its steps up first and no higher than the link
// stands. Where it leads through other links is for the unpacking to resolve.
bool isSafeLinkTarget(const QString &entryName, const QString &target);

} // namespace ArchiveCore
