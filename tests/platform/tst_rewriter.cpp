/*
 * Runs statements written for SQL Server or Access through Dialect::sqlite().rewrite and checks
 * the results on a SQLite database kept in a temporary directory. initTestCase builds table T with
 * three rows: answers compares the first column of each result row, autoNumberTables checks that
 * rewritten DDL numbers new rows 1 and 2, and refusals expects a DbError naming the offending form
 * while the SQL Server dialect leaves the text as written. largeStatements, manyCallsStayLinear
 * and ownMarkersRefused run the rewrite inside Bounded::passes, so oversized or mark-laden input
 * must finish or be refused within its bound. initTestCase must run first, because every slot that
 * executes a statement reads T through the one connection m_db.
 */
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "tests/support/Bounded.h"
#include "tests/support/TestFiles.h"
#include <QTemporaryDir>
#include <QtTest>

// Statements written for SQL Server or Access, run on SQLite after the rewrite:
// each must give the answer the original engine gives, or be refused.
class TestRewriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void autoNumberTables_data();
    void autoNumberTables();
    void refusals_data();
    void refusals();
    void rowsAndColumn();
    void rightRefusesNegativeLength();
    void manyCallsStayLinear();
    void largeStatements_data();
    void largeStatements();
    void ownMarkersRefused_data();
    void ownMarkersRefused();

private:
    QStringList run(const QString &sql);

    // Holds r.db; QTemporaryDir removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    // One connection for every slot; autoNumberTables adds table N to it, dropping any earlier N
    // first.
    Connection m_db{QStringLiteral("t_rewriter")};
};

void TestRewriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Connection::Params p;
    p.databaseName = m_dir.filePath(QStringLiteral("r.db"));
    // Opening a QFile for writing creates the empty database file before Connection opens that
    // path.
    QFile(p.databaseName).open(QIODevice::WriteOnly);
    QVERIFY2(m_db.open(p), qPrintable(m_db.lastError()));
    // Equality comparisons on Name and Spec ignore letter case because of NOCASE.
    m_db.exec("CREATE TABLE T (ID int, Name varchar(20) COLLATE NOCASE, Spec varchar(20) COLLATE NOCASE, "
              "Qty int, Price float, D datetime)");
    // Row 2 has a NULL Spec and an underscore in its name for the null and wildcard cases; row 3's
    // Price of 2.675 and dates near month and year ends feed the rounding and DATEDIFF rows.
    m_db.exec("INSERT INTO T VALUES (1, 'apple', 'red', 3, 1234.5, '2024-05-31 13:00:00')");
    m_db.exec("INSERT INTO T VALUES (2, 'a_b', NULL, 10, -1234.5, '2024-06-01 00:00:00')");
    m_db.exec("INSERT INTO T VALUES (3, 'banana', 'big', 7, 2.675, '2024-12-31 23:59:59')");
}

// The first column of every row, NULL spelled out.
QStringList TestRewriter::run(const QString &sql)
{
    QStringList out;
    // Each statement goes through the SQLite rewrite before execution, so a DbError from either
    // the rewrite or the engine reaches the caller.
    for (const QSqlRecord &r : m_db.rows(Dialect::sqlite().rewrite(sql)))
        out << (r.isNull(0) ? QStringLiteral("NULL") : r.value(0).toString());
    return out;
}

