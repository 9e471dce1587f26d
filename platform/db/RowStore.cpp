/*
 * Keeps a dataset's rows in memory, column by column. Integers, floats and Booleans live in
 * 4096-row blocks of 8-byte slots with a NULL bitmap. Texts are Spans into large UTF-16 character
 * blocks. Blobs and other values sit in per-row lists beside the same bitmap. addRow must come
 * before a row's cells are set: at each 4096th row it opens a block in every column, and it adds a
 * list entry to each list column. setUtf8 decodes text straight into the character blocks and
 * shares short repeated values until finishLoad; retype and loosen rebuild one column in another
 * kind.
 */
#include "platform/db/RowStore.h"
#include "platform/db/DbError.h"
#include <QChar>
#include <QStringDecoder>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The transparent hash and std::equal_to<> let `seen` be searched with a std::string_view of the
// input bytes, with no std::string built per lookup.
struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// This gives zero-length texts a non-null data pointer.
const char16_t EmptyText[] = u"";

// Well-formed UTF-8 as UTF-16 at `out`; the end, or nullptr where Qt must decide
// (a malformed sequence, a leading byte-order mark it drops). Qt's decoder into a
// caller's buffer is its slow stateful one, and loading a list is mostly this.
char16_t *decodeUtf8(const unsigned char *p, const unsigned char *end, char16_t *out)
{
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return nullptr;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t eight;
            std::memcpy(&eight, p, 8);
            // When all eight high bits are clear, the eight bytes are ASCII and are copied one to
            // one, so "province" passes in a single step.
            if ((eight & 0x8080808080808080u) == 0) {
                for (int i = 0; i < 8; ++i)
                    out[i] = p[i];
                p += 8;
                out += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++p;
        } else if (c < 0xC2) {
            return nullptr;
        } else if (c < 0xE0) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return nullptr;
            *out++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3)
                return nullptr;
            const unsigned c1 = p[1], c2 = p[2];
            // E0 followed by a byte below A0 is overlong, and ED followed by a byte above 9F would
            // encode a surrogate.
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F))
                return nullptr;
            *out++ = char16_t((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (c2 & 0x3F));
            p += 3;
        } else {
            if (c > 0xF4 || end - p < 4)
                return nullptr;
            const unsigned c1 = p[1], c2 = p[2], c3 = p[3];
            // F0 followed by a byte below 90 is overlong, and F4 followed by a byte above 8F
            // exceeds U+10FFFF.
            if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80 || (c3 & 0xC0) != 0x80 || (c == 0xF0 && c1 < 0x90)
                || (c == 0xF4 && c1 > 0x8F))
                return nullptr;
            // For example, F0 9F 98 80 gives u = 0x1F600, which is written as the pair D83D DE00.
            const char32_t u = (c & 0x07) << 18 | (c1 & 0x3F) << 12 | (c2 & 0x3F) << 6 | (c3 & 0x3F);
            *out++ = QChar::highSurrogate(u);
            *out++ = QChar::lowSurrogate(u);
            p += 4;
        }
    }
    // n bytes never yield more than n units (four give two), so a buffer as long as the input
    // always suffices.
    return out;
}

} // namespace

// Cells come in blocks of a fixed number of rows, text in blocks of characters:
// loading never moves what it has read, and a column wastes at most one block.
constexpr int BlockRows = 4096;
constexpr size_t TextBlock = 32768;   // characters

// Every kind keeps cells for its NULL bits. Text adds chars, Bytes adds bytes and Any adds any.
struct RowStore::Column {
    enum Kind { Whole, Real, Flag, Text, Bytes, Any };
    // A text's place: its text block (24 bits), the offset in it (16 bits) and its
    // length (24 bits); a text longer than a block has a block of its own.
    struct Span {
        quint64 bits;
        Span() = default;
        // Span(3, 100, 5) puts 3 above bit 40, 100 in bits 24 to 39 and 5 below. Nothing is
        // masked, so each part must already be in range.
        Span(size_t block, size_t at, size_t size) : bits(quint64(block) << 40 | quint64(at) << 24 | quint64(size)) {}
        size_t block() const { return size_t(bits >> 40); }
        size_t at() const { return size_t((bits >> 24) & 0xFFFF); }
        size_t size() const { return size_t(bits & 0xFFFFFF); }
    };
    struct Cells {
        // 64 words of 64 bits cover the 4096 rows of a block.
        quint64 nulls[BlockRows / 64];   // one bit per row, set for NULL
        // Flag cells use `whole`. Bytes and Any columns use only the null bits and leave their
        // slots unset.
        union Slot {
            qint64 whole;
            double real;
            Span span;
        } slot[BlockRows];
    };
    struct Chars {
        std::unique_ptr<char16_t[]> data;
        size_t used = 0, capacity = 0;
    };

