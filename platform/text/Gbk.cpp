#include "platform/text/Gbk.h"

#include <memory>
#include <unicode/ucnv.h>

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};

// One converter per thread: ICU converters keep state and are not shareable,
// and opening one per call would dominate the cost of short texts.
UConverter *converter()
{
    thread_local std::unique_ptr<UConverter, ConverterCloser> conv = [] {
        UErrorCode err = U_ZERO_ERROR;
        // ICU resolves "GBK" to windows-936-2000, the table Windows uses (0x80 is the euro sign).
        std::unique_ptr<UConverter, ConverterCloser> c(ucnv_open("GBK", &err));
        if (U_FAILURE(err))
            qFatal("ICU has no GBK converter: %s", u_errorName(err));
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(c.get(), "?", 1, &err);
        return c;
    }();
    ucnv_reset(conv.get());
    return conv.get();
}

} // namespace

namespace Gbk {

QString fromName(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : toUnicode(bytes);
}

QByteArray fromUnicode(const QString &text)
{
    if (text.isEmpty())
        return {};
    // A UTF-16 unit never yields more than 2 bytes (a surrogate pair yields one '?').
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    const ushort *in = text.utf16();
    const qsizetype size = text.size();
    char *o = out.data();
    // ASCII stands for itself, and pages are mostly markup: only the runs of other
    // characters go through the converter.
    for (qsizetype i = 0; i < size;) {
        while (i < size && in[i] < 0x80)
            *o++ = char(in[i++]);
        const qsizetype start = i;
        while (i < size && in[i] >= 0x80)
            ++i;
        if (i == start)
            continue;
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(converter(), o, int32_t(out.data() + out.size() - o),
                                          reinterpret_cast<const UChar *>(in + start), int32_t(i - start), &err);
        if (U_FAILURE(err))
            return {};
        o += n;
    }
    out.truncate(o - out.constData());
    return out;
}

QString toUnicode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // Every byte yields at most one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(converter(), reinterpret_cast<UChar *>(out.data()),
                                    int32_t(out.size()), bytes.constData(),
                                    int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        return {};
    out.truncate(n);
    return out;
}

struct Decoder::Converter {
    UConverter *c = nullptr;
};

Decoder::Decoder() : m_converter(new Converter)
{
    UErrorCode err = U_ZERO_ERROR;
    m_converter->c = ucnv_open("GBK", &err);
    if (U_FAILURE(err))
        qFatal("ICU has no GBK converter: %s", u_errorName(err));
}

Decoder::~Decoder()
{
    ucnv_close(m_converter->c);
    delete m_converter;
}

QString Decoder::decode(QByteArrayView piece, bool last)
{
    // Every byte yields at most one UTF-16 unit, and a byte held from the last
    // piece one more.
    QString out(piece.size() + 2, Qt::Uninitialized);
    UChar *target = reinterpret_cast<UChar *>(out.data());
    const char *source = piece.data();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(m_converter->c, &target, target + out.size(), &source, piece.data() + piece.size(), nullptr, last, &err);
    if (U_FAILURE(err))
        return {};
    out.truncate(target - reinterpret_cast<UChar *>(out.data()));
    return out;
}

int byteLength(const QString &text)
{
    return int(fromUnicode(text).size());
}

} // namespace Gbk
