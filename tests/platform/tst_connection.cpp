/*
 * Exercises the database layer against real SQLite files made in temporary directories: dialect
 * lookup and column-width fitting, the journal settings an opened file gets, the sentences that
 * name why an open failed, and statements kept and rebound across runs. Each test builds its own
 * file through makeDatabase, which opens a throwaway connection, creates table T and closes it
 * again, so every test starts from an existing file with a schema. Connections get distinct names
 * per test. The kept-statement tests compare each kept result with a freshly built query on the
 * same connection.
 */
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include <QtTest>

// Lets QtTest data columns carry a dialect pointer from fitText_data to fitText.
Q_DECLARE_METATYPE(const Dialect *)

namespace {

// A fresh embedded database file with one table.
QString makeDatabase(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    // Named from the file, so it stays distinct from the test's own connection names such as
    // t_wal.
    Connection c(QStringLiteral("make_") + name);
    Connection::Params p;
    p.databaseName = path;
    // A failed open yields an empty path, which embeddedFileRunsInWalMode checks before going on.
    if (!c.open(p))
        return QString();
    c.exec(QStringLiteral("CREATE TABLE T (a TEXT)"));
    c.close();
    return path;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void findKind();
    void fitText_data();
    void fitText();
    void embeddedFileRunsInWalMode();
    void openFailuresAreNamed_data();
    void openFailuresAreNamed();
    void failureTextOfDriverText_data();
    void failureTextOfDriverText();
    void untimedStatementRuns();
    void keptStatementAnswersAsScalar_data();
    void keptStatementAnswersAsScalar();
    void keptWriteCountsAndRebinds();
    void keptTextIsWrittenAsGiven_data();
    void keptTextIsWrittenAsGiven();
    void keptQuerySeesSchemaChange();
};

void TestConnection::findKind()
{
    // The test expects lookup to ignore case and surrounding spaces and to map the name access
    // onto the SQLite dialect. An unknown or empty name is expected to give nullptr.
    QCOMPARE(Dialect::find(QStringLiteral("access")), &Dialect::sqlite());
    QCOMPARE(Dialect::find(QStringLiteral(" MSSQL")), &Dialect::sqlServer());
    QCOMPARE(Dialect::find(QStringLiteral("ORACLE")), nullptr);
    QCOMPARE(Dialect::find(QString()), nullptr);
}

void TestConnection::fitText_data()
{
    QTest::addColumn<const Dialect *>("dialect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    const Dialect *server = &Dialect::sqlServer();
    const Dialect *lite = &Dialect::sqlite();
    // SQL Server's varchar counts GBK bytes: a Chinese character takes two.
    QTest::newRow("server bytes") << server << QStringLiteral("删除订单ab") << 9 << QStringLiteral("删除订单a");
    // Three characters are 6 bytes and the fourth would make 8 > 7, so it is dropped whole rather
    // than halved.
    QTest::newRow("server whole characters") << server << QStringLiteral("删除订单") << 7 << QStringLiteral("删除订");
    QTest::newRow("server fits") << server << QStringLiteral("ab") << 50 << QStringLiteral("ab");
    // SQLite counts characters: four Chinese characters plus 'a' fill width 5.
    QTest::newRow("sqlite characters") << lite << QStringLiteral("删除订单ab") << 5 << QStringLiteral("删除订单a");
    // The emoji is two UTF-16 units yet counts as one character here, so width 2 keeps 'a' and the
    // whole emoji and drops 'b'.
    QTest::newRow("pair never split") << lite << QStringLiteral("a\U0001F600b") << 2 << QStringLiteral("a\U0001F600");
    // With no room the server dialect gives an empty text rather than one half of the pair.
    QTest::newRow("server pair never split") << server << QStringLiteral("\U0001F600") << 0 << QString();
    QTest::newRow("zero width") << lite << QStringLiteral("abc") << 0 << QString();
}

void TestConnection::fitText()
{
    QFETCH(const Dialect *, dialect);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(dialect->fitText(text, width), expected);
    // What the column keeps of a text it has room for.
    const bool kept = dialect->isSqlite() || !text.contains(QStringLiteral("\U0001F600"));
    QCOMPARE(dialect->holdsText(text), kept);
}

void TestConnection::embeddedFileRunsInWalMode()
{
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("wal.db"));
    QVERIFY(!path.isEmpty());
    Connection c(QStringLiteral("t_wal"));
    Connection::Params p;
    p.databaseName = path;
    QVERIFY2(c.open(p), qPrintable(c.lastError()));
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower(), QStringLiteral("wal"));
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 1);   // NORMAL
    c.exec(QStringLiteral("INSERT INTO T VALUES ('x')"));
    // A write in WAL mode leaves the -wal file beside the database, which shows the mode is in
    // effect and not only reported.
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    // A second connection reads what the first committed.
    Connection other(QStringLiteral("t_wal2"));
    // Opened with the same parameters while the first connection is still open.
    QVERIFY(other.open(p));
    QCOMPARE(other.scalar(QStringLiteral("SELECT a FROM T")).toString(), QStringLiteral("x"));
}

