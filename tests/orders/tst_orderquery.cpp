/*
 * Checks the SQL text OrderQuery builds for the order list, bulk updates and external order
 * numbers, plus the order column catalogue and flag colour names, without any window. Each
 * data-driven slot pairs a _data method, which declares named columns and adds rows, with a test
 * method that QFETCHes one row per run. Dialects come either from a kind string or from Dialect's
 * named factories. Expected strings are compared exactly, so every space and newline in them is
 * part of the contract.
 */
#include "orders/OrderColumns.h"
#include "orders/OrderQuery.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include <QtTest>

// The order window's SQL, composed without the window, on both database kinds.
class TestOrderQuery : public QObject {
    Q_OBJECT
private slots:
    void quickQuery_data();
    void quickQuery();
    void stateNumberMustBeANumber();
    void combinedQuery_data();
    void combinedQuery();
    void selectAll_data();
    void selectAll();
    void externalOrderNumbers_data();
    void externalOrderNumbers();
    void lastExternalOrderNOSql();
    void bulkStatements();
    void catalogue();
};

// Registering OrderQueryPanel as a metatype is what lets addColumn<OrderQueryPanel> and QFETCH
// carry whole panels as row data.
Q_DECLARE_METATYPE(OrderQueryPanel)

namespace {
// Rows carry the database kind as a string so it can appear in the row name; this turns it back
// into the Dialect reference that quickQuery needs.
const Dialect &dialectNamed(const QString &kind)
{
    return Dialect::forDatabaseType(kind);
}
} // namespace

void TestOrderQuery::quickQuery_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OrderQueryPanel>("panel");
    QTest::addColumn<QString>("operatorClause");
    QTest::addColumn<QString>("where");

    OrderQueryPanel plain;
    // Each of these rows is added for both kinds with the same expected text, so the two dialects
    // must agree on these clauses.
    for (const char *kind : {"ACCESS", "MSSQL"}) {
        const QString k = QString::fromLatin1(kind);
        QTest::addRow("%s default", kind) << k << plain << QString() << QStringLiteral(" WHERE 1=1 AND isPrint= 0");
        QTest::addRow("%s operator", kind) << k << plain << QStringLiteral(" AND (UserId='kd1')")
                                           << QStringLiteral(" WHERE 1=1 AND (UserId='kd1') AND isPrint= 0");
        OrderQueryPanel p;
        // The dates row expects the bounds widened to 00:00:00 and 23:59:59, which covers whole
        // days. With printState 0 it expects no print clause, unlike the default panel, which ends
        // with isPrint= 0.
        p.dateRange = true;
        p.from = QDate(2024, 5, 1);
        p.to = QDate(2024, 5, 31);
        p.printState = 0;
        QTest::addRow("%s dates", kind)
            << k << p << QString()
            << QStringLiteral(" WHERE 1=1 AND (OrderDate BETWEEN '2024-05-01 00:00:00' AND '2024-05-31 23:59:59')");
    }
    // The expected text shows the order number trimmed (" 123 " becomes '%123%') and every single
    // quote doubled. That keeps O'Brien and the addr text inside their like literals.
    OrderQueryPanel texts;
    texts.orderNO = QStringLiteral(" 123 ");
    texts.memo = QStringLiteral("O'Brien");
    texts.addr = QStringLiteral("x') OR 1=1 --");
    texts.taobaoName = QStringLiteral("tb");
    texts.productText = QStringLiteral("pt");
    // Print states traced across the rows: 0 adds nothing, 1 gives isPrint= 0, 2 gives isPrint= 1,
    // 3 gives isOut= 0, and 4 gives isOut= 1.
    texts.printState = 2;
    QTest::newRow("texts, quotes doubled") << "ACCESS" << texts << QString()
                                           << QStringLiteral(" WHERE 1=1 AND (OrderNO like '%123%') AND (Memo like '%O''Brien%')"
                                                             " AND (Addr like '%x'') OR 1=1 --%') AND (TaobaoName like '%tb%')"
                                                             " AND (ProductText like '%pt%') AND isPrint= 1");
    OrderQueryPanel rest;
    rest.stateName = QStringLiteral("等待发货");
    rest.stateNO = QStringLiteral("2");
    rest.sheng = QStringLiteral("浙江");
    // Flag index 1 gives SellTag=0 and flag index 6 gives SellTag=5, so SellTag is the flag index
    // minus one.
    rest.flagIndex = 1;   // 灰
    rest.seller = QStringLiteral("shop");
    // A batch is matched with like as given, without added % signs. Order kind 4 maps to OrderKind
    // IS NULL, 5 to isHK = 1 and 2 to OrderKind=1. Note the double space these clauses leave
    // before the next AND.
    rest.batch = QStringLiteral("240501%");
    rest.orderKind = 4;
    rest.printState = 3;
    QTest::newRow("state, grey flag, external") << "MSSQL" << rest << QString()
                                                << QStringLiteral(" WHERE 1=1 AND (OrderStateNO = 2) AND (Sheng like '%浙江%')"
                                                                  " AND SellTag=0 AND (SellerID like '%shop%')"
                                                                  " AND (CjBatch like '240501%') AND (OrderKind IS NULL)  AND isOut= 0");
    OrderQueryPanel purple;
    purple.flagIndex = 6;
    purple.orderKind = 5;
    purple.printState = 4;
    QTest::newRow("purple flag, remittance") << "ACCESS" << purple << QString()
                                             << QStringLiteral(" WHERE 1=1 AND SellTag=5 AND (isHK = 1)  AND isOut= 1");
    OrderQueryPanel unknownState;
    // A state name that matches nothing still filters on the numeric stateNO.
    unknownState.stateName = QStringLiteral("没有");
    unknownState.stateNO = QStringLiteral("0");
    unknownState.orderKind = 2;
    unknownState.printState = 0;
    QTest::newRow("unknown state, distribution") << "ACCESS" << unknownState << QString()
                                                 << QStringLiteral(" WHERE 1=1 AND (OrderStateNO = 0) AND (OrderKind=1) ");
}

