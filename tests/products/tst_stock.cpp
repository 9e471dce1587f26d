/*
 * Checks the cross-shop stock comparison of TfrmStockUpdate, both its SQL and its window, plus the
 * TfrmStockItem detail list and the menu factories for both. init seeds products whose seller_nick
 * names the shop and stock rows keyed by Num_iid. The comparison SQL built from ShopListSql and
 * StockSql is checked against joinedSql, a reference with one outer join per shop, by running both
 * through read(). The window tests then follow how the two check boxes and new shops change the
 * rows and the numbered per-shop columns QTY1, QTY2 and so on.
 */
#include "foundation/DataModule.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "foundation/forms/ModuleRegistry.h"
#include "products/items/ProductItemsModules.h"
#include "products/items/StockItem.h"
#include "products/items/StockUpdate.h"
#include "tests/support/WindowFixture.h"
#include <QCheckBox>
#include <QtTest>
#include <memory>

// The stock of several shops: three shops (one with a quote in its name), a SKU
// one shop lists twice, a SKU only one shop has, SKUs without colour or size.
class TestStock : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void comparisonMatchesJoinedShops_data();
    void comparisonMatchesJoinedShops();
    void skuWithoutColourOrSizeGetsItsShopColumns();
    void windowShowsOneColumnPerShop();
    void oneShopOnlyListsNothing();
    void shopCollectedLaterAppearsAtNextQuery();
    void detailListsEveryRow();
    void menuCommandsMakeTheWindows();

private:
    using Rows = QList<QVariantList>;
    static Rows read(const QString &sql, int columns);
    static QStringList shops(bool onlyShared);
    std::unique_ptr<WindowFixture> m_fixture;
};

static const char *const ShopA = "甲店";
// This shop's quote checks that shop names are quoted wherever they enter SQL.
static const char *const ShopB = "O'Neil";
static const char *const ShopC = "丙店";

void TestStock::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    // The seed holds these SKUs. S1 red L is 5 at 甲店 and 3 and 7 at O'Neil, so its average is 5
    // and its count is 3. S1 red M is 0 at both shops. P1 has no colour and P2 has no size, and
    // both are at both shops. H1 exists only at 丙店.
    m_fixture->exec({
        "INSERT INTO Product (ProductID, ProductText, Num_iid, seller_nick) VALUES "
        "(1, '衬衫', '101', '甲店'), (2, '衬衫', '201', 'O''Neil'), (3, '裤子', '102', '甲店'),"
        "(4, '帽子', '301', '丙店'), (5, '裤子', '202', 'O''Neil')",
        "INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES "
        "('101', 'S1', '红', 'L', 5), ('101', 'S1', '红', 'M', 0), ('201', 'S1', '红', 'L', 3),"
        "('201', 'S1', '红', 'L', 7),"          // listed twice by one shop
        "('201', 'S1', '红', 'M', 0),"          // shared, but nobody has it
        "('102', 'P1', NULL, 'XL', 4), ('202', 'P1', NULL, 'XL', 6),"
        "('102', 'P2', '蓝', NULL, 1), ('202', 'P2', '蓝', NULL, 0),"
        "('301', 'H1', '黑', 'F', 9)",          // one shop only
    });
}

void TestStock::cleanup()
{
    m_fixture.reset();
}

TestStock::Rows TestStock::read(const QString &sql, int columns)
{
    Query q(&DM->ADOConnection1);
    q.setSql(sql);
    q.open();
    Rows rows;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << (q.field(i).isNull() ? QVariant() : QVariant(q.field(i).asString()));
        rows << row;
    }
    return rows;
}

QStringList TestStock::shops(bool onlyShared)
{
    QStringList names;
    // The shop names come from the first column of ShopListSql, in the order that query returns
    // them.
    for (const QVariantList &row : read(TfrmStockUpdate::ShopListSql(onlyShared), 1))
        names << row.at(0).toString();
    return names;
}

static bool hidden(DataGrid *grid, const char *field)
{
    const DataGridColumn *c = grid->findColumn(QString::fromLatin1(field));
    // A column counts as hidden when the grid has no such column or the column is not visible.
    return !c || !c->isVisible();
}