void TestRewriter::answers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("answer");   // rows joined with '|'

    // #m/d/yyyy# is read month first, and 1:00:00 PM must equal the stored 13:00:00; #31/12/2024#
    // is read day first because 31 cannot be a month.
    QTest::newRow("US date with time") << "SELECT ID FROM T WHERE D <= #5/31/2024 23:59:59#" << "1";
    QTest::newRow("US date with PM") << "SELECT ID FROM T WHERE D = #5/31/2024 1:00:00 PM#" << "1";
    QTest::newRow("US date, day first when it cannot be a month") << "SELECT ID FROM T WHERE D >= #31/12/2024#" << "3";
    QTest::newRow("date in a call") << "SELECT DateDiff('d', #5/31/2024#, #6/2/2024#)" << "2";

    // RIGHT counts from the end: 'apple' gives 'ple'. A length past the text returns the whole
    // text, 0 gives an empty row, and NULL in either argument gives NULL.
    QTest::newRow("right") << "SELECT RIGHT(Name, 3) FROM T ORDER BY ID" << "ple|a_b|ana";
    QTest::newRow("right longer than the text") << "SELECT RIGHT('abc', 5)" << "abc";
    QTest::newRow("right of nothing") << "SELECT RIGHT('abc', 0)" << "";
    QTest::newRow("right of null") << "SELECT RIGHT(NULL, 2)" << "NULL";
    QTest::newRow("right by a null length") << "SELECT RIGHT('abc', NULL)" << "NULL";
    QTest::newRow("right in characters") << "SELECT RIGHT('网店管理', 2)" << QString::fromUtf8("管理");
    // 'a😀b' is three characters but four UTF-16 units; counting units would split the emoji.
    QTest::newRow("right keeps a character beyond the BMP whole") << "SELECT RIGHT('a😀b', 2)" << QString::fromUtf8("😀b");
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and give 'c', so 'abc' shows the
    // full width is kept.
    QTest::newRow("right by a length past 32 bits") << "SELECT RIGHT('abc', 4294967297)" << "abc";
    // The RIGHT in RIGHT JOIN is a keyword, not a call, and must pass through.
    QTest::newRow("right join untouched") << "SELECT T.ID FROM T RIGHT JOIN T U ON U.ID = T.ID WHERE U.ID = 2" << "2";

    // Access * and ? become wildcards while _ stays a letter, so 'a_*' matches only 'a_b' and not
    // 'apple'.
    QTest::newRow("access star") << "SELECT ID FROM T WHERE Name LIKE '*an*'" << "3";
    QTest::newRow("access question mark") << "SELECT ID FROM T WHERE Name LIKE 'a?b'" << "2";
    QTest::newRow("access underscore is a letter") << "SELECT ID FROM T WHERE Name LIKE 'a_*'" << "2";
    QTest::newRow("access pattern in double quotes") << "SELECT COUNT(*) FROM T WHERE Name LIKE \"*A*\"" << "3";
    // Row 2's NULL Spec joined with & gives '**', which matches 'a_b'. Row 3 matches 'b*'. 'apple'
    // does not contain 'red'.
    QTest::newRow("access pattern joined") << "SELECT ID FROM T WHERE Name LIKE '*' & Spec & '*' OR Name LIKE 'b*' ORDER BY ID" << "2|3";
    // Name LIKE '' is false for every non-empty name and Spec LIKE '' is NULL on row 2, so the
    // count is 0.
    QTest::newRow("empty pattern") << "SELECT COUNT(*) FROM T WHERE Name LIKE '' OR Spec LIKE ''" << "0";
    // SQL Server %, and [_] for a literal underscore, must come through unchanged.
    QTest::newRow("server pattern unchanged") << "SELECT ID FROM T WHERE Name LIKE '%an%' OR Name LIKE 'a[_]%' ORDER BY ID" << "2|3";

    QTest::newRow("format date") << "SELECT Format(D, 'yyyy-mm-dd') FROM T WHERE ID = 1" << "2024-05-31";
    // mm after hh stands for minutes, not month.
    QTest::newRow("format minutes after hours") << "SELECT Format(D, \"yyyymmdd hh:mm\") FROM T WHERE ID = 1" << "20240531 13:00";
    QTest::newRow("format unpadded") << "SELECT Format(D, 'm月d日') FROM T WHERE ID = 1" << QString::fromUtf8("5月31日");
    QTest::newRow("format two-digit year") << "SELECT Format(D, 'yy.mm') FROM T WHERE ID = 3" << "24.12";
    QTest::newRow("format null date") << "SELECT Format(NULL, 'yyyy-mm-dd')" << "NULL";
    // The double nearest 2.675 lies just below it, yet half-up rounding must still give 2.68. In
    // the grouped row, -1234.5 keeps its sign ahead of the grouping.
    QTest::newRow("format decimals round half up") << "SELECT Format(Price, '0.00') FROM T WHERE ID = 3" << "2.68";
    QTest::newRow("format grouped") << "SELECT Format(Price, '#,##0.00') FROM T ORDER BY ID" << "1,234.50|-1,234.50|2.68";
    // 1234567.5 rounds up to 1,234,568.
    QTest::newRow("format grouped whole") << "SELECT Format(1234567.5, '#,##0')" << "1,234,568";
    QTest::newRow("format leading zeros") << "SELECT Format(Qty, '000') FROM T WHERE ID = 1" << "003";
    // Percent multiplies by 100 and keeps two decimals: 0.256 gives 25.60%.
    QTest::newRow("format percent") << "SELECT Format(0.256, 'Percent')" << "25.60%";
    QTest::newRow("format null number") << "SELECT Format(NULL, '0.00')" << "NULL";

    // DATEDIFF counts boundaries crossed, not time elapsed: two seconds across midnight make 1
    // day, and 13:00:59 to 13:02:00 makes 2 minutes.
    QTest::newRow("datediff day boundary") << "SELECT DATEDIFF(day, '2024-05-31 23:59:59', '2024-06-01 00:00:01')" << "1";
    QTest::newRow("datediff days back") << "SELECT DATEDIFF(dd, '2024-06-02', '2024-05-31')" << "-2";
    QTest::newRow("datediff month") << "SELECT DATEDIFF(month, '2024-01-31', '2024-02-01')" << "1";
    QTest::newRow("datediff year") << "SELECT DATEDIFF(yy, '2024-12-31', '2025-01-01')" << "1";
    QTest::newRow("datediff quarter") << "SELECT DATEDIFF(q, '2024-03-31', '2024-04-01')" << "1";
    // 2024-06-01 is a Saturday, so the next day starts a new week; Sunday 06-02 to Saturday 06-08
    // stays in one week.
    QTest::newRow("datediff week crosses a sunday") << "SELECT DATEDIFF(week, '2024-06-01', '2024-06-02')" << "1";
    QTest::newRow("datediff week within") << "SELECT DATEDIFF(wk, '2024-06-02', '2024-06-08')" << "0";
    QTest::newRow("datediff hour") << "SELECT DATEDIFF(hour, '2024-05-31 13:59:59', '2024-05-31 14:00:00')" << "1";
    QTest::newRow("datediff minute") << "SELECT DATEDIFF(n, '2024-05-31 13:00:59', '2024-05-31 13:02:00')" << "2";
    QTest::newRow("datediff second") << "SELECT DATEDIFF(second, '2024-05-31 13:00:00', '2024-05-31 13:01:01')" << "61";
    // Counting to 2025-01-01 gives 215 days from 31 May, 214 from 1 June and 1 from 31 December.
    QTest::newRow("datediff column") << "SELECT DATEDIFF(d, D, '2025-01-01') FROM T ORDER BY ID" << "215|214|1";

    QTest::newRow("strings joined") << "SELECT 'a' + 'b'" << "ab";
    // + between strings joins them, but a NULL side makes the whole result NULL on row 2; the &
    // row treats NULL as empty instead.
    QTest::newRow("columns joined") << "SELECT Name + '-' + Spec FROM T ORDER BY ID" << "apple-red|NULL|banana-big";
    QTest::newRow("ampersand reads null as empty") << "SELECT Name & '-' & Spec FROM T ORDER BY ID" << "apple-red|a_b-|banana-big";
    QTest::newRow("joined after a case") << "SELECT CASE WHEN Qty > 5 THEN 'many' ELSE 'few' END + '!' FROM T WHERE ID = 1" << "few!";
    QTest::newRow("joined in a condition") << "SELECT ID FROM T WHERE Name + '/' + Spec = 'banana/big'" << "3";
    QTest::newRow("fallbacks joined") << "SELECT ISNULL(Spec, '') + ISNULL(Name, '') FROM T ORDER BY ID" << "redapple|a_b|bigbanana";
    QTest::newRow("text function joined to digits") << "SELECT LTRIM(Name) + '1' FROM T WHERE ID = 1" << "apple1";
    QTest::newRow("conversion joined") << "SELECT 'No.' + CAST(Qty AS varchar(10)) FROM T WHERE ID = 1" << "No.3";
    // Qty + 1 stays arithmetic because both sides are numbers.
    QTest::newRow("numbers still add") << "SELECT Qty + 1 FROM T WHERE ID = 1" << "4";
    QTest::newRow("fallback inside a fallback") << "SELECT ISNULL(ISNULL(Spec, NULL), 'none') FROM T ORDER BY ID" << "red|none|big";
    // Row 1: LEFT('apple',4) is 'appl', RIGHT 3 gives 'ppl', LEFT 2 gives 'pp', plus 'r'. Row 2:
    // 'a_' plus '-' because Spec is NULL.
    QTest::newRow("calls inside calls") << "SELECT LEFT(RIGHT(LEFT(Name, 4), 3), 2) + ISNULL(LEFT(Spec, 1), '-') FROM T WHERE ID < 3 ORDER BY ID"
                                        << "ppr|a_-";

    // TOP (2) must become a row limit. A UNION inside a subquery is accepted, unlike one at the
    // outer level beside TOP. A trailing -- comment must not stop the limit from applying.
    QTest::newRow("top in parentheses") << "SELECT TOP (2) ID FROM T ORDER BY ID" << "1|2";
    QTest::newRow("top in a union's subquery") << "SELECT TOP 1 ID FROM (SELECT ID FROM T UNION SELECT 9) x ORDER BY ID DESC" << "9";
    QTest::newRow("top before a comment") << "SELECT TOP 1 ID FROM T ORDER BY ID DESC -- newest" << "3";

    QTest::newRow("double-quoted string") << "SELECT ID FROM T WHERE Name = \"apple\"" << "1";
    // Double-quoted text is a string, not an identifier: "Name" is compared with the word Name and
    // matches no row, where a column reference would match all three.
    QTest::newRow("double-quoted string naming a column") << "SELECT COUNT(*) FROM T WHERE Name = \"Name\"" << "0";
    QTest::newRow("unicode literal") << "SELECT ID FROM T WHERE Name <> N'中' AND ID = 1" << "1";
    // The apostrophe inside [it's] belongs to a name and must not open a string.
    QTest::newRow("quotes inside brackets") << "SELECT [Name] AS [it's] FROM T WHERE ID = 1" << "apple";
}

