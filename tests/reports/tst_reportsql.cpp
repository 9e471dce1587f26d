/*
 * Checks the report SQL helpers on their own, and the report runner's connection against a real
 * database. isQueryOnly decides whether a statement may run at all. compose builds the final
 * statement from the front SQL, the typed conditions and the last SQL for a dialect, and returns
 * either the SQL or an error text. editDefault and dateDefault turn a control's Default text into
 * its starting value for a fixed today. The last test opens a program folder's database and sends
 * statements through ReportRunner.
 */
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"
#include "reports/ReportSql.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>
#include <memory>

using ReportSql::Condition;
// Lets lists of Condition be used as QTest data columns.
Q_DECLARE_METATYPE(ReportSql::Condition)

// The statement check, the composed WHERE clause per dialect and the read-only
// report connection.
class TestReportSql : public QObject {
    Q_OBJECT
private slots:
    void statementCheck_data();
    void statementCheck();
    void composed_data();
    void composed();
    void nonNumberInNumberEditRunsNothing();
    void defaults_data();
    void defaults();
    void reportConnectionRefusesWrites();
};

void TestReportSql::statementCheck_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("accepted");
    // Accepted: one read-only statement in any case, with a trailing semicolon, a CTE, unions or
    // sub-queries. Keywords count only as whole words outside literals, bracketed names and
    // comments.
    QTest::newRow("select") << "SELECT * FROM [Order] WHERE TaobaoName like '%a%'" << true;
    QTest::newRow("lower-case with trailing semicolon") << "select ID from ReportInfo;  " << true;
    QTest::newRow("cte") << "WITH t AS (SELECT 1 AS a) SELECT a FROM t" << true;
    QTest::newRow("union and sub-query") << "SELECT a FROM x UNION SELECT b FROM (SELECT b FROM y) z" << true;
    QTest::newRow("keyword in literal") << "SELECT * FROM [Order] WHERE Memo='delete; drop table x'" << true;
    QTest::newRow("keyword in bracketed name") << "SELECT [Update], [Set] FROM [Insert]" << true;
    QTest::newRow("keyword in comment") << "SELECT 1 -- drop table x\n" << true;
    QTest::newRow("keyword inside a word") << "SELECT UpdateTime, IsDeleted FROM t" << true;
    QTest::newRow("colon is text") << "SELECT * FROM t WHERE a=':x'" << true;
    QTest::newRow("insert") << "INSERT INTO t VALUES (1)" << false;
    QTest::newRow("update") << "update t set a=1" << false;
    QTest::newRow("delete") << "DELETE FROM ReportInfo" << false;
    QTest::newRow("select into") << "SELECT * INTO backup FROM [Order]" << false;
    QTest::newRow("two statements") << "SELECT 1; SELECT 2" << false;
    QTest::newRow("select then drop") << "SELECT 1; DROP TABLE [Order]" << false;
    QTest::newRow("drop hidden after comment") << "SELECT 1 /* x */ ; drop table t" << false;
    QTest::newRow("exec") << "EXEC sp_who" << false;
    QTest::newRow("pragma") << "PRAGMA writable_schema=1" << false;
    QTest::newRow("attach") << "SELECT 1 FROM t WHERE 1 IN (SELECT 1) ATTACH 'x' AS y" << false;
    QTest::newRow("cte with delete") << "WITH t AS (SELECT 1) DELETE FROM x" << false;
    QTest::newRow("open literal") << "SELECT 'abc" << false;
    QTest::newRow("empty") << "  " << false;
}

void TestReportSql::statementCheck()
{
    QFETCH(QString, sql);
    QFETCH(bool, accepted);
    QCOMPARE(ReportSql::isQueryOnly(sql), accepted);
}

