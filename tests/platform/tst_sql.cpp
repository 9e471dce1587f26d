/*
 * Qt Test cases for the database layer. They cover quoting and LIKE fragments built by Sql, number
 * checks that throw DbError, the rewrites and one-row forms of each Dialect, and Connection on
 * real SQLite files in a temporary directory. The transaction cases run Transaction and Savepoint
 * objects on one Connection. They check that a scope left without commit fails the enclosing
 * commit, that a Savepoint undoes only its own rows, and that inTransaction is false once the
 * outermost scope ends. Each data-driven slot pairs a _data method, which adds named columns and
 * rows, with a test method that fetches them by those names.
 */
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include <QTemporaryDir>
#include <QtTest>

class TestSql : public QObject {
    Q_OBJECT
private slots:
    void quoting_data();
    void quoting();
    void searchCriteria_data();
    void searchCriteria();
    void numbersRefuseInjection_data();
    void numbersRefuseInjection();
    void rewriteToSqlite_data();
    void rewriteToSqlite();
    void limitPerDialect();
    void sqliteFunctionsAndMissingFile();
    void failedInnerScopeFailsTheOuterCommit();
    void savepointFailsAlone_data();
    void savepointFailsAlone();
};

void TestSql::quoting_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each row pairs raw text with the expected literal: wrapped in single quotes with every
    // embedded quote doubled, so an empty string becomes two quotes.
    QTest::newRow("plain") << "abc" << "'abc'";
    QTest::newRow("quote") << "O'Neil" << "'O''Neil'";
    QTest::newRow("empty") << "" << "''";
    // Non-ASCII text passes through as is; only the trailing quote is doubled, leaving three
    // quotes at the end of the literal.
    QTest::newRow("chinese") << QString::fromUtf8("张三'") << QString::fromUtf8("'张三'''");
}

void TestSql::quoting()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Sql::quote(in), out);
}

void TestSql::searchCriteria_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<QString>("matches");
    // Blank or all-space input gives an empty fragment; otherwise the fragment begins with " AND
    // ", so an empty result adds nothing to a WHERE clause.
    QTest::newRow("blank") << "" << "" << "";
    QTest::newRow("spaces only") << "   " << "" << "";
    // The text is trimmed and its quote doubled; contains wraps the value in % on both sides,
    // while matches uses it bare.
    QTest::newRow("trimmed, quote doubled") << QString::fromUtf8(" 张'三 ") << QString::fromUtf8(" AND (Addr like '%张''三%')")
                                            << QString::fromUtf8(" AND (Addr like '张''三')");
    // A % in the input is not escaped, so it still acts as a LIKE wildcard in both forms.
    QTest::newRow("own wildcard kept") << "24%01" << " AND (Addr like '%24%01%')" << " AND (Addr like '24%01')";
}

void TestSql::searchCriteria()
{
    QFETCH(QString, text);
    QFETCH(QString, contains);
    QFETCH(QString, matches);
    QCOMPARE(Sql::contains("Addr", text), contains);
    QCOMPARE(Sql::matches("Addr", text), matches);
}

void TestSql::numbersRefuseInjection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("int") << "12" << true;
    QTest::newRow("neg decimal") << "-3.5" << true;
    // Text that starts with a digit is still refused as a whole once anything non-numeric follows.
    QTest::newRow("injection") << "0) OR 1=1 --" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("two points") << "1.2.3" << false;
}

void TestSql::numbersRefuseInjection()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(Sql::isNumber(text), ok);
    // number must throw DbError exactly when isNumber says false, so both checks agree on every
    // row.
    bool threw = false;
    try {
        Sql::number(text);
    } catch (const DbError &) {
        threw = true;
    }
    QCOMPARE(threw, !ok);
}