void TestRewriter::answers()
{
    QFETCH(QString, sql);
    QFETCH(QString, answer);
    QStringList got;
    try {
        got = run(sql);
    } catch (const DbError &e) {
        // The rewritten statement is appended so the failure shows the SQL that SQLite was given.
        QFAIL(qPrintable(e.message() + QStringLiteral(" / ") + Dialect::sqlite().rewrite(sql)));
    }
    // One empty row and no rows both join to an empty string, so answers cannot tell those two
    // cases apart.
    QCOMPARE(got.join(QLatin1Char('|')), answer);
}

void TestRewriter::autoNumberTables_data()
{
    QTest::addColumn<QString>("ddl");
    // Each form must yield an ID that SQLite fills in itself, starting from 1.
    QTest::newRow("identity primary key") << "CREATE TABLE N (ID int IDENTITY(1,1) PRIMARY KEY, a varchar(10))";
    QTest::newRow("identity named key") << "CREATE TABLE [dbo].[N] ([ID] [int] IDENTITY (1, 1) NOT NULL CONSTRAINT PK_N PRIMARY KEY CLUSTERED, a varchar(10)) ON [PRIMARY]";
    QTest::newRow("identity with table key") << "CREATE TABLE N (ID bigint IDENTITY(1,1) NOT NULL, a varchar(10), CONSTRAINT [PK_N] PRIMARY KEY CLUSTERED ([ID]))";
    QTest::newRow("access counter with key") << "CREATE TABLE N (ID COUNTER CONSTRAINT PK PRIMARY KEY, a varchar(10))";
    QTest::newRow("access autoincrement") << "CREATE TABLE N (ID AUTOINCREMENT, a varchar(10), PRIMARY KEY (ID))";
}