// The comparison written as one outer join per shop, as it was first specified.
static QString joinedSql(const QStringList &shops, bool onlyShared, bool hideZero)
{
    QString columns, joins, grouping;
    // Each shop n gets alias sN and column QtyN, taken from a subquery that averages that shop's
    // quantity per SKU. The join matches on product, size and colour.
    for (int n = 1; n <= shops.size(); ++n) {
        const QString s = QStringLiteral("s%1").arg(n);
        columns += QStringLiteral(", %1.Qty AS Qty%2").arg(s).arg(n);
        joins += QStringLiteral(" LEFT OUTER JOIN (SELECT ProductNO_D, Color, Spec, AVG(Qty) AS Qty FROM V_Stock WHERE "
                                "(seller_nick = %1) GROUP BY ProductNO_D, Color, Spec) %2 ON s.ProductNO_D = %2.ProductNO_D "
                                "AND s.Spec = %2.Spec AND s.Color = %2.Color")
                     .arg(Sql::quote(shops.at(n - 1)), s);
        // The shop columns are not aggregated, so they must also appear in GROUP BY.
        grouping += QStringLiteral(", %1.Qty").arg(s);
    }
    QString sql = QStringLiteral("SELECT s.ProductNO_D, s.Color, s.Spec, COUNT(*) AS Times, AVG(s.Qty) AS Qty") + columns
                  + QStringLiteral(" FROM V_Stock s") + joins + QStringLiteral(" GROUP BY s.ProductNO_D, s.Color, s.Spec")
                  + grouping;
    if (onlyShared)
        sql += QStringLiteral(" HAVING (COUNT(*) > 1)");
    if (hideZero)
        sql += onlyShared ? QStringLiteral(" AND (AVG(s.Qty) > 0)") : QStringLiteral(" HAVING (AVG(s.Qty) > 0)");
    return sql + QStringLiteral(" ORDER BY s.ProductNO_D, s.Color, s.Spec");
}

void TestStock::comparisonMatchesJoinedShops_data()
{
    QTest::addColumn<bool>("onlyShared");
    QTest::addColumn<bool>("hideZero");
    QTest::addColumn<int>("shopCount");
    QTest::addColumn<int>("rowCount");   // rows with colour and size
    // The expected counts follow from the seed. Shared and in stock leaves only S1 red L, since S1
    // red M averages 0. Adding empty rows brings in S1 red M. The "all" rows add H1 from 丙店.
    QTest::newRow("shared, in stock") << true << true << 2 << 1;
    QTest::newRow("shared, also empty") << true << false << 2 << 2;
    QTest::newRow("all, in stock") << false << true << 3 << 2;
    QTest::newRow("all") << false << false << 3 << 3;
}

void TestStock::comparisonMatchesJoinedShops()
{
    QFETCH(bool, onlyShared);
    QFETCH(bool, hideZero);
    QFETCH(int, shopCount);
    QFETCH(int, rowCount);
    const QStringList names = shops(onlyShared);
    QCOMPARE(names.size(), shopCount);
    QVERIFY(names.contains(QString::fromUtf8(ShopB)));
    // Five fixed columns come first (product, colour, spec, Times and the average Qty), followed
    // by one column per shop.
    const int columns = 5 + shopCount;
    // Rows with a NULL colour or size are dropped from both sides. The reference's equality joins
    // never match NULL, so its shop columns are empty for those rows.
    const auto complete = [](Rows rows) {
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QVariantList &r) { return r[1].isNull() || r[2].isNull(); }),
                   rows.end());
        return rows;
    };
    const Rows ours = complete(read(TfrmStockUpdate::StockSql(names, onlyShared, hideZero), columns));
    QCOMPARE(ours, complete(read(joinedSql(names, onlyShared, hideZero), columns)));
    QCOMPARE(ours.size(), rowCount);
    // S1 red L: one row at 甲店, two at O'Neil averaging 5.
    const auto s1At = std::find_if(ours.begin(), ours.end(), [](const QVariantList &r) { return r[0] == "S1" && r[2] == "L"; });
    QVERIFY(s1At != ours.end());
    const QVariantList s1 = *s1At;
    // Times is 3 because the comparison counts stock rows, including O'Neil's two listings. The
    // average is (5 + 3 + 7) / 3 = 5.
    QCOMPARE(s1.mid(0, 5), (QVariantList{"S1", "红", "L", "3", "5"}));
    QCOMPARE(s1.at(5 + names.indexOf(QString::fromUtf8(ShopA))).toDouble(), 5.0);
    QCOMPARE(s1.at(5 + names.indexOf(QString::fromUtf8(ShopB))).toDouble(), 5.0);
    // 丙店 has no S1, so its outer-joined column is NULL, not 0.
    if (shopCount == 3)
        QVERIFY(s1.at(5 + names.indexOf(QString::fromUtf8(ShopC))).isNull());
}

