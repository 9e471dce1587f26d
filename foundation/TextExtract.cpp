#include "foundation/TextExtract.h"
#include "platform/text/ByteSearch.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves a byte index that falls inside a character back to that character's start.
int snapToCharStart(const GbkString &text, int i)
{
    i = std::clamp(i, 0, text.size());
    return text.isCharStart(i) ? i : i - 1;
}

// The first match of needle that starts at a character start in [from, to) and ends
// by `to`, -1 when there is none. Bounded, so an end marker missing from a small
// window costs the window and not the rest of a large page.
int indexWithin(const GbkString &text, const GbkString &needle, int from, int to)
{
    const int nn = needle.size();
    if (nn == 0 || from < 0 || to - from < nn)
        return -1;
    const char *d = text.bytes().constData();
    int pos = from;
    while (pos <= to - nn) {
        const void *hit = memmem(d + pos, size_t(to - pos), needle.bytes().constData(), size_t(nn));
        if (!hit)
            return -1;
        const int p = int(static_cast<const char *>(hit) - d);
        if (text.isCharStart(p))
            return p;
        pos = p + 1;
    }
    return -1;
}

} // namespace

namespace TextExtract {

MidCut findMid(const GbkString &text, int from, int maxLen, const GbkString &beginMark,
               const GbkString &endMark, bool alternatives)
{
    MidCut c;
    if (maxLen == 0)
        maxLen = 20;
    const int b = text.indexOf(beginMark, from);
    if (b < 0)
        return c;
    c.found = true;
    c.markBegin = b;
    c.valueBegin = b + beginMark.size();

    // The window spans maxLen plus the whole end-marker text, "||" and all.
    const qint64 windowLen = std::max<qint64>(qint64(maxLen) + endMark.size(), 0);
    c.windowEnd = snapToCharStart(text, int(std::min<qint64>(c.valueBegin + windowLen, text.size())));
    c.windowEnd = std::max(c.windowEnd, c.valueBegin);

    GbkString ends[2] = {endMark, {}};
    if (alternatives) {
        const int sep = endMark.bytes().indexOf("||");
        if (sep >= 0) {
            ends[0] = GbkString(endMark.bytes().left(sep));
            ends[1] = GbkString(endMark.bytes().mid(sep + 2));
        }
    }
    int endLen = 0;
    for (const GbkString &e : ends) {
        const int p = indexWithin(text, e, c.valueBegin, c.windowEnd);
        if (p >= 0 && (c.endMark < 0 || p < c.endMark)) {
            c.endMark = p;
            endLen = e.size();
        }
    }

    if (c.endMark >= 0) {
        c.valueEnd = c.endMark;
        c.next = c.endMark + endLen;
    } else {
        // Without an end the value is one byte short of maxLen.
        const qint64 cut = std::clamp<qint64>(qint64(c.valueBegin) + maxLen - 1, c.valueBegin, c.windowEnd);
        c.valueEnd = snapToCharStart(text, int(cut));
        c.valueEnd = std::max(c.valueEnd, c.valueBegin);
        c.next = c.windowEnd;
    }
    return c;
}

GbkString getMidText(const GbkString &text, int maxLen, const GbkString &beginMark, const GbkString &endMark)
{
    const MidCut c = findMid(text, 0, maxLen, beginMark, endMark);
    if (!c.found)
        return {};
    return text.mid(c.valueBegin, c.valueEnd - c.valueBegin).trimmed();
}

QString getMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark)
{
    return getMidText(GbkString::fromUnicode(text), maxLen, GbkString::fromUnicode(beginMark),
                      GbkString::fromUnicode(endMark))
        .toUnicode();
}