    explicit Column(Kind k) : kind(k) {}

    static Kind kindOf(int type)
    {
        switch (type) {
        case Field::Integer:
        case Field::AutoInc: return Whole;
        case Field::Float: return Real;
        case Field::Boolean: return Flag;
        case Field::String:
        case Field::Memo:
        case Field::DateTime:
        case Field::Date: return Text;
        case Field::Blob: return Bytes;
        default: return Any;
        }
    }

    Kind kind;
    std::vector<std::unique_ptr<Cells>> cells;
    std::vector<Chars> chars;
    std::vector<QByteArray> bytes;
    std::vector<QVariant> any;

    // While loading: where short texts seen before are (until too many differ).
    std::unordered_map<std::string, Span, Hash, std::equal_to<>> seen;
    // This is set once the map would pass 512 entries, and sharing then stops.
    bool seenOff = false;

    // Row 5000 is in block 1, at slot 904.
    Cells &block(int row) { return *cells[size_t(row) / BlockRows]; }
    const Cells &block(int row) const { return *cells[size_t(row) / BlockRows]; }
    auto &slot(int row) { return block(row).slot[row % BlockRows]; }
    const auto &slot(int row) const { return block(row).slot[row % BlockRows]; }

    // Row 5000 is word 904 >> 6 = 14, bit 5000 & 63 = 8. BlockRows is a multiple of 64, so row &
    // 63 is also the bit within the block.
    bool isNull(int row) const { return (block(row).nulls[(row % BlockRows) >> 6] >> (row & 63)) & 1; }
    void setNull(int row, bool on)
    {
        const quint64 bit = quint64(1) << (row & 63);
        quint64 &w = block(row).nulls[(row % BlockRows) >> 6];
        w = on ? (w | bit) : (w & ~bit);
    }

    // Room for the rows from `row`, a multiple of BlockRows, on: all NULL.
    void addBlock(int row)
    {
        const size_t b = size_t(row) / BlockRows;
        // A block kept by clear() is reused. Only the index just past the end is pushed. Slots
        // stay uninitialized, and the set bits keep them from being read.
        if (b == cells.size())
            cells.push_back(std::make_unique_for_overwrite<Cells>());
        std::fill(std::begin(cells[b]->nulls), std::end(cells[b]->nulls), ~quint64(0));
    }

    // Byte arrays and QVariants are kept in a list, a place for each row.
    bool isList() const { return kind == Bytes || kind == Any; }
    void addListRow()
    {
        if (kind == Bytes)
            bytes.emplace_back();
        else
            any.emplace_back();
    }

    // Room for `size` characters in a text block; where it is.
    // Room for `size` characters in a text block: the block and the offset.
    std::pair<size_t, size_t> reserveChars(size_t size)
    {
        // A Span holds only 24-bit lengths and 24-bit block indexes.
        if (size > 0xFFFFFF || chars.size() >= 0xFFFFFF)
            throw DbError(QStringLiteral("数据集的文字超出了可以保存的大小"));
        // A block of its own is never shared: offsets stay within 16 bits.
        if (chars.empty() || chars.back().capacity > TextBlock || chars.back().capacity - chars.back().used < size) {
            // With 32000 of 32768 used, a 1000-character text opens a new block. A 40000-character
            // text gets its own block, and the next text skips it.
            Chars b;
            b.capacity = std::max(size, TextBlock);
            b.data = std::make_unique_for_overwrite<char16_t[]>(b.capacity);
            chars.push_back(std::move(b));
        }
        Chars &b = chars.back();
        const std::pair<size_t, size_t> place{chars.size() - 1, b.used};
        // The whole `size` is marked used; setUtf8 later sets used back to what decoding wrote.
        b.used += size;
        return place;
    }

    void setText(int row, QStringView text)
    {
        const auto [block, at] = reserveChars(size_t(text.size()));
        std::copy(text.utf16(), text.utf16() + text.size(), chars[block].data.get() + at);
        slot(row).span = Span(block, at, size_t(text.size()));
    }

    // No rows, but the first cell and text blocks stay for the next ones.
    void clear()
    {
        // The first cell block survives, and addBlock(0) refills its NULL bits on the next addRow.
        cells.resize(std::min<size_t>(cells.size(), 1));
        // Only a standard-size first text block is kept, emptied; an own-size block is freed.
        if (!chars.empty() && chars.front().capacity == TextBlock) {
            chars.resize(1);
            chars.front().used = 0;
        } else {
            chars.clear();
        }
        bytes.clear();
        any.clear();
        seen.clear();
        seenOff = false;
    }

    QStringView textAt(int row) const
    {
        const Span s = slot(row).span;
        if (s.size() == 0)
            return QStringView(EmptyText, 0);
        return QStringView(chars[s.block()].data.get() + s.at(), qsizetype(s.size()));
    }