void TestSql::rewriteToSqlite_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each row gives a statement and its expected SQLite form; the test also requires the
    // sqlServer dialect to return the input unchanged.
    QTest::newRow("access date") << "SELECT * FROM Fee WHERE Create_Date >= #2024-01-02#"
                                 << "SELECT * FROM Fee WHERE Create_Date >= '2024-01-02'";
    // Hash-delimited dates become zero-padded text in year-month-day order: 2024/5/1 and 5/31/2024
    // give 2024-05-01 and 2024-05-31, and a time of 8:05 gains seconds as 08:05:00.
    QTest::newRow("access dates spelled otherwise") << "SELECT * FROM Fee WHERE d >= #2024/5/1# AND d < #5/31/2024# AND t = #2024-5-1 8:05#"
                                                   << "SELECT * FROM Fee WHERE d >= '2024-05-01' AND d < '2024-05-31' AND t = '2024-05-01 08:05:00'";
    QTest::newRow("top") << "SELECT TOP 1 * FROM [Order]" << "SELECT * FROM [Order] LIMIT 1";
    QTest::newRow("getdate") << "SELECT GETDATE() AS s_Date" << "SELECT datetime('now','localtime') AS s_Date";
    QTest::newRow("now") << "SELECT Now AS s_Date" << "SELECT datetime('now','localtime') AS s_Date";
    // Only Now used as an expression is replaced; the bracketed alias, the qualified column o.Now
    // and the longer name NowQty stay as written.
    QTest::newRow("now as a name") << "SELECT Now() AS [Now], o.Now, NowQty FROM T o" << "SELECT datetime('now','localtime') AS [Now], o.Now, NowQty FROM T o";
    // Keywords match in any letter case, and the dbo. schema prefix is dropped along with the
    // statement change.
    QTest::newRow("truncate") << "TrunCate Table dbo.[Address]" << "DELETE FROM [Address]";
    QTest::newRow("delete star") << "DELETE * FROM Fee" << "DELETE FROM Fee";
    QTest::newRow("left") << "SELECT LEFT(PrintBatch, 6) FROM [Order]" << "SELECT substr(PrintBatch, 1, 6) FROM [Order]";
    QTest::newRow("isnull nested") << "SELECT ISNULL(SUM(Qty), 0) FROM T" << "SELECT ifnull(SUM(Qty), 0) FROM T";
    // Text inside single-quoted literals is never rewritten, even when it holds TOP, a # date or
    // Now.
    QTest::newRow("literal untouched") << "SELECT 'TOP 1 #x# Now' AS a" << "SELECT 'TOP 1 #x# Now' AS a";
    // IDENTITY (1, 1) on an int column becomes an autoincrement primary key, and the trailing ON
    // [PRIMARY] clause is removed.
    QTest::newRow("identity") << "CREATE TABLE [dbo].[T] ([ID] [int] IDENTITY (1, 1) NOT NULL , a int) ON [PRIMARY]"
                              << "CREATE TABLE [T] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT , a int)";
    // Each TOP n moves to LIMIT n at the end of its own query level: before the closing
    // parenthesis for a subquery, at the statement end for the outer TOP 5.
    QTest::newRow("top in subqueries") << "SELECT TOP 5 * FROM T WHERE ID IN (SELECT TOP 2 ID FROM T ORDER BY ID DESC ) AND k IN (SELECT TOP 1 k FROM (SELECT k FROM U))"
                                       << "SELECT * FROM T WHERE ID IN (SELECT ID FROM T ORDER BY ID DESC LIMIT 2 ) AND k IN (SELECT k FROM (SELECT k FROM U) LIMIT 1) LIMIT 5";
    // The type counter becomes an autoincrement key, while a column named Counter keeps its name
    // and its int type.
    QTest::newRow("access counter") << "CREATE TABLE T (ID counter NOT NULL, Counter int)"
                                    << "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Counter int)";
    // Counter used as a column or alias in a query is not a type and stays as written.
    QTest::newRow("counter column") << "SELECT Counter, COUNT(*) AS [Counter] FROM T GROUP BY Counter" << "SELECT Counter, COUNT(*) AS [Counter] FROM T GROUP BY Counter";
    // The LIMIT goes before the semicolon, ending the first statement rather than the whole text.
    QTest::newRow("top of the first of two statements") << "SELECT TOP 1 ID FROM T ORDER BY ID DESC; DELETE FROM U"
                                                        << "SELECT ID FROM T ORDER BY ID DESC LIMIT 1; DELETE FROM U";
    // TOP 100 PERCENT limits nothing, so it is dropped without adding a LIMIT.
    QTest::newRow("top 100 percent") << "SELECT TOP 100 PERCENT * FROM T ORDER BY a" << "SELECT * FROM T ORDER BY a";
}

void TestSql::rewriteToSqlite()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Dialect::sqlite().rewrite(in), out);
    QCOMPARE(Dialect::sqlServer().rewrite(in), in);
}