GbkString cutMidText(const GbkString &text, int maxLen, const GbkString &beginMark, const GbkString &endMark,
                     GbkString &rest, bool keepEndMark, bool keepBefore)
{
    const MidCut c = findMid(text, 0, maxLen, beginMark, endMark, false);
    if (!c.found) {
        rest = text;
        return {};
    }
    const GbkString value = text.mid(c.valueBegin, c.valueEnd - c.valueBegin).trimmed();

    GbkString r = keepBefore ? text.left(c.markBegin) : GbkString();
    int tail;
    if (keepEndMark)
        tail = c.endMark >= 0 ? c.endMark : c.valueBegin;
    else if (c.endMark >= 0)
        tail = c.endMark + endMark.size();
    else
        // No end: the window loses one byte less than the end marker's length.
        tail = c.valueBegin + std::max(endMark.size() - 1, 0);
    if (tail < c.windowEnd)
        r.append(text.mid(tail, c.windowEnd - tail));
    rest = r;   // last: rest may be the very text being cut
    return value;
}

QString cutMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark,
                   QString &rest, bool keepEndMark, bool keepBefore)
{
    GbkString r;
    const GbkString value = cutMidText(GbkString::fromUnicode(text), maxLen, GbkString::fromUnicode(beginMark),
                                       GbkString::fromUnicode(endMark), r, keepEndMark, keepBefore);
    rest = r.toUnicode();
    return value.toUnicode();
}

GbkString splitAtMarkers(const GbkString &text, const GbkString &mark1, const GbkString &mark2,
                         const GbkString &mark3, const GbkString &mark4, GbkString &right, bool keepMarkInRight)
{
    // The first marker in this order that occurs wins, not the leftmost occurrence.
    for (const GbkString *m : {&mark1, &mark2, &mark3, &mark4}) {
        const int b = text.indexOf(*m);
        if (b < 0)
            continue;
        // A one-character marker (省, 市, a blank) closes the part and stays with it;
        // a longer one (自治区) is dropped.
        GbkString left = text.left(b);
        if (m->size() < 3)
            left.append(*m);
        right = text.mid(keepMarkInRight ? b : b + m->size()).trimmed();
        return left.trimmed();
    }
    right = text.trimmed();
    return {};
}

QString splitAtMarkers(const QString &text, const QString &mark1, const QString &mark2, const QString &mark3,
                       const QString &mark4, QString &right, bool keepMarkInRight)
{
    GbkString r;
    const GbkString left = splitAtMarkers(GbkString::fromUnicode(text), GbkString::fromUnicode(mark1),
                                          GbkString::fromUnicode(mark2), GbkString::fromUnicode(mark3),
                                          GbkString::fromUnicode(mark4), r, keepMarkInRight);
    right = r.toUnicode();
    return left.toUnicode();
}

int lastPos(const GbkString &subStr, const GbkString &s)
{
    return int(ByteSearch::lastIndexOf(s.bytes(), subStr.bytes())) + 1;
}

int lastPos(const QString &subStr, const QString &s)
{
    return lastPos(GbkString::fromUnicode(subStr), GbkString::fromUnicode(s));
}

int lastPosBefore(const GbkString &subStr, const GbkString &before, const GbkString &s)
{
    if (before.isEmpty())
        return s.indexOf(subStr) + 1;
    const int b = s.indexOf(before) + 1;
    if (b == 0)
        return 0;
    return lastPos(subStr, s.left(b));
}

int lastPosBefore(const QString &subStr, const QString &before, const QString &s)
{
    return lastPosBefore(GbkString::fromUnicode(subStr), GbkString::fromUnicode(before), GbkString::fromUnicode(s));
}

} // namespace TextExtract

void SplitString(const QString &text, const QString &separator, QStringList *list)
{
    if (!list || text.isEmpty() || separator.isEmpty())
        return;
    list->clear();
    qsizetype pos = 0;
    for (qsizetype i = text.indexOf(separator); i >= 0; i = text.indexOf(separator, pos)) {
        list->append(text.mid(pos, i - pos));
        pos = i + separator.size();
    }
    list->append(text.mid(pos));
}
