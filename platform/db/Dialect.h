#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Every place where the two database kinds need different SQL asks this class.
// "ACCESS" (the embedded single-file database) runs on SQLite; "MSSQL" on SQL Server.
class Dialect {
public:
    enum Kind { Sqlite, SqlServer };

    static const Dialect &sqlite();
    static const Dialect &sqlServer();
    // "ACCESS" -> sqlite(), "MSSQL" -> sqlServer(); case-insensitive.
    static const Dialect &forDatabaseType(const QString &databaseType);

    Kind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == Sqlite; }
    // The kind's name as the settings file spells it: "ACCESS" or "MSSQL".
    QString databaseType() const;

    QString now() const;                             // current date and time
    QString trueLiteral() const { return QStringLiteral("1"); }
    QString falseLiteral() const { return QStringLiteral("0"); }
    QString dateLiteral(const QDate &d) const;       // '2024-05-01'
    QString dateTimeLiteral(const QDateTime &dt) const; // '2024-05-01 13:00:00'
    // A day range on a column: col BETWEEN 'd1 00:00:00' AND 'd2 23:59:59'.
    QString dayRange(const QString &column, const QDate &from, const QDate &to) const;
    // Adds the row limit to a SELECT: "SELECT TOP n ..." or "... LIMIT n".
    QString limit(const QString &selectSql, int n) const;
    QString truncate(const QString &table) const;
    QString identityColumn() const;                  // type text of an auto number column
    QString left(const QString &expr, int n) const;  // LEFT(expr, n) / substr(expr, 1, n)
    QString length(const QString &expr) const;       // LEN / length
    QString isNull(const QString &expr, const QString &fallback) const;
    // A statement returning one row per table named `name` (brackets removed).
    QString tableExistsSql(const QString &name) const;
    // A statement listing the user tables in column 0.
    QString tableListSql() const;
    // Concatenation operator.
    QString concat() const;
    // Table hint after a table name in FROM: holds what a transaction read until it
    // ends, so keys taken as maximum + 1 are never drawn twice (" WITH (UPDLOCK,
    // HOLDLOCK)"; SQLite locks the whole file on the first write and needs none).
    QString lockForUpdate() const;

    // Rewrites the SQL Server / Access forms of a statement that came from outside
    // (user reports, update packages) into this dialect. Identity on SQL Server.
    QString rewrite(const QString &sql) const;

private:
    explicit Dialect(Kind k) : m_kind(k) {}
    Kind m_kind;
};
