#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include <QtTest>

Q_DECLARE_METATYPE(const Dialect *)

namespace {

// A fresh embedded database file with one table.
QString makeDatabase(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    Connection c(QStringLiteral("make_") + name);
    Connection::Params p;
    p.databaseName = path;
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
};

void TestConnection::findKind()
{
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
    QTest::newRow("server whole characters") << server << QStringLiteral("删除订单") << 7 << QStringLiteral("删除订");
    QTest::newRow("server fits") << server << QStringLiteral("ab") << 50 << QStringLiteral("ab");
    QTest::newRow("sqlite characters") << lite << QStringLiteral("删除订单ab") << 5 << QStringLiteral("删除订单a");
    QTest::newRow("pair never split") << lite << QStringLiteral("a\U0001F600b") << 2 << QStringLiteral("a\U0001F600");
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
    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    // A second connection reads what the first committed.
    Connection other(QStringLiteral("t_wal2"));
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
    QString path = dir.filePath(QStringLiteral("x.db"));
    Connection holder(QStringLiteral("t_holder"));
    if (kind == QLatin1String("damaged")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (kind == QLatin1String("locked")) {
        path = makeDatabase(dir, QStringLiteral("x.db"));
        Connection::Params hp;
        hp.databaseName = path;
        QVERIFY(holder.open(hp));
        // Another program holding the file for itself.
        holder.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        holder.exec(QStringLiteral("INSERT INTO T VALUES ('held')"));
    }
    Connection c(QStringLiteral("t_fail"));
    Connection::Params p;
    p.databaseName = path;
    p.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=50");
    QVERIFY(!c.open(p));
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
    QCOMPARE(c.execUntimed(QStringLiteral("DELETE FROM T")), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, c.execUntimed(QStringLiteral("DELETE FROM Missing")));
}

void TestConnection::keptStatementAnswersAsScalar_data()
{
    QTest::addColumn<QString>("value");   // as the bound text
    QTest::addColumn<QString>("column");
    QTest::newRow("whole number") << QStringLiteral("a") << QStringLiteral("n");
    QTest::newRow("float") << QStringLiteral("b") << QStringLiteral("r");
    QTest::newRow("text with a quote") << QStringLiteral("c") << QStringLiteral("t");
    QTest::newRow("NULL") << QStringLiteral("d") << QStringLiteral("t");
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
    const QVariant fresh = c.scalar(QStringLiteral("SELECT %1 FROM V WHERE k = '%2'").arg(column, value));
    QCOMPARE(kept.isValid(), fresh.isValid());
    QCOMPARE(kept.isNull(), fresh.isNull());
    QCOMPARE(kept.typeId(), fresh.typeId());
    QCOMPARE(kept, fresh);
    QVERIFY_THROWS_EXCEPTION(DbError, c.firstValue(QStringLiteral("SELECT x FROM Missing WHERE k = ?"), {value}));
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