void TestConnection::openFailuresAreNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("missing") << "missing" << "数据库文件不存在";
    QTest::newRow("damaged") << "damaged" << "数据库文件已损坏";
    QTest::newRow("locked") << "locked" << "数据库文件正被其他程序锁定";
}

void TestConnection::openFailuresAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    // For the missing row nothing is written, so the path names a file that does not exist in the
    // fresh directory.
    QString path = dir.filePath(QStringLiteral("x.db"));
    Connection holder(QStringLiteral("t_holder"));
    if (kind == QLatin1String("damaged")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file that exists but carries no valid database header.
        f.write(QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("locked")) {
        path = makeDatabase(dir, QStringLiteral("x.db"));
        Connection::Params hp;
        hp.databaseName = path;
        QVERIFY(holder.open(hp));
        // Another program holding the file for itself.
        holder.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        // The write makes the holder take the file lock, which exclusive locking mode keeps. The
        // holder is declared before c, so it outlives c to the end of the test.
        holder.exec(QStringLiteral("INSERT INTO T VALUES ('held')"));
    }
    Connection c(QStringLiteral("t_fail"));
    Connection::Params p;
    p.databaseName = path;
    // A 50 ms busy timeout makes the open give up on the held file quickly instead of waiting.
    p.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=50");
    QVERIFY(!c.open(p));
    // The message begins with the sentence for the cause and names the file in the platform's own
    // separators.
    QVERIFY2(c.lastError().startsWith(sentence), qPrintable(c.lastError()));
    QVERIFY(c.lastError().contains(QDir::toNativeSeparators(path)));
}

void TestConnection::failureTextOfDriverText_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("read-only file") << "attempt to write a readonly database" << "数据库文件不可写入";
    QTest::newRow("busy") << "database is locked" << "数据库文件正被其他程序锁定";
    QTest::newRow("malformed") << "database disk image is malformed" << "数据库文件已损坏";
    // A driver text outside the known ones is expected to take the general cannot-open sentence.
    QTest::newRow("other") << "some other failure" << "无法打开数据库文件";
}

void TestConnection::failureTextOfDriverText()
{
    QFETCH(QString, driverText);
    QFETCH(QString, sentence);
    QTemporaryDir dir;
    const QString path = makeDatabase(dir, QStringLiteral("y.db"));
    const QString text = Connection::sqliteFailureText(path, driverText);
    QVERIFY2(text.startsWith(sentence), qPrintable(text));
    // The driver's words follow as detail.
    QVERIFY(text.endsWith(QStringLiteral("（") + driverText + QStringLiteral("）")));
}

void TestConnection::untimedStatementRuns()
{
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_untimed"));
    Connection::Params p;
    p.databaseName = makeDatabase(dir, QStringLiteral("u.db"));
    QVERIFY(c.open(p));
    c.exec(QStringLiteral("INSERT INTO T VALUES ('a')"));
    // execUntimed answers the number of rows changed, here the one row inserted above.
    QCOMPARE(c.execUntimed(QStringLiteral("DELETE FROM T")), 1);
    // A failing statement throws DbError rather than answering a count.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execUntimed(QStringLiteral("DELETE FROM Missing")));
}

void TestConnection::keptStatementAnswersAsScalar_data()
{
    QTest::addColumn<QString>("value");   // as the bound text
    QTest::addColumn<QString>("column");
    QTest::newRow("whole number") << QStringLiteral("a") << QStringLiteral("n");
    QTest::newRow("float") << QStringLiteral("b") << QStringLiteral("r");
    // Row c's text is it's, stored through the doubled quote in the insert below.
    QTest::newRow("text with a quote") << QStringLiteral("c") << QStringLiteral("t");
    // Key d holds NULL in every value column, so the kept and fresh results must both be valid
    // null variants.
    QTest::newRow("NULL") << QStringLiteral("d") << QStringLiteral("t");
    // No row matches zz, so both paths must answer an invalid QVariant.
    QTest::newRow("no row") << QStringLiteral("zz") << QStringLiteral("n");
}

