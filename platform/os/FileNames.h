#pragma once
#include <QString>

// Names taken from data (pictures, page dumps, templates, update packages)
// that become file names must stay inside their folder.
namespace FileNames {

// One plain file name: not blank, not "." or "..", no folder separator, drive
// colon or control character.
bool isPlain(const QString &name);

} // namespace FileNames