    QVariant value(int row) const
    {
        if (isNull(row))
            return {};
        const size_t r = size_t(row);
        switch (kind) {
        case Whole: return qlonglong(slot(row).whole);
        case Real: return slot(row).real;
        case Flag: return slot(row).whole != 0;
        case Text: return textAt(row).toString();
        case Bytes: return bytes[r];
        case Any: return any[r];
        }
        return {};
    }
};

// One column is made per type, in order, so column indexes in later calls index `types`.
RowStore::RowStore(const QVector<int> &types)
{
    m_columns.reserve(size_t(types.size()));
    for (const int t : types)
        m_columns.push_back(std::make_unique<Column>(Column::kindOf(t)));
    relist();
}

// m_lists lets addRow extend only the Bytes and Any columns, so it must be rebuilt whenever a
// column's kind changes.
void RowStore::relist()
{
    m_lists.clear();
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->isList())
            m_lists.push_back(int(i));
}

// The column gets one block per 4096 existing rows and one list entry per row, with every cell
// NULL.
std::unique_ptr<RowStore::Column> RowStore::emptyColumn(int kind) const
{
    auto c = std::make_unique<Column>(Column::Kind(kind));
    for (int r = 0; r < m_rows; ++r) {
        if (r % BlockRows == 0)
            c->addBlock(r);
        if (c->isList())
            c->addListRow();
    }
    return c;
}

RowStore::~RowStore() = default;
RowStore::RowStore(RowStore &&) noexcept = default;
RowStore &RowStore::operator=(RowStore &&) noexcept = default;

// With keepBlocks, each column keeps its first cell and text blocks. Otherwise each column is
// replaced by a new empty one of the same kind.
void RowStore::clearRows(bool keepBlocks)
{
    for (auto &c : m_columns) {
        if (keepBlocks)
            c->clear();
        else
            c = std::make_unique<Column>(c->kind);
    }
    m_rows = 0;
}

int RowStore::addRow()
{
    if (m_rows == std::numeric_limits<int>::max())
        throw DbError(QStringLiteral("数据集的行数超出了可以保存的数目"));
    // A row costs nothing per typed column but at the start of a block.
    if (m_rows % BlockRows == 0)
        for (auto &c : m_columns)
            c->addBlock(m_rows);
    for (const int i : m_lists)
        m_columns[size_t(i)]->addListRow();
    // Every cell of the new row starts NULL, because its block's bits were all set when the block
    // opened.
    return m_rows++;
}

bool RowStore::isNull(int row, int col) const
{
    return m_columns[size_t(col)]->isNull(row);
}

QVariant RowStore::value(int row, int col) const
{
    return m_columns[size_t(col)]->value(row);
}

// Flag gives 1 or 0, and Whole is converted, exact up to 2^53. Text, Bytes and Any give Other and
// leave `out` unchanged.
RowStore::NumberKind RowStore::number(int row, int col, double &out) const
{
    const Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Whole && c.kind != Column::Real && c.kind != Column::Flag)
        return Other;
    if (c.isNull(row))
        return Null;
    if (c.kind == Column::Real)
        out = c.slot(row).real;
    else if (c.kind == Column::Flag)
        out = c.slot(row).whole != 0 ? 1 : 0;
    else
        out = double(c.slot(row).whole);
    return Number;
}

void RowStore::setValue(int row, int col, const QVariant &stored)
{
    Column &c = *m_columns[size_t(col)];
    const size_t r = size_t(row);
    // A NULL only sets the bit and empties a list cell; a typed slot keeps stale bits, which are
    // not read while the bit is set.
    if (!stored.isValid() || stored.isNull()) {
        c.setNull(row, true);
        if (c.kind == Column::Bytes)
            c.bytes[r] = QByteArray();
        else if (c.kind == Column::Any)
            c.any[r] = QVariant();
        return;
    }
    switch (c.kind) {
    case Column::Whole: c.slot(row).whole = stored.toLongLong(); break;
    case Column::Real: c.slot(row).real = stored.toDouble(); break;
    case Column::Flag: c.slot(row).whole = stored.toBool(); break;
    case Column::Text:
        // A QString is read in place to avoid a copy, and any other type goes through toString().
        if (stored.typeId() == QMetaType::QString)
            c.setText(row, *static_cast<const QString *>(stored.constData()));
        else
            c.setText(row, stored.toString());
        break;
    case Column::Bytes: c.bytes[r] = stored.toByteArray(); break;
    case Column::Any: c.any[r] = stored; break;
    }
    c.setNull(row, false);
}