// The kept statement answers each of its runs as a freshly prepared one would:
// same type, NULL as a valid null value, no row as an invalid value.
void TestConnection::keptStatementAnswersAsScalar()
{
    QFETCH(QString, value);
    QFETCH(QString, column);
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_kept"));
    Connection::Params p;
    p.databaseName = makeDatabase(dir, QStringLiteral("k.db"));
    QVERIFY(c.open(p));
    c.exec(QStringLiteral("CREATE TABLE V (k TEXT, n INTEGER, r REAL, t TEXT)"));
    c.exec(QStringLiteral("INSERT INTO V VALUES ('a', 7, 1.5, 'x'), ('b', 8, 2.25, 'y'), ('c', 9, 0, 'it''s'), ('d', NULL, NULL, NULL)"));
    const QString sql = QStringLiteral("SELECT %1 FROM V WHERE k = ?").arg(column);
    // Another key first, so a value left bound from the earlier run would show.
    c.firstValue(sql, {QStringLiteral("a")});
    const QVariant kept = c.firstValue(sql, {value});
    // The fresh query writes the key into the SQL text. The keys here hold no quote, so the
    // literal stays well formed.
    const QVariant fresh = c.scalar(QStringLiteral("SELECT %1 FROM V WHERE k = '%2'").arg(column, value));
    QCOMPARE(kept.isValid(), fresh.isValid());
    QCOMPARE(kept.isNull(), fresh.isNull());
    // Types are compared on their own so that a value which merely converts to the fresh one
    // cannot pass as the same.
    QCOMPARE(kept.typeId(), fresh.typeId());
    QCOMPARE(kept, fresh);
    // The whole row the same way, each column as the driver gives it.
    const QVariantList row = c.firstRow(QStringLiteral("SELECT n, r, t FROM V WHERE k = ?"), {value});
    const QList<QSqlRecord> freshRows = c.rows(QStringLiteral("SELECT n, r, t FROM V WHERE k = '%1'").arg(value));
    // For key zz both sides are empty and the loop below does not run.
    QCOMPARE(row.isEmpty(), freshRows.isEmpty());
    for (int i = 0; i < row.size(); ++i) {
        QCOMPARE(row.at(i).typeId(), freshRows.first().value(i).typeId());
        QCOMPARE(row.at(i), freshRows.first().value(i));
    }
    // A kept-statement failure throws DbError just as a fresh one would.
    QVERIFY_THROWS_EXCEPTION(DbError, c.firstValue(QStringLiteral("SELECT x FROM Missing WHERE k = ?"), {value}));
}

// A statement with named values, run again and again as a fill does: each run
// writes its own values and counts its own rows, a null value is NULL, and a
// failure names the database's own words and leaves the statement usable.
void TestConnection::keptWriteCountsAndRebinds()
{
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_keptwrite"));
    Connection::Params p;
    p.databaseName = makeDatabase(dir, QStringLiteral("w.db"));
    QVERIFY(c.open(p));
    c.exec(QStringLiteral("CREATE TABLE V (id INTEGER PRIMARY KEY, t TEXT NOT NULL, n INTEGER)"));
    const QString insert = QStringLiteral("INSERT INTO V (id, t, n) VALUES (:id, :t, :n)");
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(c.exec(insert, {{QStringLiteral("id"), i}, {QStringLiteral(":t"), QStringLiteral("v%1").arg(i)}, {QStringLiteral("n"), i * 10}}), 1);
    // Ids 2 and 3 are above 1, so two rows change. The rerun below with id > 9 matches none and
    // must answer 0, not the earlier count.
    QCOMPARE(c.exec(QStringLiteral("UPDATE V SET n = :n WHERE id > :id"), {{QStringLiteral("n"), 5}, {QStringLiteral("id"), 1}}), 2);
    QCOMPARE(c.exec(QStringLiteral("UPDATE V SET n = :n WHERE id > :id"), {{QStringLiteral("n"), 6}, {QStringLiteral("id"), 9}}), 0);
    // IFNULL turns a NULL n into the text null. No row shows it here because every n is set.
    QCOMPARE(c.column(QStringLiteral("SELECT t || '=' || IFNULL(n, 'null') FROM V ORDER BY id")),
             (QStringList{QStringLiteral("v1=10"), QStringLiteral("v2=5"), QStringLiteral("v3=5")}));
    // An invalid QVariant is bound as SQL NULL, which the select after checks.
    QCOMPARE(c.exec(insert, {{QStringLiteral("id"), 4}, {QStringLiteral("t"), QStringLiteral("v4")}, {QStringLiteral("n"), QVariant()}}), 1);
    QVERIFY(c.scalar(QStringLiteral("SELECT n FROM V WHERE id = 4")).isNull());
    try {
        // Id 1 already exists, so the primary key refuses the row.
        c.exec(insert, {{QStringLiteral("id"), 1}, {QStringLiteral("t"), QStringLiteral("again")}, {QStringLiteral("n"), 1}});
        QFAIL("a duplicate key was written");
    } catch (const DbError &e) {
        // The message carries SQLite's own constraint wording.
        QVERIFY2(e.message().contains(QStringLiteral("UNIQUE constraint failed")), qPrintable(e.message()));
    }
    // The kept statement is usable again after its failure.
    QCOMPARE(c.exec(insert, {{QStringLiteral("id"), 5}, {QStringLiteral("t"), QStringLiteral("v5")}, {QStringLiteral("n"), 50}}), 1);
    // Rows 1 to 5 are all present, and the failed insert added nothing.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM V")).toInt(), 5);
}

