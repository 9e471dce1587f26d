/*
 * Keeps needles longer than the haystack away from Qt's search.
 */
#include "platform/text/ByteSearch.h"

qsizetype ByteSearch::lastIndexOf(QByteArrayView haystack, QByteArrayView needle)
{
    if (needle.isEmpty() || needle.size() > haystack.size())
        return -1;
    return haystack.lastIndexOf(needle);
}
