#include "platform/db/RecordsetFile.h"
#include "platform/db/DbError.h"
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace RecordsetFile {

namespace {

constexpr quint32 Magic = 0x514E5253;   // "QNRS"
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
    return 1;
}

bool typeOf(quint8 code, Field::Type *t)
{
    for (const auto &tc : TypeCodes)
        if (tc.code == code) {
            *t = tc.type;
            return true;
        }
    return false;
}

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

QVariant readValue(QDataStream &in, Field::Type type)
{
    quint8 isNull = 1;
    in >> isNull;
    if (isNull)
        return {};
    switch (type) {
    case Field::Integer:
    case Field::AutoInc: {
        qint64 n = 0;
        in >> n;
        return qlonglong(n);
    }
    case Field::Float: {
        double d = 0;
        in >> d;
        return d;
    }
    case Field::Boolean: {
        bool b = false;
        in >> b;
        return b;
    }
    case Field::Blob: {
        QByteArray b;
        in >> b;
        return b;
    }
    default: {
        QString s;
        in >> s;
        return s;
    }
    }
}

bool hasOriginal(DataSet::UpdateStatus s)
{
    return s == DataSet::Modified || s == DataSet::Deleted;
}

[[noreturn]] void bad(const QString &path)
{
    throw DbError(QStringLiteral("文件 %1 不是有效的数据集文件，或已损坏").arg(path));
}

} // namespace

void write(const QString &path, const Content &content)
{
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
            const QVector<QVariant> &orig = r.original.isEmpty() ? r.values : r.original;
            for (int i = 0; i < n; ++i)
                writeValue(out, content.columns.at(i).type, orig.value(i));
        }
    }
    if (out.status() != QDataStream::Ok || !file.commit())
        throw DbError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}

Content read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString()));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != Magic)
        bad(path);
    if (version > Version)
        throw DbError(QStringLiteral("文件 %1 的格式版本 %2 比本程序新，无法读取").arg(path).arg(version));

    Content c;
    qint32 fieldCount = 0;
    in >> fieldCount;
    if (fieldCount < 0 || fieldCount > MaxFields)
        bad(path);
    for (int i = 0; i < fieldCount; ++i) {
        Column col;
        quint8 code = 0;
        qint32 size = 0;
        in >> col.name >> code >> size;
        if (!typeOf(code, &col.type) || col.name.isEmpty())
            bad(path);
        col.size = size;
        c.columns << col;
    }
    qint32 rowCount = 0;
    in >> rowCount;
    if (in.status() != QDataStream::Ok || rowCount < 0)
        bad(path);
    // A damaged count must not make us reserve gigabytes.
    c.records.reserve(size_t(qMin<qint64>(rowCount, file.size() / qMax(1, fieldCount) + 1)));
    for (int r = 0; r < rowCount; ++r) {
        Record rec;
        quint8 status = 0;
        in >> status;
        if (status > DataSet::Deleted)
            bad(path);
        rec.status = DataSet::UpdateStatus(status);
        rec.values.resize(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            rec.values[i] = readValue(in, c.columns.at(i).type);
        if (hasOriginal(rec.status)) {
            rec.original.resize(fieldCount);
            for (int i = 0; i < fieldCount; ++i)
                rec.original[i] = readValue(in, c.columns.at(i).type);
        }
        if (in.status() != QDataStream::Ok)
            bad(path);
        c.records.push_back(std::move(rec));
    }
    return c;
}

} // namespace RecordsetFile