void TestRewriter::autoNumberTables()
{
    QFETCH(QString, ddl);
    // Each data row creates N anew, so the previous row's table is dropped first.
    m_db.exec("DROP TABLE IF EXISTS N");
    try {
        m_db.exec(Dialect::sqlite().rewrite(ddl));
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message() + QStringLiteral(" / ") + Dialect::sqlite().rewrite(ddl)));
    }
    // ID is left out of the inserts; ordering by a puts 'x' first, so its ID must be 1.
    m_db.exec("INSERT INTO N (a) VALUES ('x')");
    m_db.exec("INSERT INTO N (a) VALUES ('y')");
    QCOMPARE(m_db.column("SELECT ID FROM N ORDER BY a"), QStringList({"1", "2"}));
}

void TestRewriter::refusals_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("form");   // named in the message
    QTest::newRow("top percent") << "SELECT TOP 10 PERCENT * FROM T" << "TOP 10 PERCENT";
    QTest::newRow("top with ties") << "SELECT TOP 1 WITH TIES * FROM T ORDER BY Qty" << "WITH TIES";
    QTest::newRow("top of a variable") << "SELECT TOP (@n) * FROM T" << "TOP (@n)";
    QTest::newRow("top over a union") << "SELECT TOP 1 ID FROM T UNION SELECT ID FROM T" << "UNION";
    // A seed other than (1,1), and an identity column inside a composite key, are refused.
    QTest::newRow("identity seed") << "CREATE TABLE N (ID int IDENTITY(100,1), a int)" << "IDENTITY(100,1)";
    QTest::newRow("identity beside another key") << "CREATE TABLE N (ID int IDENTITY(1,1), a int, PRIMARY KEY (a, ID))" << "PRIMARY KEY (a, ID)";
    QTest::newRow("character class") << "SELECT * FROM T WHERE Name LIKE '[a-c]%'" << "[a-c]%";
    // # is the Access digit wildcard; SQLite LIKE has only % and _.
    QTest::newRow("access digit wildcard") << "SELECT * FROM T WHERE Name LIKE '*#*'" << "*#*";
    QTest::newRow("named date format") << "SELECT Format(D, 'Long Date') FROM T" << "Long Date";
    QTest::newRow("format of a column pattern") << "SELECT Format(D, Name) FROM T" << "Format(D, Name)";
    QTest::newRow("datediff weekday") << "SELECT DATEDIFF(weekday, D, D) FROM T" << "DATEDIFF(weekday";
    QTest::newRow("impossible date") << "SELECT * FROM T WHERE D > #13/13/2024#" << "#13/13/2024#";
    // A quoted number added to a column is refused, while joined strings and added numbers are
    // accepted in answers.
    QTest::newRow("number text joined to a column") << "SELECT Qty + '1' FROM T" << "'1'";
    QTest::newRow("second auto number in a table") << "CREATE TABLE N (ID int IDENTITY(1,1), No int IDENTITY(1,1))" << "No int IDENTITY(1,1)";
    // Each level repeats its arguments: the statement would double with each.
    QString nested = QStringLiteral("D");
    // Forty levels stay under the 100-level nesting limit tested in largeStatements, so this
    // refusal has to come from the growth in size.
    for (int i = 0; i < 40; ++i)
        nested = QStringLiteral("DATEDIFF(quarter, D, %1)").arg(nested);
    QTest::newRow("nesting that swells") << "SELECT " + nested + " FROM T" << "DATEDIFF(quarter";
}

