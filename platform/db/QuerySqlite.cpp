// Query on SQLite: rows are read straight from the engine, which also tells each
// column's declared type and the table and column it comes from, and a text of
// several statements runs them all.
#include "platform/db/Query.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/QueryPrivate.h"
#include "platform/db/RowStore.h"
#include "platform/db/Sql.h"
#include <QHash>
#include <QStringEncoder>
#include <cmath>
#include <sqlite3.h>

namespace {

class Statement {
public:
    Statement() = default;
    // One the connection keeps is only reset, also when reading it fails.
    ~Statement()
    {
        if (m_kept)
            sqlite3_reset(m_st);
        else
            sqlite3_finalize(m_st);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    void keep(sqlite3_stmt *st)
    {
        m_st = st;
        m_kept = st != nullptr;
    }
    sqlite3_stmt **out() { return &m_st; }
    sqlite3_stmt *get() const { return m_st; }

private:
    sqlite3_stmt *m_st = nullptr;
    bool m_kept = false;
};

[[noreturn]] void fail(sqlite3 *db, const QString &sql)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

void bindParams(sqlite3_stmt *st, const QVariantMap &params)
{
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char *name = sqlite3_bind_parameter_name(st, i);
        if (!name || !*name)
            continue;
        const QString key = QString::fromUtf8(name + 1);   // past ':', '@' or '$'
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
                QueryDetail::bindSqlite(st, i, it.value());
                break;
            }
    }
}

QString text(sqlite3_stmt *st, int i)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

// One non-NULL cell into the store, in the stored form of `type`; `type` < 0:
// as the engine holds it.
void load(RowStore &store, int r, sqlite3_stmt *st, int i, int type, int storage)
{
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        if (storage == SQLITE_INTEGER)
            store.setInteger(r, i, sqlite3_column_int64(st, i));
        else if (storage == SQLITE_FLOAT)
            store.setInteger(r, i, qint64(std::nearbyint(sqlite3_column_double(st, i))));   // ties to even, as FieldValue
        else
            store.setValue(r, i, FieldValue::tryStore(Field::Integer, text(st, i)));
        return;
    case Field::Float:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            store.setReal(r, i, sqlite3_column_double(st, i));
        else
            store.setValue(r, i, FieldValue::tryStore(Field::Float, text(st, i)));
        return;
    case Field::Boolean:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            store.setBoolean(r, i, sqlite3_column_double(st, i) != 0);
        else
            store.setValue(r, i, FieldValue::tryStore(Field::Boolean, text(st, i)));
        return;
    case Field::DateTime:
    case Field::Date: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        const int size = sqlite3_column_bytes(st, i);
        // The stored form is the database's own; only other spellings are converted.
        const int want = type == Field::Date ? 10 : 19;
        if (size == want && p[4] == '-' && (want == 10 || p[10] == ' '))
            store.setUtf8(r, i, p, size);
        else
            store.setValue(r, i, QueryDetail::loaded(Field::Type(type), QString::fromUtf8(p, size)));
        return;
    }
    case Field::Blob:
        store.setValue(r, i, QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
        return;
    case Field::String:
    case Field::Memo:
        if (storage == SQLITE_INTEGER)
            store.setValue(r, i, QString::number(sqlite3_column_int64(st, i)));
        else if (storage == SQLITE_FLOAT)
            store.setValue(r, i, QString::number(sqlite3_column_double(st, i), 'g', 15));
        else
            store.setUtf8(r, i, reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        return;
    default:
        switch (storage) {
        case SQLITE_INTEGER:
            store.setValue(r, i, qlonglong(sqlite3_column_int64(st, i)));
            return;
        case SQLITE_FLOAT:
            store.setValue(r, i, sqlite3_column_double(st, i));
            return;
        case SQLITE_BLOB:
            store.setValue(r, i, QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
            return;
        default:
            store.setValue(r, i, text(st, i));
            return;
        }
    }
}

} // namespace

