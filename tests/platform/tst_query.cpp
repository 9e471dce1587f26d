// Query on a small SQLite file (and once through ODBC): types, parameters,
// write-back by key in batches and at once, atomicity, keys of every kind.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixture runs these in order. [Order] has an AUTOINCREMENT OrderID and an OrderNO that is UNIQUE
// ignoring case; Product keys on its int ProductID. NoKey and Loose have no primary key, and NoKey
// has a column named ID. The three orders have Qty 1, 2 and 3, and the third has a quote in its
// employee name and a NULL date, memo and product. Loose's second row has B NULL.
const char *const Schema[] = {
    "CREATE TABLE [Order] (OrderID INTEGER PRIMARY KEY AUTOINCREMENT, OrderNO varchar(50) COLLATE NOCASE UNIQUE,"
    " EmployeeName text(50) COLLATE NOCASE, Qty float, Price float, IsGet bit, OrderDate datetime, Memo text,"
    " ProductID int, Pic blob)",
    "CREATE TABLE Product (ProductID int PRIMARY KEY, ProductName varchar(100), Price float)",
    "CREATE TABLE NoKey (ID int, Name varchar(20))",
    "CREATE TABLE Loose (A varchar(10), B int, M text)",
    "INSERT INTO [Order] (OrderNO, EmployeeName, Qty, Price, IsGet, OrderDate, Memo, ProductID) VALUES"
    " ('A-1', '张三', 1, 10.5, 1, '2024-05-01 08:00:00', '备注', 1),"
    " ('A-2', '李四', 2, 3, 0, '2024-05-02 09:30:00', NULL, 2),"
    " ('B-1', 'O''Neil', 3, 0.1, 0, NULL, NULL, NULL)",
    "INSERT INTO Product VALUES (1, '手机', 999), (2, '耳机', 59)",
    "INSERT INTO NoKey VALUES (1, 'one'), (2, 'two')",
    "INSERT INTO Loose VALUES ('x', 1, 'm'), ('y', NULL, 'm')",
};

// Runs f and returns the message of a DbError it throws, or empty text when f returns normally;
// other exceptions pass through.
QString dbErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

// A fresh database file in its own folder, with the schema above.
struct Fixture {
    // Declared before file, which is computed from it: members are initialised in declaration
    // order.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("test.db"));
    // Each fixture takes a fresh connection name from serial, so fixtures created one after
    // another never share one.
    Connection conn{QStringLiteral("tst_query_%1").arg(++serial)};
    // Shared by every Fixture and raised by each construction.
    static inline int serial = 0;

    // Creates the empty database file, opens it with only databaseName set and runs the schema. A
    // failed open ends the whole program through qFatal, not just the running test.
    Fixture()
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.close();
        Connection::Params p;
        p.databaseName = file;
        if (!conn.open(p))
            qFatal("cannot open %s: %s", qPrintable(file), qPrintable(conn.lastError()));
        for (const char *sql : Schema)
            conn.exec(QString::fromUtf8(sql));
    }
    // First column of the first row, through Connection::scalar.
    QVariant value(const QString &sql) { return conn.scalar(sql); }
    // table is pasted after FROM, so callers may add a WHERE clause to it, as emptyDatesBindAsNull
    // does.
    int count(const QString &table) { return conn.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
};

} // namespace

// Every test builds its own Fixture, so each starts from the same database contents in a new file.
class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void typeFromDeclared_data();
    void typeFromDeclared();
    void firstTable_data();
    void firstTable();
    void openReadsTypes();
    void parametersAndErrors();
    void batchWritesBack();
    void batchIsAtomic();
    void cancelUpdatesRestores();
    void postWritesAtOnce();
    void joinWritesOwnColumnsOnly();
    void keyFallbacks();
    void identicalRowsWithoutKey();
    void execSqlRunsEveryStatement();
    void refreshKeepsRecord();
    void odbcPath();
    void oddlySpelledDatesFindTheirRow();
    void emptyDatesBindAsNull();
    void failedOpenKeepsFields();
    void writesSurviveReconnectAndSchemaChange();
    void sharedTextsChangeOneRowOnly();
    void successiveWritesOfOtherShapes();
    void expressionsTakeTheTypeOfTheirValues_data();
    void expressionsTakeTheTypeOfTheirValues();
    void expressionsOverManyRows();
    void textsDecodeAsQtDoes_data();
    void textsDecodeAsQtDoes();
};

// The size is the length written in parentheses or after a blank, and 0 for types without one.
// text alone is Memo while text(160) is a String of 160, and varchar(max) is Memo.
void TestQuery::typeFromDeclared_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("bit") << "bit" << int(Field::Boolean) << 0;
    QTest::newRow("boolean") << "BOOLEAN" << int(Field::Boolean) << 0;
    QTest::newRow("datetime") << "datetime" << int(Field::DateTime) << 0;
    QTest::newRow("date") << "date" << int(Field::DateTime) << 0;
    QTest::newRow("int") << "int" << int(Field::Integer) << 0;
    QTest::newRow("integer") << "INTEGER" << int(Field::Integer) << 0;
    QTest::newRow("float") << "float" << int(Field::Float) << 0;
    QTest::newRow("money") << "money" << int(Field::Float) << 0;
    QTest::newRow("double precision") << "double precision" << int(Field::Float) << 0;
    QTest::newRow("varchar") << "varchar(30)" << int(Field::String) << 30;
    QTest::newRow("nvarchar spaced") << "nvarchar ( 50 )" << int(Field::String) << 50;
    QTest::newRow("text n") << "text(160)" << int(Field::String) << 160;
    QTest::newRow("text blank n") << "text 16" << int(Field::String) << 16;
    QTest::newRow("text") << "text" << int(Field::Memo) << 0;
    QTest::newRow("memo") << "memo" << int(Field::Memo) << 0;
    QTest::newRow("varchar max") << "varchar(max)" << int(Field::Memo) << 0;
    QTest::newRow("blob") << "blob" << int(Field::Blob) << 0;
    QTest::newRow("image") << "image" << int(Field::Blob) << 0;
    QTest::newRow("counter") << "counter" << int(Field::AutoInc) << 0;
}

