/*
 * Turns the embedded SQL scripts into a working database. readResource loads a script from the Qt
 * resources, splitScript cuts it into statements line by line, and runScript executes them in
 * order on a connection, naming the statement that fails. createSqliteDatabase ties these together
 * for a new SQLite file: it reads both scripts before touching the disk, runs the schema and then
 * the seed on one connection, commits only after both succeed, and deletes the file if any step
 * throws.
 */
#include "foundation/DatabaseBuilder.h"
#include "platform/db/DbError.h"
#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An unreadable resource becomes a DbError, so a missing script reaches callers the same way a
// failing statement does; the bytes are decoded as UTF-8.
QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("找不到数据库脚本 %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Enough of the statement to find it in the script.
QString excerpt(const QString &statement)
{
    // simplified() collapses line breaks and runs of spaces, so a multi-line statement fits on one
    // message line; past 200 characters only the first 200 are kept, followed by "...".
    const QString s = statement.simplified();
    return s.length() > 200 ? s.left(200) + QStringLiteral("...") : s;
}

} // namespace

// Comment lines and GO lines are recognised only when no quote is open at the start of the line.
// The quote state is then updated character by character, so a ";" or "--" inside a string that
// spans lines does not end or drop anything.
QStringList DatabaseBuilder::splitScript(const QString &script, const Dialect &dialect)
{
    QStringList out;
    QString current;
    QChar quote; // the open quote character, null outside quotes
    // The text is stored trimmed and dropped when blank, so a GO right after a ";" or a script
    // ending in ";" gives no empty statements.
    auto finish = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    QString text = script;
    // Carriage returns would otherwise be carried into the statement text that is kept line by
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (quote.isNull()) {
            if (trimmed.startsWith(QLatin1String("--")))
                continue;
            // GO separates batches only on SQL Server; on SQLite such a line stays part of the
            // current statement.
            if (!dialect.isSqlite() && trimmed.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
                finish();
                continue;
            }
        }
        for (const QChar ch : line) {
            if (quote.isNull()) {
                if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                    quote = ch;
            } else if (ch == quote) {
                // A doubled quote closes and reopens: the state comes out right.
                quote = QChar();
            }
        }
        // The ";" must end the trimmed line, so "a; b" on one line stays a single statement. The
        // ";" itself is dropped before the statement is stored.
        if (quote.isNull() && trimmed.endsWith(QLatin1Char(';'))) {
            current += trimmed.left(trimmed.length() - 1);
            finish();
        } else {
            // The untrimmed line is kept with its newline, so a multi-line statement keeps its
            // layout.
            current += line + QLatin1Char('\n');
        }
    }
    // The last statement needs no closing ";".
    finish();
    return out;
}

void DatabaseBuilder::runScript(Connection &c, const QString &script)
{
    // Execution stops at the first failure. Statements that already ran stay run unless the
    // caller's transaction undoes them.
    for (const QString &statement : splitScript(script, c.dialect())) {
        try {
            c.exec(statement);
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("%1\n语句: %2").arg(e.message(), excerpt(statement)), statement);
        }
    }
}

QString DatabaseBuilder::schemaScript(const Dialect &d)
{
    return readResource(d.isSqlite() ? QStringLiteral(":/schema/sqlite.sql") : QStringLiteral(":/schema/mssql.sql"));
}

QString DatabaseBuilder::seedScript()
{
    return readResource(QStringLiteral(":/schema/seed.sql"));
}

void DatabaseBuilder::createSqliteDatabase(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        throw DbError(QStringLiteral("数据库文件已存在: %1").arg(path));
    // Read both scripts first so that a broken build leaves no empty file behind.
    const QString schema = schemaScript(Dialect::sqlite());
    const QString seed = seedScript();
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("无法创建目录: %1").arg(info.absolutePath()));
    {
        QFile f(path);
        // NewOnly fails if the file appeared after the exists check. The scope closes the file at
        // once, leaving an empty file for the connection to open.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DbError(QStringLiteral("无法创建数据库文件 %1: %2").arg(path, f.errorString()));
    }
    // The counter gives each build its own connection name, so builds on different threads do not
    // share one.
    static QAtomicInt serial;
    const QString name = QStringLiteral("qn_builder_%1").arg(serial.fetchAndAddRelaxed(1));
    try {
        Connection c(name);
        Connection::Params p;
        p.databaseName = path;
        if (!c.open(p))
            throw DbError(c.lastError());
        Transaction t(c);
        runScript(c, schema);
        runScript(c, seed);
        // commit is reached only when both scripts ran without throwing.
        t.commit();
    } catch (...) {
        // Objects inside the try block, the connection and the transaction, are destroyed before
        // this handler runs. The file is therefore removed after they are gone, and the original
        // exception is rethrown.
        QFile::remove(path);
        throw;
    }
}