namespace {

// Text encoded once, straight into a buffer the statement then owns: no copy of
// the UTF-8 for the statement to make.
void bindText(sqlite3_stmt *st, int index, const QString &text)
{
    if (text.isEmpty()) {
        sqlite3_bind_text(st, index, "", 0, SQLITE_STATIC);
        return;
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    auto *buffer = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(utf8.requiredSpace(text.size()))));
    if (!buffer)
        throw std::bad_alloc();
    const char *end = utf8.appendToBuffer(buffer, text);
    if (!utf8.hasError()) {
        sqlite3_bind_text64(st, index, buffer, sqlite3_uint64(end - buffer), sqlite3_free, SQLITE_UTF8);
        return;
    }
    // A lone surrogate: the encoder writes U+FFFD where toUtf8, as ever, writes '?'.
    sqlite3_free(buffer);
    const QByteArray t = text.toUtf8();
    sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

} // namespace

void QueryDetail::bindSqlite(sqlite3_stmt *st, int index, const QVariant &raw)
{
    if (raw.typeId() == QMetaType::QString && !raw.isNull()) {
        bindText(st, index, *static_cast<const QString *>(raw.constData()));
        return;
    }
    const QVariant v = Sql::bindable(raw);
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    if (FieldValue::isIntegerMetaType(v.typeId())) {
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(st, index, v.toString());
        break;
    }
}

namespace {

struct Column {
    QString name, table, origin;
    int type = -1;   // Field::Type, -1 until the values tell
    int size = 0;
    bool isInt = false, isFloat = false, isText = false, isBlob = false;
    int form = 0;   // without a type: the storage class of all its values so far, -1 when they differ
};

Field::Type typeOfForm(int storage)
{
    return storage == SQLITE_INTEGER ? Field::Integer : storage == SQLITE_FLOAT ? Field::Float : Field::String;
}

// The columns of a kept statement as the schema declares them, so a look-up asked
// once per order line reads its declarations once. Statements whose values decide
// a column's type are not kept here.
struct Described {
    qint64 schema = -1;
    std::vector<Column> cols;
};

QHash<QString, Described> &describedStatements()
{
    static QHash<QString, Described> cache;
    return cache;
}

} // namespace