// size starts at -1, so a row's 0 shows that typeFromDeclared wrote it and did not leave it.
void TestQuery::typeFromDeclared()
{
    QFETCH(QString, declared);
    int size = -1;
    QTEST(int(Query::typeFromDeclared(declared, &size)), "type");
    QTEST(size, "size");
}

// The expected table is the first one after a FROM of the outer statement, without brackets or
// owner; no FROM gives empty text.
void TestQuery::firstTable_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("brackets") << "SELECT * FROM [Order]" << "Order";
    QTest::newRow("owner and alias") << "select a from dbo.[Order] o where x=1" << "Order";
    // Line breaks and tabs separate the words, and "Order by" after the table is no table.
    QTest::newRow("lines") << "SELECT *\nFROM\tPostage\nOrder by Sheng" << "Postage";
    // The FROM of the leading subquery does not count.
    QTest::newRow("subquery first") << "SELECT (SELECT max(ID) FROM T2) AS m, * FROM T1" << "T1";
    // A FROM inside a quoted literal is skipped.
    QTest::newRow("literal") << "SELECT 'from x' AS a FROM T_System" << "T_System";
    // A word that only starts with "from" is no FROM.
    QTest::newRow("word containing from") << "SELECT fromage FROM Cheese" << "Cheese";
    QTest::newRow("none") << "SELECT 1" << "";
}

void TestQuery::firstTable()
{
    QFETCH(QString, sql);
    QTEST(Query::firstTable(sql), "table");
}

// Types come from the declared column types: the INTEGER PRIMARY KEY AUTOINCREMENT becomes a
// read-only AutoInc, text(50) a String of 50, bit a Boolean, datetime text a QDateTime and float
// values doubles.
void TestQuery::openReadsTypes()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.open();
    QCOMPARE(q.recordCount(), 3);
    // The update table is the SQL's first table with its brackets removed, and the key is that
    // table's primary key.
    QCOMPARE(q.updateTable(), QStringLiteral("Order"));
    QCOMPARE(q.keyFields(), QStringList{QStringLiteral("OrderID")});
    const struct {
        const char *name;
        Field::Type type;
        int size;
    } expected[] = {{"OrderID", Field::AutoInc, 0}, {"OrderNO", Field::String, 50}, {"EmployeeName", Field::String, 50},
                    {"Qty", Field::Float, 0},       {"IsGet", Field::Boolean, 0},  {"OrderDate", Field::DateTime, 0},
                    {"Memo", Field::Memo, 0},       {"Pic", Field::Blob, 0}};
    for (const auto &e : expected) {
        const Field &f = q.fieldByName(QString::fromLatin1(e.name));
        QCOMPARE(f.type(), e.type);
        QCOMPARE(f.size(), e.size);
    }
    QVERIFY(q.fieldByName(QStringLiteral("OrderID")).readOnly);
    QCOMPARE(q.fieldByName(QStringLiteral("EmployeeName")).asString(), QStringLiteral("张三"));
    QCOMPARE(q.fieldByName(QStringLiteral("IsGet")).value(), QVariant(true));
    QCOMPARE(q.fieldByName(QStringLiteral("OrderDate")).asDateTime(), QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    QCOMPARE(q.fieldByName(QStringLiteral("Qty")).value().typeId(), int(QMetaType::Double));
    // The last row has a NULL date and a price of 0.1.
    q.last();
    QVERIFY(q.fieldByName(QStringLiteral("OrderDate")).isNull());
    QCOMPARE(q.fieldByName(QStringLiteral("Price")).asFloat(), 0.1);

    // Expressions take their type from the values.
    q.setSql(QStringLiteral("SELECT count(*) AS N, sum(Qty) / 4 AS F, max(OrderNO) AS S, NULL AS Z FROM [Order]"));
    // count(*) gives Integer and max of text gives String. sum(Qty) / 4 is Float because Qty holds
    // floats: 6.0 / 4 = 1.5. The NULL column holds only NULL.
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("N")).type(), Field::Integer);
    QCOMPARE(q.fieldByName(QStringLiteral("F")).type(), Field::Float);
    QCOMPARE(q.fieldByName(QStringLiteral("S")).type(), Field::String);
    QCOMPARE(q.fieldByName(QStringLiteral("F")).asFloat(), 1.5);
    QVERIFY(q.fieldByName(QStringLiteral("Z")).isNull());
}

void TestQuery::parametersAndErrors()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT OrderNO FROM [Order] WHERE EmployeeName = :Name"));
    // The value and its quote are bound as a parameter and match exactly one row.
    q.setParam(QStringLiteral(":Name"), QStringLiteral("O'Neil"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName(QStringLiteral("OrderNO")).asString(), QStringLiteral("B-1"));

    // Without parameters a colon inside a literal is just text.
    q.clearParams();
    q.setSql(QStringLiteral("SELECT 'a:b' AS x"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("x")).asString(), QStringLiteral("a:b"));

    // open() on a statement that returns no rows throws this message, leaves the query inactive
    // and does not run the statement: Qty still sums to 1 + 2 + 3 = 6.
    q.setSql(QStringLiteral("UPDATE [Order] SET Qty = 1"));
    QCOMPARE(dbErrorOf([&] { q.open(); }), QStringLiteral("CommandText does not return a result set"));
    QVERIFY(!q.isActive());
    QCOMPARE(db.value(QStringLiteral("SELECT sum(Qty) FROM [Order]")).toInt(), 6);   // not run
    q.setSql(QStringLiteral("SELECT x FROM Nowhere"));
    const QString error = dbErrorOf([&] { q.open(); });
    // The error for a missing table names the table.
    QVERIFY2(error.contains(QLatin1String("Nowhere")), qPrintable(error));
}

