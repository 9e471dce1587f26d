#pragma once
// Internals of Query shared by its source files; not for use outside platform/db.
#include "platform/db/Query.h"
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

struct sqlite3_stmt;

// The update table as the database describes it.
struct Query::TableInfo {
    QString name;              // as the database spells it
    QString fromSql, fromUpdateTable;   // the query's texts the name was read from
    QStringList columns;
    QHash<QString, QString> byFolded;   // case-folded name -> column
    QStringList primaryKey;
    QString autoColumn;        // filled by the database on INSERT; empty when none
    qint64 schemaVersion = -1; // the embedded database's schema it was read from
    quint64 generation = 0;    // tells write maps built on another reading apart
    QString column(const QString &name) const;   // case-insensitive; empty when absent
};

// Which data field goes to which column, and the key of a write.
struct Query::WriteMap {
    QString table;
    QVector<QString> columns;  // per data field: its column, empty when not written
    QVector<int> keys;         // data fields of the key; empty: every column with a value
    int autoField = -1;        // data field that takes the generated number
};

// Kept from one write to the next while the query stays open on the same fields.
struct Query::WriteState {
    WriteMap map;
    quint64 tableGeneration = 0;   // of the TableInfo the map was built on
    // The data fields and their origins it was built for.
    struct FieldShape {
        QString name;
        int type = 0;
        bool hasOrigin = false;
        QString originTable, originColumn;
    };
    QVector<FieldShape> fields;
    bool active = false;           // between beginWrite and commit or rollback
    QHash<QString, QSqlQuery> statements;   // other databases: prepared once per batch
    QHash<QByteArray, QString> insertSql;   // by the columns a new row fills ('1' each)
    // By the changed columns ('1' each) and the kinds of the key terms; by the kinds.
    QHash<QByteArray, QString> updateSql, deleteSql;
};

namespace QueryDetail {
// The driver's text of an error, database part first.
// The sqlite3 handle of a QSQLITE connection, else nullptr.
void *sqliteHandle(const QSqlDatabase &db);
// A value read from the database in the field type's stored form; text that does
// not convert stays text for date-times (shown as stored) and is NULL otherwise.
QVariant loaded(Field::Type type, const QVariant &raw);
// Binds a value to a statement of the embedded database (NULL, number, bytes or text).
void bindSqlite(sqlite3_stmt *st, int index, const QVariant &value);
// The embedded database's schema version (it changes with every CREATE, ALTER
// or DROP); -1 for other databases.
qint64 schemaVersion(Connection &c);
} // namespace QueryDetail
