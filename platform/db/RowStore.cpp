#include "platform/db/RowStore.h"
#include "platform/db/DbError.h"
#include <QStringDecoder>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const char16_t EmptyText[] = u"";

} // namespace

struct RowStore::Column {
    enum Kind { Whole, Real, Flag, Text, Bytes, Any };
    struct Span {
        quint32 at = 0, size = 0;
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
    std::vector<quint64> nulls;   // one bit per row, set for NULL
    std::vector<qint64> whole;
    std::vector<double> real;
    std::vector<quint8> flag;
    std::vector<Span> spans;
    std::vector<char16_t> chars;
    std::vector<QByteArray> bytes;
    std::vector<QVariant> any;

    // While loading: where short texts seen before are (until too many differ).
    std::unordered_map<std::string, Span, Hash, std::equal_to<>> seen;
    bool seenOff = false;

    bool isNull(int row) const { return (nulls[size_t(row) >> 6] >> (row & 63)) & 1; }
    void setNull(int row, bool on)
    {
        const quint64 bit = quint64(1) << (row & 63);
        quint64 &w = nulls[size_t(row) >> 6];
        w = on ? (w | bit) : (w & ~bit);
    }

    void addRow(int row)
    {
        if ((row & 63) == 0)
            nulls.push_back(~quint64(0));
        switch (kind) {
        case Whole: whole.push_back(0); break;
        case Real: real.push_back(0); break;
        case Flag: flag.push_back(0); break;
        case Text: spans.push_back({}); break;
        case Bytes: bytes.emplace_back(); break;
        case Any: any.emplace_back(); break;
        }
    }

    // Room for `size` more characters at the end of the text buffer.
    quint32 reserveChars(size_t size)
    {
        if (chars.size() + size > std::numeric_limits<quint32>::max())
            throw DbError(QStringLiteral("数据集的文字超出了可以保存的大小"));
        const auto at = quint32(chars.size());
        chars.resize(chars.size() + size);
        return at;
    }

    Span append(QStringView text)
    {
        const quint32 at = reserveChars(size_t(text.size()));
        std::copy(text.utf16(), text.utf16() + text.size(), chars.begin() + at);
        return {at, quint32(text.size())};
    }