// In batch mode each post becomes a pending change, and applyUpdates writes them all. Five are
// made: an edit of A-2, an edit of A-1, the delete of B-1 and two appends, so the table goes from
// 3 to 3 − 1 + 2 = 4 rows.
void TestQuery::batchWritesBack()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.setBatchMode(true);
    q.open();
    Field &qty = q.fieldByName(QStringLiteral("Qty"));
    Field &memo = q.fieldByName(QStringLiteral("Memo"));

    // Someone else changes the memo of A-2 after we read it; we change only its Qty.
    db.conn.exec(QStringLiteral("UPDATE [Order] SET Memo = 'theirs' WHERE OrderNO = 'A-2'"));
    // setRecNo counts from 1, so this is A-2, the second row by OrderID.
    q.setRecNo(2);
    q.edit();
    qty.setValue(20);
    // Only Qty is written for A-2, so the Memo changed by the other connection survives.
    q.post();
    q.first();
    q.edit();
    // The memo holds a quote and the date a new time; both reach the database as typed.
    memo.setValue(QStringLiteral("新的'备注"));
    q.fieldByName(QStringLiteral("OrderDate")).setValue(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    q.post();
    q.last();
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("C-1"));
    // Five bytes, one of them zero; the explicit length keeps that byte in the array.
    q.fieldByName(QStringLiteral("Pic")).setValue(QByteArray("\x89PNG\0", 5));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("C-2"));
    q.post();
    QCOMPARE(q.changeCount(), 5);
    QCOMPARE(db.count(QStringLiteral("[Order]")), 3);   // nothing written yet

    q.applyUpdates();
    QCOMPARE(q.changeCount(), 0);
    QCOMPARE(db.count(QStringLiteral("[Order]")), 4);
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderNO = 'A-2'")).toInt(), 20);
    QCOMPARE(db.value(QStringLiteral("SELECT Memo FROM [Order] WHERE OrderNO = 'A-2'")).toString(), QStringLiteral("theirs"));
    QCOMPARE(db.value(QStringLiteral("SELECT Memo FROM [Order] WHERE OrderNO = 'A-1'")).toString(), QStringLiteral("新的'备注"));
    QCOMPARE(db.value(QStringLiteral("SELECT OrderDate FROM [Order] WHERE OrderNO = 'A-1'")).toString(),
             QStringLiteral("2024-06-01 12:00:00"));
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM [Order] WHERE OrderNO = 'B-1'")).toInt(), 0);
    QCOMPARE(db.value(QStringLiteral("SELECT Pic FROM [Order] WHERE OrderNO = 'C-1'")).toByteArray(), QByteArray("\x89PNG\0", 5));

    // New rows know their numbers, so they can be changed again.
    QVERIFY(q.locate(QStringLiteral("OrderNO"), {QStringLiteral("C-2")}));
    const qint64 id = q.fieldByName(QStringLiteral("OrderID")).asInteger();
    QCOMPARE(id, db.value(QStringLiteral("SELECT OrderID FROM [Order] WHERE OrderNO = 'C-2'")).toLongLong());
    q.edit();
    qty.setValue(7);
    q.post();
    q.applyUpdates();
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderID = %1").arg(id)).toInt(), 7);
}

// The third pending change gives OrderNO a-1, which clashes with A-1 when case is ignored.
// applyUpdates throws the UNIQUE error and writes nothing: 3 rows remain, A-1's Qty is still 1, no
// transaction is left open and all three changes stay pending.
void TestQuery::batchIsAtomic()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.setBatchMode(true);
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(99);
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("X-1"));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("a-1"));   // taken (NOCASE UNIQUE)
    q.post();

    QVERIFY(dbErrorOf([&] { q.applyUpdates(); }).contains(QLatin1String("UNIQUE")));
    QCOMPARE(db.count(QStringLiteral("[Order]")), 3);
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderNO = 'A-1'")).toInt(), 1);
    QVERIFY(!db.conn.inTransaction());
    QCOMPARE(q.changeCount(), 3);
    QCOMPARE(q.statusAt(0), DataSet::Modified);
    // valueAt counts rows from 0, so row 3 is the first appended row, whose OrderID stays NULL.
    QVERIFY(q.valueAt(3, 0).isNull());   // the failed batch gave out no numbers
    QCOMPARE(q.valueAt(0, q.fieldByName(QStringLiteral("Qty")).index()).toInt(), 99);

    // Fixed, the same batch goes through.
    q.last();
    // The last row is the clashing append. With OrderNO X-2 the three changes are written: 3 + 2 =
    // 5 rows, and A-1's Qty becomes 99.
    q.edit();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("X-2"));
    q.post();
    q.applyUpdates();
    QCOMPARE(db.count(QStringLiteral("[Order]")), 5);
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderNO = 'A-1'")).toInt(), 99);

    // A row deleted by someone else cannot be updated: nothing of the batch is written.
    q.first();
    // Edits of A-1 and X-2 are pending when another connection deletes X-2. The update of X-2
    // finds no row, so applyUpdates throws the missing-row error, A-1 keeps 99 and both changes
    // stay pending.
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(5);
    q.post();
    q.last();
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(6);
    q.post();
    db.conn.exec(QStringLiteral("DELETE FROM [Order] WHERE OrderNO = 'X-2'"));
    QVERIFY(dbErrorOf([&] { q.applyUpdates(); }).startsWith(QStringLiteral("找不到要更新的记录")));
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderNO = 'A-1'")).toInt(), 99);
    QCOMPARE(q.changeCount(), 2);
}

// cancelUpdates drops every pending change: the edit of the first row, the delete of A-2 and the
// append. The list is back to its 3 rows and their values, and applyUpdates has nothing to write.
void TestQuery::cancelUpdatesRestores()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.setBatchMode(true);
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("EmployeeName")).setValue(QStringLiteral("王五"));
    q.post();
    q.next();
    q.deleteRecord();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("N-1"));
    q.post();
    q.cancelUpdates();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.changeCount(), 0);
    QCOMPARE(q.valueAt(0, q.fieldByName(QStringLiteral("EmployeeName")).index()).toString(), QStringLiteral("张三"));
    QCOMPARE(q.valueAt(1, q.fieldByName(QStringLiteral("OrderNO")).index()).toString(), QStringLiteral("A-2"));
    q.applyUpdates();   // nothing pending, nothing written
    QCOMPARE(db.count(QStringLiteral("[Order]")), 3);
}