void TestStock::skuWithoutColourOrSizeGetsItsShopColumns()
{
    const QStringList names = shops(true);
    // Seven columns means the five fixed ones plus the two shared shops.
    const Rows rows = read(TfrmStockUpdate::StockSql(names, true, false), 7);
    const int a = 5 + names.indexOf(QString::fromUtf8(ShopA));
    const int b = 5 + names.indexOf(QString::fromUtf8(ShopB));
    bool p1 = false, p2 = false;
    for (const QVariantList &r : rows) {
        if (r[0] == "P1") {
            p1 = true;
            QVERIFY(r[1].isNull());
            // P1 has a NULL colour, yet StockSql still fills both shop columns: 4 at 甲店 and 6 at
            // O'Neil.
            QCOMPARE(r[a].toDouble(), 4.0);
            QCOMPARE(r[b].toDouble(), 6.0);
        } else if (r[0] == "P2") {
            p2 = true;
            QVERIFY(r[2].isNull());
            QCOMPARE(r[a].toDouble(), 1.0);
            QCOMPARE(r[b].toDouble(), 0.0);
        }
    }
    QVERIFY(p1 && p2);

    // A shop that shares only a SKU without colour still gets its column.
    m_fixture->exec({"INSERT INTO Product (ProductID, ProductText, Num_iid, seller_nick) VALUES (7, '裤子', '501', '丁店')",
                     "INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES ('501', 'P1', NULL, 'XL', 8)"});
    // The new shop shares only P1, whose colour is NULL, and the shared shop list must still
    // include it.
    QVERIFY(shops(true).contains("丁店"));
}

void TestStock::windowShowsOneColumnPerShop()
{
    auto *w = m_fixture->open<TfrmStockUpdate>();
    // The window opens with both boxes checked. CheckBox1 limits the rows to shared SKUs and
    // CheckBox2 hides zero averages, as the later tests show by clearing them.
    QVERIFY(w->CheckBox1->isChecked() && w->CheckBox2->isChecked());
    QVERIFY(w->AdoItem->isActive());
    // Shared and in stock: S1 red L, and P1 and P2 (no colour, no size).
    QCOMPARE(w->AdoItem->recordCount(), 3);
    QVERIFY(hidden(w->DBGrid1, "Times"));
    QCOMPARE(w->DBGrid1->column("Qty").title(), QString("平均库存"));
    QCOMPARE(w->DBGrid1->column("QTY1").title(), QString::fromUtf8(ShopB));
    QCOMPARE(w->DBGrid1->column("QTY2").title(), QString::fromUtf8(ShopA));
    // 6 is QTY2's zero-based position among the fields: five fixed columns, then QTY1 at 5.
    QCOMPARE(w->AdoItem->fieldByName("QTY2").tag, 6);
    QVERIFY(!w->AdoItem->findField("QTY3"));

    // Both boxes off: every SKU, and the third shop gets its column.
    w->CheckBox1->setChecked(false);
    w->CheckBox2->setChecked(false);
    w->bbFindClick();
    // With both boxes off, all five SKUs appear: S1 red L, S1 red M, P1, P2 and H1.
    QCOMPARE(w->AdoItem->recordCount(), 5);
    QCOMPARE(w->DBGrid1->column("QTY3").title(), QString::fromUtf8(ShopA));
    QCOMPARE(w->DBGrid1->column("QTY2").title(), QString::fromUtf8(ShopC));
    QVERIFY(w->AdoItem->locate("ProductNO_D", {"H1"}));
    QCOMPARE(w->AdoItem->fieldByName("QTY2").asFloat(), 9.0);
    // H1 exists only at 丙店, so the O'Neil column is NULL for it.
    QVERIFY(w->AdoItem->fieldByName("QTY1").isNull());
}

