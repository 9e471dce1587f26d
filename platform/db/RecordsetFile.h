#pragma once
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class WorkBudget;

// Our recordset file: a dataset's data fields and rows with their update status,
// so a saved batch can be loaded and applied later. Layout (QDataStream, Qt 6.0
// encoding, big-endian):
//
//   quint32 magic "QNRS", quint16 version (1)
//   qint32 field count; per field: QString name, quint8 type code, qint32 size
//   qint32 row count; per row: quint8 status, the values, and for modified and
//   deleted rows the original values as well
//   a value: quint8 1 for NULL, else 0 followed by the value in its type's form:
//   text QString, integer qint64, float double (bit-exact), Boolean bool,
//   date-time/date QString ("yyyy-MM-dd HH:mm:ss" / "yyyy-MM-dd"), blob QByteArray
namespace RecordsetFile {

struct Column {
    QString name;
    Field::Type type = Field::String;
    int size = 0;
};

struct Record {
    QVector<QVariant> values;     // stored forms, one per column
    QVector<QVariant> original;   // empty unless Modified or Deleted
    DataSet::UpdateStatus status = DataSet::Unmodified;
};

struct Content {
    QList<Column> columns;
    std::vector<Record> records;
};

// Both throw DbError: the file cannot be written or read, is no recordset file,
// is of a newer version, or is cut short.
void write(const QString &path, const Content &content);
// Files come from outside (rule and report exports, update packages): every
// column, row and value read counts against `budget` (one of its own for the
// file when none is given), each text's and blob's declared length before it is
// read; a file that would cost more is refused, naming it.
Content read(const QString &path, WorkBudget *budget = nullptr);
// The rows the file says it holds, from its head alone (its columns are read,
// not its rows); -1 when it is no recordset file. What an import of it would
// write is counted so before anything of it is read.
qint64 declaredRows(const QString &path);

} // namespace RecordsetFile