// Without batch mode each post and delete is written at once. After an insert, the OrderID the
// database chose is read back into the field.
void TestQuery::postWritesAtOnce()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.open();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("N-1"));
    q.fieldByName(QStringLiteral("IsGet")).setValue(true);
    q.post();
    const qint64 id = q.fieldByName(QStringLiteral("OrderID")).asInteger();
    QVERIFY(id > 0);
    // true is stored as 1.
    QCOMPARE(db.value(QStringLiteral("SELECT IsGet FROM [Order] WHERE OrderID = %1").arg(id)).toInt(), 1);
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(4.25);
    q.post();
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderID = %1").arg(id)).toDouble(), 4.25);
    // After a post the row counts as unmodified again, since nothing is pending.
    QCOMPARE(q.updateStatus(), DataSet::Unmodified);
    // The delete is written at once: 4 − 1 = 3 rows.
    q.deleteRecord();
    QCOMPARE(db.count(QStringLiteral("[Order]")), 3);

    // A refused row stays in insert state with what was typed.
    q.append();
    // A-1 is taken, so the insert fails. The query stays in Insert with the typed values and no
    // OrderID, and posting again after changing OrderNO inserts the row: 3 + 1 = 4.
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("A-1"));
    QVERIFY(!dbErrorOf([&] { q.post(); }).isEmpty());
    QCOMPARE(q.state(), DataSet::Insert);
    QVERIFY(q.fieldByName(QStringLiteral("OrderID")).isNull());
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("A-9"));
    q.post();
    QCOMPARE(db.count(QStringLiteral("[Order]")), 4);
}

// Batch writes of a join touch only columns of the update table, [Order], the first table in FROM.
void TestQuery::joinWritesOwnColumnsOnly()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT o.OrderID, o.OrderNO, o.Qty, o.Price, p.ProductName, p.Price, o.Qty * o.Price AS Amount"
                            " FROM [Order] o LEFT JOIN Product p ON p.ProductID = o.ProductID ORDER BY o.OrderID"));
    q.setBatchMode(true);
    q.open();
    // The second Price is renamed Price_1 to keep field names unique.
    QCOMPARE(q.fieldNames().mid(4), (QStringList{"ProductName", "Price_1", "Amount"}));
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(8);
    // ProductName, Price_1 and the computed Amount change in memory only; Qty and the first Price
    // are [Order] columns and are written.
    q.fieldByName(QStringLiteral("Price")).setValue(1.25);
    q.fieldByName(QStringLiteral("ProductName")).setValue(QStringLiteral("改名"));
    q.fieldByName(QStringLiteral("Price_1")).setValue(1);
    q.fieldByName(QStringLiteral("Amount")).setValue(0);
    q.post();
    q.applyUpdates();
    // 8 × 1.25 = 10.0, while Product keeps its name and price.
    QCOMPARE(db.value(QStringLiteral("SELECT Qty * Price FROM [Order] WHERE OrderNO = 'A-1'")).toDouble(), 10.0);
    QCOMPARE(db.value(QStringLiteral("SELECT ProductName FROM Product WHERE ProductID = 1")).toString(), QStringLiteral("手机"));
    QCOMPARE(db.value(QStringLiteral("SELECT Price FROM Product WHERE ProductID = 1")).toInt(), 999);

    // The same through another update table.
    q.setSql(QStringLiteral("SELECT o.OrderNO, p.* FROM [Order] o JOIN Product p ON p.ProductID = o.ProductID"));
    // With Product set as the update table, brackets removed, its ProductID becomes the key and
    // the OrderNO edit is not written.
    q.setUpdateTable(QStringLiteral("[Product]"));
    q.setBatchMode(true);
    q.open();
    QCOMPARE(q.keyFields(), QStringList{QStringLiteral("ProductID")});
    q.edit();
    q.fieldByName(QStringLiteral("ProductName")).setValue(QStringLiteral("新手机"));
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("ignored"));
    q.post();
    q.applyUpdates();
    QCOMPARE(db.value(QStringLiteral("SELECT ProductName FROM Product WHERE ProductID = 1")).toString(), QStringLiteral("新手机"));
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM [Order] WHERE OrderNO = 'ignored'")).toInt(), 0);
}

void TestQuery::keyFallbacks()
{
    Fixture db;
    Query q(&db.conn);
    q.setBatchMode(true);

    q.setSql(QStringLiteral("SELECT * FROM NoKey"));   // no primary key: the ID column
    q.open();
    QCOMPARE(q.keyFields(), QStringList{QStringLiteral("ID")});
    q.last();
    q.edit();
    q.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("TWO"));
    q.post();
    q.applyUpdates();
    // Only the second row's name changed; the row was found by its ID.
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(Name) FROM NoKey")).toString(), QStringLiteral("one,TWO"));

    q.setSql(QStringLiteral("SELECT * FROM Loose"));   // neither: every original value but the memo
    q.open();
    QVERIFY(q.keyFields().isEmpty());
    // Row y has B NULL, so finding it for the update needs a NULL match; row x is deleted. One row
    // is left: y with B set to 5.
    q.last();
    q.edit();
    q.fieldByName(QStringLiteral("B")).setValue(5);
    q.post();
    q.first();
    q.deleteRecord();
    q.applyUpdates();
    QCOMPARE(db.count(QStringLiteral("Loose")), 1);
    QCOMPARE(db.value(QStringLiteral("SELECT B FROM Loose WHERE A = 'y'")).toInt(), 5);

    // An explicit key.
    q.setSql(QStringLiteral("SELECT OrderNO, Qty FROM [Order]"));
    // An explicit key replaces the primary key OrderID for the writes.
    q.setKeyFields({QStringLiteral("OrderNO")});
    q.open();
    QCOMPARE(q.keyFields(), QStringList{QStringLiteral("OrderNO")});
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(11);
    q.post();
    q.applyUpdates();
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM [Order] WHERE OrderNO = 'A-1'")).toInt(), 11);
    // A key field that is no column makes applyUpdates throw.
    q.setKeyFields({QStringLiteral("Nothing")});
    q.edit();
    q.fieldByName(QStringLiteral("Qty")).setValue(12);
    q.post();
    QVERIFY(!dbErrorOf([&] { q.applyUpdates(); }).isEmpty());
}