void TestOrderQuery::quickQuery()
{
    QFETCH(QString, kind);
    QFETCH(OrderQueryPanel, panel);
    QFETCH(QString, operatorClause);
    QFETCH(QString, where);
    // where is kept apart from listSql, and selectAllSql and untickSql take a where string of this
    // shape.
    const OrderListQuery q = OrderQuery::quickQuery(panel, operatorClause, dialectNamed(kind));
    QCOMPARE(q.where, where);
    QCOMPARE(q.listSql, QStringLiteral("SELECT * FROM [Order]") + where + QStringLiteral(" ORDER BY SellerID, OrderDate DESC, OrderNO"));
}

void TestOrderQuery::stateNumberMustBeANumber()
{
    OrderQueryPanel p;
    p.stateName = QStringLiteral("x");
    // A state number that is not a number must raise DbError instead of being placed into the SQL.
    p.stateNO = QStringLiteral("0) OR (1=1");
    QVERIFY_THROWS_EXCEPTION(DbError, OrderQuery::quickQuery(p, QString(), Dialect::sqlite()));
}

void TestOrderQuery::combinedQuery_data()
{
    QTest::addColumn<QString>("findWhere");
    QTest::addColumn<QString>("operatorClause");
    QTest::addColumn<int>("printState");
    QTest::addColumn<QString>("listSql");
    // The body of the find condition is wrapped in its own parentheses after "Where", so anything
    // appended follows the whole condition.
    QTest::newRow("plain") << "Where (OrderNO = '1')" << "" << 1
                           << "SELECT * FROM [Order] Where ((OrderNO = '1')) AND isPrint= 0";
    // An Or condition keeps the operator's restriction and the print state on every line.
    QTest::newRow("or, operator") << "Where (OrderNO = '1') Or (OrderNO = '2')" << " AND (UserId='kd1')" << 0
                                  << "SELECT * FROM [Order] Where ((OrderNO = '1') Or (OrderNO = '2')) AND (UserId='kd1')";
}

void TestOrderQuery::combinedQuery()
{
    QFETCH(QString, findWhere);
    QFETCH(QString, operatorClause);
    QFETCH(int, printState);
    QFETCH(QString, listSql);
    const OrderListQuery q = OrderQuery::combinedQuery(findWhere, operatorClause, printState, Dialect::sqlServer());
    QCOMPARE(q.listSql, listSql);
    // whatever where holds must be the tail of listSql.
    QVERIFY(listSql.endsWith(q.where));
}

void TestOrderQuery::selectAll_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("sql");
    // The tick value decides between IsGet=1 and IsGet=0. A newline precedes the where, extra goes
    // right after it, and run ids follow on a new line as "AND OrderID IN(...)".
    QTest::newRow("tick") << true << "" << "" << "UPDATE [Order] SET IsGet=1\n WHERE 1=1 AND isPrint= 0";
    QTest::newRow("untick with extra") << false << " AND (isRepeat<>0)" << ""
                                       << "UPDATE [Order] SET IsGet=0\n WHERE 1=1 AND isPrint= 0 AND (isRepeat<>0)";
    QTest::newRow("print run ids") << true << "" << "3,5"
                                   << "UPDATE [Order] SET IsGet=1\n WHERE 1=1 AND isPrint= 0\nAND OrderID IN(3,5)";
}

void TestOrderQuery::selectAll()
{
    QFETCH(bool, tick);
    QFETCH(QString, extra);
    QFETCH(QString, ids);
    QFETCH(QString, sql);
    QCOMPARE(OrderQuery::selectAllSql(tick, QStringLiteral(" WHERE 1=1 AND isPrint= 0"), extra, ids), sql);
}

