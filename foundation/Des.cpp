/*
 * Implements single DES in ECB mode for stored passwords, with the shared key text and the marked
 * secret format built on top. DesFoldKey sums the key text's GBK bytes into eight key bytes.
 * DesKeySchedule turns them into sixteen round keys kept per thread, and DesCryptBlock runs one
 * 64-bit block through them; the order the keys are stored in decides whether it enciphers or
 * deciphers. DesEncryptHex and DesDecryptHex call the schedule and then the block function on the
 * same thread, converting between GBK text and upper-case hex. The user key text is shared by all
 * threads behind a mutex.
 */
#include "foundation/Des.h"
#include "platform/text/Gbk.h"

#include <QMutex>

namespace {

// Tables of FIPS PUB 46-3; entries are 1-based bit numbers counted from the most
// significant bit of the input.
constexpr quint8 kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43, 35, 27,
    19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// Picks 48 of the 56 bits of C and D as one round key.
constexpr quint8 kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations of C and D for each of the 16 rounds.
constexpr quint8 kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr quint8 kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr quint8 kFp[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Expands the 32-bit right half to 48 bits by repeating bits at the edges of each group of four.
constexpr quint8 kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr quint8 kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Eight substitution boxes, each read as 4 rows of 16 four-bit values.
constexpr quint8 kS[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i (from the most significant end of n bits) is input bit table[i].
template <size_t N>
quint64 permute(quint64 in, int inBits, const quint8 (&table)[N])
{
    // Output is built from its most significant bit down. Entry t reads input bit inBits - t
    // counted from the least significant end, so entry 1 on a 64-bit input reads bit 63, the top
    // bit.
    quint64 out = 0;
    for (size_t i = 0; i < N; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

quint64 toWord(const std::array<quint8, 8> &bytes)
{
    quint64 w = 0;
    // The first byte becomes the most significant, the big-endian order DES numbers its bits in.
    for (quint8 b : bytes)
        w = (w << 8) | b;
    return w;
}

std::array<quint8, 8> fromWord(quint64 w)
{
    std::array<quint8, 8> bytes;
    // Bytes are filled from the last one backwards, undoing toWord.
    for (int i = 7; i >= 0; --i, w >>= 8)
        bytes[size_t(i)] = quint8(w);
    return bytes;
}

quint32 feistel(quint32 r, quint64 subkey)
{
    // The 32-bit half is expanded to 48 bits and mixed with the 48-bit round key.
    const quint64 x = permute(r, 32, kE) ^ subkey;
    quint32 out = 0;
    for (int j = 0; j < 8; ++j) {
        // Box j reads six bits counted from the top, so j = 0 reads bits 47 to 42.
        const int six = int((x >> (42 - 6 * j)) & 0x3F);
        // The row comes from the outer bits and the column from the middle four. For six = 35
        // (100011): row = 2 | 1 = 3, col = (35 >> 1) & 15 = 1, so the entry is at 3 * 16 + 1 = 49.
        const int row = ((six >> 4) & 2) | (six & 1);
        const int col = (six >> 1) & 0xF;
        // Each box gives four bits, so eight boxes refill all 32 bits.
        out = (out << 4) | kS[j][row * 16 + col];
    }
    return quint32(permute(out, 32, kP));
}

// The unit keeps the round keys of its current operation between the schedule and
// the blocks; one set per thread keeps concurrent callers apart.
thread_local std::array<quint64, 16> t_roundKeys{};

QMutex g_keyTextLock;
QString g_keyText;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    // Any other character, including a space or a sign, is reported as -1 so the caller can reject
    // the text.
    return -1;
}

// One block from bytes[at..at+8), zero-filled past the end.
DesBlock cryptBlockAt(const QByteArray &bytes, qsizetype at)
{
    DesBlock block{};
    // Bytes past the end of the input stay zero, which is the padding of a short last block.
    for (qsizetype i = 0; i < 8 && at + i < bytes.size(); ++i)
        block[size_t(i)] = quint8(bytes[at + i]);
    return DesCryptBlock(block);
}

} // namespace

DesKey DesFoldKey(const QString &keyText)
{
    DesKey key{};
    const QByteArray bytes = Gbk::fromUnicode(keyText);
    // The index is 1-based, so with nine bytes the first and ninth go to key[1] and the eighth to
    // key[0]. The sums wrap modulo 256 through quint8.
    for (qsizetype i = 1; i <= bytes.size(); ++i)
        key[size_t(i % 8)] = quint8(key[size_t(i % 8)] + quint8(bytes[i - 1]));
    return key;
}

void DesKeySchedule(const DesKey &key, bool decrypt)
{
    // PC1 yields 56 bits, split into C (the upper 28) and D (the lower 28).
    const quint64 cd = permute(toWord(key), 64, kPc1);
    quint32 c = quint32(cd >> 28) & 0x0FFFFFFF;
    quint32 d = quint32(cd) & 0x0FFFFFFF;
    for (int i = 0; i < 16; ++i) {
        // Rotates left within 28 bits; the mask clears whatever was shifted above bit 27.
        c = ((c << kShifts[i]) | (c >> (28 - kShifts[i]))) & 0x0FFFFFFF;
        d = ((d << kShifts[i]) | (d >> (28 - kShifts[i]))) & 0x0FFFFFFF;
        // For decryption the keys are stored in reverse order, so DesCryptBlock always walks the
        // array forwards.
        t_roundKeys[size_t(decrypt ? 15 - i : i)] = permute((quint64(c) << 28) | d, 56, kPc2);
    }
}

DesBlock DesCryptBlock(const DesBlock &block)
{
    const quint64 ip = permute(toWord(block), 64, kIp);
    quint32 l = quint32(ip >> 32);
    quint32 r = quint32(ip);
    for (quint64 k : t_roundKeys) {
        // Feistel round: the new right half is the old left half mixed with f of the old right
        // half.
        const quint32 next = l ^ feistel(r, k);
        l = r;
        r = next;
    }
    // The halves are joined right then left, undoing the swap of the last round, before the final
    // permutation.
    return fromWord(permute((quint64(r) << 32) | l, 64, kFp));
}

QString DesEncryptHex(const QString &text, const QString &keyText)
{
    DesKeySchedule(DesFoldKey(keyText), false);
    const QByteArray clear = Gbk::fromUnicode(text);
    QByteArray cipher;
    // at == 0 forces one block for an empty text. Nine bytes take at = 0 and 8, so two blocks and
    // 32 hex digits.
    for (qsizetype at = 0; at == 0 || at < clear.size(); at += 8) {
        const DesBlock out = cryptBlockAt(clear, at);
        cipher.append(reinterpret_cast<const char *>(out.data()), 8);
    }
    return QString::fromLatin1(cipher.toHex().toUpper());
}

QString DesDecryptHex(const QString &hexText, const QString &keyText)
{
    QByteArray cipher;
    for (qsizetype i = 0; i < hexText.size(); i += 2) {
        const int high = hexDigit(hexText[i]);
        // A last single digit is a byte of its own value.
        const int low = i + 1 < hexText.size() ? hexDigit(hexText[i + 1]) : 0;
        // Any character that is not a hex digit rejects the whole text with an empty result.
        if (high < 0 || low < 0)
            return {};
        cipher.append(char(i + 1 < hexText.size() ? high * 16 + low : high));
    }
    DesKeySchedule(DesFoldKey(keyText), true);
    QByteArray clear;
    // A cipher length that is not a multiple of 8 is zero-filled in its last block like any short
    // input.
    for (qsizetype at = 0; at < cipher.size(); at += 8) {
        const DesBlock out = cryptBlockAt(cipher, at);
        clear.append(reinterpret_cast<const char *>(out.data()), 8);
    }
    // Cutting at the first zero byte removes the padding added at encryption; a clear text that
    // itself held a zero byte is cut there too.
    const qsizetype zero = clear.indexOf('\0');
    return Gbk::toUnicode(zero < 0 ? clear : clear.left(zero));
}

QString DesDefaultKeyText()
{
    return QString::fromUtf8("此程序由某团队维护的，多谢！");
}

QString DesUserKeyText()
{
    QMutexLocker lock(&g_keyTextLock);
    // An empty setting means the default key text applies.
    return g_keyText.isEmpty() ? DesDefaultKeyText() : g_keyText;
}

void DesSetUserKeyText(const QString &keyText)
{
    QMutexLocker lock(&g_keyTextLock);
    g_keyText = keyText;
}

QString SecretMarker()
{
    return QStringLiteral("DES:");
}

bool IsEncipheredSecret(const QString &stored)
{
    return stored.startsWith(SecretMarker());
}

QString EncipherSecret(const QString &clearText)
{
    // An empty text gets no marker, so it is stored as an empty value.
    if (clearText.isEmpty())
        return {};
    return SecretMarker() + DesEncryptHex(clearText, DesUserKeyText());
}

QString DecipherSecret(const QString &stored)
{
    // A value without the marker is returned unchanged, which is how clear values stored earlier
    // are still read.
    if (!IsEncipheredSecret(stored))
        return stored;
    // The marker is stripped before the hex is decoded.
    return DesDecryptHex(stored.mid(SecretMarker().size()), DesUserKeyText());
}