void TestQuery::identicalRowsWithoutKey()
{
    // Rows without a key are told apart by all their values, letter case and notes
    // included; of identical rows each change takes one.
    Fixture db;
    // Name's NOCASE collation treats 'A' and 'a' as equal, yet the writes below must still tell
    // those rows apart.
    db.conn.exec(QStringLiteral("CREATE TABLE Twin (Name varchar(10) COLLATE NOCASE, Qty int, M text, D datetime)"));
    // Five rows: two identical twins, an upper-case A, one with note n and one with a date.
    db.conn.exec(QStringLiteral("INSERT INTO Twin VALUES ('a', 1, 'm', NULL), ('a', 1, 'm', NULL), ('A', 1, 'm', NULL),"
                                " ('a', 1, 'n', NULL), ('a', 1, 'm', '2024-05-01 00:00:00')"));
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM Twin"));
    q.setBatchMode(true);
    q.open();
    QVERIFY(q.keyFields().isEmpty());
    auto qty = [&] { return &q.fieldByName(QStringLiteral("Qty")); };
    q.first();
    // deleteRecord leaves the query on the next row, so first() then returns to the remaining
    // twin.
    q.deleteRecord();              // one of the twins
    q.first();
    q.edit();
    qty()->setValue(2);            // the other twin
    q.post();
    q.next();
    q.edit();
    q.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("B"));   // 'A', not an 'a'
    q.post();
    q.next();
    q.edit();
    qty()->setValue(3);            // the note 'n' tells it apart
    q.post();
    q.next();
    q.deleteRecord();              // the dated one
    q.applyUpdates();
    // In rowid order: one twin deleted, the other with Qty 2, the A renamed B, the n row with Qty
    // 3 and the dated row deleted.
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(Name || Qty || M, ' ') FROM (SELECT * FROM Twin ORDER BY rowid)")).toString(),
             QStringLiteral("a2m B1m a3n"));

    // A twin someone else removed meanwhile is missed, and nothing of the batch is written.
    db.conn.exec(QStringLiteral("INSERT INTO Twin VALUES ('z', 1, NULL, NULL), ('z', 1, NULL, NULL)"));
    // Reopening reads the two new z rows. Both are deleted and the remaining twin's Qty set to 7,
    // then another connection deletes one z row. One delete finds no row, so nothing is written: 3
    // + 2 − 1 = 4 rows, and the twin keeps Qty 2.
    q.close();
    q.open();
    QVERIFY(q.locate(QStringLiteral("Name"), {QStringLiteral("z")}));
    q.deleteRecord();
    q.deleteRecord();
    q.first();
    q.edit();
    qty()->setValue(7);
    q.post();
    db.conn.exec(QStringLiteral("DELETE FROM Twin WHERE rowid = (SELECT max(rowid) FROM Twin)"));
    QVERIFY(dbErrorOf([&] { q.applyUpdates(); }).startsWith(QStringLiteral("找不到要更新的记录")));
    QCOMPARE(db.count(QStringLiteral("Twin")), 4);
    QCOMPARE(db.value(QStringLiteral("SELECT Qty FROM Twin WHERE Name = 'a' AND M = 'm'")).toInt(), 2);
}

// execSql runs each ';'-separated statement, with the trailing -- comment not counting as one. It
// binds the named parameters wherever they appear and returns the number run, here 3. A-1 and A-2
// gain 10 and B-1 is deleted: 11 + 12 = 23.
void TestQuery::execSqlRunsEveryStatement()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("UPDATE [Order] SET Qty = Qty + :Add WHERE OrderNO LIKE 'A%';\n"
                            "DELETE FROM [Order] WHERE OrderNO = :No; -- last one\n"
                            "CREATE TABLE Extra (ID int)"));
    // Parameter names are given without the colon here and with it in parametersAndErrors; both
    // forms are accepted.
    q.setParam(QStringLiteral("Add"), 10);
    q.setParam(QStringLiteral("No"), QStringLiteral("B-1"));
    QCOMPARE(q.execSql(), 3);
    QCOMPARE(db.value(QStringLiteral("SELECT sum(Qty) FROM [Order]")).toInt(), 23);
    QVERIFY(db.conn.tableExists(QStringLiteral("Extra")));
    q.setSql(QStringLiteral("DELETE FROM Nowhere"));
    // A statement on a missing table throws.
    QVERIFY(!dbErrorOf([&] { q.execSql(); }).isEmpty());
}

// In DESC order the rows are B-1, A-2, A-1. The inserted Z-1 sorts first and moves A-2 from the
// second row to the third, yet refresh reads 4 rows, stays on A-2 and shows the Qty changed
// meanwhile.
void TestQuery::refreshKeepsRecord()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderNO DESC"));
    q.open();
    QVERIFY(q.locate(QStringLiteral("OrderNO"), {QStringLiteral("A-2")}));
    db.conn.exec(QStringLiteral("INSERT INTO [Order] (OrderNO) VALUES ('Z-1')"));
    db.conn.exec(QStringLiteral("UPDATE [Order] SET Qty = 42 WHERE OrderNO = 'A-2'"));
    q.refresh();
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.fieldByName(QStringLiteral("OrderNO")).asString(), QStringLiteral("A-2"));
    QCOMPARE(q.fieldByName(QStringLiteral("Qty")).asInteger(), 42);
}

