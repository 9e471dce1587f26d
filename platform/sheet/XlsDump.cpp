/*
 * Turns an .xls workbook into the byte stream laid out in XlsDump.h. Before FreeXL sees the file,
 * CompoundFile follows the compound file's allocation tables to the workbook stream. declaredCells
 * then adds up what each worksheet's DIMENSIONS record declares, so a workbook declaring too much
 * is refused before FreeXL lays it out. xlsDump opens the file with FreeXL and writes the status,
 * the sheet names and each sheet's cells through Writer; Handle closes FreeXL's workbook on every
 * return. Writer stops writing after its first failed write, and that failure is what the return
 * value reports.
 */
#include "platform/sheet/XlsDump.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <freexl.h>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

class Writer {
public:
    explicit Writer(std::FILE *out) : m_out(out) {}
    // m_ok stays false once a write fails, and from then on the && skips every later fwrite.
    void bytes(const void *p, size_t n) { m_ok = m_ok && std::fwrite(p, 1, n, m_out) == n; }
    void u8(unsigned v)
    {
        const unsigned char b = static_cast<unsigned char>(v);
        bytes(&b, 1);
    }
    void u16(unsigned v)
    {
        // Low byte first, as every number in the stream is little-endian.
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
        // The double's bits go out unchanged, so the reader rebuilds the same value, NaN and
        // infinities included.
        std::memcpy(&v, &d, sizeof v);
        for (int i = 0; i < 8; ++i)
            u8(unsigned((v >> (8 * i)) & 0xFF));
    }
    void text(const char *s)
    {
        // A null text goes out as length 0 with no bytes, which reads back as an empty text.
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
    // Closed on scope exit only when set; xlsDump clears it after a failed open so nothing FreeXL
    // did not open is closed.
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
    // Every other type, texts included, travels as a text; dates and times also come from FreeXL
    // as texts, which the reader parses according to their kind.
    default:
        return XlsText;
    }
}

// The workbook stream of a compound file (OLE2), followed sector by sector as the
// file's allocation tables say. Every chain is followed at most as many steps as
// the table has entries: a chain that loops ends the reading.
class CompoundFile {
public:
    explicit CompoundFile(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}