void TestStock::oneShopOnlyListsNothing()
{
    // Only 丙店 remains, so no SKU is shared and the default shared-only query has neither rows nor
    // shop columns.
    m_fixture->exec({"DELETE FROM Product WHERE seller_nick <> '丙店'"});
    auto *w = m_fixture->open<TfrmStockUpdate>();
    QCOMPARE(w->AdoItem->recordCount(), 0);
    QVERIFY(!w->AdoItem->findField("QTY1"));
    w->CheckBox1->setChecked(false);
    w->bbFindClick();
    // With only CheckBox1 cleared, zero rows are still hidden, which leaves H1 with its 9.
    QCOMPARE(w->AdoItem->recordCount(), 1);
    QCOMPARE(w->DBGrid1->column("QTY1").title(), QString::fromUtf8(ShopC));
}

void TestStock::shopCollectedLaterAppearsAtNextQuery()
{
    auto *w = m_fixture->open<TfrmStockUpdate>();
    QVERIFY(!w->AdoItem->findField("QTY3"));
    m_fixture->exec({"INSERT INTO Product (ProductID, ProductText, Num_iid, seller_nick) VALUES (6, '衬衫', '401', '乙店')",
                     "INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES ('401', 'S1', '红', 'L', 2)"});
    // The shop list is read again on each query, so a shop added after the window opened gets a
    // column at the next Find.
    w->bbFindClick();
    // Numbered in the shops' order: the new shop comes between the two others.
    QCOMPARE(w->DBGrid1->column("QTY2").title(), QString("乙店"));
    QCOMPARE(w->DBGrid1->column("QTY3").title(), QString::fromUtf8(ShopA));
    QVERIFY(w->AdoItem->locate("ProductNO_D;Color;Spec", {"S1", "红", "L"}));
    QCOMPARE(w->AdoItem->fieldByName("QTY2").asFloat(), 2.0);
    // Times rises from 3 to 4 with the new shop's stock row.
    QCOMPARE(w->AdoItem->fieldByName("Times").asInteger(), 4);
}

void TestStock::detailListsEveryRow()
{
    auto *w = m_fixture->open<TfrmStockItem>();
    // The detail list shows all ten seeded stock rows, one per line, without grouping.
    QCOMPARE(w->AdoItem->recordCount(), 10);
    QVERIFY(hidden(w->DBGrid1, "Num_iid"));
    QCOMPARE(w->DBGrid1->column("seller_nick").title(), QString("店铺号"));
    w->AdoItem->first();
    QCOMPARE(w->AdoItem->fieldByName("seller_nick").asString(), QString::fromUtf8(ShopB));
    QCOMPARE(w->AdoItem->fieldByName("ProductNO_D").asString(), QString("P1"));
}

void TestStock::menuCommandsMakeTheWindows()
{
    registerProductItemModules();
    // Each menu tag must yield a factory whose window is a TfrmFBase1 carrying that same tag.
    for (int tag : {805, 807}) {
        const ModuleRegistry::ChildFactory make = ModuleRegistry::childFactory(tag);
        QVERIFY(make);
        std::unique_ptr<QWidget> w(make());
        auto *list = qobject_cast<TfrmFBase1 *>(w.get());
        QVERIFY(list);
        QCOMPARE(list->Tag, tag);
    }
}

QTEST_MAIN(TestStock)
#include "tst_stock.moc"