// Skipped when QODBC is absent. The fixture's connection is closed and the same file opened
// through ODBC with a SQLite3 driver string and the SQLite dialect given explicitly. Types, key,
// batch edits and the new row's id must work as on the direct connection.
void TestQuery::odbcPath()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        QSKIP("QODBC driver not installed");
    Fixture db;
    db.conn.close();
    Connection odbc(QStringLiteral("tst_query_odbc"));
    Connection::Params p;
    p.driver = QStringLiteral("QODBC");
    p.databaseName = QStringLiteral("DRIVER={SQLite3};Database=%1").arg(db.file);
    p.dialect = &Dialect::sqlite();
    QVERIFY2(odbc.open(p), qPrintable(odbc.lastError()));

    Query q(&odbc);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.setBatchMode(true);
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.fieldByName(QStringLiteral("EmployeeName")).asString(), QStringLiteral("张三"));
    QCOMPARE(q.fieldByName(QStringLiteral("Price")).asFloat(), 10.5);
    QVERIFY(q.fieldByName(QStringLiteral("IsGet")).asBoolean());
    // Through ODBC the date's text matches the form the rows were stored in.
    QCOMPARE(q.fieldByName(QStringLiteral("OrderDate")).asString(), QStringLiteral("2024-05-01 08:00:00"));
    QCOMPARE(q.keyFields(), QStringList{QStringLiteral("OrderID")});

    q.edit();
    q.fieldByName(QStringLiteral("EmployeeName")).setValue(QStringLiteral("赵六"));
    q.fieldByName(QStringLiteral("OrderDate")).setValue(QDateTime(QDate(2024, 7, 1), QTime(6, 30)));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("O-1"));
    q.post();
    q.applyUpdates();
    const qint64 id = q.fieldByName(QStringLiteral("OrderID")).asInteger();
    // The appended row's OrderID comes after those of the three fixture rows.
    QVERIFY(id > 3);
    QCOMPARE(odbc.scalar(QStringLiteral("SELECT OrderNO FROM [Order] WHERE OrderID = %1").arg(id)).toString(), QStringLiteral("O-1"));
    QCOMPARE(odbc.scalar(QStringLiteral("SELECT EmployeeName || '|' || OrderDate FROM [Order] WHERE OrderID = 1")).toString(),
             QStringLiteral("赵六|2024-07-01 06:30:00"));
}

void TestQuery::oddlySpelledDatesFindTheirRow()
{
    // Without a key the row is found by all its values; the dates as the database
    // spells them are not the text the rows hold.
    Fixture db;
    // A table without a key whose Day values are written date-only, with fractions of a second,
    // and as no date at all.
    db.conn.exec(QStringLiteral("CREATE TABLE Log (Day datetime, Note varchar(20))"));
    db.conn.exec(QStringLiteral("INSERT INTO Log VALUES ('2024-05-01', 'a'), ('2024-05-02 10:00:00.123', 'b'),"
                                " ('not a date', 'c')"));
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM Log ORDER BY Note"));
    q.open();
    // The date-only value reads back with midnight added, which is not the text the row holds.
    QCOMPARE(q.fieldByName(QStringLiteral("Day")).asString(), QStringLiteral("2024-05-01 00:00:00"));
    // Each post is written at once and must find its row by all its values, Day included, whatever
    // its spelling.
    for (q.first(); !q.eof(); q.next()) {
        q.edit();
        q.fieldByName(QStringLiteral("Note")).setValue(q.fieldByName(QStringLiteral("Note")).asString() + QStringLiteral("2"));
        q.post();
    }
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(Note) FROM Log")).toString(), QStringLiteral("a2,b2,c2"));
    // deleteRecord leaves the query on the next row, so two deletes at the first row remove a2 and
    // b2.
    q.first();
    q.deleteRecord();
    q.deleteRecord();
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(Note) FROM Log")).toString(), QStringLiteral("c2"));
}

void TestQuery::emptyDatesBindAsNull()
{
    // A cleared date must stay findable with IS NULL, whichever way it is written.
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("UPDATE [Order] SET OrderDate = :T WHERE OrderNO = 'A-1';"
                            " UPDATE [Order] SET OrderDate = :D WHERE OrderNO = 'A-2'"));
    // An invalid QDateTime and an invalid QDate must bind as NULL; with B-1's NULL date that makes
    // 3.
    q.setParam(QStringLiteral("T"), QDateTime());
    q.setParam(QStringLiteral("D"), QDate());
    QCOMPARE(q.execSql(), 2);
    QCOMPARE(db.count(QStringLiteral("[Order] WHERE OrderDate IS NULL")), 3);
    // Connection::exec with a parameter list binds the same way.
    db.conn.exec(QStringLiteral("UPDATE [Order] SET OrderDate = :T WHERE OrderNO = 'A-1'"), {{QStringLiteral("T"), QDateTime()}});
    QCOMPARE(db.count(QStringLiteral("[Order] WHERE OrderDate IS NULL")), 3);
}

void TestQuery::failedOpenKeepsFields()
{
    // A search that builds bad SQL must not take the fields the form set up (or
    // holds) with it.
    Fixture db;
    Query q(&db.conn);
    // Declared before open with a display format; open attaches the Qty column to this Field.
    q.declareDataField(QStringLiteral("Qty"), Field::Float).displayFormat = QStringLiteral("0.00");
    q.setSql(QStringLiteral("SELECT OrderNO, Qty FROM [Order] ORDER BY OrderID"));
    q.open();
    // Pointers are kept to check that the same Field objects survive.
    Field *qty = &q.fieldByName(QStringLiteral("Qty"));
    Field *no = &q.fieldByName(QStringLiteral("OrderNO"));
    no->displayLabel = QStringLiteral("单号");
    q.setSql(QStringLiteral("SELECT OrderNO, Qty FROM [Order] WHERE Nowhere = 1"));
    // The open fails on the unknown column.
    QVERIFY(!dbErrorOf([&] { q.open(); }).isEmpty());
    q.setSql(QStringLiteral("SELECT OrderNO, Qty FROM [Order] ORDER BY OrderID"));
    q.open();
    // After a good open the same objects come back with their format and label; 1.00 is Qty 1 in
    // format 0.00.
    QCOMPARE(&q.fieldByName(QStringLiteral("Qty")), qty);
    QCOMPARE(&q.fieldByName(QStringLiteral("OrderNO")), no);
    QCOMPARE(qty->displayText(), QStringLiteral("1.00"));
    QCOMPARE(no->displayLabel, QStringLiteral("单号"));
}

