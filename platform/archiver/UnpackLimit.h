#pragma once
#include <QString>

// How much an archive may unpack to before it is refused: a few kilobytes of
// archive can hold gigabytes of nothing. Set in the program folder's Setting.INI,
// [USER SETTING] MaxUnpackMB; the archiver programs and the program's own
// containers read the same value.
namespace UnpackLimit {

inline constexpr qint64 DefaultMB = 4096;

// `programFolder` with a trailing "/".
qint64 maxBytes(const QString &programFolder);

} // namespace UnpackLimit
