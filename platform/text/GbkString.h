#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>

// A GBK byte string for the byte-counted text routines. Positions and lengths
// are bytes; a search only matches where a character starts, so a marker is
// never found across the two bytes of one Chinese character or straddling two.
//
// A lead byte (0x81-0xFE) followed by a trail byte (0x40-0xFE except 0x7F) is one
// character; any other byte, a lone lead byte included, is a character of its own.
class GbkString {
public:
    GbkString() = default;
    explicit GbkString(const QByteArray &gbkBytes);
    GbkString(const GbkString &other);
    GbkString &operator=(const GbkString &other);

    static GbkString fromUnicode(const QString &s);
    QString toUnicode() const;
    const QByteArray &bytes() const { return m_bytes; }
    int size() const { return int(m_bytes.size()); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    // 0-based byte index of needle at or after from (a negative from counts as 0),
    // matching only at a character start; -1 when absent. An empty needle is never found.
    int indexOf(const GbkString &needle, int from = 0, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // The last match starting at or before from (-1: anywhere); -1 when absent.
    int lastIndexOf(const GbkString &needle, int from = -1, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool contains(const GbkString &needle, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    bool startsWith(const GbkString &prefix) const;
    bool endsWith(const GbkString &suffix) const;

    // True when byteIndex starts a character; size() counts too (the end is a boundary).
    bool isCharStart(int byteIndex) const;

    // Byte-counted cuts that keep whole characters: a cut point that falls inside a
    // character moves back to that character's start. So left(n) is at most n bytes,
    // and left(k) + mid(k) is always the whole string.
    GbkString mid(int pos, int len = -1) const;
    GbkString left(int len) const;
    GbkString right(int len) const;

    // Without leading and trailing blanks and control bytes (0x00-0x20).
    GbkString trimmed() const;
    // Replaces every character-aligned occurrence, scanning left to right.
    GbkString &replace(const GbkString &before, const GbkString &after,
                       Qt::CaseSensitivity cs = Qt::CaseSensitive);
    GbkString &append(const GbkString &other);

    friend bool operator==(const GbkString &a, const GbkString &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const GbkString &a, const GbkString &b) { return !(a == b); }
    friend GbkString operator+(const GbkString &a, const GbkString &b) { return GbkString(a).append(b); }

private:
    int findFrom(const GbkString &needle, int from, int *cursor) const;
    int snapToCharStart(int byteIndex) const;

    QByteArray m_bytes;
    // A byte index known to start a character. Searches resume their boundary scan
    // from here rather than from 0, so walking a page marker by marker stays linear.
    mutable std::atomic<int> m_knownStart{0};
};