void Query::openSqlite(void *handle)
{
    auto *db = static_cast<sqlite3 *>(handle);
    Statement st;
    // A statement with values is a look-up asked again and again (one per order
    // line): prepared once on the connection and kept, its columns described once.
    const bool kept = !m_params.isEmpty() && !m_sql.contains(QLatin1Char(';'));
    const qint64 schema = kept ? QueryDetail::schemaVersion(*m_connection) : -1;
    const QString describedKey = kept ? m_connection->name() + QChar(0) + m_sql : QString();
    if (kept)
        st.keep(m_connection->cachedStatement(m_sql));
    if (!st.get()) {
        const QByteArray sql = m_sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), st.out(), nullptr) != SQLITE_OK)
            fail(db, m_sql);
    }
    if (!st.get() || sqlite3_column_count(st.get()) == 0)
        throw DbError(QStringLiteral("CommandText does not return a result set"), m_sql);
    bindParams(st.get(), m_params);
    // A kept statement is prepared again by its first step after the tables
    // changed: its columns are read after that step.
    int rc = sqlite3_step(st.get());
    const int n = sqlite3_column_count(st.get());

    std::vector<Column> cols;
    const auto known = kept ? describedStatements().constFind(describedKey) : describedStatements().cend();
    if (known != describedStatements().cend() && known->schema == schema && int(known->cols.size()) == n) {
        cols = known->cols;
    } else {
        cols.resize(size_t(n));
        bool declared = true;
        for (int i = 0; i < n; ++i) {
            Column &c = cols[size_t(i)];
            c.name = QString::fromUtf8(sqlite3_column_name(st.get(), i));
            c.table = QString::fromUtf8(sqlite3_column_table_name(st.get(), i));
            c.origin = QString::fromUtf8(sqlite3_column_origin_name(st.get(), i));
            const char *decl = sqlite3_column_decltype(st.get(), i);
            if (decl && *decl) {
                c.type = typeFromDeclared(QString::fromUtf8(decl), &c.size);
                int autoinc = 0;
                if (c.type == Field::Integer && !c.table.isEmpty()
                    && sqlite3_table_column_metadata(db, sqlite3_column_database_name(st.get(), i),
                                                     sqlite3_column_table_name(st.get(), i),
                                                     sqlite3_column_origin_name(st.get(), i), nullptr, nullptr, nullptr,
                                                     nullptr, &autoinc) == SQLITE_OK
                    && autoinc)
                    c.type = Field::AutoInc;
            }
            declared = declared && c.type >= 0;
        }
        if (kept && declared && schema >= 0) {
            if (describedStatements().size() >= 200)
                describedStatements().clear();
            describedStatements().insert(describedKey, {schema, cols});
        }
    }
    QVector<int> types(n);
    for (int i = 0; i < n; ++i)
        types[i] = cols[size_t(i)].type;

    RowStore store(types);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st.get())) {
        const int r = store.addRow();
        for (int i = 0; i < n; ++i) {
            const int storage = sqlite3_column_type(st.get(), i);
            if (storage == SQLITE_NULL)
                continue;
            Column &c = cols[size_t(i)];
            if (c.type >= 0) {
                load(store, r, st.get(), i, c.type, storage);
                continue;
            }
            // An expression's values go into a column of their type while they
            // are all of one kind (a sum, a difference): a QVariant each only
            // once they differ, and sorted out below.
            if (c.form == 0) {
                c.form = storage == SQLITE_BLOB ? -1 : storage;
                if (c.form > 0)
                    store.retype(i, typeOfForm(storage));
            } else if (c.form > 0 && c.form != storage) {
                store.loosen(i);
                c.form = -1;
            }
            load(store, r, st.get(), i, c.form > 0 ? typeOfForm(c.form) : -1, storage);
            switch (storage) {
            case SQLITE_INTEGER: c.isInt = true; break;
            case SQLITE_FLOAT: c.isFloat = true; break;
            case SQLITE_TEXT: c.isText = true; break;
            case SQLITE_BLOB: c.isBlob = true; break;
            default: break;
            }
        }
    }
    if (rc != SQLITE_DONE)
        fail(db, m_sql);

    // Expressions have no declared type: their values decide.
    for (int i = 0; i < n; ++i) {
        Column &c = cols[size_t(i)];
        if (c.type >= 0)
            continue;
        c.type = c.isText ? Field::String : c.isBlob ? Field::Blob : c.isFloat ? Field::Float : c.isInt ? Field::Integer : Field::String;
        const bool toFloat = c.isFloat && c.isInt && !c.isText && !c.isBlob;
        const bool toText = c.isText && (c.isInt || c.isFloat || c.isBlob);
        for (int r = 0; (toFloat || toText) && r < store.rowCount(); ++r) {
            const QVariant v = store.value(r, i);
            if (toFloat && v.typeId() == QMetaType::LongLong)
                store.setValue(r, i, v.toDouble());
            else if (toText)
                store.setValue(r, i, FieldValue::tryStore(Field::String, v));
        }
        store.retype(i, Field::Type(c.type));
    }
    for (const Column &c : cols) {
        Field &f = defineField(c.name, Field::Type(c.type), c.size);
        f.setOrigin(c.table, c.origin);
    }
    adoptRows(std::move(store));
}

int Query::execSqlite(void *handle)
{
    auto *db = static_cast<sqlite3 *>(handle);
    // One statement with values, run again and again (a run writing line by
    // line): prepared once on the connection.
    if (!m_params.isEmpty() && !m_sql.contains(QLatin1Char(';'))) {
        sqlite3_stmt *st = m_connection->cachedStatement(m_sql);
        bindParams(st, m_params);
        const int before = sqlite3_total_changes(db);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            const QString text = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(st);
            throw DbError(text, m_sql);
        }
        const int changes = !sqlite3_stmt_readonly(st) && sqlite3_total_changes(db) != before ? sqlite3_changes(db) : 0;
        sqlite3_reset(st);
        return changes;
    }
    const QByteArray sql = m_sql.toUtf8();
    const char *rest = sql.constData();
    const char *end = rest + sql.size();
    int changes = 0;
    while (rest < end) {
        Statement st;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, rest, int(end - rest), st.out(), &tail) != SQLITE_OK)
            fail(db, m_sql);
        rest = tail ? tail : end;
        if (!st.get())
            continue;   // blanks or a comment
        bindParams(st.get(), m_params);
        const int before = sqlite3_total_changes(db);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE)
            fail(db, m_sql);
        // DDL changes no rows and leaves sqlite3_changes() at the previous statement's count.
        if (!sqlite3_stmt_readonly(st.get()) && sqlite3_total_changes(db) != before)
            changes += sqlite3_changes(db);
    }
    return changes;
}