void TestConnection::keptTextIsWrittenAsGiven_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");   // typeof(t) || ':' || t, or "null"
    QTest::newRow("chinese") << QVariant(QStringLiteral("删除订单")) << QStringLiteral("text:删除订单");
    QTest::newRow("pair") << QVariant(QStringLiteral("a\U0001F600")) << QStringLiteral("text:a\U0001F600");
    // A zero-length but non-null QString.
    QTest::newRow("empty is not NULL") << QVariant(QString(QLatin1String(""))) << QStringLiteral("text:");
    // A null QString is expected to be stored as the empty text, not as NULL. Only the typed null
    // variant below gives NULL.
    QTest::newRow("null text object is empty") << QVariant(QString()) << QStringLiteral("text:");
    QTest::newRow("typed NULL") << QVariant(QMetaType::fromType<QString>()) << QStringLiteral("null");
    // A lone high surrogate cannot be encoded as text, and the test expects it written as '?'
    // before the a.
    QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)) + QLatin1Char('a')) << QStringLiteral("text:?a");
    // A date-time is expected as text in year-month-day order, with a space before the time.
    QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30))) << QStringLiteral("text:2026-03-01 10:20:30");
}

// Text bound to a kept statement arrives as given, an empty text as '' and a
// typed null as NULL; a longer text bound before leaves nothing behind.
void TestConnection::keptTextIsWrittenAsGiven()
{
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_kepttext"));
    Connection::Params p;
    p.databaseName = makeDatabase(dir, QStringLiteral("x.db"));
    QVERIFY(c.open(p));
    c.exec(QStringLiteral("CREATE TABLE V (id INTEGER PRIMARY KEY, t TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO V (id, t) VALUES (:id, :t)");
    // The longer text bound first would show as a leftover tail if the second binding did not
    // replace it entirely.
    c.exec(insert, {{QStringLiteral("id"), 1}, {QStringLiteral("t"), QStringLiteral("a longer text first")}});
    c.exec(insert, {{QStringLiteral("id"), 2}, {QStringLiteral("t"), value}});
    // typeof tells an empty text from NULL: NULL concatenated stays NULL, and IFNULL then turns it
    // into null.
    QCOMPARE(c.scalar(QStringLiteral("SELECT IFNULL(typeof(t) || ':' || t, 'null') FROM V WHERE id = 2")).toString(), stored);
}

// A query with values keeps its statement and its columns' description; a
// changed table shows at the next open.
void TestConnection::keptQuerySeesSchemaChange()
{
    QTemporaryDir dir;
    Connection c(QStringLiteral("t_keptquery"));
    Connection::Params p;
    p.databaseName = makeDatabase(dir, QStringLiteral("q.db"));
    QVERIFY(c.open(p));
    c.exec(QStringLiteral("CREATE TABLE V (k TEXT, n INTEGER)"));
    c.exec(QStringLiteral("INSERT INTO V VALUES ('a', 1), ('b', 2)"));
    Query q(&c);
    // The same statement text is kept across both keys; only the bound parameter changes between
    // opens.
    q.setSql(QStringLiteral("SELECT * FROM V WHERE k = :k"));
    for (const char *key : {"a", "b"}) {
        // close comes before setParam so that the next open runs with the new key.
        q.close();
        q.setParam(QStringLiteral("k"), QString::fromLatin1(key));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("k")).asString(), QString::fromLatin1(key));
        // Two columns, k and n, before the table changes.
        QCOMPARE(q.fieldCount(), 2);
    }
    q.close();
    // The column is added while the query is closed, so the next open must describe the table
    // afresh.
    c.exec(QStringLiteral("ALTER TABLE V ADD COLUMN d REAL"));
    c.exec(QStringLiteral("UPDATE V SET d = 2.5"));
    q.open();
    QCOMPARE(q.fieldCount(), 3);
    // The REAL column is expected to be read as a Float field.
    QCOMPARE(q.fieldByName(QStringLiteral("d")).type(), Field::Float);
    QCOMPARE(q.fieldByName(QStringLiteral("d")).asFloat(), 2.5);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