void TestOrderQuery::externalOrderNumbers_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    // The number is the date as yyyyMMdd, a dash and a counter. It starts at 001, pads to three
    // digits and keeps growing past 999 (999 gives 1000).
    QTest::newRow("first of the day") << "" << "20240501-001";
    QTest::newRow("after 009") << "20240501-009" << "20240501-010";
    QTest::newRow("after 999") << "20240501-999" << "20240501-1000";
    QTest::newRow("after 1000") << "20240501-1000" << "20240501-1001";
}

void TestOrderQuery::externalOrderNumbers()
{
    QFETCH(QString, last);
    QFETCH(QString, next);
    QCOMPARE(OrderQuery::nextExternalOrderNO(last, QDate(2024, 5, 1)), next);
}

void TestOrderQuery::lastExternalOrderNOSql()
{
    const QDate d(2024, 5, 1);
    // Sorting by length first makes "-1000" come before "-999", which plain text order would not.
    // SQLite takes LIMIT 1, while SQL Server takes TOP 1 and LEN.
    QCOMPARE(OrderQuery::lastExternalOrderNOSql(d, Dialect::sqlite()),
             QStringLiteral("SELECT OrderNO FROM [Order]\nWHERE OrderNO like '20240501-%'\nORDER by length(OrderNO) Desc, OrderNO Desc LIMIT 1"));
    QCOMPARE(OrderQuery::lastExternalOrderNOSql(d, Dialect::sqlServer()),
             QStringLiteral("SELECT TOP 1 OrderNO FROM [Order]\nWHERE OrderNO like '20240501-%'\nORDER by LEN(OrderNO) Desc, OrderNO Desc"));
}

void TestOrderQuery::bulkStatements()
{
    // Address is cleared before Order. SQLite deletes rows, while SQL Server truncates the dbo
    // tables.
    QCOMPARE(OrderQuery::clearAllSql(Dialect::sqlite()),
             (QStringList{QStringLiteral("DELETE FROM [Address]"), QStringLiteral("DELETE FROM [Order]")}));
    QCOMPARE(OrderQuery::clearAllSql(Dialect::sqlServer()),
             (QStringList{QStringLiteral("TRUNCATE TABLE dbo.[Address]"), QStringLiteral("TRUNCATE TABLE dbo.[Order]")}));
    QCOMPARE(OrderQuery::deleteBeforeSql(QDate(2024, 3, 1)), QStringLiteral("DELETE FROM [Order] WHERE OrderDate< '2024-03-01 00:00:00'"));
    // The display text drops leading zeros, unlike the SQL literal above it.
    QCOMPARE(OrderQuery::deleteBeforeText(QDate(2024, 3, 1)), QStringLiteral("2024-3-1 0:00:00"));
    QCOMPARE(OrderQuery::untickSql(QStringLiteral(" WHERE 1=1 AND isPrint= 0")),
             QStringLiteral("UPDATE [Order] SET IsGet=0\n WHERE 1=1 AND isPrint= 0 AND IsGet<>0"));
    // With an empty where, untickSql writes its own WHERE around the IsGet<>0 condition.
    QCOMPARE(OrderQuery::untickSql(QString()), QStringLiteral("UPDATE [Order] SET IsGet=0\n WHERE IsGet<>0"));
    QCOMPARE(OrderQuery::assignOperatorSql(QStringLiteral("o'k")), QStringLiteral("UPDATE [Order] SET UserID='o''k' WHERE IsGet<>0"));
    // Run ids that are not a plain number list must raise DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, OrderQuery::selectAllSql(true, QString(), QString(), QStringLiteral("1,2) OR (1=1")));
}

void TestOrderQuery::catalogue()
{
    // findOrderColumn returns a pointer, which is null for an unknown name such as IsGet1. Every
    // name hidden by default must also be found in the catalogue.
    QCOMPARE(findOrderColumn(QStringLiteral("money"))->label, QStringLiteral("实收总额"));
    QVERIFY(findOrderColumn(QStringLiteral("ListNO"))->hidden);
    QVERIFY(!findOrderColumn(QStringLiteral("IsGet1")));
    for (const QString &name : orderColumnsHiddenByDefault())
        QVERIFY2(findOrderColumn(name), qPrintable(name));
    // Colour names exist for 0 through 5 only; 6 and -1 give an empty string.
    QCOMPARE(flagColourName(0), QStringLiteral("灰"));
    QCOMPARE(flagColourName(5), QStringLiteral("紫"));
    QCOMPARE(flagColourName(6), QString());
    QCOMPARE(flagColourName(-1), QString());
}

// The GUI-less main runs without a display. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestOrderQuery)
#include "tst_orderquery.moc"
