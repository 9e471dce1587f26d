/*
 * Writes and reads the recordset file laid out in the header, through QDataStream with the Qt 6.0
 * encoding. write streams the head, each column's name, type code and size, then each row's status
 * byte and values, with a second set of values for Modified and Deleted rows. read walks the same
 * order and checks each length and code as it goes. Its ValueReader charges each cell, text and
 * blob to a WorkBudget before the memory is taken. declaredRows reads only the head and column
 * names, and turns any failure into -1.
 */
#include "platform/db/RecordsetFile.h"
#include "platform/db/DbError.h"
#include "platform/text/WorkBudget.h"
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace RecordsetFile {

namespace {

constexpr quint32 Magic = 0x514E5253;   // "QNRS"
// read refuses a higher version with its own message, and declaredRows returns -1 for it; version
// 0 is read like this one.
constexpr quint16 Version = 1;
constexpr int MaxFields = 4096;

// Type codes are the file's own, so reordering Field::Type never changes old files.
constexpr struct {
    Field::Type type;
    quint8 code;
} TypeCodes[] = {
    {Field::String, 1}, {Field::Integer, 2}, {Field::Float, 3}, {Field::Boolean, 4}, {Field::DateTime, 5},
    {Field::Date, 6},   {Field::Memo, 7},    {Field::Blob, 8},  {Field::AutoInc, 9},
};

quint8 codeOf(Field::Type t)
{
    for (const auto &tc : TypeCodes)
        if (tc.type == t)
            return tc.code;
    // A type missing from the table is written with code 1, so it reads back as String.
    return 1;
}

// This is the reverse of codeOf. It returns false, leaving *t untouched, for a code not in the
// table, and read then treats the file as corrupt.
bool typeOf(quint8 code, Field::Type *t)
{
    for (const auto &tc : TypeCodes)
        if (tc.code == code) {
            *t = tc.type;
            return true;
        }
    return false;
}

// The value is converted to the column's type, not its own: a QString "12" in an Integer column
// goes out as the qint64 12.
void writeValue(QDataStream &out, Field::Type type, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        out << quint8(1);
        return;
    }
    out << quint8(0);
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        out << qint64(v.toLongLong());
        break;
    case Field::Float:
        out << v.toDouble();
        break;
    case Field::Boolean:
        out << v.toBool();
        break;
    case Field::Blob:
        out << v.toByteArray();
        break;
    default:
        out << v.toString();
        break;
    }
}

// This is the one error for a malformed or truncated file, and it names the path.
[[noreturn]] void bad(const QString &path)
{
    throw DbError(QStringLiteral("文件 %1 不是有效的数据集文件，或已损坏").arg(path));
}

// Reads values, each counted before it is held: a value is a cell (the cells of
// the rows the file declares are held before any is read), a text its
// characters, a blob its bytes, by the length the file declares before the
// bytes are read (which must be there).
class ValueReader {
public:
    // The device size is taken once; raw compares each declared length with what is left past the
    // current position.
    ValueReader(QDataStream &in, const QString &path, WorkBudget &budget)
        : m_in(in), m_path(path), m_budget(budget), m_size(in.device()->size())
    {
    }

    // `held`: the cell was held with its row already.
    QVariant read(Field::Type type, bool held = true)
    {
        quint8 isNull = 1;
        m_in >> isNull;
        // A cell of a row that read already held only spends. A cell outside that hold, such as an
        // original value, both spends and holds one unit.
        if (held ? !m_budget.spend(WorkBudget::Cells) : !count(WorkBudget::Cells, 1))
            throw DbError(m_budget.refusal());
        if (isNull)
            return {};
        switch (type) {
        case Field::Integer:
        case Field::AutoInc: {
            qint64 n = 0;
            m_in >> n;
            return qlonglong(n);
        }
        case Field::Float: {
            double d = 0;
            m_in >> d;
            return d;
        }
        case Field::Boolean: {
            bool b = false;
            m_in >> b;
            return b;
        }
        case Field::Blob: {
            bool null = false;
            const QByteArray bytes = raw(WorkBudget::Bytes, 1, null);
            // A zero-length blob comes back as an empty, non-null QByteArray, so it stays apart
            // from one whose length is 0xFFFFFFFF.
            return null ? QVariant(QByteArray()) : QVariant(bytes.isNull() ? QByteArray("") : bytes);
        }
        default:
            return text();
        }
    }

    // A text as QDataStream writes a QString: UTF-16, big-endian.
    QString text()
    {
        bool null = false;
        const QByteArray bytes = raw(WorkBudget::Texts, 2, null);
        if (null)
            return {};
        // raw has already checked that the byte length is even, so half of it is the unit count:
        // 10 bytes make 5 UTF-16 units.
        QString out(bytes.size() / 2, Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes.constData(), out.size(), out.data());
        return out;
    }

    // Returns false when the budget refuses. If spending fails, the hold is never tried.
    bool count(WorkBudget::Work what, qint64 units) { return m_budget.spend(what, units) && m_budget.hold(what, units); }
    void hold(WorkBudget::Work what, qint64 units)
    {
        if (!m_budget.hold(what, units))
            throw DbError(m_budget.refusal());
    }

private:
    // A length, then that many bytes (0xFFFFFFFF: null), as QDataStream writes a
    // QString or a QByteArray; `unit` bytes make one unit of `what`.
    QByteArray raw(WorkBudget::Work what, int unit, bool &null)
    {
        quint32 length = 0;
        m_in >> length;
        if (m_in.status() != QDataStream::Ok)
            bad(m_path);
        null = length == 0xFFFFFFFF;
        if (null)
            return {};
        // These cases are rejected before any allocation. With 100 bytes in the file and the
        // stream at 90, a declared length of 20 is bad.
        if (length % unit != 0 || qint64(length) > m_size - m_in.device()->pos())
            bad(m_path);
        if (!count(what, length / unit))
            throw DbError(m_budget.refusal());
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        if (m_in.readRawData(bytes.data(), int(length)) != int(length))
            bad(m_path);
        return bytes;
    }