bool RowStore::holds(int row, int col, const QVariant &stored) const
{
    const Column &c = *m_columns[size_t(col)];
    const bool null = !stored.isValid() || stored.isNull();
    // Two NULLs compare equal, and exactly one NULL compares unequal.
    if (c.isNull(row) || null)
        return c.isNull(row) == null;
    const size_t r = size_t(row);
    switch (c.kind) {
    // The types must match exactly: a Whole cell of 5 holds qlonglong 5 but not int 5.
    case Column::Whole: return stored.typeId() == QMetaType::LongLong && c.slot(row).whole == stored.toLongLong();
    case Column::Real: return stored.typeId() == QMetaType::Double && c.slot(row).real == stored.toDouble();
    case Column::Flag: return stored.typeId() == QMetaType::Bool && (c.slot(row).whole != 0) == stored.toBool();
    case Column::Text:
        return stored.typeId() == QMetaType::QString && c.textAt(row) == *static_cast<const QString *>(stored.constData());
    case Column::Bytes: return c.bytes[r] == stored.toByteArray();
    case Column::Any: return c.any[r] == stored;
    }
    return false;
}

// Only a Whole column writes the slot directly. Other kinds go through setValue as a QVariant;
// setReal and setBoolean follow the same pattern.
void RowStore::setInteger(int row, int col, qint64 v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Whole)
        return setValue(row, col, qlonglong(v));
    c.slot(row).whole = v;
    c.setNull(row, false);
}

void RowStore::setReal(int row, int col, double v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Real)
        return setValue(row, col, v);
    c.slot(row).real = v;
    c.setNull(row, false);
}

void RowStore::setBoolean(int row, int col, bool v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Flag)
        return setValue(row, col, v);
    c.slot(row).whole = v;
    c.setNull(row, false);
}

void RowStore::setUtf8(int row, int col, const char *utf8, int size)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Text)
        return setValue(row, col, QString::fromUtf8(utf8, size));
    c.setNull(row, false);
    // Short values that repeat (province, unit, colour, state) keep one copy; a
    // column found to hold many different values is left alone.
    const bool share = !c.seenOff && size <= 64;
    // Values of at most 64 bytes are looked up while sharing is on. A hit reuses the earlier Span,
    // so both rows read the same characters.
    if (share) {
        if (const auto it = c.seen.find(std::string_view(utf8, size_t(size))); it != c.seen.end()) {
            c.slot(row).span = it->second;
            return;
        }
    }
    const auto [blockIndex, at] = c.reserveChars(size_t(size));   // UTF-16 is never longer than UTF-8
    Column::Chars &block = c.chars[blockIndex];
    char16_t *begin = block.data.get() + at;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8);
    char16_t *end = decodeUtf8(bytes, bytes + size, begin);
    // Malformed input, or a leading byte-order mark, goes to Qt's stateless decoder, which writes
    // into the same reserved space.
    if (!end) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        end = reinterpret_cast<char16_t *>(decoder.appendToBuffer(reinterpret_cast<QChar *>(begin), QByteArrayView(utf8, size)));
    }
    const auto used = size_t(end - begin);
    // This gives back the unused reservation: two 3-byte CJK characters reserve 6 units but use
    // only 2.
    block.used = at + used;
    const Column::Span span(blockIndex, at, used);
    c.slot(row).span = span;
    if (share) {
        // At 512 distinct values, the next new one turns sharing off and frees the map. Spans
        // already shared stay valid.
        if (c.seen.size() < 512) {
            c.seen.emplace(std::string(utf8, size_t(size)), span);
        } else {
            c.seenOff = true;
            c.seen = {};
        }
    }
}

// Only an Any column is rebuilt. Its variants are moved out, the column becomes an all-NULL one of
// the new kind, and setValue converts each row, so NULLs stay NULL.
void RowStore::retype(int col, Field::Type type)
{
    Column &old = *m_columns[size_t(col)];
    if (old.kind != Column::Any)
        return;
    std::vector<QVariant> values = std::move(old.any);
    m_columns[size_t(col)] = emptyColumn(Column::kindOf(type));
    // relist keeps m_lists right for later addRow calls; a Bytes target stays listed, and other
    // kinds leave the list.
    relist();
    for (int r = 0; r < m_rows; ++r)
        setValue(r, col, values[size_t(r)]);
}

// This is the reverse of retype. Each non-NULL cell is copied as the QVariant that value() gives,
// and NULL cells stay NULL from emptyColumn.
void RowStore::loosen(int col)
{
    if (m_columns[size_t(col)]->kind == Column::Any)
        return;
    std::unique_ptr<Column> typed = emptyColumn(Column::Any);
    // After the swap, `typed` holds the old column, which is read while the new one fills.
    std::swap(m_columns[size_t(col)], typed);
    relist();
    for (int r = 0; r < m_rows; ++r)
        if (!typed->isNull(r))
            setValue(r, col, typed->value(r));
}

// seenOff is left as it is, so a column still sharing starts an empty map on its next setUtf8.
void RowStore::finishLoad()
{
    for (auto &c : m_columns)
        c->seen = {};
}