// Write statements are kept prepared between writes: they must neither outlive
// the connection's handle nor miss a column added to the table since.
void TestQuery::writesSurviveReconnectAndSchemaChange()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM Product ORDER BY ProductID"));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("Price")).setValue(1000);
    // This post leaves a prepared write statement behind.
    q.post();

    Connection::Params p;
    p.databaseName = db.file;
    QVERIFY(db.conn.open(p));   // closes first: no statement of the old handle may stay
    // The query is reopened after the reconnect, so the next post must use the new handle.
    q.close();
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("Price")).setValue(1001);
    q.post();
    QCOMPARE(db.value(QStringLiteral("SELECT Price FROM Product WHERE ProductID = 1")).toDouble(), 1001.0);

    // The new Unit column must appear among the fields and in the written statements.
    db.conn.exec(QStringLiteral("ALTER TABLE Product ADD COLUMN Unit varchar(10)"));
    q.setSql(QStringLiteral("SELECT * FROM Product WHERE ProductID = 2"));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("Unit")).setValue(QStringLiteral("副"));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("ProductID")).setValue(3);
    q.fieldByName(QStringLiteral("Unit")).setValue(QStringLiteral("个"));
    q.post();
    // Product 1 never got a Unit and reads as empty; products 2 and 3 hold the units written.
    QCOMPARE(db.conn.column(QStringLiteral("SELECT Unit FROM Product ORDER BY ProductID")),
             (QStringList{QString(), QStringLiteral("副"), QStringLiteral("个")}));
}

// Equal short texts of a column are read into one place; a change to one row
// must leave the others as they were, also through a cancelled edit and a batch.
void TestQuery::sharedTextsChangeOneRowOnly()
{
    Fixture db;
    // Every row gets the same name and an empty memo, so the name texts are equal.
    db.conn.exec(QStringLiteral("UPDATE [Order] SET EmployeeName = '张三', Memo = ''"));
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT OrderID, EmployeeName, Memo, 1 AS One, OrderID * 1.5 AS Half FROM [Order] ORDER BY OrderID"));
    q.setBatchMode(true);
    q.open();
    // Reads the name column of every row from the stored values.
    auto names = [&q] {
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, 1).toString();
        return out;
    };
    q.setRecNo(2);
    q.edit();
    q.fieldByName(QStringLiteral("EmployeeName")).setValue(QStringLiteral("李四"));
    q.post();
    QCOMPARE(names(), (QStringList{"张三", "李四", "张三"}));
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("EmployeeName")).setValue(QStringLiteral("王五"));
    // cancel drops the unposted edit of row 1 and leaves the other rows alone.
    q.cancel();
    QCOMPARE(names(), (QStringList{"张三", "李四", "张三"}));
    q.applyUpdates();
    QCOMPARE(db.conn.column(QStringLiteral("SELECT EmployeeName FROM [Order] ORDER BY OrderID")),
             (QStringList{"张三", "李四", "张三"}));
    q.last();
    q.edit();
    // The only pending change is this clear, since applyUpdates emptied the list, so cancelUpdates
    // restores just this row.
    q.fieldByName(QStringLiteral("EmployeeName")).clear();
    q.post();
    q.cancelUpdates();
    QCOMPARE(names(), (QStringList{"张三", "李四", "张三"}));
    // Empty text is no NULL; expressions take the type of their values.
    QVERIFY(!q.fieldByName(QStringLiteral("Memo")).isNull());
    QCOMPARE(q.fieldByName(QStringLiteral("One")).type(), Field::Integer);
    QCOMPARE(q.fieldByName(QStringLiteral("Half")).type(), Field::Float);
    // On the last row, OrderID 3 × 1.5 = 4.5.
    QCOMPARE(q.fieldByName(QStringLiteral("Half")).asFloat(), 4.5);
}

// Posts of one open query that change other columns, or find their row by other
// kinds of terms (a NULL, a value), each write their own columns of their own row.
void TestQuery::successiveWritesOfOtherShapes()
{
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order] ORDER BY OrderID"));
    q.open();
    // Finds a row by OrderNO, sets the given fields and posts; without batch mode each post writes
    // at once.
    const auto change = [&](const QString &orderNo, const QVariantMap &values) {
        QVERIFY(q.locate(QStringLiteral("OrderNO"), {orderNo}));
        q.edit();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.fieldByName(it.key()).setValue(it.value());
        q.post();
    };
    change(QStringLiteral("A-1"), {{QStringLiteral("Qty"), 5}});
    change(QStringLiteral("A-2"), {{QStringLiteral("EmployeeName"), QStringLiteral("王五")}});
    change(QStringLiteral("B-1"), {{QStringLiteral("Qty"), 6}, {QStringLiteral("EmployeeName"), QStringLiteral("赵六")}});
    // A-2 is changed a second time, now in Qty, and keeps its earlier name.
    change(QStringLiteral("A-2"), {{QStringLiteral("Qty"), 7}});
    // Qty is a float column, so its values print as 5.0, 7.0 and 6.0.
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(OrderNO || EmployeeName || Qty, ' ') FROM "
                                     "(SELECT * FROM [Order] ORDER BY OrderID)"))
                 .toString(),
             QStringLiteral("A-1张三5.0 A-2王五7.0 B-1赵六6.0"));

    // Without a key: the same column changed on a row found by a value, then on one found by a NULL.
    Query loose(&db.conn);
    loose.setSql(QStringLiteral("SELECT * FROM Loose ORDER BY A"));
    loose.open();
    // Rows x then y. y's B is NULL, so its row is found by a NULL term after x's row was found by
    // a value.
    for (loose.first(); !loose.eof(); loose.next()) {
        loose.edit();
        loose.fieldByName(QStringLiteral("M")).setValue(loose.fieldByName(QStringLiteral("A")).asString() + QStringLiteral("!"));
        loose.post();
    }
    QCOMPARE(db.value(QStringLiteral("SELECT group_concat(A || M, ' ') FROM (SELECT * FROM Loose ORDER BY A)")).toString(),
             QStringLiteral("xx! yy!"));
}

