#pragma once
#include <QByteArrayView>

// Searches of raw byte strings that Qt's own cannot be trusted with: Qt 6.4's
// QByteArray::lastIndexOf reads before its buffer when the needle is longer than
// the text. Every search for the last occurrence of a byte string goes through here.
namespace ByteSearch {

// 0-based index of the last occurrence of `needle` in `haystack` (a plain byte
// comparison); -1 when it is absent or empty.
qsizetype lastIndexOf(QByteArrayView haystack, QByteArrayView needle);

} // namespace ByteSearch
