#pragma once
#include "platform/db/Dialect.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariant>
#include <QVector>

struct sqlite3_stmt;

// The program's one database connection. Wraps a named QSqlDatabase and knows the
// dialect to speak. Statements run here throw DbError on failure.
class Connection {
public:
    struct Params {
        QString driver = QStringLiteral("QSQLITE");   // "QSQLITE" or "QODBC"
        QString databaseName;   // SQLite file, or the ODBC connection string
        QString userName;
        QString password;
        QString options;        // QSqlDatabase connect options
        const Dialect *dialect = &Dialect::sqlite();
        // Seconds a server may take to accept the login; 0 leaves the driver's default.
        int loginTimeout = 0;
        // A SQL Server to ask first, within the login time-out (its port, or 0: none).
        QString probeHost;
        int probePort = 0;
    };

    explicit Connection(const QString &name = QStringLiteral("quillon"));
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // False with lastError() set when the database cannot be opened; an SQLite file
    // that is not a database, or is locked, fails here rather than later.
    bool open(const Params &params);
    void close();
    bool isOpen() const;
    QString lastError() const { return m_lastError; }
    QString name() const { return m_name; }
    const Dialect &dialect() const { return *m_params.dialect; }
    const Params &params() const { return m_params; }
    QSqlDatabase database() const;

    // Runs one statement; returns the number of affected rows.
    int exec(const QString &sql);
    // Runs a statement with positional or named bound values.
    int exec(const QString &sql, const QVariantMap &namedValues);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql);
    QVariant scalar(const QString &sql, const QVariantMap &namedValues);
    // As scalar, for a statement run again and again with positional "?" values:
    // on the embedded database it is prepared once and kept (see cachedStatement).
    QVariant firstValue(const QString &sql, const QVariantList &values);
    // As firstValue, every column of the first row; empty when there is no row.
    QVariantList firstRow(const QString &sql, const QVariantList &values);
    // Every row of a statement, its columns by name or position.
    QList<QSqlRecord> rows(const QString &sql, const QVariantMap &namedValues = {});
    // The first column of every row as text, NULL as empty text.
    QStringList column(const QString &sql, const QVariantMap &namedValues = {});
    // Runs a statement that may take as long as it needs (backup, restore,
    // emptying a table): the connection's query time-out does not apply.
    int execUntimed(const QString &sql);

    // A Chinese sentence for an embedded database file that cannot be opened or
    // written: missing, damaged, locked or not writable (its -wal/-shm files and
    // folder included), followed by the driver's text as detail.
    static QString sqliteFailureText(const QString &path, const QString &driverText);

    QStringList tables();                  // user tables, as stored
    bool tableExists(const QString &name); // brackets ignored, case-insensitive
    QStringList columns(const QString &table); // names in table order
    // The value a new row takes in each column whose default is a plain number or
    // text (what an INSERT that leaves the column out stores); other columns are absent.
    QVariantHash columnDefaults(const QString &table);

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_txDepth > 0; }

    // For the data layer's writes on the embedded database: the statement prepared
    // once and kept until the connection closes, reset and without bindings.
    // nullptr on other databases; throws DbError when it does not prepare.
    sqlite3_stmt *cachedStatement(const QString &sql);

private:
    friend class Savepoint;
    // Within an open transaction only; see Savepoint.
    void beginSavepoint();
    void releaseSavepoint();
    void rollbackToSavepoint();
    // Runs a statement that controls the transaction; on the embedded database it is kept.
    void control(const QString &sql);
    bool undoToSavepoint(int index);
    void abandonTransaction();

    QSqlQuery run(const QString &sql, const QVariantMap &namedValues, bool forwardOnly);
    void dropStatements();

    QString m_name;
    Params m_params;
    QString m_lastError;
    int m_txDepth = 0;
    bool m_txAbandoned = false;   // an inner scope rolled back; outer scopes must not report success
    struct SavepointFrame {
        int depth;          // m_txDepth inside the savepoint's scope
        bool undone;        // an inner scope failed and its writes are gone
    };
    QVector<SavepointFrame> m_savepoints;
    QHash<QString, sqlite3_stmt *> m_statements;
};

// A transaction that rolls back unless committed; nests by joining the outer one.
class Transaction {
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// A scope inside an open transaction that fails on its own: not committed, its
// writes are undone and the transaction's earlier ones stay. An inner Transaction
// that fails undoes back to here, and this scope's commit then throws. Outside a
// transaction it is a Transaction.
class Savepoint {
public:
    explicit Savepoint(Connection &c);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void commit();

private:
    Connection &m_conn;
    bool m_inner = false;
    bool m_done = false;
};