void TestRewriter::refusals()
{
    QFETCH(QString, sql);
    QFETCH(QString, form);
    try {
        const QString out = Dialect::sqlite().rewrite(sql);
        // Reaching this line means nothing was refused, and the output is shown instead.
        QFAIL(qPrintable(QStringLiteral("rewritten to ") + out));
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(form), qPrintable(e.message()));
        // The error carries the input statement exactly as it was given.
        QCOMPARE(e.sql(), sql);
    }
    // The SQL Server dialect must return each of these statements unchanged.
    QCOMPARE(Dialect::sqlServer().rewrite(sql), sql);
}

void TestRewriter::rightRefusesNegativeLength()
{
    try {
        // run must throw instead of returning text, and the message is matched word for word.
        run("SELECT RIGHT('abc', -1)");
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains("Invalid length parameter passed to the right function."), qPrintable(e.message()));
    }
}

// Statements of a size at which editing the text in place for each call takes
// minutes.
void TestRewriter::manyCallsStayLinear()
{
    // Builds 100,000 ISNULL terms joined with + and 100,000 numbered conditions joined with OR.
    QStringList terms, conditions;
    for (int i = 0; i < 100000; ++i) {
        terms << QStringLiteral("ISNULL(Spec, '')");
        conditions << QStringLiteral("ISNULL(Qty, %1) = 0").arg(i);
    }
    const QString joined = "SELECT " + terms.join(QStringLiteral(" + ")) + " FROM T WHERE " + conditions.join(QStringLiteral(" OR "));
    QString why;
    // Bounded::passes runs the checks and writes the reason for any failure into why.
    QVERIFY2(Bounded::passes(
                 [&] {
                     const QString out = Dialect::sqlite().rewrite(joined);
                     // Each term joined by + must be wrapped whole as (ifnull(Spec, '')), never
                     // with only its argument wrapped.
                     QCOMPARE(out.count(QStringLiteral("ifnull((Spec), '')")), 0);
                     QCOMPARE(out.count(QStringLiteral("(ifnull(Spec, ''))")), 100000);
                     // The last condition, numbered 99999, must appear in its rewritten form,
                     // which shows the rewrite reached the end of the statement.
                     QVERIFY(out.contains(QStringLiteral(" OR ifnull(Qty, 99999) = 0")));
                 },
                 &why),
             qPrintable(why));
}

