// Query: SQL text and parameters, reading rows through Qt's drivers, statements
// without rows. The SQLite fast path is QuerySqlite.cpp, write-back QueryUpdate.cpp.
#include "platform/db/Query.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/QueryPrivate.h"
#include "platform/db/Sql.h"
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>

namespace QueryDetail {

// Returns the raw sqlite3 pointer only for the QSQLITE driver when its handle reports the type
// name "sqlite3*". Otherwise it returns nullptr, and callers take the generic QSqlQuery path.
void *sqliteHandle(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant holds the pointer value itself; constData points at that pointer, so this
    // dereference yields the handle.
    return *static_cast<void *const *>(h.constData());
}

// Converts a driver value to stored form without throwing. Conversion failures become NULL, except
// date text, which is kept raw so display can still show it.
QVariant loaded(Field::Type type, const QVariant &raw)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    const QVariant v = FieldValue::tryStore(type, raw);
    if (!v.isValid() && (type == Field::DateTime || type == Field::Date))
        return raw.toString();
    return v;
}

} // namespace QueryDetail

using namespace QueryDetail;

namespace {

Field::Type typeOf(const QSqlField &f, int *size)
{
    *size = 0;
    // Integer meta types are tested first; auto-value columns among them become AutoInc.
    if (FieldValue::isIntegerMetaType(f.metaType().id()))
        return f.isAutoValue() ? Field::AutoInc : Field::Integer;
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return Field::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return Field::Float;
    case QMetaType::QDateTime:
        return Field::DateTime;
    case QMetaType::QDate:
        return Field::Date;
    case QMetaType::QByteArray:
        return Field::Blob;
    default:
        // Long text columns report huge or no lengths.
        if (f.length() > 0 && f.length() <= 8000) {
            *size = f.length();
            return Field::String;
        }
        // Lengths from 1 to 8000 keep their size as String. Longer ones become Memo, and an
        // unknown length (0 or negative) gives String with size 0.
        return f.length() > 8000 ? Field::Memo : Field::String;
    }
}

// Prepares `sql` and binds the parameters it names; without parameters the text
// runs as it stands (a colon in it is no placeholder).
bool run(QSqlQuery &q, const QString &sql, const QVariantMap &params)
{
    // Without parameters the text runs directly, so a colon inside it needs no escaping.
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // A parameter is bound only when the SQL names it as a whole word, ignoring case: ":id"
        // does not match ":idx". Parameters the SQL does not name are skipped.
        const QRegularExpression used(QStringLiteral(":%1\\b").arg(QRegularExpression::escape(it.key())),
                                      QRegularExpression::CaseInsensitiveOption);
        if (used.match(sql).hasMatch())
            q.bindValue(QLatin1Char(':') + it.key(), Sql::bindable(it.value()));
    }
    return q.exec();
}

} // namespace

Query::Query(Connection *connection, QObject *parent) : DataSet(parent), m_connection(connection) {}

Query::~Query() = default;

const Dialect &Query::dialect() const
{
    // Without a connection, the SQLite dialect is used.
    return m_connection ? m_connection->dialect() : Dialect::sqlite();
}

// The update table's description survives a new statement on the same table:
// tableInfo() reads it again when the name or the schema changed.
void Query::setSql(const QString &sql)
{
    // Closing means the next open runs the new text. The parameters are kept.
    close();
    m_sql = sql;
}

void Query::addSql(const QString &line)
{
    close();
    // The null check keeps the first line from starting with a newline.
    m_sql = m_sql.isNull() ? line : m_sql + QLatin1Char('\n') + line;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // The leading colon is optional: ":id" and "id" set the same parameter.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

void Query::setUpdateTable(const QString &table)
{
    // The cached table description and write state are dropped, so both are built again for the
    // new table.
    m_updateTable = table;
    m_table.reset();
    m_write.reset();
}

QString Query::updateTable() const
{
    // Without an explicit table, the first table after a top-level FROM in the SQL is used.
    return m_updateTable.isEmpty() ? firstTable(m_sql) : Sql::unbracket(m_updateTable).trimmed();
}

void Query::setKeyFields(const QStringList &keys)
{
    m_keyFields = keys;
    // The write state depends on the key fields, so it is rebuilt.
    m_write.reset();
}

void Query::closeAndClearFields()
{
    // Closing comes before the fields are cleared, and layoutReset is emitted only after both.
    close();
    clearFields();
    emit layoutReset();
}

void Query::doOpen()
{
    // Running without an open connection throws, with the SQL attached.
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("数据库未连接"), m_sql);
    // Only a description stamped with the embedded database's schema version is
    // checked before use; other databases are asked again at each open.
    if (m_table && m_table->schemaVersion < 0)
        m_table.reset();
    // The fields are defined again from each result, so a changed statement gets its own columns.
    clearFields();
    if (void *h = sqliteHandle(m_connection->database()))
        openSqlite(h);
    else
        openGeneric();
}

