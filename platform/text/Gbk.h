#pragma once
#include <QByteArray>
#include <QString>

// The code page of the shops' pages, the settings files and every byte-counted
// length: GBK (Windows code page 936). A Chinese character is 2 bytes.
namespace Gbk {

// To GBK; characters GBK cannot hold become '?'.
QByteArray fromUnicode(const QString &text);
// From GBK; malformed bytes become U+FFFD, never an error.
QString toUnicode(const QByteArray &bytes);
// A name another system wrote without saying its encoding (an archive entry
// without the UTF-8 flag): UTF-8 when its bytes are valid UTF-8, otherwise
// GBK, the code page of the Windows machines such names come from.
QString fromName(const QByteArray &bytes);
// Length of the text in GBK bytes.
int byteLength(const QString &text);

// Decodes GBK that comes in pieces (a file read a block at a time): a character
// split between two pieces is decoded whole. Malformed bytes become U+FFFD.
class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    // `last`: no piece follows; a character cut off at the end becomes U+FFFD.
    QString decode(QByteArrayView piece, bool last = false);

private:
    struct Converter;
    Converter *m_converter;
};

// Byte classes of the double-byte encoding.
constexpr bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

} // namespace Gbk