void TestReportSql::composed_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QList<Condition>>("conditions");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("expected");
    const QString order = QStringLiteral("SELECT * FROM [Order]");
    // Every date condition uses this one day, so the expected date literals are fixed.
    const QDate day(2026, 3, 5);
    // Builds an Edit condition; with isNum the value is read as a comma-separated list of numbers.
    auto edit = [](const QString &cs, const QString &v, bool isNum = false) {
        Condition c;
        c.kind = Condition::Edit;
        c.cs = cs;
        c.text = v;
        c.isNum = isNum;
        return c;
    };
    auto date = [day](const QString &cs, const QString &op) {
        Condition c;
        c.kind = Condition::Date;
        c.cs = cs;
        c.operSign = op;
        c.date = day;
        return c;
    };
    Condition combo;
    combo.kind = Condition::Combo;
    // A cs ending in = makes the condition an equality; the spaces around the combo's text are
    // trimmed.
    combo.cs = QStringLiteral("Express=");
    combo.text = QStringLiteral(" 顺丰 ");
    // Without a trailing =, an edit value matches as like '%value%'. With no WHERE in the front
    // SQL, the first condition opens one, and the last SQL follows after a space.
    QTest::newRow("like") << order << QList<Condition>{edit("TaobaoName", "abc")} << false
                          << "SELECT * FROM [Order] WHERE TaobaoName like '%abc%' ORDER BY 1";
    // WHERE is found even inside Somewhere, so this condition is joined with AND.
    QTest::newRow("where inside a column name gives AND")
        << "SELECT Somewhere FROM t" << QList<Condition>{edit("a", "x")} << false
        << "SELECT Somewhere FROM t AND a like '%x%' ORDER BY 1";
    QTest::newRow("own where, two conditions")
        << "select * from t where b=1" << QList<Condition>{edit("a", "x"), combo} << false
        << "select * from t where b=1 AND a like '%x%' AND Express='顺丰' ORDER BY 1";
    // Spaces in the number list are dropped: '1, 2,3' becomes in(1,2,3).
    QTest::newRow("numbers") << order << QList<Condition>{edit("ID", "1, 2,3", true)} << false
                             << "SELECT * FROM [Order] WHERE ID in(1,2,3) ORDER BY 1";
    // The single quote in O'Neil is doubled inside the literal.
    QTest::newRow("quote doubled") << order << QList<Condition>{edit("TaobaoName=", "O'Neil")} << true
                                   << "SELECT * FROM [Order] WHERE TaobaoName='O''Neil' ORDER BY 1";
    QTest::newRow("value longer than 20 kept whole")
        << order << QList<Condition>{edit("Title=", "一二三四五六七八九十一二三四五六七八九十一二")} << false
        << "SELECT * FROM [Order] WHERE Title='一二三四五六七八九十一二三四五六七八九十一二' ORDER BY 1";
    // A blank value and a date with no sign add no condition, so no WHERE appears either.
    QTest::newRow("empty values and date without sign add nothing")
        << order << QList<Condition>{edit("a", " "), date("d", "")} << false << "SELECT * FROM [Order] ORDER BY 1";
    // With =, a date covers its whole day, from 00:00:00 to 23:59:59, and both dialects write the
    // same literals.
    QTest::newRow("day range from midnight, server")
        << order << QList<Condition>{date("PayTime", "=")} << true
        << "SELECT * FROM [Order] WHERE PayTime>='2026-03-05 00:00:00' AND PayTime<='2026-03-05 23:59:59' ORDER BY 1";
    QTest::newRow("day range, embedded")
        << order << QList<Condition>{date("PayTime", "=")} << false
        << "SELECT * FROM [Order] WHERE PayTime>='2026-03-05 00:00:00' AND PayTime<='2026-03-05 23:59:59' ORDER BY 1";
    // >= and < compare with the day's midnight, > and <= with its last second, so > leaves out the
    // whole day and <= takes it in.
    QTest::newRow("signs") << order
                           << QList<Condition>{date("a", ">="), date("b", "<"), date("c", ">"), date("d", "<=")}
                           << false
                           << "SELECT * FROM [Order] WHERE a>='2026-03-05 00:00:00' AND b<'2026-03-05 00:00:00' AND "
                              "c>'2026-03-05 23:59:59' AND d<='2026-03-05 23:59:59' ORDER BY 1";
}

