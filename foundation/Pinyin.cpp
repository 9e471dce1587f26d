/*
 * Builds upper-case pinyin initials or whole syllables by walking the GBK bytes of a text. Single
 * bytes are kept only as upper-cased letters and digits, or as they are under PinYinKeepOthers.
 * Two-byte characters are chosen by lead byte: 0xA2 numbered symbols become digits, 0xA3
 * full-width ASCII becomes ASCII, and 0xA6 Greek becomes Latin letters. Every other row is looked
 * up in the generated Readings table, whose entries index Syllables. Under PinYinMarkUnknown an
 * empty result becomes "?", and the output is cut to maxLen bytes.
 */
#include "foundation/Pinyin.h"
#include "platform/text/Gbk.h"

#include <cstdint>

// Generated at build time from ICU (foundation/tools/PinyinGen.cpp).
namespace PinyinTable {
extern const int SyllableCount;
extern const char *const Syllables[];
extern const std::uint16_t Readings[];
}

namespace {

// Trail bytes run from 0x40 to 0xFE, so each lead row has 191 entries.
constexpr int TrailCount = 0xFE - 0x40 + 1;

bool isAsciiAlnum(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uchar upper(uchar c)
{
    return c >= 'a' && c <= 'z' ? uchar(c - 'a' + 'A') : c;
}

// Row 0xA2 holds the numbered symbols (ⅰ, ⒈, ⑴, ①, ㈠, Ⅰ): their number in digits.
QByteArray symbolNumber(uchar trail)
{
    // Example: trail 0xB3 falls in the run 0xB1–0xC4, giving 0xB3 − 0xB1 + 1 = 3.
    struct Run { uchar first, last; };
    static constexpr Run runs[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8},
                                   {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run &r : runs) {
        if (trail >= r.first && trail <= r.last)
            return QByteArray::number(trail - r.first + 1);
    }
    return {};
}

// Row 0xA6: Greek capitals and small letters as Latin letters.
QByteArray greekLetter(uchar trail)
{
    static const char *const letters[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
                                            "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O"};
    // Capitals and small letters share one table; for example trail 0xA8 gives index 7, "TH".
    if (trail >= 0xA1 && trail <= 0xB8)
        return letters[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return letters[trail - 0xC1];
    return {};
}

QByteArray reading(uchar lead, uchar trail, bool fullSyllable)
{
    // The caller already guarantees lead ≥ 0x81 and trail ≥ 0x40, so only 0xFF is left to exclude.
    if (lead > 0xFE || trail > 0xFE)
        return {};
    const int n = PinyinTable::Readings[(lead - 0x81) * TrailCount + (trail - 0x40)];
    // A zero entry, or one past SyllableCount, means the character has no reading.
    if (n <= 0 || n > PinyinTable::SyllableCount)
        return {};
    QByteArray s(PinyinTable::Syllables[n]);
    if (fullSyllable)
        return s.toUpper();
    return s.left(1).toUpper();
}

} // namespace

QString TextToPinYin(const QString &text, int flags, int maxLen)
{
    if (flags < 0)
        return {};
    const bool keepOthers = flags & PinYinKeepOthers;
    const QByteArray in = Gbk::fromUnicode(text);
    const auto *d = reinterpret_cast<const uchar *>(in.constData());
    const int n = int(in.size());
    QByteArray out;
    for (int i = 0; i < n;) {
        const uchar b = d[i];
        // A lead byte at the very end, or one followed by a byte below 0x40, is handled as a
        // single byte.
        if (b < 0x81 || i + 1 >= n || d[i + 1] < 0x40) {
            if (isAsciiAlnum(b))
                out += char(upper(b));
            else if (keepOthers)
                out += char(b);
            ++i;
            continue;
        }
        const uchar lead = b;
        const uchar trail = d[i + 1];
        i += 2;
        QByteArray piece;
        switch (lead) {
        case 0xA2:
            piece = symbolNumber(trail);
            break;
        case 0xA3: // full-width ASCII, in its own case
            if (trail >= 0xA1) {
                // Example: full-width trail 0xC1 becomes 0x41, 'A'.
                const uchar c = uchar(trail - 0x80);
                if (keepOthers || isAsciiAlnum(c))
                    piece = QByteArray(1, char(c));
            }
            break;
        case 0xA6:
            piece = greekLetter(trail);
            break;
        default:
            piece = reading(lead, trail, flags & PinYinFullSyllables);
            break;
        }
        if (piece.isEmpty() && (flags & PinYinMarkUnknown))
            piece = "?";
        out += piece;
    }
    // A negative maxLen is clamped to zero, giving an empty text.
    return Gbk::toUnicode(out.left(std::max(maxLen, 0)));
}