void TestSql::limitPerDialect()
{
    // SQLite appends LIMIT n after the query, while sqlServer puts TOP n after SELECT, or after
    // DISTINCT when present.
    QCOMPARE(Dialect::sqlite().limit("SELECT * FROM T", 1), QString("SELECT * FROM T LIMIT 1"));
    QCOMPARE(Dialect::sqlServer().limit("SELECT * FROM T", 1), QString("SELECT TOP 1 * FROM T"));
    QCOMPARE(Dialect::sqlServer().limit("select distinct a from T", 5), QString("select distinct TOP 5 a from T"));
    // One of several identical rows.
    QCOMPARE(Dialect::sqlServer().updateOneRow("[T]", "[A] = ?", "[B] = ?"), QString("UPDATE TOP (1) [T] SET [A] = ? WHERE [B] = ?"));
    QCOMPARE(Dialect::sqlServer().deleteOneRow("[T]", "[B] = ?"), QString("DELETE TOP (1) FROM [T] WHERE [B] = ?"));
    // SQLite removes a single row among identical ones by selecting one rowid in a subquery and
    // deleting only that rowid.
    QCOMPARE(Dialect::sqlite().deleteOneRow("[T]", "[B] = ?"),
             QString("DELETE FROM [T] WHERE rowid = (SELECT rowid FROM [T] WHERE [B] = ? LIMIT 1)"));
    // The sqlServer dialect casts a LongTextValue column to nvarchar(max) to make it comparable.
    QCOMPARE(Dialect::sqlServer().exactComparable("[M]", Dialect::LongTextValue), QString("CAST([M] AS nvarchar(max))"));
}

