// Query: writing changed rows back to the update table.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/Query.h"
#include "platform/db/QueryPrivate.h"
#include "platform/db/Sql.h"
#include <QMap>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <sqlite3.h>

using namespace QueryDetail;

namespace {

// Brackets a table or column name for statement text, so "Order" becomes "[Order]". A name that
// holds ']' would end the bracket early, so it is refused with DbError instead of being escaped.
QString bracket(const QString &name)
{
    if (name.contains(QLatin1Char(']')))
        throw DbError(QStringLiteral("无效的名称: %1").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// A value counts as NULL when the variant is invalid and also when it holds a null of some type,
// so rows may carry either form.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// NULL with the column's type, so drivers that bind by type (ODBC) know it.
QVariant bound(Field::Type type, const QVariant &stored)
{
    // Only non-NULL values go through Sql::bindable. A NULL becomes an empty variant of the
    // column's type: Boolean as int, AutoInc with Integer, and Date, DateTime, String and Memo
    // fall to QString.
    if (!isNull(stored))
        return Sql::bindable(stored);
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        return QVariant(QMetaType::fromType<qlonglong>());
    case Field::Float:
        return QVariant(QMetaType::fromType<double>());
    case Field::Boolean:
        return QVariant(QMetaType::fromType<int>());
    case Field::Blob:
        return QVariant(QMetaType::fromType<QByteArray>());
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

QString rowNotFound()
{
    // The message for an UPDATE or DELETE that changed zero rows or more than one.
    return QStringLiteral("找不到要更新的记录，它在读出后可能已被其他用户修改或删除。");
}


// What running one write statement tells.
struct Outcome {
    // The rows the statement changed. UPDATE and DELETE accept exactly 1.
    int changes = 0;
    // The generated number. It is filled only when run is asked for it.
    QVariant lastId;
};

} // namespace

// Looks the name up case-folded, so "orderid" finds "OrderId". An unknown name gives an empty
// string, which callers treat as "not written".
QString Query::TableInfo::column(const QString &name) const
{
    return byFolded.value(name.toCaseFolded());
}

const Query::TableInfo &Query::tableInfo() const
{
    // Every write asks: the table's name is read from the statement once.
    QString name;
    // Resolving the name parses the statement, so the last name is reused while both the SQL and
    // the update table are the texts it was read from.
    if (m_table && m_table->fromSql == m_sql && m_table->fromUpdateTable == m_updateTable) {
        name = m_table->name;
    } else {
        const QString table = updateTable();
        if (table.isEmpty())
            throw DbError(QStringLiteral("没有可以写回的表"), m_sql);
        name = Sql::identifier(table);
    }
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    const qint64 schema = QueryDetail::schemaVersion(*m_connection);
    // The description is kept while the name matches case-insensitively and the schema version is
    // unchanged. Other databases report -1 on both sides, so for them only a new name rereads it.
    if (m_table && m_table->name.compare(name, Qt::CaseInsensitive) == 0 && m_table->schemaVersion == schema)
        return *m_table;
    // One counter for all queries, so each reading gets a generation that no earlier TableInfo
    // had. beginWrite rebuilds its map when the generation differs.
    static quint64 generations = 0;
    auto info = std::make_unique<TableInfo>();
    info->name = name;
    info->fromSql = m_sql;
    info->fromUpdateTable = m_updateTable;
    info->schemaVersion = schema;
    info->generation = ++generations;
    QSqlDatabase db = m_connection->database();
    if (m_connection->dialect().isSqlite()) {
        QSqlQuery q(db);
        const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(Sql::quote(name));
        if (!q.exec(sql))
            throw DbError(DbError::textOf(q.lastError()), sql);
        // The map sorts by key position, so a composite key comes out in key order whatever the
        // column order. pkType keeps only the last key column's type, which matters only for a
        // one-column key.
        QMap<int, QString> pk;
        QString pkType;
        while (q.next()) {
            const QString col = q.value(1).toString();
            info->columns << col;
            if (const int pos = q.value(5).toInt(); pos > 0) {
                pk.insert(pos, col);
                pkType = q.value(2).toString().trimmed();
            }
        }
        info->primaryKey = pk.values();
        // A lone INTEGER PRIMARY KEY is the row id, which SQLite numbers itself.
        if (pk.size() == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            info->autoColumn = pk.first();
    } else {
        // Other drivers give the columns and auto-value flags through QSqlRecord and the primary
        // key through QSqlIndex. An empty record means the table is unknown.
        const QSqlRecord rec = db.record(name);
        for (int i = 0; i < rec.count(); ++i) {
            info->columns << rec.fieldName(i);
            if (rec.field(i).isAutoValue())
                info->autoColumn = rec.fieldName(i);
        }
        const QSqlIndex pk = db.primaryIndex(name);
        for (int i = 0; i < pk.count(); ++i)
            info->primaryKey << pk.fieldName(i);
    }
    // Throws before m_table is replaced, so a failed reading leaves the previous description in
    // place.
    if (info->columns.isEmpty())
        throw DbError(QStringLiteral("找不到要写回的表 %1").arg(name));
    for (const QString &c : std::as_const(info->columns))
        info->byFolded.insert(c.toCaseFolded(), c);
    m_table = std::move(info);
    return *m_table;
}

Query::WriteMap Query::writeMap() const
{
    const TableInfo &t = tableInfo();
    WriteMap m;
    m.table = t.name;
    const int n = dataFieldCount();
    m.columns.resize(n);
    QHash<QString, int> written;   // column -> its field (names as the table spells them)
    auto fieldOf = [&written](const QString &column) { return column.isEmpty() ? -1 : written.value(column, -1); };
    // A field without an origin is matched by its name. A field with an origin is matched by its
    // origin column, and only when its origin table is the update table, so a column from a joined
    // table is never written.
    for (int i = 0; i < n; ++i) {
        const Field &f = field(i);
        QString col;
        if (!f.hasOrigin())
            col = t.column(f.fieldName());
        else if (f.originTable().compare(t.name, Qt::CaseInsensitive) == 0)
            col = t.column(f.originColumn());
        // A column selected twice is written once.
        if (!col.isEmpty() && fieldOf(col) < 0) {
            // The first field mapped to a column keeps it. A later field from the same column
            // keeps an empty column and is read only.
            m.columns[i] = col;
            written.insert(col, i);
        }
    }
    // Each set key name, trimmed, must be a data field that is written to a column, otherwise
    // DbError. The keys keep the order they were given.
    if (!m_keyFields.isEmpty()) {
        for (const QString &k : m_keyFields) {
            const Field *f = findField(k.trimmed());
            if (!f || f->kind() != Field::Data || m.columns.at(f->index()).isEmpty())
                throw DbError(QStringLiteral("关键字段 %1 不是表 %2 的列").arg(k, t.name));
            m.keys << f->index();
        }
    }
    // The database's own numbering: from the table, else from the result's field types.
    if (!t.autoColumn.isEmpty())
        m.autoField = fieldOf(t.autoColumn);
    // When the table names no auto column that is selected, the first written AutoInc field takes
    // the generated number.
    for (int i = 0; i < n && m.autoField < 0; ++i)
        if (field(i).type() == Field::AutoInc && !m.columns.at(i).isEmpty())
            m.autoField = i;
    // The primary key is used only if every one of its columns is selected; one missing drops it
    // whole. After that come the auto field, then a column named ID in any case. Empty keys make
    // the write keyless.
    if (m_keyFields.isEmpty()) {
        for (const QString &col : t.primaryKey) {
            const int i = fieldOf(col);
            if (i < 0) {
                m.keys.clear();
                break;
            }
            m.keys << i;
        }
        if (m.keys.isEmpty() && m.autoField >= 0)
            m.keys << m.autoField;
        if (m.keys.isEmpty())
            if (const int id = fieldOf(t.column(QStringLiteral("ID"))); id >= 0)
                m.keys << id;
    }
    return m;
}

// Returns the set names as given. Otherwise it derives them from writeMap, which needs the table
// and an open connection; any DbError there gives an empty list.
QStringList Query::keyFields() const
{
    if (!m_keyFields.isEmpty())
        return m_keyFields;
    try {
        QStringList out;
        for (const int i : writeMap().keys)
            out << field(i).fieldName();
        return out;
    } catch (const DbError &) {
        return {};
    }
}

QStringList Query::identityFields() const
{
    // A closed query reports no identity fields, so the table is not looked up.
    return isActive() ? keyFields() : QStringList();
}

void Query::beginWrite()
{
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    // The map from fields to columns is built once per open (and again when the
    // table's description changed).
    const TableInfo &table = tableInfo();
    // Compared in place: a collection run writes hundreds of small batches.
    const int n = dataFieldCount();
    // Fields are compared by name, type and origin, with no copy made, so back-to-back batches on
    // the same result reuse the map and the cached statement texts.
    auto sameFields = [&](const QVector<WriteState::FieldShape> &shapes) {
        if (shapes.size() != n)
            return false;
        for (int i = 0; i < n; ++i) {
            const Field &f = field(i);
            const WriteState::FieldShape &s = shapes.at(i);
            if (s.type != f.type() || s.hasOrigin != f.hasOrigin() || s.name != f.fieldName()
                || (s.hasOrigin && (s.originTable != f.originTable() || s.originColumn != f.originColumn())))
                return false;
        }
        return true;
    };
    // A new table reading or a new field layout replaces the whole state, dropping the insert,
    // update and delete texts built for the old map.
    if (!m_write || m_write->tableGeneration != table.generation || !sameFields(m_write->fields)) {
        auto state = std::make_unique<WriteState>();
        state->map = writeMap();
        state->tableGeneration = table.generation;
        state->fields.reserve(n);
        for (int i = 0; i < n; ++i) {
            const Field &f = field(i);
            state->fields.append({f.fieldName(), int(f.type()), f.hasOrigin(), f.originTable(), f.originColumn()});
        }
        m_write = std::move(state);
    }
    // The transaction begins only after the map is built, so a missing table or bad key field
    // throws with no transaction open. active is set last.
    m_connection->beginTransaction();
    m_write->active = true;
}

void Query::commitWrite()
{
    if (m_write) {
        m_write->active = false;
        // Prepared QSqlQuery objects live for one batch. The statement texts stay for the next
        // batch.
        m_write->statements.clear();
    }
    m_connection->commit();
}

void Query::rollbackWrite()
{
    if (m_write) {
        m_write->active = false;
        m_write->statements.clear();
    }
    // Tolerates a query with no connection, so it can run while an error is being cleaned up.
    if (m_connection)
        m_connection->rollback();
}

void Query::writeRow(Row &row)
{
    // Rows can be written only between beginWrite and commitWrite or rollbackWrite.
    if (!m_write || !m_write->active)
        throw DbError(QStringLiteral("写回数据前没有开始事务"));
    const WriteMap &m = m_write->map;
    const QString table = bracket(m.table);

    // Statements are prepared once: on the embedded database for as long as the
    // connection is open, on others for the batch.
    auto run = [&](const QString &sql, const QVariantList &values, bool wantId = false) {
        Outcome out;
        // A non-null cached statement means SQLite; it is kept on the connection. Values bind by
        // position from 1, and the statement is reset after success and after failure so it can
        // run again.
        if (sqlite3_stmt *st = m_connection->cachedStatement(sql)) {
            for (int i = 0; i < values.size(); ++i)
                bindSqlite(st, i + 1, values.at(i));
            const int rc = sqlite3_step(st);
            sqlite3 *handle = sqlite3_db_handle(st);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                const QString text = QString::fromUtf8(sqlite3_errmsg(handle)) + QStringLiteral(" Unable to fetch row");
                sqlite3_reset(st);
                throw DbError(text, sql);
            }
            // sqlite3_changes counts the rows of this statement, and the rowid is the last row
            // this connection inserted.
            out.changes = sqlite3_changes(handle);
            if (wantId)
                out.lastId = qlonglong(sqlite3_last_insert_rowid(handle));
            sqlite3_reset(st);
            return out;
        }
        // Other drivers prepare each distinct text once per batch and find it by that text.
        auto it = m_write->statements.find(sql);
        if (it == m_write->statements.end()) {
            it = m_write->statements.insert(sql, QSqlQuery(m_connection->database()));
            if (!it->prepare(sql))
                throw DbError(DbError::textOf(it->lastError()), sql);
        }
        for (int i = 0; i < values.size(); ++i)
            it->bindValue(i, values.at(i));
        if (!it->exec())
            throw DbError(DbError::textOf(it->lastError()), sql);
        out.changes = it->numRowsAffected();
        if (wantId)
            out.lastId = it->lastInsertId();
        return out;
    };
    // Without a key the row is found by all its values as read, and identical rows
    // are one and the same to the user: the statement touches one of them.
    const bool keyless = m.keys.isEmpty();
    const Dialect &dialect = m_connection->dialect();
    // The row found by its values as read: per key field the kind of its term
    // ('n' IS NULL, 'x' text compared exactly, 'd' a date as text, 'v' equal) and
    // the values it binds. The text follows from the kinds alone.
    QVector<int> keys = m.keys;
    // Keyless: every written column takes part in the WHERE, compared with the values as read.
    if (keyless)
        for (int i = 0; i < m.columns.size(); ++i)
            if (!m.columns.at(i).isEmpty())
                keys << i;
    // Key values are appended after any SET values, matching the order of the placeholders in "SET
    // ... WHERE ...". A NULL key value gets 'n' and binds nothing. For example, keyless fields
    // Id=5, Name="A" and Memo NULL give "vxn" and bind [5, "A"].
    auto whereKinds = [&](QVariantList &values) {
        if (keys.isEmpty())
            throw DbError(QStringLiteral("表 %1 没有可以定位记录的列").arg(m.table));
        QByteArray kinds;
        kinds.reserve(keys.size());
        for (const int i : keys) {
            const QVariant v = row.original.value(i);
            const Field::Type t = field(i).type();
            if (isNull(v)) {
                kinds += 'n';
                continue;
            }
            // A text, memo or blob compared exactly is used only for keyless rows. A date whose
            // text does not parse is compared as a plain value.
            if (keyless && (t == Field::String || t == Field::Memo || t == Field::Blob))
                kinds += 'x';
            else if ((t == Field::DateTime || t == Field::Date) && FieldValue::parseDateTime(v.toString()).isValid())
                kinds += 'd';
            else
                kinds += 'v';
            values << bound(t, v);
        }
        return kinds;
    };
    // Builds the condition from the kinds alone, so rows with equal kinds share one text. It runs
    // only when that text is not cached yet.
    auto whereText = [&](const QByteArray &kinds) {
        QStringList terms;
        for (int k = 0; k < keys.size(); ++k) {
            const int i = keys.at(k);
            const Field::Type t = field(i).type();
            const QString column = bracket(m.columns.at(i));
            switch (kinds.at(k)) {
            case 'n':
                terms << column + QStringLiteral(" IS NULL");
                break;
            case 'x': {
                const Dialect::ValueKind kind = t == Field::String ? Dialect::TextValue
                    : t == Field::Memo                            ? Dialect::LongTextValue
                                                                  : Dialect::BinaryValue;
                terms << dialect.exactComparable(column, kind) + QStringLiteral(" = ?");
                break;
            }
            case 'd':
                // Rows hold dates in one spelling, without fractions of a second; the
                // database may hold "2024-05-01" or GETDATE()'s milliseconds.
                terms << dialect.dateTimeText(column, t == Field::Date) + QStringLiteral(" = ?");
                break;
            default:
                terms << column + QStringLiteral(" = ?");
                break;
            }
        }
        return terms.join(QStringLiteral(" AND "));
    };

    switch (row.status) {
    case Inserted: {
        // New rows of a batch mostly fill the same columns: their statement's text
        // is built once per set of columns.
        QByteArray filled(m.columns.size(), '0');
        QVariantList values;
        values.reserve(m.columns.size());
        // filled marks with '1' each written column whose new value is non-NULL. NULL columns are
        // left out so the table's defaults apply; values in fields 1 and 3 of four give "0101".
        for (int i = 0; i < m.columns.size(); ++i)
            if (!m.columns.at(i).isEmpty() && !isNull(row.values.at(i))) {
                filled[i] = '1';
                values << bound(field(i).type(), row.values.at(i));
            }
        QString &sql = m_write->insertSql[filled];
        if (sql.isEmpty()) {
            QStringList cols, marks;
            for (int i = 0; i < m.columns.size(); ++i)
                if (filled.at(i) == '1') {
                    cols << bracket(m.columns.at(i));
                    marks << QStringLiteral("?");
                }
            // A row with no non-NULL written column inserts every column's default.
            sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        // The generated number is asked for only when the table numbers rows and the new row left
        // that field NULL.
        const bool wantId = m.autoField >= 0 && isNull(row.values.at(m.autoField));
        const Outcome done = run(sql, values, wantId);
        if (wantId) {
            QVariant id;
            QSqlDatabase db = m_connection->database();
            // On SQLite the statement's own rowid is used. Other databases run the dialect's
            // last-identity query; if it fails or returns no row, id stays invalid.
            if (db.driverName() == QLatin1String("QSQLITE")) {
                id = done.lastId;
            } else {
                QSqlQuery last(db);
                if (last.exec(m_connection->dialect().lastIdentitySql()) && last.next())
                    id = last.value(0);
            }
            row.values[m.autoField] = FieldValue::tryStore(field(m.autoField).type(), id);
        }
        break;
    }
    case Modified: {
        // A run over many rows mostly changes the same columns: the statement's
        // text is built once per set of changed columns and key terms.
        QByteArray shape(m.columns.size(), '0');
        QVariantList values;
        for (int i = 0; i < m.columns.size(); ++i) {
            const QVariant &now = row.values.at(i), &was = row.original.value(i);
            // NULL equals only NULL. Two non-NULL values are compared by FieldValue::equal for the
            // field's type. For example, three columns with only column 2 changed and one 'v' key
            // give the shape "001v".
            const bool same = isNull(now) ? isNull(was) : (!isNull(was) && FieldValue::equal(field(i).type(), now, was));
            if (!m.columns.at(i).isEmpty() && !same) {
                shape[i] = '1';
                values << bound(field(i).type(), now);
            }
        }
        // A row whose written columns are unchanged sends nothing and is not checked.
        if (values.isEmpty())
            return;
        shape += whereKinds(values);
        QString &sql = m_write->updateSql[shape];
        if (sql.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < m.columns.size(); ++i)
                if (shape.at(i) == '1')
                    sets << bracket(m.columns.at(i)) + QStringLiteral(" = ?");
            const QString assignments = sets.join(QStringLiteral(", "));
            const QString cond = whereText(shape.mid(m.columns.size()));
            // A keyless row may match several identical rows, so the dialect's form that changes
            // just one of them is used.
            sql = keyless ? dialect.updateOneRow(table, assignments, cond)
                          : QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assignments, cond);
        }
        // Zero rows, when another user changed or deleted the row, and several rows both throw.
        if (run(sql, values).changes != 1)
            throw DbError(rowNotFound(), sql);
        break;
    }
    case Deleted: {
        QVariantList values;
        // Only the key terms bind values, so deleteSql is cached by the kinds alone.
        const QByteArray kinds = whereKinds(values);
        QString &sql = m_write->deleteSql[kinds];
        if (sql.isEmpty()) {
            const QString cond = whereText(kinds);
            sql = keyless ? dialect.deleteOneRow(table, cond) : QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, cond);
        }
        if (run(sql, values).changes != 1)
            throw DbError(rowNotFound(), sql);
        break;
    }
    case Unmodified:
        break;
    }
}

// The embedded database's schema version (it changes with every CREATE, ALTER
// or DROP); -1 for other databases.
qint64 QueryDetail::schemaVersion(Connection &c)
{
    // Other databases give no cached statement and get -1. So do SQLite steps that return no row.
    sqlite3_stmt *st = c.cachedStatement(QStringLiteral("PRAGMA schema_version"));
    if (!st)
        return -1;
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    // Reset so the cached statement can run again and leaves no read open.
    sqlite3_reset(st);
    return v;
}