void TestReportSql::composed()
{
    QFETCH(QString, front);
    QFETCH(QList<Condition>, conditions);
    QFETCH(bool, server);
    QFETCH(QString, expected);
    // The last SQL is the same in every row; server chooses SQL Server over SQLite.
    const ReportSql::Composed c = ReportSql::compose(front, QStringLiteral("ORDER BY 1"), conditions,
                                                     server ? Dialect::sqlServer() : Dialect::sqlite());
    // A successful composition carries no error text.
    QVERIFY(c.error.isEmpty());
    QCOMPARE(c.sql, expected);
}

void TestReportSql::nonNumberInNumberEditRunsNothing()
{
    Condition c;
    c.kind = Condition::Edit;
    c.cs = QStringLiteral("ID");
    c.isNum = true;
    // A parenthesis, an empty item between commas and letters each fail the number list.
    for (const QString &v : {QStringLiteral("1,2) OR (1=1"), QStringLiteral("1,,2"), QStringLiteral("abc")}) {
        c.text = v;
        const ReportSql::Composed r = ReportSql::compose(QStringLiteral("SELECT * FROM t"), {}, {c}, Dialect::sqlite());
        // On an error, compose returns no statement at all, only the message.
        QVERIFY2(r.sql.isEmpty(), qPrintable(v));
        QCOMPARE(r.error, QStringLiteral("查询值必须是数字，请重新输入！"));
    }
}

void TestReportSql::defaults_data()
{
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("ok");
    // A fixed today of 13 December keeps the expectations off the clock.
    const QDate today(2026, 12, 13);
    // year and month fill an edit with today's year or month, trimmed and in any case, but they
    // are not dates.
    QTest::newRow("year") << "year" << "2026" << QDate() << false;
    QTest::newRow("month") << " Month " << "12" << QDate() << false;
    // Empty gives today; 0 gives the first of the month; -7 goes seven days back, from the 13th to
    // the 6th. Other text stays as it is in an edit and is no date.
    QTest::newRow("empty") << "" << "" << today << true;
    QTest::newRow("zero: first of month") << "0" << "0" << QDate(2026, 12, 1) << true;
    QTest::newRow("days back") << "-7" << "-7" << QDate(2026, 12, 6) << true;
    QTest::newRow("not a number") << "abc" << "abc" << QDate() << false;
}

void TestReportSql::defaults()
{
    QFETCH(QString, def);
    QFETCH(QString, edit);
    QFETCH(QDate, date);
    QFETCH(bool, ok);
    const QDate today(2026, 12, 13);
    QCOMPARE(ReportSql::editDefault(def, today), edit);
    bool isOk = false;
    const QDate d = ReportSql::dateDefault(def, today, &isOk);
    QCOMPARE(isOk, ok);
    // The date is compared only when it was accepted.
    if (ok)
        QCOMPARE(d, date);
}

void TestReportSql::reportConnectionRefusesWrites()
{
    ProgramFolder folder;
    // The database must be connected before DM's connection is used below.
    QVERIFY(folder.connect());
    // One row is written through the program's own connection, and the runner must then read it.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId) VALUES (1, 'g', 0)"));
    ReportRunner runner(DM->ADOConnection1);
    // The check refuses before anything runs.
    try {
        Query q;
        // open checks the statement first and throws DbError with refusedText, so QFAIL is reached
        // only if the delete ran.
        runner.open(q, QStringLiteral("DELETE FROM ReportInfo"));
        QFAIL("a delete ran");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), ReportSql::refusedText());
    }
    // Past the check, the connection itself cannot write.
    QVERIFY_THROWS_EXCEPTION(DbError, runner.connection().exec(QStringLiteral("DELETE FROM ReportInfo")));
    // The row is still there after both refusals.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")).toInt(), 1);
    // It reads, SQL Server forms included, and sees what the program wrote.
    Query q;
    runner.open(q, QStringLiteral("SELECT TOP 1 ISNULL(Name, '') AS n, LEN(Name) AS l FROM ReportInfo"));
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asString(), QStringLiteral("g"));
    // LEN of 'g' is 1.
    QCOMPARE(q.fieldByName(QStringLiteral("l")).asInteger(), 1);
}

QTEST_MAIN(TestReportSql)
#include "tst_reportsql.moc"