    QDataStream &m_in;
    QString m_path;
    WorkBudget &m_budget;
    qint64 m_size;   // the file's: asked once, not at every text
};

// write and read both ask this, so they agree on which rows carry a second set of values.
bool hasOriginal(DataSet::UpdateStatus s)
{
    return s == DataSet::Modified || s == DataSet::Deleted;
}

} // namespace

void write(const QString &path, const Content &content)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_0);
    out << Magic << Version;
    out << qint32(content.columns.size());
    for (const Column &c : content.columns)
        out << c.name << codeOf(c.type) << qint32(c.size);
    out << qint32(content.records.size());
    const int n = int(content.columns.size());
    for (const Record &r : content.records) {
        out << quint8(r.status);
        for (int i = 0; i < n; ++i)
            writeValue(out, content.columns.at(i).type, r.values.value(i));
        if (hasOriginal(r.status)) {
            // A Modified or Deleted record with no original writes its current values twice, which
            // keeps the layout read expects.
            const QVector<QVariant> &orig = r.original.isEmpty() ? r.values : r.original;
            for (int i = 0; i < n; ++i)
                writeValue(out, content.columns.at(i).type, orig.value(i));
        }
    }
    // commit is reached only while the stream is Ok; otherwise the temporary file is dropped.
    if (out.status() != QDataStream::Ok || !file.commit())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}

// This never throws. Open, head and name failures all give -1.
qint64 declaredRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 fieldCount = 0;
    in >> magic >> version >> fieldCount;
    if (in.status() != QDataStream::Ok || magic != Magic || version > Version || fieldCount < 0 || fieldCount > MaxFields)
        return -1;
    // A fresh budget is used here, so the column names cost the caller nothing.
    WorkBudget budget;
    ValueReader names(in, path, budget);
    try {
        for (int i = 0; i < fieldCount; ++i) {
            // The name is read through ValueReader so that a false length is caught before it
            // allocates; the name itself is discarded.
            names.text();
            quint8 code = 0;
            qint32 size = 0;
            in >> code >> size;
        }
    } catch (const DbError &) {
        return -1;
    }
    qint32 rows = 0;
    in >> rows;
    return in.status() == QDataStream::Ok && rows >= 0 ? rows : -1;
}

Content read(const QString &path, WorkBudget *given)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    // This budget is built even when one is given, so `budget` always binds to something. It
    // carries the file name so a refusal can name the file.
    WorkBudget own(QFileInfo(path).fileName());
    WorkBudget &budget = given ? *given : own;
    if (budget.file().isEmpty())
        budget.setFile(QFileInfo(path).fileName());
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != Magic)
        bad(path);
    if (version > Version)
        throw DbError(QStringLiteral("文件 %1 的格式版本 %2 比本程序新，无法读取").arg(path).arg(version));

    ValueReader values(in, path, budget);
    Content c;
    qint32 fieldCount = 0;
    in >> fieldCount;
    if (fieldCount < 0 || fieldCount > MaxFields)
        bad(path);
    for (int i = 0; i < fieldCount; ++i) {
        // Each column costs one Entries unit, charged before its name is read.
        if (!values.count(WorkBudget::Entries, 1))
            throw DbError(budget.refusal());
        Column col;
        quint8 code = 0;
        qint32 size = 0;
        col.name = values.text();
        in >> code >> size;
        // An unknown type code, an empty name or a negative size marks the file bad.
        if (in.status() != QDataStream::Ok || !typeOf(code, &col.type) || col.name.isEmpty() || size < 0)
            bad(path);
        col.size = size;
        c.columns << col;
    }
    qint32 rowCount = 0;
    in >> rowCount;
    if (in.status() != QDataStream::Ok || rowCount < 0)
        bad(path);
    // What the rows it declares will hold, before any is read: rows x columns.
    values.hold(WorkBudget::Entries, rowCount);
    values.hold(WorkBudget::Cells, qint64(rowCount) * fieldCount);
    // The count is the file's word: room is made as the rows come.
    c.records.reserve(size_t(qMin(rowCount, 4096)));
    for (int r = 0; r < rowCount; ++r) {
        // Each row spends the entry held for it, and its cells spend theirs in ValueReader::read.
        if (!budget.spend(WorkBudget::Entries))
            throw DbError(budget.refusal());
        Record rec;
        quint8 status = 0;
        in >> status;
        // Status bytes above Deleted are rejected before the cast.
        if (status > DataSet::Deleted)
            bad(path);
        rec.status = DataSet::UpdateStatus(status);
        rec.values.resize(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            rec.values[i] = values.read(c.columns.at(i).type);
        if (hasOriginal(rec.status)) {
            rec.original.resize(fieldCount);
            for (int i = 0; i < fieldCount; ++i)
                rec.original[i] = values.read(c.columns.at(i).type, false);
        }
        // A row cut short leaves the stream failed; this is checked once per row, after all its
        // values.
        if (in.status() != QDataStream::Ok)
            bad(path);
        c.records.push_back(std::move(rec));
    }
    return c;
}

} // namespace RecordsetFile
