#pragma once
#include "platform/text/GbkString.h"
#include <QString>
#include <QStringList>

// Cutting values out of page text and API answers between marker texts. Positions
// and lengths are GBK bytes (a Chinese character counts 2); markers match only at a
// character start, and a cut that would split a character keeps whole characters.
//
// The QString forms convert the text to GBK at each call. Code that cuts many
// values out of one large page keeps the page as a GbkString and uses those forms,
// or walks it with findMid, so that the cost stays linear in the page.
namespace TextExtract {

// Where a cut of getMidText lies in the text, found from byte `from` on. All
// positions are 0-based byte indexes into the text.
struct MidCut {
    bool found = false;    // the begin marker was found
    int markBegin = -1;    // where the begin marker starts
    int valueBegin = -1;   // the value (untrimmed) is [valueBegin, valueEnd)
    int valueEnd = -1;
    int endMark = -1;      // where the end marker starts, -1 when it is not in the window
    int windowEnd = -1;    // end of the window (whole characters)
    int next = -1;         // where a walk goes on: after the end marker, else the window's end
};

// The first begin marker at or after `from`, and the value up to the end marker within
// the window of maxLen (0 means 20) + length of endMark bytes. endMark may hold two
// alternatives joined by "||" when `alternatives` is set; the earlier one found wins.
MidCut findMid(const GbkString &text, int from, int maxLen, const GbkString &beginMark,
               const GbkString &endMark, bool alternatives = true);

GbkString getMidText(const GbkString &text, int maxLen, const GbkString &beginMark, const GbkString &endMark);
QString getMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark);

GbkString cutMidText(const GbkString &text, int maxLen, const GbkString &beginMark, const GbkString &endMark,
                     GbkString &rest, bool keepEndMark, bool keepBefore);
QString cutMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark,
                   QString &rest, bool keepEndMark, bool keepBefore);

// The left part before the first of the four markers that occurs (tried in order);
// right gets what follows.
GbkString splitAtMarkers(const GbkString &text, const GbkString &mark1, const GbkString &mark2,
                         const GbkString &mark3, const GbkString &mark4, GbkString &right, bool keepMarkInRight);
QString splitAtMarkers(const QString &text, const QString &mark1, const QString &mark2, const QString &mark3,
                       const QString &mark4, QString &right, bool keepMarkInRight);

// 1-based byte position of the last occurrence, by plain byte comparison; 0 when absent.
int lastPos(const GbkString &subStr, const GbkString &s);
int lastPos(const QString &subStr, const QString &s);
// The last subStr that ends at or before the first byte of the first `before`.
int lastPosBefore(const GbkString &subStr, const GbkString &before, const GbkString &s);
int lastPosBefore(const QString &subStr, const QString &before, const QString &s);

} // namespace TextExtract

// Splits text at every separator into list; the last part is always added. An empty
// text or separator, or no list, leaves the list untouched.
void SplitString(const QString &text, const QString &separator, QStringList *list);