void Query::openGeneric()
{
    QSqlQuery q(m_connection->database());
    // Forward-only, since each row is read once, in order, into the dataset.
    q.setForwardOnly(true);
    const bool ok = run(q, m_sql, m_params);
    if (!ok)
        throw DbError(DbError::textOf(q.lastError()), m_sql);
    // A statement that succeeds but returns no rows, such as an UPDATE, is an error for open;
    // execSql is the path for those.
    if (!q.isSelect())
        throw DbError(QStringLiteral("CommandText does not return a result set"), m_sql);
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    QVector<Field::Type> types(n);
    for (int i = 0; i < n; ++i) {
        int size = 0;
        types[i] = typeOf(rec.field(i), &size);
        defineField(rec.fieldName(i), types[i], size);
    }
    // Each value is converted by its column's type before the row is added.
    while (q.next()) {
        QVector<QVariant> values(n);
        for (int i = 0; i < n; ++i)
            values[i] = loaded(types[i], q.value(i));
        addLoadedRow(std::move(values));
    }
    // An error that shows up while rows are being fetched throws too.
    if (q.lastError().isValid())
        throw DbError(DbError::textOf(q.lastError()), m_sql);
}

int Query::execSql()
{
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("数据库未连接"), m_sql);
    if (void *h = sqliteHandle(m_connection->database()))
        return execSqlite(h);
    QSqlQuery q(m_connection->database());
    const bool ok = run(q, m_sql, m_params);
    if (!ok)
        throw DbError(DbError::textOf(q.lastError()), m_sql);
    // The count is whatever the driver reports, and Qt gives -1 when it cannot tell.
    return q.numRowsAffected();
}

// The first word of the leading letters, spaces and underscores decides the type. "varchar(50)"
// gives String with size 50, "nvarchar(max)" Memo, "double precision" Float.
Field::Type Query::typeFromDeclared(const QString &declared, int *size)
{
    int n = 0;
    const QString t = declared.trimmed().toLower();
    int i = 0;
    while (i < t.size() && (t.at(i).isLetter() || t.at(i) == QLatin1Char(' ') || t.at(i) == QLatin1Char('_')))
        ++i;
    const QString base = t.left(i).trimmed();
    const QString rest = t.mid(i).trimmed();
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(rest);
    // A size is taken only when the rest starts with '(' or with the digits themselves.
    if (m.hasMatch() && (rest.startsWith(QLatin1Char('(')) || m.capturedStart() == 0))
        n = m.captured().toInt();
    const bool maxSize = rest.contains(QLatin1String("max"));
    const QString word = base.section(QLatin1Char(' '), 0, 0);
    if (size)
        *size = 0;

    auto in = [&word](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (word == QLatin1String(name))
                return true;
        return false;
    };
    if (in({"bit", "boolean", "bool", "logical", "yesno"}))
        return Field::Boolean;
    // Plain "date" also maps to DateTime.
    if (in({"datetime", "date", "timestamp", "smalldatetime", "datetime2"}))
        return Field::DateTime;
    if (in({"counter", "autoincrement", "identity"}))
        return Field::AutoInc;
    if (in({"int", "integer", "smallint", "tinyint", "bigint", "mediumint", "int2", "int4", "int8", "long"}))
        return Field::Integer;
    if (in({"float", "real", "double", "money", "smallmoney", "decimal", "numeric", "currency", "single", "number"}))
        return Field::Float;
    if (in({"blob", "image", "binary", "varbinary", "longbinary", "bytea", "oleobject", "general"}))
        return Field::Blob;
    // "text" with a size, such as "text(255)", falls through to String with that size; every other
    // word here, and bare "text", gives Memo.
    if (in({"text", "ntext", "memo", "longtext", "mediumtext", "clob", "longchar", "note"})) {
        if (word != QLatin1String("text") || n <= 0)
            return Field::Memo;
    } else if (maxSize) {
        return Field::Memo;
    }
    if (size)
        *size = n;
    return Field::String;
}

// Finds the first FROM at bracket depth 0, outside quotes and square brackets, as a whole word
// followed by whitespace. For "SELECT a FROM dbo.[Order Lines] o" it returns "Order Lines".
QString Query::firstTable(const QString &sql)
{
    int depth = 0;
    const int len = int(sql.size());
    for (int i = 0; i < len; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text is skipped to its closing quote, so a FROM inside a string literal is
            // ignored.
            for (++i; i < len && sql.at(i) != QLatin1Char('\''); ++i) {}
            continue;
        }
        if (c == QLatin1Char('['))  {
            for (++i; i < len && sql.at(i) != QLatin1Char(']'); ++i) {}
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // The depth is updated before this test, so FROMs inside subqueries are passed over.
        if (depth != 0 || sql.mid(i, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0)
            continue;
        const bool startsWord = i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_'));
        // A FROM at the very end of the text, or one followed by no whitespace, is ignored.
        if (!startsWord || i + 4 >= len || !sql.at(i + 4).isSpace())
            continue;
        int j = i + 4;
        while (j < len && sql.at(j).isSpace())
            ++j;
        // The name, possibly "owner.[name]"; the last part is the table.
        QString part;
        while (j < len) {
            const QChar ch = sql.at(j);
            if (ch == QLatin1Char('[')) {
                const int end = sql.indexOf(QLatin1Char(']'), j);
                // An unclosed bracket gives an empty name.
                if (end < 0)
                    return {};
                part += sql.mid(j + 1, end - j - 1);
                j = end + 1;
            } else if (ch == QLatin1Char('.')) {
                // A dot starts a new part, so the last part of "owner.name" is the table.
                part.clear();
                ++j;
            } else if (ch.isLetterOrNumber() || ch == QLatin1Char('_')) {
                part += ch;
                ++j;
            } else {
                break;
            }
        }
        return part;
    }
    // When no top-level FROM is found, the result is an empty string.
    return {};
}
