#include "platform/text/GbkString.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether p starts a character, given k <= p known to start one. Going back from p
// over lead-range bytes reaches either k or a byte that cannot lead and so ends a
// character; from there on the run pairs up bytes two by two, and only the last
// pair may fall short when the byte at p is no valid trail byte.
bool startsCharAt(const uchar *d, int n, int p, int k)
{
    int q = p;
    while (q > k && Gbk::isLeadByte(d[q - 1]))
        --q;
    if (((p - q) & 1) == 0)
        return true;
    return !(p < n && Gbk::isTrailByte(d[p]));
}

// ASCII letters of single-byte characters in lower case. Trail bytes stay as they
// are (0x41 'A' may be the second half of a Chinese character), and the character
// layout does not change, so positions in the folded copy are positions in the original.
QByteArray foldCase(const QByteArray &bytes)
{
    QByteArray out = bytes;
    auto *d = reinterpret_cast<uchar *>(out.data());
    const int n = int(out.size());
    for (int i = 0; i < n;) {
        if (Gbk::isLeadByte(d[i]) && i + 1 < n && Gbk::isTrailByte(d[i + 1])) {
            i += 2;
            continue;
        }
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = uchar(d[i] + ('a' - 'A'));
        ++i;
    }
    return out;
}

} // namespace

GbkString::GbkString(const QByteArray &gbkBytes)
    : m_bytes(gbkBytes)
{
}

GbkString::GbkString(const GbkString &other)
    : m_bytes(other.m_bytes)
    , m_knownStart(other.m_knownStart.load(std::memory_order_relaxed))
{
}

