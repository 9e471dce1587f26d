/*
 * Builds the SQL text that differs between SQLite and SQL Server, with each method choosing its
 * form by isSqlite(). The two instances are function-local statics shared by every caller and
 * chosen by name in forDatabaseType. Identifiers and expressions go into the templates as given;
 * only values meant as string literals pass through Sql::quote.
 */
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlRewriter.h"
#include <QRegularExpression>

const Dialect &Dialect::sqlite()
{
    static const Dialect d(Sqlite);
    return d;
}

const Dialect &Dialect::sqlServer()
{
    static const Dialect d(SqlServer);
    return d;
}

// Anything but "MSSQL" in any case, including an empty or unknown name, gives SQLite; find()
// instead returns null for unknown names.
const Dialect &Dialect::forDatabaseType(const QString &databaseType)
{
    return databaseType.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0 ? sqlServer() : sqlite();
}

QString Dialect::databaseType() const
{
    // SQLite reports itself under the "ACCESS" name.
    return isSqlite() ? QStringLiteral("ACCESS") : QStringLiteral("MSSQL");
}

QString Dialect::now() const
{
    return isSqlite() ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("GETDATE()");
}

QString Dialect::dateLiteral(const QDate &d) const
{
    return Sql::quote(d.toString(QStringLiteral("yyyy-MM-dd")));
}

