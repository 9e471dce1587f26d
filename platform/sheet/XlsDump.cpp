#include "platform/sheet/XlsDump.h"
#include <cstdint>
#include <cstring>
#include <freexl.h>
#include <unordered_map>

namespace {

class Writer {
public:
    explicit Writer(std::FILE *out) : m_out(out) {}
    void bytes(const void *p, size_t n) { m_ok = m_ok && std::fwrite(p, 1, n, m_out) == n; }
    void u8(unsigned v)
    {
        const unsigned char b = static_cast<unsigned char>(v);
        bytes(&b, 1);
    }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((v >> (8 * i)) & 0xFF);
    }
    void f64(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        for (int i = 0; i < 8; ++i)
            u8(unsigned((v >> (8 * i)) & 0xFF));
    }
    void text(const char *s)
    {
        const size_t n = s ? std::strlen(s) : 0;
        u32(std::uint32_t(n));
        bytes(s ? s : "", n);
    }
    bool ok() const { return m_ok; }

private:
    std::FILE *m_out;
    bool m_ok = true;
};

class Handle {
public:
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
    const void *h = nullptr;
};

XlsKind kindOf(unsigned char type)
{
    switch (type) {
    case FREEXL_CELL_INT:
    case FREEXL_CELL_DOUBLE:
        return XlsNumber;
    case FREEXL_CELL_DATE:
        return XlsDate;
    case FREEXL_CELL_DATETIME:
        return XlsDateTime;
    case FREEXL_CELL_TIME:
        return XlsTime;
    default:
        return XlsText;
    }
}

} // namespace

int xlsDump(const char *path, std::FILE *out)
{
    Writer w(out);
    w.bytes("QNXL", 4);
    w.u8(1);
    Handle book;
    const int opened = freexl_open(path, &book.h);
    if (opened != FREEXL_OK) {
        book.h = nullptr;
        w.u8(opened == FREEXL_INSUFFICIENT_MEMORY ? XlsTooLarge : XlsDamaged);
        return w.ok() && std::fflush(out) == 0 ? 0 : 1;
    }
    unsigned int info = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        w.u8(XlsProtected);
        return w.ok() && std::fflush(out) == 0 ? 0 : 1;
    }
    // A workbook has at least one sheet: none at all means its stream could not
    // be followed (a sector chain that leads back to itself reads as empty).
    unsigned int count = 0;
    if (freexl_get_info(book.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0 || count > 0xFFFF) {
        w.u8(XlsDamaged);
        return w.ok() && std::fflush(out) == 0 ? 0 : 1;
    }
    w.u8(XlsOk);
    w.u32(count);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book.h, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            name = nullptr;
        w.text(name);
    }
    // Texts by where FreeXL keeps them: a shared text stands once in the stream
    // however many cells show it.
    std::unordered_map<const char *, std::uint32_t> texts;
    for (unsigned int i = 0; i < count && w.ok(); ++i) {
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(book.h, static_cast<unsigned short>(i)) != FREEXL_OK
            || freexl_worksheet_dimensions(book.h, &rows, &cols) != FREEXL_OK) {
            w.u8(XlsDamaged);
            continue;
        }
        w.u8(XlsOk);
        for (unsigned int r = 0; r < rows && w.ok(); ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(book.h, r, c, &v) != FREEXL_OK || v.type == FREEXL_CELL_NULL)
                    continue;
                const XlsKind kind = kindOf(v.type);
                std::uint32_t text = 0;
                if (kind != XlsNumber) {
                    const auto [it, added] = texts.try_emplace(v.value.text_value, std::uint32_t(texts.size()));
                    if (added) {
                        w.u8(1);
                        w.text(v.value.text_value);
                    }
                    text = it->second;
                }
                w.u8(2);
                w.u32(r);
                w.u16(c);
                w.u8(kind);
                if (kind == XlsNumber)
                    w.f64(v.type == FREEXL_CELL_INT ? double(v.value.int_value) : v.value.double_value);
                else
                    w.u32(text);
            }
        }
        w.u8(0);
    }
    w.bytes("END!", 4);
    return w.ok() && std::fflush(out) == 0 ? 0 : 1;
}