GbkString &GbkString::operator=(const GbkString &other)
{
    m_bytes = other.m_bytes;
    m_knownStart.store(other.m_knownStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

GbkString GbkString::fromUnicode(const QString &s)
{
    return GbkString(Gbk::fromUnicode(s));
}

QString GbkString::toUnicode() const
{
    return Gbk::toUnicode(m_bytes);
}

// Candidates come from memmem at memory speed; only they are checked for a
// character start, and the check never walks back past the last start it knows.
int GbkString::findFrom(const GbkString &needle, int from, int *cursor) const
{
    const int n = size();
    const int nn = needle.size();
    if (nn == 0 || from > n - nn)
        return -1;
    const auto *d = reinterpret_cast<const uchar *>(m_bytes.constData());
    int pos = std::max(from, 0);
    int k = *cursor <= pos ? *cursor : 0;
    while (pos <= n - nn) {
        const void *hit = memmem(d + pos, size_t(n - pos), needle.m_bytes.constData(), size_t(nn));
        if (!hit)
            return -1;
        const int p = int(static_cast<const uchar *>(hit) - d);
        if (startsCharAt(d, n, p, k)) {
            *cursor = p;
            return p;
        }
        k = p - 1; // p is the second byte of the character starting at p - 1
        pos = p + 1;
    }
    return -1;
}

int GbkString::indexOf(const GbkString &needle, int from, Qt::CaseSensitivity cs) const
{
    int cursor = m_knownStart.load(std::memory_order_relaxed);
    int p;
    if (cs == Qt::CaseSensitive) {
        p = findFrom(needle, from, &cursor);
    } else {
        const GbkString folded(foldCase(m_bytes));
        p = folded.findFrom(GbkString(foldCase(needle.m_bytes)), from, &cursor);
    }
    if (p >= 0)
        m_knownStart.store(p, std::memory_order_relaxed);
    return p;
}

int GbkString::lastIndexOf(const GbkString &needle, int from, Qt::CaseSensitivity cs) const
{
    const int limit = from < 0 ? size() - needle.size() : std::min(from, size() - needle.size());
    if (needle.isEmpty() || limit < 0)
        return -1;
    const GbkString folded = cs == Qt::CaseSensitive ? *this : GbkString(foldCase(m_bytes));
    const GbkString key = cs == Qt::CaseSensitive ? needle : GbkString(foldCase(needle.m_bytes));
    // Character starts are only known going forward, so walk the matches from the left.
    int cursor = 0;
    int last = -1;
    for (int p = folded.findFrom(key, 0, &cursor); p >= 0 && p <= limit;
         p = folded.findFrom(key, p + 1, &cursor))
        last = p;
    return last;
}

bool GbkString::contains(const GbkString &needle, Qt::CaseSensitivity cs) const
{
    return indexOf(needle, 0, cs) >= 0;
}

bool GbkString::startsWith(const GbkString &prefix) const
{
    return !prefix.isEmpty() && m_bytes.startsWith(prefix.m_bytes);
}

bool GbkString::endsWith(const GbkString &suffix) const
{
    return !suffix.isEmpty() && m_bytes.endsWith(suffix.m_bytes)
        && isCharStart(size() - suffix.size());
}

bool GbkString::isCharStart(int byteIndex) const
{
    const int n = size();
    if (byteIndex < 0 || byteIndex > n)
        return false;
    int k = m_knownStart.load(std::memory_order_relaxed);
    if (k > byteIndex)
        k = 0;
    const bool start = startsCharAt(reinterpret_cast<const uchar *>(m_bytes.constData()), n, byteIndex, k);
    if (start && byteIndex > k && byteIndex < n)
        m_knownStart.store(byteIndex, std::memory_order_relaxed);
    return start;
}

int GbkString::snapToCharStart(int byteIndex) const
{
    const int i = std::clamp(byteIndex, 0, size());
    return isCharStart(i) ? i : i - 1;
}

GbkString GbkString::mid(int pos, int len) const
{
    const qint64 end = len < 0 ? qint64(size()) : qint64(pos) + len;
    const int b = snapToCharStart(pos);
    const int e = snapToCharStart(int(std::min<qint64>(std::max<qint64>(end, 0), size())));
    if (e <= b)
        return {};
    return GbkString(m_bytes.mid(b, e - b));
}

GbkString GbkString::left(int len) const
{
    return mid(0, len);
}

GbkString GbkString::right(int len) const
{
    if (len <= 0)
        return {};
    return mid(std::max(size() - len, 0));
}

GbkString GbkString::trimmed() const
{
    // Bytes up to 0x20 are never part of a double-byte character.
    const auto *d = reinterpret_cast<const uchar *>(m_bytes.constData());
    int b = 0;
    int e = size();
    while (b < e && d[b] <= 0x20)
        ++b;
    while (e > b && d[e - 1] <= 0x20)
        --e;
    if (b == 0 && e == size())
        return *this;
    return GbkString(m_bytes.mid(b, e - b));
}

GbkString &GbkString::replace(const GbkString &before, const GbkString &after, Qt::CaseSensitivity cs)
{
    if (before.isEmpty())
        return *this;
    const GbkString folded = cs == Qt::CaseSensitive ? *this : GbkString(foldCase(m_bytes));
    const GbkString key = cs == Qt::CaseSensitive ? before : GbkString(foldCase(before.m_bytes));
    QByteArray out;
    bool found = false;
    int cursor = 0;
    int pos = 0;
    for (int p = folded.findFrom(key, 0, &cursor); p >= 0; p = folded.findFrom(key, pos, &cursor)) {
        found = true;
        out.append(m_bytes.constData() + pos, p - pos);
        out.append(after.m_bytes);
        pos = p + before.size();
    }
    if (!found)
        return *this;
    out.append(m_bytes.constData() + pos, size() - pos);
    m_bytes = out;
    m_knownStart.store(0, std::memory_order_relaxed);
    return *this;
}

GbkString &GbkString::append(const GbkString &other)
{
    // A lone lead byte at the end may pair with the first appended byte.
    m_bytes.append(other.m_bytes);
    m_knownStart.store(0, std::memory_order_relaxed);
    return *this;
}
