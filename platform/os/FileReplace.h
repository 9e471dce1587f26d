#pragma once
#include <QByteArray>
#include <QString>

// How an update puts a file in place. Whatever stands at the target, a link
// included, is replaced as a whole and in one step: the new file is made beside
// it under a name of its own and renamed over it. A link there is replaced
// itself, never written through, whichever file system the file comes from, and
// the target is never seen half-written. The caller has asked the update guard
// about the target first.
namespace FileReplace {

// Moves `source` (a file, not a link) over `target`: a rename, or across file
// systems a copy made beside the target and renamed over it. On failure the
// source stays and `why` (when given) says what could not be done.
bool move(const QString &source, const QString &target, QString *why = nullptr);

// Writes `bytes` as the file `target` the same way.
bool write(const QString &target, const QByteArray &bytes, QString *why = nullptr);

// Where a test cannot mount a second file system, it stands one in: while on,
// every move is made as across file systems (the copy, then the rename).
void pretendCrossDevice(bool on);

} // namespace FileReplace