QString Dialect::dateTimeLiteral(const QDateTime &dt) const
{
    return Sql::quote(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Both ends become text literals covering whole days, 'from 00:00:00' through 'to 23:59:59', so
// the last day is included up to its final second.
QString Dialect::dayRange(const QString &column, const QDate &from, const QDate &to) const
{
    return QStringLiteral("%1 BETWEEN %2 AND %3")
        .arg(column,
             Sql::quote(from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")),
             Sql::quote(to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")));
}

// Style 120 gives 'yyyy-mm-dd hh:mi:ss'; char(10) keeps the date part and char(19) the whole,
// matching what SQLite's date() and datetime() return.
QString Dialect::dateTimeText(const QString &column, bool dateOnly) const
{
    if (isSqlite())
        return (dateOnly ? QStringLiteral("date(%1)") : QStringLiteral("datetime(%1)")).arg(column);
    return QStringLiteral("CONVERT(char(%1), %2, 120)").arg(dateOnly ? 10 : 19).arg(column);
}

// SQL Server puts TOP after SELECT and any DISTINCT: "SELECT DISTINCT a FROM t" with n 5 becomes
// "SELECT DISTINCT TOP 5 a FROM t". A statement not starting with SELECT is returned unchanged.
QString Dialect::limit(const QString &selectSql, int n) const
{
    if (isSqlite())
        return selectSql.trimmed() + QStringLiteral(" LIMIT ") + QString::number(n);
    static const QRegularExpression re(QStringLiteral("^\\s*SELECT(\\s+DISTINCT)?\\s+"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString s = selectSql;
    const auto m = re.match(s);
    if (!m.hasMatch())
        return s;
    return s.left(m.capturedEnd()) + QStringLiteral("TOP ") + QString::number(n) + QLatin1Char(' ')
        + s.mid(m.capturedEnd());
}

// The name is unbracketed and then rebracketed, so "t" and "[t]" give the same statement; SQLite
// has no TRUNCATE, so it deletes every row instead.
QString Dialect::truncate(const QString &table) const
{
    const QString t = Sql::unbracket(table);
    return isSqlite() ? QStringLiteral("DELETE FROM [%1]").arg(t) : QStringLiteral("TRUNCATE TABLE dbo.[%1]").arg(t);
}

QString Dialect::identityColumn() const
{
    return isSqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("int IDENTITY (1, 1) NOT NULL");
}

// Empty for SQLite, which does not enforce declared column widths; an empty result means there is
// nothing to run.
QString Dialect::widenColumn(const QString &table, const QString &column, const QString &typeText) const
{
    if (isSqlite())
        return {};
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3").arg(table, column, typeText);
}

// On SQL Server, name and table are quoted as strings for the existence check and inserted raw
// into CREATE INDEX.
QString Dialect::createIndexIfMissing(const QString &name, const QString &table, const QString &columns) const
{
    if (isSqlite())
        return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(name, table, columns);
    return QStringLiteral("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = %1 AND object_id = OBJECT_ID(%2))\n"
                          "CREATE INDEX %3 ON %4 (%5)")
        .arg(Sql::quote(name), Sql::quote(table), name, table, columns);
}

QString Dialect::left(const QString &expr, int n) const
{
    return isSqlite() ? QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n)
                      : QStringLiteral("LEFT(%1, %2)").arg(expr).arg(n);
}

QString Dialect::length(const QString &expr) const
{
    return (isSqlite() ? QStringLiteral("length(%1)") : QStringLiteral("LEN(%1)")).arg(expr);
}

// With separator '-', 'ab-c' gives 'ab', and 'abc', which lacks it, comes back whole; instr and
// CHARINDEX take their arguments in opposite order.
QString Dialect::textBefore(const QString &expr, QChar separator) const
{
    const QString sep = Sql::quote(QString(separator));
    if (isSqlite())
        return QStringLiteral("CASE WHEN instr(%1, %2) > 0 THEN substr(%1, 1, instr(%1, %2) - 1) ELSE %1 END").arg(expr, sep);
    return QStringLiteral("CASE WHEN CHARINDEX(%2, %1) > 0 THEN LEFT(%1, CHARINDEX(%2, %1) - 1) ELSE %1 END").arg(expr, sep);
}

QString Dialect::isNull(const QString &expr, const QString &fallback) const
{
    return (isSqlite() ? QStringLiteral("ifnull(%1, %2)") : QStringLiteral("ISNULL(%1, %2)")).arg(expr, fallback);
}

// SQLite matches case-insensitively and also finds views; SQL Server matches any object in
// sysobjects with that name.
QString Dialect::tableExistsSql(const QString &name) const
{
    const QString q = Sql::quote(Sql::unbracket(name));
    return isSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = %1 COLLATE NOCASE").arg(q)
                      : QStringLiteral("SELECT [Name] FROM dbo.sysobjects WHERE [Name] = %1").arg(q);
}

// Leaves out SQLite's internal sqlite_ tables; on SQL Server it lists user tables only.
QString Dialect::tableListSql() const
{
    return isSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                      : QStringLiteral("SELECT [Name] FROM dbo.sysobjects WHERE xtype = 'U' ORDER BY [Name]");
}

QString Dialect::concat() const
{
    return isSqlite() ? QStringLiteral("||") : QStringLiteral("+");
}

QString Dialect::lockForUpdate() const
{
    return isSqlite() ? QString() : QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
}

QString Dialect::savepoint(const QString &name) const
{
    return (isSqlite() ? QStringLiteral("SAVEPOINT ") : QStringLiteral("SAVE TRANSACTION ")) + name;
}

// SQL Server has no release step, so it gets an empty statement.
QString Dialect::releaseSavepoint(const QString &name) const
{
    return isSqlite() ? QStringLiteral("RELEASE ") + name : QString();
}

QString Dialect::rollbackToSavepoint(const QString &name) const
{
    return (isSqlite() ? QStringLiteral("ROLLBACK TO ") : QStringLiteral("ROLLBACK TRANSACTION ")) + name;
}

QString Dialect::lastIdentitySql() const
{
    return isSqlite() ? QStringLiteral("SELECT last_insert_rowid()") : QStringLiteral("SELECT @@IDENTITY");
}

// SQLite narrows the change to one row through a rowid subquery, while SQL Server uses UPDATE TOP
// (1).
QString Dialect::updateOneRow(const QString &table, const QString &assignments, const QString &condition) const
{
    if (isSqlite())
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = (SELECT rowid FROM %1 WHERE %3 LIMIT 1)")
            .arg(table, assignments, condition);
    return QStringLiteral("UPDATE TOP (1) %1 SET %2 WHERE %3").arg(table, assignments, condition);
}

QString Dialect::deleteOneRow(const QString &table, const QString &condition) const
{
    if (isSqlite())
        return QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(table, condition);
    return QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(table, condition);
}

// SQLite compares text with BINARY collation, so case counts. SQL Server casts long text and
// binary columns to their max types so they can take part in an equality test, and leaves the
// other kinds as they are.
QString Dialect::exactComparable(const QString &column, ValueKind kind) const
{
    if (isSqlite())
        return kind == TextValue || kind == LongTextValue ? column + QStringLiteral(" COLLATE BINARY") : column;
    if (kind == LongTextValue)
        return QStringLiteral("CAST(%1 AS nvarchar(max))").arg(column);
    if (kind == BinaryValue)
        return QStringLiteral("CAST(%1 AS varbinary(max))").arg(column);
    return column;
}

QString Dialect::rewrite(const QString &sql) const
{
    return isSqlite() ? SqlRewriter::toSqlite(sql) : sql;
}