    QStringView textAt(int row) const
    {
        const Span s = spans[size_t(row)];
        return s.size == 0 ? QStringView(EmptyText, 0) : QStringView(chars.data() + s.at, qsizetype(s.size));
    }
};

RowStore::RowStore(const QVector<int> &types)
{
    m_columns.reserve(size_t(types.size()));
    for (const int t : types)
        m_columns.push_back(std::make_unique<Column>(Column::kindOf(t)));
}

RowStore::~RowStore() = default;
RowStore::RowStore(RowStore &&) noexcept = default;
RowStore &RowStore::operator=(RowStore &&) noexcept = default;

void RowStore::clearRows()
{
    for (auto &c : m_columns)
        c = std::make_unique<Column>(c->kind);
    m_rows = 0;
}

int RowStore::addRow()
{
    if (m_rows == std::numeric_limits<int>::max())
        throw DbError(QStringLiteral("数据集的行数超出了可以保存的数目"));
    for (auto &c : m_columns)
        c->addRow(m_rows);
    return m_rows++;
}

bool RowStore::isNull(int row, int col) const
{
    return m_columns[size_t(col)]->isNull(row);
}

QVariant RowStore::value(int row, int col) const
{
    const Column &c = *m_columns[size_t(col)];
    if (c.isNull(row))
        return {};
    const size_t r = size_t(row);
    switch (c.kind) {
    case Column::Whole: return qlonglong(c.whole[r]);
    case Column::Real: return c.real[r];
    case Column::Flag: return bool(c.flag[r]);
    case Column::Text: return c.textAt(row).toString();
    case Column::Bytes: return c.bytes[r];
    case Column::Any: return c.any[r];
    }
    return {};
}

void RowStore::setValue(int row, int col, const QVariant &stored)
{
    Column &c = *m_columns[size_t(col)];
    const size_t r = size_t(row);
    if (!stored.isValid() || stored.isNull()) {
        c.setNull(row, true);
        if (c.kind == Column::Bytes)
            c.bytes[r] = QByteArray();
        else if (c.kind == Column::Any)
            c.any[r] = QVariant();
        return;
    }
    switch (c.kind) {
    case Column::Whole: c.whole[r] = stored.toLongLong(); break;
    case Column::Real: c.real[r] = stored.toDouble(); break;
    case Column::Flag: c.flag[r] = stored.toBool(); break;
    case Column::Text:
        if (stored.typeId() == QMetaType::QString)
            c.spans[r] = c.append(*static_cast<const QString *>(stored.constData()));
        else
            c.spans[r] = c.append(stored.toString());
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
    if (c.isNull(row) || null)
        return c.isNull(row) == null;
    const size_t r = size_t(row);
    switch (c.kind) {
    case Column::Whole: return stored.typeId() == QMetaType::LongLong && c.whole[r] == stored.toLongLong();
    case Column::Real: return stored.typeId() == QMetaType::Double && c.real[r] == stored.toDouble();
    case Column::Flag: return stored.typeId() == QMetaType::Bool && bool(c.flag[r]) == stored.toBool();
    case Column::Text:
        return stored.typeId() == QMetaType::QString && c.textAt(row) == *static_cast<const QString *>(stored.constData());
    case Column::Bytes: return c.bytes[r] == stored.toByteArray();
    case Column::Any: return c.any[r] == stored;
    }
    return false;
}

void RowStore::setInteger(int row, int col, qint64 v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Whole)
        return setValue(row, col, qlonglong(v));
    c.whole[size_t(row)] = v;
    c.setNull(row, false);
}

void RowStore::setReal(int row, int col, double v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Real)
        return setValue(row, col, v);
    c.real[size_t(row)] = v;
    c.setNull(row, false);
}

void RowStore::setBoolean(int row, int col, bool v)
{
    Column &c = *m_columns[size_t(col)];
    if (c.kind != Column::Flag)
        return setValue(row, col, v);
    c.flag[size_t(row)] = v;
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
    if (share) {
        if (const auto it = c.seen.find(std::string_view(utf8, size_t(size))); it != c.seen.end()) {
            c.spans[size_t(row)] = it->second;
            return;
        }
    }
    const quint32 at = c.reserveChars(size_t(size));   // UTF-16 is never longer than UTF-8
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QChar *begin = reinterpret_cast<QChar *>(c.chars.data() + at);
    QChar *end = decoder.appendToBuffer(begin, QByteArrayView(utf8, size));
    const auto used = quint32(end - begin);
    c.chars.resize(at + used);
    const Column::Span span{used == 0 ? 0 : at, used};
    c.spans[size_t(row)] = span;
    if (share) {
        if (c.seen.size() < 512) {
            c.seen.emplace(std::string(utf8, size_t(size)), span);
        } else {
            c.seenOff = true;
            c.seen = {};
        }
    }
}

void RowStore::retype(int col, Field::Type type)
{
    Column &old = *m_columns[size_t(col)];
    if (old.kind != Column::Any)
        return;
    auto c = std::make_unique<Column>(Column::kindOf(type));
    for (int r = 0; r < m_rows; ++r)
        c->addRow(r);
    std::vector<QVariant> values = std::move(old.any);
    m_columns[size_t(col)] = std::move(c);
    for (int r = 0; r < m_rows; ++r)
        setValue(r, col, values[size_t(r)]);
}

void RowStore::finishLoad()
{
    for (auto &c : m_columns) {
        c->seen = {};
        c->nulls.shrink_to_fit();
        c->whole.shrink_to_fit();
        c->real.shrink_to_fit();
        c->flag.shrink_to_fit();
        c->spans.shrink_to_fit();
        c->chars.shrink_to_fit();
        c->bytes.shrink_to_fit();
        c->any.shrink_to_fit();
    }
}