// Statements nested deeper than the embedded engine parses are refused before
// anything is rewritten; the rest is rewritten in time that follows the
// statement's length, however many dates, calls or columns it holds.
void TestRewriter::largeStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("form");   // empty: rewritten
    // Builds "SELECT " followed by depth copies of open, then inner, then depth copies of close,
    // then " FROM T".
    const auto nested = [](const QString &open, const QString &inner, const QString &close, int depth) {
        return "SELECT " + open.repeated(depth) + inner + close.repeated(depth) + " FROM T";
    };
    // Reads the statement from the source tree named by QN_SOURCE_DIR; an empty read fails the
    // first check in largeStatements.
    QTest::newRow("s2-nested-cast-concat.sql")
        << QString::fromUtf8(TestFiles::read(qEnvironmentVariable("QN_SOURCE_DIR") + "/tests/data/hostile/sqlrewriter/s2-nested-cast-concat.sql"))
        << "括号嵌套超过 100 层";
    QTest::newRow("LIKE in concatenation 20,000 deep") << nested("'a' + (Name LIKE ", "'b'", ")", 20000) << "括号嵌套超过 100 层";
    // Calls that never close are refused for depth as well, without a matching close being found.
    QTest::newRow("calls 100,000 deep, never closed") << "SELECT " + QStringLiteral("ISNULL(").repeated(100000) + "1" << "括号嵌套超过 100 层";
    // 101 levels are refused and 100 are accepted, so the limit allows exactly 100.
    QTest::newRow("101 levels") << nested("CAST(Qty + ", "'b'", " AS varchar)", 101) << "括号嵌套超过 100 层";
    QTest::newRow("100 levels") << nested("CAST(Qty + ", "'b'", " AS varchar)", 100) << "";
    // The parentheses inside [a(((((] and '(((((' add no depth, so this statement stays at 100
    // levels.
    QTest::newRow("parentheses in names and strings count nothing")
        << nested("(", "[a(((((] + '((((('", ")", 100) << "";
    QStringList dates, columns;
    for (int i = 0; i < 100000; ++i) {
        dates << QStringLiteral("#5/31/2024#");
        columns << QStringLiteral("c%1 int IDENTITY(1,1)").arg(i);
    }
    // 100,000 date literals in one IN list must all be rewritten within the bound.
    QTest::newRow("100,000 dates") << "SELECT ID FROM T WHERE D IN (" + dates.join(',') + ")" << "";
    // SQL Server and Access take one auto number a table.
    QTest::newRow("100,000 auto numbers in a table") << "CREATE TABLE N (" + columns.join(", ") + ")" << "c1 int IDENTITY(1,1)";
}