    std::optional<std::vector<unsigned char>> workbook()
    {
        static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        if (m_bytes.size() < 512 || std::memcmp(m_bytes.data(), signature, 8) != 0)
            return std::nullopt;
        // The sector size is a power of two: 9 gives 512-byte sectors and 12 gives 4,096. Any
        // other size, or a mini sector size other than 64, is not followed.
        const unsigned shift = u16(0x1E), miniShift = u16(0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return std::nullopt;
        m_sector = std::size_t(1) << shift;
        if (!readFat())
            return std::nullopt;
        // The directory is itself a chain of sectors, starting where the header says, and holds
        // 128-byte entries.
        const auto directory = chain(u32(0x30));
        if (!directory)
            return std::nullopt;
        std::uint32_t rootStart = End, rootSize = 0, start = End, size = 0;
        bool found = false;
        for (std::size_t at = 0; at + 128 <= directory->size(); at += 128) {
            const unsigned char *e = directory->data() + at;
            const unsigned type = e[0x42];
            const std::uint32_t first = le32(e + 0x74), length = le32(e + 0x78);
            if (type == 5) {
                rootStart = first;
                rootSize = length;
            } else if (type == 2 && !found && (isName(e, "Workbook") || isName(e, "Book"))) {
                start = first;
                size = length;
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
        std::optional<std::vector<unsigned char>> stream;
        // Streams smaller than the header's cutoff are kept in the mini stream, not in sectors of
        // their own.
        if (size < u32(0x38)) {
            // Small streams live in the mini stream, 64-byte sectors of the root's.
            const auto miniFat = chain(u32(0x3C));
            const auto mini = chain(rootStart);
            if (!miniFat || !mini)
                return std::nullopt;
            std::vector<std::uint32_t> table(miniFat->size() / 4);
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = le32(miniFat->data() + 4 * i);
            stream.emplace();
            std::size_t steps = 0;
            for (std::uint32_t s = start; s != End; s = table[s]) {
                const std::size_t at = std::size_t(s) * 64;
                // Each mini sector must lie inside both the chain read for the root and the root's
                // declared size. A chain longer than its table has entries must loop, so it ends
                // the reading.
                if (s >= table.size() || ++steps > table.size() || at + 64 > std::min<std::size_t>(mini->size(), rootSize))
                    return std::nullopt;
                stream->insert(stream->end(), mini->begin() + std::ptrdiff_t(at), mini->begin() + std::ptrdiff_t(at + 64));
            }
        } else {
            stream = chain(start);
        }
        if (!stream || stream->size() < size)
            return std::nullopt;
        // Chains end on whole sectors, so the stream is cut back to the length its entry gives.
        stream->resize(size);
        return stream;
    }

private:
    static constexpr std::uint32_t End = 0xFFFFFFFE;

    // The top byte is widened first so shifting it by 24 stays in unsigned arithmetic.
    static std::uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
    std::uint32_t u32(std::size_t at) const { return le32(m_bytes.data() + at); }
    unsigned u16(std::size_t at) const { return m_bytes[at] | m_bytes[at + 1] << 8; }

    static bool isName(const unsigned char *entry, const char *name)
    {
        const std::size_t n = std::strlen(name);
        // Directory names are UTF-16 with a terminating zero, and their byte length is stored with
        // them: "Book" is 5 units, so 10.
        if (entry[0x40] + (entry[0x41] << 8) != int(2 * (n + 1)))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (entry[2 * i] != static_cast<unsigned char>(name[i]) || entry[2 * i + 1] != 0)
                return false;
        return true;
    }

    const unsigned char *sector(std::uint32_t n) const
    {
        // The header occupies the first sector-sized block, so sector 0 starts one sector in: with
        // 512-byte sectors, sector 3 starts at byte 2,048. Numbers from End upward are markers,
        // not sectors.
        const std::size_t at = (std::size_t(n) + 1) * m_sector;
        return n < End && at + m_sector <= m_bytes.size() ? m_bytes.data() + at : nullptr;
    }

    // The allocation table: its sectors named in the header, then in the chain
    // of sectors that list the rest.
    bool readFat()
    {
        std::vector<std::uint32_t> fatSectors;
        const std::uint32_t count = u32(0x2C);
        // The header lists up to 109 table sectors itself; further ones are listed in a chain of
        // sectors starting at u32(0x44).
        for (std::uint32_t i = 0; i < 109 && fatSectors.size() < count; ++i)
            fatSectors.push_back(u32(0x4C + 4 * i));
        std::uint32_t next = u32(0x44);
        for (std::size_t guard = 0; fatSectors.size() < count && next < End; ++guard) {
            const unsigned char *p = sector(next);
            // The guard allows at most as many steps as the file has sectors, so a chain of list
            // sectors that loops ends the reading.
            if (!p || guard > m_bytes.size() / m_sector)
                return false;
            // Each list sector holds sector numbers in all its slots but the last, which names the
            // next list sector: 127 numbers in a 512-byte sector.
            const std::size_t per = m_sector / 4 - 1;
            for (std::size_t i = 0; i < per && fatSectors.size() < count; ++i)
                fatSectors.push_back(le32(p + 4 * i));
            next = le32(p + 4 * per);
        }
        for (std::uint32_t s : fatSectors) {
            const unsigned char *p = sector(s);
            if (!p)
                return false;
            for (std::size_t i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(le32(p + 4 * i));
        }
        // An empty table would leave chain() no entry to follow.
        return !m_fat.empty();
    }

    std::optional<std::vector<unsigned char>> chain(std::uint32_t start) const
    {
        std::vector<unsigned char> out;
        std::size_t steps = 0;
        for (std::uint32_t s = start; s != End; s = m_fat[s]) {
            const unsigned char *p = sector(s);
            // sector() rejects numbers past the file before m_fat is indexed with them, and the
            // step count stops a chain that loops.
            if (!p || s >= m_fat.size() || ++steps > m_fat.size())
                return std::nullopt;
            out.insert(out.end(), p, p + m_sector);
        }
        return out;
    }

    std::vector<unsigned char> m_bytes;
    std::size_t m_sector = 512;
    std::vector<std::uint32_t> m_fat;
};

// The cells each worksheet's DIMENSIONS record declares, from the offsets the
// workbook's sheet list (BOUNDSHEET records) gives.
std::optional<unsigned long long> declaredCells(const std::vector<unsigned char> &stream)
{
    const auto record = [&](std::size_t at, unsigned &type, unsigned &length) {
        // A record is a 16-bit type and a 16-bit length, then that many bytes; a header or body
        // that would run past the stream ends the walk.
        if (at + 4 > stream.size())
            return false;
        type = stream[at] | stream[at + 1] << 8;
        length = stream[at + 2] | stream[at + 3] << 8;
        return at + 4 + length <= stream.size();
    };
    std::vector<std::uint32_t> sheets;
    unsigned type = 0, length = 0;
    for (std::size_t at = 0; record(at, type, length); at += 4 + length) {
        const unsigned char *data = stream.data() + at + 4;
        // The first four bytes give where the sheet's records start in the stream. data[5] zero
        // marks a worksheet, so sheets of other kinds are not counted.
        if (type == 0x0085 && length >= 6 && data[5] == 0)   // BOUNDSHEET of a worksheet
            sheets.push_back(data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24);
        if (type == 0x000A)   // the end of the workbook's globals
            break;
    }
    if (sheets.empty())
        return std::nullopt;
    unsigned long long cells = 0;
    for (const std::uint32_t sheet : sheets) {
        for (std::size_t at = sheet; record(at, type, length); at += 4 + length) {
            const unsigned char *data = stream.data() + at + 4;
            if (type == 0x0200) {   // DIMENSIONS: BIFF8 counts rows in 32 bits, older ones in 16
                // The counts read are the row and column after the last used ones, so the product
                // counts from row and column 0: a sheet up to row 65,536 and column 256 declares
                // 16,777,216 cells.
                const unsigned long long rows = length >= 14 ? (data[4] | data[5] << 8 | data[6] << 16 | std::uint64_t(data[7]) << 24)
                                              : length >= 10 ? (data[2] | data[3] << 8)
                                                             : 0;
                const unsigned columns = length >= 14 ? (data[10] | data[11] << 8) : length >= 10 ? (data[6] | data[7] << 8) : 0;
                cells += rows * columns;
                break;
            }
            // A sheet with no DIMENSIONS record adds nothing; its walk stops at its EOF or where
            // another substream begins.
            if (type == 0x000A || (at != sheet && type == 0x0809))
                break;
        }
    }
    return cells;
}

} // namespace

long long xlsDeclaredCells(const char *path)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return -1;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    // The whole file is read into memory before any of it is checked.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    const auto stream = CompoundFile(std::move(bytes)).workbook();
    const auto cells = stream ? declaredCells(*stream) : std::nullopt;
    // Clamped to 2^62 so the sum always fits a positive long long; -1 when the compound file or
    // its sheet list could not be followed.
    return cells ? static_cast<long long>(std::min<unsigned long long>(*cells, 1ULL << 62)) : -1;
}

int xlsDump(const char *path, std::FILE *out)
{
    Writer w(out);
    // Magic and version come first on every path, so even a refused workbook yields a stream the
    // reader recognizes and can report.
    w.bytes("QNXL", 4);
    w.u8(1);
    // Judged by what it declares before FreeXL sets it all up.
    if (const long long declared = xlsDeclaredCells(path); declared > 0 && static_cast<unsigned long long>(declared) > XlsMaxDeclaredCells) {
        w.u8(XlsTooManyCells);
        return w.ok() && std::fflush(out) == 0 ? 0 : 1;
    }
    Handle book;
    const int opened = freexl_open(path, &book.h);
    if (opened != FREEXL_OK) {
        // Cleared so Handle does not close what FreeXL did not open.
        book.h = nullptr;
        // Running out of memory while opening is reported as a workbook too large; any other
        // failure counts as damage.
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
    // Counts above 0xFFFF are refused because sheet indexes are passed to FreeXL as unsigned
    // short.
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
            // Only the sheet's status is written, with no zero tag after it: the reader reads no
            // records for a sheet that is not Ok, and the next sheet follows.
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
                    // A new text takes the next number, the map's size before it was added, so
                    // texts are numbered 0, 1, 2 in order of first use across all sheets. The
                    // reader appends them to one table in that same order.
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
        // A zero tag ends this sheet's records.
        w.u8(0);
    }
    w.bytes("END!", 4);
    return w.ok() && std::fflush(out) == 0 ? 0 : 1;
}
