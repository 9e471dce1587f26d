#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Packing and unpacking on libarchive, as the archiver programs do it.
//
// Packing writes a zip archive (AES-256 when a password is given). A file is
// stored under its own name; a folder is stored recursively under its own name,
// so the path above a source never enters the archive.
//
// Unpacking reads zip, 7z, tar and unencrypted RAR. Every entry is checked before
// anything is written: an absolute name, a ".." step or a link that points out of
// the target folder refuses the whole archive. The entries are unpacked into a
// scratch folder inside the target first and moved into place only when all of
// them were read, so a wrong password or a damaged archive leaves the target as
// it was. Files of the same name are replaced.
namespace ArchiveCore {

using Progress = std::function<void(int percent)>;

// Both return an empty text on success, otherwise the reason (Chinese).
// level: 0 stores, 1 fastest ... 5 best.
QString pack(const QString &archive, const QStringList &sources, const QString &password, int level,
             const Progress &progress = {});
QString unpack(const QString &archive, const QString &targetDir, const QString &password,
               const Progress &progress = {});

// An entry name that stays inside the folder it is unpacked into ("\" counts as
// a separator as well).
bool isSafeEntryName(const QString &name);
// A link stored at `entryName` that points at `target` stays inside the folder.
bool isSafeLinkTarget(const QString &entryName, const QString &target);

} // namespace ArchiveCore