void TestRewriter::largeStatements()
{
    QFETCH(QString, sql);
    QFETCH(QString, form);
    // An empty statement would mean a data file read returned nothing, so it fails here.
    QVERIFY(!sql.isEmpty());
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         const QString out = Dialect::sqlite().rewrite(sql);
                         // With form empty the rewrite must succeed; otherwise it must throw a
                         // message containing form. Output and message are cut short to keep the
                         // failure text readable.
                         QVERIFY2(form.isEmpty(), qPrintable(QStringLiteral("rewritten to ") + out.left(200)));
                     } catch (const DbError &e) {
                         QVERIFY2(!form.isEmpty() && e.message().contains(form), qPrintable(e.message().left(300)));
                     }
                 },
                 &why),
             qPrintable(why));
}

// The rewriter marks the strings it takes out with U+E000 n U+E001. Outside a
// string the statement's own such characters would be taken for those marks (or
// leave one unclosed), so they are refused; inside a string they are text.
void TestRewriter::ownMarkersRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("answer");   // empty: refused
    const auto file = [](const char *name) {
        return QString::fromUtf8(TestFiles::read(qEnvironmentVariable("QN_SOURCE_DIR") + "/tests/data/hostile/sqlrewriter/" + name));
    };
    // The same two characters the rewriter uses as marks, placed in statements built inline.
    const QString open(QChar(0xE000)), close(QChar(0xE001));
    QTest::newRow("e000-unclosed-hang.sql") << file("e000-unclosed-hang.sql") << "";
    QTest::newRow("f14-marker-collision.sql") << file("f14-marker-collision.sql") << "";
    // A mark outside a string is refused, whether it stands alone, sits in a bracketed name or is
    // left unclosed at the end.
    QTest::newRow("closing mark alone") << "SELECT 1 " + close + " FROM T" << "";
    QTest::newRow("mark in a bracketed name") << "SELECT 'x' AS [" + open + "0" + close + "]" << "";
    QTest::newRow("unclosed mark at the end") << "SELECT 'x' + " + open << "";
    QTest::newRow("marks inside a string")
        << "SELECT b FROM (SELECT 'secret' AS a, '" + open + "0" + close + "' + Name AS b FROM T WHERE ID = 1)"
                                           << open + "0" + close + "apple";
    // A mark inside a -- comment is accepted, and the statement still runs and returns row 1.
    QTest::newRow("marks inside a comment") << "SELECT ID FROM T WHERE ID = 1 -- " + open + "0\n" << "1";
}

void TestRewriter::ownMarkersRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, answer);
    QVERIFY(!sql.isEmpty());
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     try {
                         const QString out = Dialect::sqlite().rewrite(sql);
                         QVERIFY2(!answer.isEmpty(), qPrintable("rewritten to " + out));
                     } catch (const DbError &e) {
                         QVERIFY2(answer.isEmpty(), qPrintable(e.message()));
                         // Every refusal names the U+E00 range and carries the input statement
                         // unchanged.
                         QVERIFY2(e.message().contains("U+E00"), qPrintable(e.message()));
                         QCOMPARE(e.sql(), sql);
                     }
                 },
                 &why),
             qPrintable(why));
    // Accepted statements are also executed, to check that the marks inside strings come back as
    // the original text.
    if (!answer.isEmpty())
        QCOMPARE(run(sql).join('|'), answer);
}

void TestRewriter::rowsAndColumn()
{
    // :from is bound to 2, so rows with IDs 2 and 3 come back.
    const QList<QSqlRecord> rows = m_db.rows("SELECT ID, Spec FROM T WHERE ID >= :from ORDER BY ID", {{"from", 2}});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).value("Spec").toString(), QString("big"));
    // The row with ID 2 holds a NULL Spec.
    QVERIFY(rows.at(0).isNull("Spec"));
    // column returns NULL as an empty string, unlike run, which spells out "NULL".
    QCOMPARE(m_db.column("SELECT Spec FROM T ORDER BY ID"), QStringList({"red", "", "big"}));
    QVERIFY(m_db.column("SELECT ID FROM T WHERE ID > 9").isEmpty());
    // A missing table makes rows throw DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, m_db.rows("SELECT * FROM Missing"));
}

// Runs without a GUI application, since nothing in this test creates widgets.
QTEST_GUILESS_MAIN(TestRewriter)
#include "tst_rewriter.moc"