void TestSql::sqliteFunctionsAndMissingFile()
{
    QTemporaryDir dir;
    // Opening a file that does not exist fails and must not create it on disk.
    Connection missing(QStringLiteral("t_missing"));
    Connection::Params p;
    p.databaseName = dir.filePath("nope.db");
    QVERIFY(!missing.open(p));
    QVERIFY(!QFile::exists(p.databaseName));

    // A file of 4096 non-database bytes fails to open with an error text, and its size stays 4096,
    // so the failed open neither truncates nor rewrites it.
    QFile garbage(dir.filePath("garbage.db"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    Connection bad(QStringLiteral("t_bad"));
    p.databaseName = garbage.fileName();
    QVERIFY(!bad.open(p));
    QVERIFY(!bad.lastError().isEmpty());
    QCOMPARE(garbage.size(), qint64(4096));

    // An empty file is a valid new SQLite database.
    QFile empty(dir.filePath("empty.db"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    Connection c(QStringLiteral("t_ok"));
    p.databaseName = empty.fileName();
    QVERIFY2(c.open(p), qPrintable(c.lastError()));
    // Trailing spaces in 'ab  ' and the fraction in 2.7 give the registered functions something to
    // drop.
    c.exec("CREATE TABLE T (a TEXT COLLATE NOCASE, n REAL)");
    c.exec("INSERT INTO T VALUES ('ab  ', 2.7)");
    // LEN and INT are called directly, so the connection must provide them as SQL functions: LEN
    // ignores the trailing spaces (2) and INT drops the fraction of 2.7 (2).
    QCOMPARE(c.scalar("SELECT LEN(a) FROM T").toInt(), 2);
    QCOMPARE(c.scalar("SELECT INT(n) FROM T").toInt(), 2);
    // ISNULL and LEFT go through rewrite first, checking that the ifnull and substr forms run on
    // SQLite.
    QCOMPARE(c.scalar(Dialect::sqlite().rewrite("SELECT ISNULL(NULL, 'x')")).toString(), QString("x"));
    QCOMPARE(c.scalar(Dialect::sqlite().rewrite("SELECT LEFT('abcdef', 2)")).toString(), QString("ab"));
    // tableExists accepts a bracketed name in another letter case: [t] finds table T.
    QVERIFY(c.tableExists("[t]"));
    QVERIFY(!c.tableExists("U"));
    // columns lists the table's columns in declaration order.
    QCOMPARE(c.columns("T"), QStringList({"a", "n"}));
    bool threw = false;
    try {
        // A failing statement throws DbError whose message names the missing table.
        c.exec("SELECT * FROM Missing");
    } catch (const DbError &e) {
        threw = e.message().contains("Missing");
    }
    QVERIFY(threw);
}

namespace {
// A new database file in dir, holding table T (a int).
bool openTable(const QTemporaryDir &dir, Connection &c)
{
    // The file takes the connection's name, so connections with different names never share a
    // database; false means the file could not be created or opened.
    QFile file(dir.filePath(c.name() + ".db"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    Connection::Params p;
    p.databaseName = file.fileName();
    if (!c.open(p))
        return false;
    c.exec("CREATE TABLE T (a int)");
    return true;
}
} // namespace

void TestSql::failedInnerScopeFailsTheOuterCommit()
{
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_tx"));
    QVERIFY(openTable(dir, c));
    {
        Transaction outer(c);
        c.exec("INSERT INTO T VALUES (1)");
        try {
            // The throw destroys inner without a commit, and that abandoned scope must mark the
            // enclosing transaction as failed.
            Transaction inner(c);
            c.exec("INSERT INTO T VALUES (2)");
            throw DbError("inner failure");
        } catch (const DbError &) {
        }
        // The caller went on: its commit must not pretend the rows were saved.
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    // Once outer ends after its failed commit, rows 1 and 2 are both gone.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    {
        // A new Transaction on the same connection commits normally, so the failure does not
        // outlast the transaction it spoiled.
        Transaction next(c);
        c.exec("INSERT INTO T VALUES (3)");
        next.commit();
    }
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM T").toInt(), 1);
}

// Row 1 is written before the savepoint, 2 inside it, 3 inside an inner
// Transaction within it; what the outer transaction then commits.
void TestSql::savepointFailsAlone_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("savepointCommitThrows");
    QTest::addColumn<QList<int>>("kept");
    // Every scope commits, keeping all three rows.
    QTest::newRow("committed") << "commit" << false << QList<int>{1, 2, 3};
    // The savepoint ends uncommitted, undoing rows 2 and 3 but keeping row 1.
    QTest::newRow("left uncommitted") << "leave" << false << QList<int>{1};
    // The inner failure is caught inside the savepoint, whose commit must not pretend.
    QTest::newRow("inner failure caught") << "inner caught" << true << QList<int>{1};
    // The rethrow leaves the savepoint scope before sp.commit, so the savepoint is undone and the
    // outer catch sets threw.
    QTest::newRow("inner failure thrown through") << "inner thrown" << false << QList<int>{1};
    // A savepoint within the savepoint undone; the outer one still commits its own.
    QTest::newRow("nested savepoint undone") << "nested" << false << QList<int>{1, 2};
}

void TestSql::savepointFailsAlone()
{
    QFETCH(QString, scenario);
    QFETCH(bool, savepointCommitThrows);
    QFETCH(QList<int>, kept);
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_sp"));
    QVERIFY(openTable(dir, c));
    bool threw = false;
    {
        Transaction outer(c);
        c.exec("INSERT INTO T VALUES (1)");
        try {
            // The savepoint opens inside the running transaction; undoing it must reach back only
            // to the state after row 1.
            Savepoint sp(c);
            c.exec("INSERT INTO T VALUES (2)");
            if (scenario == "nested") {
                Savepoint inner(c);
                c.exec("INSERT INTO T VALUES (3)");
            } else {
                // A Transaction nested in the savepoint; ending it uncommitted fails the
                // savepoint, not the outer transaction.
                Transaction inner(c);
                c.exec("INSERT INTO T VALUES (3)");
                // The caught scenario swallows the error, so inner ends uncommitted and sp.commit
                // then throws; the thrown scenario rethrows and never reaches sp.commit.
                if (scenario.startsWith("inner")) {
                    try {
                        throw DbError("inner failure");
                    } catch (const DbError &) {
                        if (scenario == "inner thrown")
                            throw;
                    }
                } else {
                    inner.commit();
                }
            }
            if (scenario != "leave")
                sp.commit();
        } catch (const DbError &) {
            threw = true;
        }
        // Only the savepoint's own failed commit or the rethrown inner failure may throw; all
        // other scenarios run without an exception.
        QCOMPARE(threw, savepointCommitThrows || scenario == "inner thrown");
        // Whatever happened to the savepoint, the outer transaction stays open and still commits
        // row 1.
        QVERIFY(c.inTransaction());
        outer.commit();
    }
    QVERIFY(!c.inTransaction());
    QList<int> rows;
    // Reads the surviving values in ascending order, e.g. [1] when the savepoint was undone.
    for (const QString &v : c.column("SELECT a FROM T ORDER BY a"))
        rows << v.toInt();
    QCOMPARE(rows, kept);
    // Outside a transaction a savepoint is one: undone when not committed.
    {
        Savepoint alone(c);
        c.exec("INSERT INTO T VALUES (9)");
    }
    // The uncommitted standalone savepoint leaves no transaction open, and its row 9 is gone.
    QVERIFY(!c.inTransaction());
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM T WHERE a = 9").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