// The Field type comes from the values of all rows. Whole numbers mixed with floats give Float,
// and the whole values turn into doubles (1 becomes 1.0). Any text makes a String with numbers as
// text (2.5 becomes "2.5"). NULLs do not count, and a column of only NULL gives String.
void TestQuery::expressionsTakeTheTypeOfTheirValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantList>("values");   // rows by OrderID
    const QVariant null;
    // qlonglong values, since whole numbers must come back as that type.
    QTest::newRow("whole numbers") << "OrderID * 2" << int(Field::Integer) << QVariantList{2LL, 4LL, 6LL};
    QTest::newRow("floats") << "OrderID * 1.5" << int(Field::Float) << QVariantList{1.5, 3.0, 4.5};
    QTest::newRow("whole, then floats") << "CASE WHEN OrderID = 1 THEN 1 ELSE OrderID * 1.5 END" << int(Field::Float)
                                        << QVariantList{1.0, 3.0, 4.5};
    QTest::newRow("float, then whole") << "CASE WHEN OrderID = 1 THEN 0.5 ELSE OrderID END" << int(Field::Float)
                                       << QVariantList{0.5, 2.0, 3.0};
    QTest::newRow("NULL, then text") << "CASE WHEN OrderID = 1 THEN NULL ELSE 'a' || OrderID END" << int(Field::String)
                                     << QVariantList{null, QStringLiteral("a2"), QStringLiteral("a3")};
    QTest::newRow("text, then numbers") << "CASE WHEN OrderID = 1 THEN '张' WHEN OrderID = 2 THEN 2 ELSE 2.5 END"
                                        << int(Field::String) << QVariantList{QStringLiteral("张"), QStringLiteral("2"), QStringLiteral("2.5")};
    QTest::newRow("numbers, then text") << "CASE WHEN OrderID = 1 THEN 7 WHEN OrderID = 2 THEN 0.25 ELSE 'x' END"
                                        << int(Field::String) << QVariantList{QStringLiteral("7"), QStringLiteral("0.25"), QStringLiteral("x")};
    QTest::newRow("only NULL") << "NULL" << int(Field::String) << QVariantList{null, null, null};
}

void TestQuery::expressionsTakeTheTypeOfTheirValues()
{
    QFETCH(QString, expression);
    QFETCH(int, type);
    QFETCH(QVariantList, values);
    Fixture db;
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT ") + expression + QStringLiteral(" AS E FROM [Order] ORDER BY OrderID"));
    q.open();
    QCOMPARE(int(q.fieldByName(QStringLiteral("E")).type()), type);
    QCOMPARE(q.recordCount(), values.size());
    // For each row the null state, the type id and the value must match.
    for (int r = 0; r < values.size(); ++r) {
        const QVariant v = q.valueAt(r, 0);
        QCOMPARE(v.isNull(), values.at(r).isNull());
        if (!v.isNull()) {
            QCOMPARE(v.typeId(), values.at(r).typeId());
            QCOMPARE(v, values.at(r));
        }
    }
}

// Rows in several blocks: a column turned from whole numbers into floats after
// thousands of rows, and byte arrays, keep every row's value.
void TestQuery::expressionsOverManyRows()
{
    Fixture db;
    Query q(&db.conn);
    // Numbers 1 to 9000. E is whole below 5000 and i + 0.5 from there on; B holds two bytes on
    // even rows and NULL otherwise.
    q.setSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000)"
                            " SELECT i AS I, CASE WHEN i < 5000 THEN i ELSE i + 0.5 END AS E,"
                            " CASE WHEN i % 2 = 0 THEN x'00ff' END AS B FROM n"));
    q.open();
    QCOMPARE(q.recordCount(), 9000);
    QCOMPARE(q.fieldByName(QStringLiteral("I")).type(), Field::Integer);
    QCOMPARE(q.fieldByName(QStringLiteral("E")).type(), Field::Float);
    QCOMPARE(q.fieldByName(QStringLiteral("B")).type(), Field::Blob);
    // Row r holds i = r + 1. Rows 4998 and 4999 lie on either side of the switch at i = 5000 and
    // read as 4999.0 and 5000.5.
    for (const int r : {0, 4097, 4998, 4999, 8999}) {
        const int i = r + 1;
        QCOMPARE(q.valueAt(r, 0), QVariant(qlonglong(i)));
        QCOMPARE(q.valueAt(r, 1), QVariant(i < 5000 ? double(i) : i + 0.5));
        QCOMPARE(q.valueAt(r, 2), i % 2 == 0 ? QVariant(QByteArray("\0\xff", 2)) : QVariant());
    }
}

void TestQuery::textsDecodeAsQtDoes_data()
{
    // The rows cover valid UTF-8 and malformed byte sequences of several kinds.
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii, longer than a word") << QByteArray("2024000000123-1 buyer4711");
    QTest::newRow("chinese and ascii") << QByteArray("浙江省 杭州市 文三路12号");
    QTest::newRow("two-byte") << QByteArray("Café über");
    QTest::newRow("four-byte") << QByteArray("ok \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF");
    QTest::newRow("noncharacters") << QByteArray("\xEF\xBF\xBE\xEF\xB7\x90");
    QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBF张三");
    QTest::newRow("inner byte-order mark") << QByteArray("a\xEF\xBB\xBF");
    QTest::newRow("lone continuation") << QByteArray("ab\x80" "cd");
    QTest::newRow("cut short") << QByteArray("abcdefgh\xE4\xB8");
    QTest::newRow("overlong") << QByteArray("\xC0\x80\xE0\x80\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80x");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80\xF5\x80");
}

// Texts go into the list as QString::fromUtf8 makes them, malformed bytes too.
void TestQuery::textsDecodeAsQtDoes()
{
    QFETCH(QByteArray, utf8);
    Fixture db;
    // Twice: once as it first arrives, once shared with an equal earlier value.
    db.conn.exec(QStringLiteral("DELETE FROM Loose"));
    // A QSqlQuery on the underlying database inserts the raw bytes; CAST AS TEXT stores them as
    // text, not as a blob.
    QSqlQuery insert(db.conn.database());
    insert.prepare(QStringLiteral("INSERT INTO Loose (A, M) VALUES (CAST(? AS TEXT), CAST(? AS TEXT))"));
    for (int i = 0; i < 2; ++i) {
        insert.addBindValue(utf8);
        insert.addBindValue(utf8);
        QVERIFY(insert.exec());
    }
    Query q(&db.conn);
    q.setSql(QStringLiteral("SELECT A, M FROM Loose"));
    q.open();
    QCOMPARE(q.recordCount(), 2);
    // Each of the four cells must equal what QString::fromUtf8 makes of the bytes.
    const QString expected = QString::fromUtf8(utf8);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            QCOMPARE(q.valueAt(r, c).toString(), expected);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
