/*
 * Wraps a named QSqlDatabase connection with helpers that run SQL, fetch values, rows and columns,
 * read the schema, and nest transactions and savepoints. open() checks the file or server, adds
 * the driver connection with busy and login time-out options, and probes the catalogue; SQLite
 * also gets WAL mode and extra functions. Statements with values on SQLite go through a cache of
 * prepared sqlite3_stmt handles, which close() finalises before removing the connection.
 * Transaction and Savepoint are scope guards: a depth counter lets inner transactions join the
 * outer one, and a stack of savepoint frames lets inner scopes roll back alone.
 */
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/QueryPrivate.h"
#include "platform/db/ServerProbe.h"
#include "platform/db/Sql.h"
#include "platform/db/SqliteFunctions.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

// A valid date-time becomes text in yyyy-MM-dd HH:mm:ss form and a valid date yyyy-MM-dd, so every
// driver receives the same text; a bool becomes 1 or 0, and any other value passes unchanged.
QVariant Sql::bindable(const QVariant &v)
{
    // An empty date box gives an invalid date, which is NULL, never ''.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().isValid() ? QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                        : QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")))
                                    : QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

Connection::Connection(const QString &name) : m_name(name) {}

Connection::~Connection()
{
    close();
}

QSqlDatabase Connection::database() const
{
    // Passing false looks the named connection up without opening it, so a closed one stays
    // closed.
    return QSqlDatabase::database(m_name, false);
}

bool Connection::open(const Params &params)
{
    // Any earlier connection under this name is closed first, and its cached statements are
    // finalised.
    close();
    m_params = params;
    m_lastError.clear();
    const bool sqlite = params.driver == QLatin1String("QSQLITE");
    if (sqlite && !QFileInfo(params.databaseName).isFile()) {
        // Never create an empty database in place of a missing one.
        m_lastError = sqliteFailureText(params.databaseName, QString());
        return false;
    }
    // Some drivers keep waiting past their login time-out for a server that never answers.
    if (!sqlite && params.loginTimeout > 0 && params.probePort > 0
        && !ServerProbe::answers(params.probeHost, params.probePort, params.loginTimeout * 1000, &m_lastError))
        return false;
    if (!QSqlDatabase::isDriverAvailable(params.driver)) {
        m_lastError = QStringLiteral("数据库驱动 %1 不可用").arg(params.driver);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, m_name);
    db.setDatabaseName(params.databaseName);
    db.setUserName(params.userName);
    db.setPassword(params.password);
    QString options = params.options;
    // A 5000 ms busy time-out is added unless the caller's options set one; options are joined
    // with ";", so "A=1" becomes "A=1;QSQLITE_BUSY_TIMEOUT=5000".
    if (sqlite && !options.contains(QLatin1String("QSQLITE_BUSY_TIMEOUT")))
        options += (options.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    // loginTimeout counts seconds here; the probe above gets it times 1000 as milliseconds.
    if (!sqlite && params.loginTimeout > 0 && !options.contains(QLatin1String("SQL_ATTR_LOGIN_TIMEOUT")))
        options += (options.isEmpty() ? QString() : QStringLiteral(";"))
                   + QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(params.loginTimeout);
    db.setConnectOptions(options);
    if (!db.open()) {
        m_lastError = DbError::textOf(db.lastError());
        if (sqlite)
            m_lastError = sqliteFailureText(params.databaseName, m_lastError);
        // The local handle is dropped before removeDatabase, which otherwise finds the connection
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    // SQLite opens lazily: read the catalogue now so a damaged or foreign file
    // fails at connection time with its cause.
    QSqlQuery probe(db);
    // The embedded file keeps a write-ahead log: a committed transaction survives
    // a crash of the program, and a commit costs no flush of the whole file.
    bool ready = probe.exec(params.dialect->tableListSql());
    if (ready && sqlite) {
        // journal_mode answers with the mode now in force; an answer other than "wal" without any
        // error means SQLite kept the old journal.
        ready = probe.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && probe.next()
                && probe.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        if (!ready && !probe.lastError().isValid()) {
            // SQLite keeps the old journal when it cannot write the file's header.
            m_lastError = sqliteFailureText(params.databaseName, QStringLiteral("attempt to write a readonly database"));
            // Every QSqlQuery and QSqlDatabase copy is let go before removeDatabase, in this
            // order, on each failure path.
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        ready = ready && probe.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    if (!ready) {
        m_lastError = DbError::textOf(probe.lastError());
        if (sqlite)
            m_lastError = sqliteFailureText(params.databaseName, m_lastError);
        probe = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    probe = QSqlQuery();
    // The extra SQL functions are registered only once the file has proved readable and writable.
    if (sqlite)
        registerSqliteFunctions(db);
    return true;
}

void Connection::close()
{
    // The embedded database closes only when no statement of it is left.
    dropStatements();
    // There is nothing to close when open() never added the connection or an earlier close()
    // removed it.
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // This copy of the handle lives only in the inner block, so it is gone when removeDatabase
        // runs.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    // Transaction and savepoint state are reset together with the connection, so the next open()
    // starts at depth 0.
    m_txDepth = 0;
    m_txAbandoned = false;
    m_savepoints.clear();
}

void Connection::dropStatements()
{
    for (sqlite3_stmt *st : std::as_const(m_statements))
        sqlite3_finalize(st);
    m_statements.clear();
}

sqlite3_stmt *Connection::cachedStatement(const QString &sql)
{
    auto *db = static_cast<sqlite3 *>(QueryDetail::sqliteHandle(database()));
    // Without a SQLite handle no statement is prepared and callers take the Qt driver path
    // instead.
    if (!db)
        return nullptr;
    if (sqlite3_stmt *st = m_statements.value(sql)) {
        // A cached statement is reset and unbound before reuse, so no row or value from its last
        // run remains.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
    }
    // Writes without a key spell out their changed columns: a bound on the variety.
    if (m_statements.size() >= 200)
        dropStatements();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    // SQLITE_PREPARE_PERSISTENT marks the statement as kept for long; on failure whatever was made
    // is finalised and SQLite's message is thrown.
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK
        || !st) {
        sqlite3_finalize(st);
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    m_statements.insert(sql, st);
    return st;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

int Connection::exec(const QString &sql)
{
    return exec(sql, {});
}

int Connection::exec(const QString &sql, const QVariantMap &namedValues)
{
    // This path needs values, an open connection and a single statement; a ";" anywhere, even
    // inside a string literal, sends the SQL through run().
    if (!namedValues.isEmpty() && isOpen() && !sql.contains(QLatin1Char(';'))) {
        // A statement with values is mostly one run row by row (a fill, a copy):
        // on the embedded database it is prepared once and kept.
        if (sqlite3_stmt *st = cachedStatement(sql)) {
            const int n = sqlite3_bind_parameter_count(st);
            bool bound = true;
            // Parameters are 1-based; for ":id" the key "id" is tried first, then ":id". The first
            // placeholder without a value stops binding, and the statement then falls back to
            // run() with its bindings cleared.
            for (int i = 1; bound && i <= n; ++i) {
                // Only ":name" placeholders, each given a value; anything else keeps the driver's own handling.
                const char *name = sqlite3_bind_parameter_name(st, i);
                auto it = namedValues.cend();
                if (name && name[0] == ':') {
                    it = namedValues.constFind(QString::fromUtf8(name + 1));
                    if (it == namedValues.cend())
                        it = namedValues.constFind(QString::fromUtf8(name));
                }
                bound = it != namedValues.cend();
                if (bound)
                    QueryDetail::bindSqlite(st, i, it.value());
            }
            if (bound) {
                sqlite3 *db = sqlite3_db_handle(st);
                const int before = sqlite3_total_changes(db);
                int rc;
                // Any rows the statement returns are stepped through and dropped.
                while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
                if (rc != SQLITE_DONE) {
                    // The words Qt's driver gives for the same failure.
                    const QString text = QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" Unable to fetch row");
                    sqlite3_reset(st);
                    throw DbError(text, sql);
                }
                // sqlite3_changes keeps the count of the last write on the connection, so it is
                // used only when this statement is not read-only and the total actually moved: an
                // UPDATE of 3 rows gives 3, a SELECT gives 0.
                const int changes = !sqlite3_stmt_readonly(st) && sqlite3_total_changes(db) != before ? sqlite3_changes(db) : 0;
                sqlite3_reset(st);
                return changes;
            }
            sqlite3_clear_bindings(st);
        }
    }
    // Other drivers, multi-statement SQL and unbound placeholders go through QSqlQuery, whose
    // numRowsAffected gives the count.
    return run(sql, namedValues, false).numRowsAffected();
}

QVariant Connection::scalar(const QString &sql)
{
    return scalar(sql, {});
}

QVariant Connection::scalar(const QString &sql, const QVariantMap &namedValues)
{
    QSqlQuery q = run(sql, namedValues, true);
    // When there is no row, the result is an invalid QVariant.
    if (!q.next())
        return {};
    return q.value(0);
}

QVariant Connection::firstValue(const QString &sql, const QVariantList &values)
{
    const QVariantList row = firstRow(sql, values);
    // A query without a row gives an empty list and so an invalid QVariant.
    return row.isEmpty() ? QVariant() : row.first();
}

QVariantList Connection::firstRow(const QString &sql, const QVariantList &values)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"), sql);
    // Values here are positional: value i binds to SQLite placeholder i + 1, or to index i in Qt's
    // driver.
    sqlite3_stmt *st = cachedStatement(sql);
    QVariantList out;
    // Without a SQLite handle the query runs through Qt's driver and only its first row is read.
    if (!st) {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (int i = 0; ok && i < values.size(); ++i)
            q.bindValue(i, Sql::bindable(values.at(i)));
        if (!ok || !q.exec())
            throw DbError(DbError::textOf(q.lastError()), sql);
        if (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                out << r.value(i);
        }
        return out;
    }
    for (int i = 0; i < values.size(); ++i)
        QueryDetail::bindSqlite(st, i + 1, values.at(i));
    // The statement is stepped only once; rows after the first are discarded by the reset below.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        out.reserve(n);
        // The values Qt's driver gives for the same row.
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: out << qlonglong(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: out << sqlite3_column_double(st, i); break;
            case SQLITE_BLOB:
                out << QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
                break;
            case SQLITE_NULL: out << QVariant(QMetaType::fromType<QString>()); break;
            default:
                // Text, and any type not matched above, is read as UTF-8 with the byte count
                // SQLite reports.
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                break;
            }
        }
    } else if (rc != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
        sqlite3_reset(st);
        throw DbError(text, sql);
    }
    sqlite3_reset(st);
    return out;
}

QList<QSqlRecord> Connection::rows(const QString &sql, const QVariantMap &namedValues)
{
    QSqlQuery q = run(sql, namedValues, true);
    QList<QSqlRecord> out;
    while (q.next())
        out << q.record();
    return out;
}

QStringList Connection::column(const QString &sql, const QVariantMap &namedValues)
{
    QSqlQuery q = run(sql, namedValues, true);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QSqlQuery Connection::run(const QString &sql, const QVariantMap &namedValues, bool forwardOnly)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"), sql);
    QSqlQuery q(database());
    q.setForwardOnly(forwardOnly);
    bool ok;
    if (namedValues.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        // Keys may be given with or without ":"; both forms bind to the same placeholder.
        for (auto it = namedValues.cbegin(); ok && it != namedValues.cend(); ++it)
            q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), Sql::bindable(it.value()));
        ok = ok && q.exec();
    }
    if (!ok)
        throw DbError(DbError::textOf(q.lastError()), sql);
    return q;
}

QStringList Connection::tables()
{
    // A closed connection gives an empty list, not an error.
    if (!isOpen())
        return {};
    QSqlQuery q(database());
    q.setForwardOnly(true);
    const QString sql = dialect().tableListSql();
    if (!q.exec(sql))
        throw DbError(DbError::textOf(q.lastError()), sql);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool Connection::tableExists(const QString &name)
{
    const QString bare = Sql::unbracket(name);
    // Brackets are stripped first, so "[Orders]" and "Orders" ask the same question; an empty name
    // gives false.
    if (bare.isEmpty() || !isOpen())
        return false;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    const QString sql = dialect().tableExistsSql(bare);
    if (!q.exec(sql))
        throw DbError(DbError::textOf(q.lastError()), sql);
    // Any row returned by the dialect's query means the table exists.
    return q.next();
}

QStringList Connection::columns(const QString &table)
{
    const QString bare = Sql::unbracket(table);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // A query limited to 0 rows still carries the column names in its record.
    const QString sql = dialect().limit(QStringLiteral("SELECT * FROM [%1]").arg(bare), 0);
    if (!q.exec(sql))
        throw DbError(DbError::textOf(q.lastError()), sql);
    const QSqlRecord r = q.record();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

QVariantHash Connection::columnDefaults(const QString &table)
{
    const QSqlRecord r = database().record(Sql::unbracket(table));
    QVariantHash out;
    for (int i = 0; i < r.count(); ++i) {
        // SQL Server wraps a default in parentheses: ((0)), ('x').
        QString text = r.field(i).defaultValue().toString().trimmed();
        // Parentheses are peeled in pairs, so "((0))" becomes "0"; then an N prefix is dropped and
        // quoted text unquoted with doubled quotes undone: "N'it''s'" becomes "it's".
        while (text.size() >= 2 && text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
            text = text.mid(1, text.size() - 2).trimmed();
        if (text.startsWith(QLatin1Char('N')) && text.size() >= 3 && text.at(1) == QLatin1Char('\''))
            text.remove(0, 1);
        if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
            out.insert(r.fieldName(i), text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'")));
            continue;
        }
        bool number = false;
        const double v = text.toDouble(&number);
        // Only quoted text or a number is kept; a default such as getdate() parses as neither and
        // is left out.
        if (number)
            out.insert(r.fieldName(i), v);
    }
    return out;
}

void Connection::beginTransaction()
{
    // Only the outermost call starts a database transaction; inner calls just raise the depth.
    if (m_txDepth++ > 0)
        return;
    m_txAbandoned = false;
    if (!database().transaction()) {
        // A failed start resets the depth to 0 before throwing.
        m_txDepth = 0;
        throw DbError(DbError::textOf(database().lastError()));
    }
}

void Connection::commit()
{
    // A scope between a savepoint and an inner scope that failed.
    if (!m_savepoints.isEmpty() && m_savepoints.last().undone && m_txDepth == m_savepoints.last().depth)
        throw DbError(QStringLiteral("事务已回滚，数据没有保存"));
    if (m_txDepth == 0) {
        // The outer scope of a transaction an inner scope rolled back: nothing was saved.
        if (m_txAbandoned) {
            m_txAbandoned = false;
            throw DbError(QStringLiteral("事务已回滚，数据没有保存"));
        }
        return;
    }
    // Inner commits only lower the depth; the database commit happens when depth reaches 0, and a
    // failed commit is rolled back before its error is thrown.
    if (--m_txDepth > 0)
        return;
    if (!database().commit()) {
        const QString e = DbError::textOf(database().lastError());
        database().rollback();
        throw DbError(e);
    }
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    if (!m_savepoints.isEmpty()) {
        // Only as far back as the innermost savepoint, whose own scope then ends.
        SavepointFrame &top = m_savepoints.last();
        if (!top.undone) {
            if (!undoToSavepoint(int(m_savepoints.size()) - 1)) {
                abandonTransaction();
                return;
            }
            top.undone = true;
        }
        // Depth returns to the savepoint's own level: with a savepoint at depth 2 and a failing
        // scope at depth 3, depth becomes 2, so a commit at depth 2 throws from the check at the
        // top of commit().
        m_txDepth = top.depth;
        return;
    }
    // Rolled back from depth 2 or more, an inner scope took the outer ones down, and the flag
    // makes the outer commit throw; from depth 1, the outermost scope ended it itself.
    m_txAbandoned = m_txDepth > 1;
    m_txDepth = 0;
    database().rollback();
}

namespace {
QString savepointName(int index)
{
    // Names follow stack positions: the first savepoint is qn_sp0, the next qn_sp1.
    return QStringLiteral("qn_sp") + QString::number(index);
}
} // namespace

void Connection::control(const QString &sql)
{
    if (sql.isEmpty())
        return;
    // On SQLite the statement runs through the cache; otherwise exec() runs it through the driver.
    if (sqlite3_stmt *st = cachedStatement(sql)) {
        const int rc = sqlite3_step(st);
        const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            throw DbError(error, sql);
        return;
    }
    exec(sql);
}

void Connection::beginSavepoint()
{
    // The name uses the stack size before the push, so it matches the frame's index; the frame
    // stores the depth the savepoint raises to.
    control(dialect().savepoint(savepointName(int(m_savepoints.size()))));
    m_savepoints.append({++m_txDepth, false});
}

bool Connection::undoToSavepoint(int index)
{
    try {
        control(dialect().rollbackToSavepoint(savepointName(index)));
        return true;
    } catch (const DbError &) {
        // The database ended the whole transaction itself (a full disk, a lost server).
        return false;
    }
}

void Connection::abandonTransaction()
{
    // All savepoint frames and the depth go at once, and the flag makes the outer commit report
    // that nothing was saved.
    m_savepoints.clear();
    m_txDepth = 0;
    m_txAbandoned = true;
    database().rollback();
}

void Connection::releaseSavepoint()
{
    if (m_savepoints.isEmpty())
        throw DbError(QStringLiteral("事务已回滚，数据没有保存"));
    // The frame is popped and depth lowered before the release, so a release that throws leaves
    // them matching; a frame already undone throws after its release, telling the caller its work
    // was not kept.
    const SavepointFrame top = m_savepoints.takeLast();
    const QString name = savepointName(int(m_savepoints.size()));
    m_txDepth = top.depth - 1;
    control(dialect().releaseSavepoint(name));
    if (top.undone)
        throw DbError(QStringLiteral("事务已回滚，数据没有保存"));
}

void Connection::rollbackToSavepoint()
{
    if (m_savepoints.isEmpty())
        return;
    const SavepointFrame top = m_savepoints.takeLast();
    const int index = int(m_savepoints.size());
    m_txDepth = top.depth - 1;
    // A frame already undone is not rolled back twice, only released; if either step fails, the
    // whole transaction is abandoned.
    if (!top.undone && !undoToSavepoint(index)) {
        abandonTransaction();
        return;
    }
    try {
        control(dialect().releaseSavepoint(savepointName(index)));
    } catch (const DbError &) {
        abandonTransaction();
    }
}

Transaction::Transaction(Connection &c) : m_conn(c)
{
    c.beginTransaction();
}

Transaction::~Transaction()
{
    if (!m_done) {
        // An inner scope that fails takes the whole transaction down with it.
        m_conn.rollback();
    }
}

void Transaction::commit()
{
    // m_done is set before committing, so a commit that throws leaves the destructor with nothing
    // to roll back.
    m_done = true;
    m_conn.commit();
}

// m_inner is fixed at construction: inside a transaction a savepoint is made, otherwise the scope
// is a plain transaction.
Savepoint::Savepoint(Connection &c) : m_conn(c), m_inner(c.inTransaction())
{
    if (m_inner)
        c.beginSavepoint();
    else
        c.beginTransaction();
}

Savepoint::~Savepoint()
{
    if (m_done)
        return;
    if (m_inner)
        m_conn.rollbackToSavepoint();
    else
        m_conn.rollback();
}

void Savepoint::commit()
{
    m_done = true;
    if (m_inner)
        m_conn.releaseSavepoint();
    else
        m_conn.commit();
}

// Picks one message by the file's state and key words in the lower-cased driver text, checked in
// order: missing file, damage, lock, then write permission; the trimmed driver text is appended in
// parentheses.
QString Connection::sqliteFailureText(const QString &path, const QString &driverText)
{
    const QString native = QDir::toNativeSeparators(path);
    const QFileInfo file(path);
    const QString d = driverText.toLower();
    QString sentence;
    if (!file.exists()) {
        sentence = QStringLiteral("数据库文件不存在：%1").arg(native);
    } else if (d.contains(QLatin1String("not a database")) || d.contains(QLatin1String("malformed"))
               || d.contains(QLatin1String("corrupt"))) {
        sentence = QStringLiteral("数据库文件已损坏：%1").arg(native);
    } else if (d.contains(QLatin1String("locked")) || d.contains(QLatin1String("busy"))) {
        sentence = QStringLiteral("数据库文件正被其他程序锁定，请关闭占用它的程序后重试：%1").arg(native);
    } else {
        // The log files beside the database are written as well, and are made in its folder.
        bool writable = file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
        for (const char *suffix : {"-wal", "-shm"}) {
            const QFileInfo side(path + QLatin1String(suffix));
            if (side.exists() && !side.isWritable())
                writable = false;
        }
        // The read-only message is chosen either when a permission check failed or when the
        // driver's words say so.
        if (!writable || d.contains(QLatin1String("readonly")) || d.contains(QLatin1String("read-only")))
            sentence = QStringLiteral("数据库文件不可写入（文件、其 -wal/-shm 文件或所在文件夹为只读），请检查权限：%1").arg(native);
        else
            sentence = QStringLiteral("无法打开数据库文件：%1").arg(native);
    }
    if (!driverText.trimmed().isEmpty())
        sentence += QStringLiteral("\n（") + driverText.trimmed() + QStringLiteral("）");
    return sentence;
}

// Runs one statement with no query time-out on ODBC; on other drivers it is a plain prepared exec.
int Connection::execUntimed(const QString &sql)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库未连接"), sql);
    QSqlQuery q(database());
    if (!q.prepare(sql))
        throw DbError(DbError::textOf(q.lastError()), sql);
    // The ODBC statement handle exists once prepared; 0 means no time-out.
    const QVariant handle = q.result()->handle();
    // The handle is used only when it is an ODBC SQLHANDLE, and a null statement handle is left
    // alone.
    if (m_params.driver == QLatin1String("QODBC") && handle.isValid() && qstrcmp(handle.typeName(), "SQLHANDLE") == 0) {
        if (SQLHANDLE stmt = *static_cast<const SQLHANDLE *>(handle.constData()))
            SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(0)), 0);
    }
    if (!q.exec())
        throw DbError(DbError::textOf(q.lastError()), sql);
    return q.numRowsAffected();
}
