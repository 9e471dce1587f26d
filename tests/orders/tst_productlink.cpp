/*
 * Tests the order window's product commands against a small catalogue that is rebuilt for each
 * test. The commands are linking by title, linking by code, the API-run link, the link after a
 * collection, and importing new titles as products. Each test adds order lines with insertLine and
 * opens the window with open(), then triggers one command. It checks the result with column, which
 * reads the table directly, and sometimes also checks the window's list dataset. init and cleanup
 * replace the module opener and register module 522, and they must undo both so that later tests
 * start clean.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "platform/db/DbError.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QtTest>
#include <memory>

// The order list's product commands on a small catalogue: two shirts of one
// title (the lower ProductID wins), trousers without a short name, a product
// with neither title nor code, and the shirt's colour/size variants.
class TestProductLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linkLine_data();
    void linkLine();
    void emptyCatalogueChangesNothing();
    void collectedLinesAreLinkedAfterARun();
    void failedWriteLeavesEveryLineUnchanged();
    void newTitlesBecomeProducts();
    void knownTitlesAddNothing();

private:
    int insertLine(const QVariantMap &values);
    QVariant column(int orderID, const char *name);
    TfrmOrder *open();
    std::unique_ptr<WindowFixture> m_fixture;
    QList<int> m_opened;
};

void TestProductLink::init()
{
    // A new fixture per test gives every test the same catalogue and an empty order table.
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    // Products 1 and 3 share a title. Only Num_iid 101 has stock variants: one with no place, and
    // one with a NULL Spec.
    m_fixture->exec({
        "INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, Num_iid, Weight, CostPrice, ProviderName, StockAddr) VALUES "
        "(1, '衬衫', 'C1', '衬', '101', 0.5, 60, '甲厂', 'A1'),"
        "(3, '衬衫', 'C3', '衫三', '103', 9, 1, '丙厂', 'C9'),"
        "(2, '裤子', 'K1', '', '102', 0.8, 40, '乙厂', 'B1'),"
        "(4, '', '', '空', '104', 1, 1, '空厂', 'Z')",
        "INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, StockAddr) VALUES "
        "('101', 'C1-R-L', '红', 'L', 'S-RL'), ('101', 'C1-B-M', '蓝', 'M', ''), ('101', 'C1-R', '红', NULL, 'S-R')",
        "INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, '01', '服装', 0), (2, '0101', '上衣', 1)",
    });
    m_opened.clear();
    // Records the opened module tags instead of opening windows, so tests can assert which module
    // an import asked for.
    ModuleRegistry::setOpener([this](int tag) { m_opened << tag; });
    ModuleRegistry::registerMdiChild(522, [] { return new QWidget; });
}

void TestProductLink::cleanup()
{
    // The fixture goes first, then the opener and module 522 are undone, so the next init starts
    // without them.
    m_fixture.reset();
    ModuleRegistry::setOpener({});
    ModuleRegistry::unregister(522);
}

int TestProductLink::insertLine(const QVariantMap &values)
{
    // The counter lives across every test in the run, so OrderNO stays unique; for example, the
    // third call gives "T00003" (width 5, base 10, zero-padded).
    static int n = 0;
    // Money 100 and ExpressCost 10 are the defaults behind the expected profits: shirt 100 − 60 −
    // 10 = 30, trousers 100 − 40 − 10 = 50.
    QVariantMap v{{"OrderNO", QStringLiteral("T%1").arg(++n, 5, 10, QLatin1Char('0'))}, {"Money", 100}, {"ExpressCost", 10}, {"IsGet", 0}, {"isPrint", 0}};
    // The caller's values override these defaults key by key.
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    QStringList marks;
    QVariantMap bound;
    // A QVariantMap iterates in key order, the same order keys() returns, so each column lines up
    // with its named placeholder.
    for (auto it = v.begin(); it != v.end(); ++it) {
        marks << QLatin1Char(':') + it.key();
        bound.insert(QLatin1Char(':') + it.key(), it.value());
    }
    auto &c = DM->ADOConnection1;
    c.exec(QStringLiteral("INSERT INTO [Order] (%1) VALUES (%2)").arg(v.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           bound);
    // Assumes the largest OrderID is the row just inserted.
    return c.scalar(QStringLiteral("SELECT MAX(OrderID) FROM [Order]")).toInt();
}

QVariant TestProductLink::column(int orderID, const char *name)
{
    // Both the column name and the id are spliced into the SQL, so name must be a plain column
    // name.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT [%1] FROM [Order] WHERE OrderID=%2").arg(QString::fromLatin1(name)).arg(orderID));
}

TfrmOrder *TestProductLink::open()
{
    auto *w = m_fixture->open<TfrmOrder>();
    // Returns null when the list is not open within 5 s, so callers fail on QVERIFY instead of
    // using an unopened dataset.
    if (!QTest::qWaitFor([w] { return w->AdoItem->isActive(); }, 5000))
        return nullptr;
    return w;
}

void TestProductLink::linkLine_data()
{
    QTest::addColumn<QString>("command");   // title, api (title after an API run), code
    QTest::addColumn<QVariantMap>("line");
    QTest::addColumn<QVariantMap>("expected");   // an empty map: the line stays as it was

    // Product 1, the lower ProductID of the two shirts, supplies the values; its Profit is 30.
    const QVariantMap shirt{{"ProductID", 1}, {"ProductName", "衬"}, {"Weight", 0.5}, {"CostPrice", 60},
                            {"ProviderName", "甲厂"}, {"StockAddr", "A1"}, {"Profit", 30}};
    // Takes the base map by value, so each row gets its own copy with the extra keys overriding.
    auto with = [](QVariantMap m, const QVariantMap &more) {
        m.insert(more);
        return m;
    };
    // The title matches after trimming, and colour plus size choose the variant's code over the
    // line's "x".
    QTest::newRow("title, variant of colour and size")
        << "title" << QVariantMap{{"ProductText", " 衬衫 "}, {"Color", "红"}, {"Spec", "L"}, {"ProductNO", "x"}}
        << with(shirt, {{"ProductNO", "C1-R-L"}});
    // The trailing space in the colour is ignored; the expected code is C1-R-L even though a
    // size-less C1-R variant exists.
    QTest::newRow("title, colour only") << "title" << QVariantMap{{"ProductText", "衬衫"}, {"Color", "红 "}}
                                        << with(shirt, {{"ProductNO", "C1-R-L"}});
    QTest::newRow("title, no such variant: product code")
        << "title" << QVariantMap{{"ProductText", "衬衫"}, {"Color", "绿"}, {"Spec", "L"}} << with(shirt, {{"ProductNO", "C1"}});
    // The third argument, true, is the API-run case, where the collected code is kept.
    QTest::newRow("title after an API run keeps the collected code")
        << "api" << QVariantMap{{"ProductText", "衬衫"}, {"Color", "红"}, {"Spec", "L"}, {"ProductNO", "collected"}}
        << with(shirt, {{"ProductNO", "collected"}});
    // Trousers have an empty short name, so the line's own name stays; Profit is 50.
    QTest::newRow("title, empty short name keeps the line's")
        << "title" << QVariantMap{{"ProductText", "裤子"}, {"ProductName", "原名"}}
        << QVariantMap{{"ProductID", 2}, {"ProductNO", "K1"}, {"ProductName", "原名"}, {"CostPrice", 40}, {"Profit", 50}};
    QTest::newRow("title unknown") << "title" << QVariantMap{{"ProductText", "帽子"}} << QVariantMap{};
    QTest::newRow("title blank") << "title" << QVariantMap{{"ProductText", "  "}, {"ProductNO", "x"}} << QVariantMap{};
    // Linking by a variant's code takes that variant's stock place, S-RL, instead of the product's
    // A1.
    QTest::newRow("code of a variant: its stock place")
        << "code" << QVariantMap{{"ProductNO", "C1-R-L"}, {"ProductName", "原名"}}
        << with(shirt, {{"ProductNO", "C1-R-L"}, {"StockAddr", "S-RL"}});
    // The leading space is still matched, and the line keeps the code as typed; the variant has no
    // place, so the product's A1 is used.
    QTest::newRow("code of a variant without place: the product's")
        << "code" << QVariantMap{{"ProductNO", " C1-B-M"}} << with(shirt, {{"ProductNO", " C1-B-M"}});
    // Unlike the title command, linking by code writes the empty short name over the line's own.
    QTest::newRow("product code, empty short name blanks the line's")
        << "code" << QVariantMap{{"ProductNO", "K1 "}, {"ProductName", "原名"}}
        << QVariantMap{{"ProductID", 2}, {"ProductNO", "K1 "}, {"ProductName", ""}, {"StockAddr", "B1"}, {"Profit", 50}};
    QTest::newRow("code blank") << "code" << QVariantMap{{"ProductNO", " "}} << QVariantMap{};
    QTest::newRow("code unknown") << "code" << QVariantMap{{"ProductNO", "nope"}} << QVariantMap{};
}

void TestProductLink::linkLine()
{
    QFETCH(QString, command);
    QFETCH(QVariantMap, line);
    QFETCH(QVariantMap, expected);
    const int id = insertLine(line);
    TfrmOrder *w = open();
    QVERIFY(w);
    if (command == "code")
        w->N10->trigger();
    else if (command == "api")
        w->LinkOrderProducts(*w->AdoItem, false, true);
    else
        w->bbGetProductID->trigger();
    // An empty expected map means nothing was linked: ProductID and Profit stay NULL, and
    // ProductNO is whatever the line held.
    if (expected.isEmpty()) {
        QVERIFY(column(id, "ProductID").isNull());
        QVERIFY(column(id, "Profit").isNull());
        QCOMPARE(column(id, "ProductNO").toString(), line.value("ProductNO").toString());
        return;
    }
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(column(id, it.key().toLatin1().constData()).toString(), it.value().toString());
    // The list shows what was written.
    QVERIFY(w->AdoItem->locate("OrderID", {id}));
    QCOMPARE(w->AdoItem->fieldByName("ProductID").asInteger(), expected.value("ProductID").toLongLong());
}

void TestProductLink::emptyCatalogueChangesNothing()
{
    m_fixture->exec({"DELETE FROM Product"});
    const int id = insertLine({{"ProductText", "衬衫"}, {"ProductNO", "C1-R-L"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    // IsGet is set after the list was read, as a collection run would set it, so
    // LinkCollectedProducts treats the line as collected.
    m_fixture->exec({QStringLiteral("UPDATE [Order] SET IsGet=1 WHERE OrderID=%1").arg(id)});
    w->bbGetProductID->trigger();
    w->N10->trigger();
    w->LinkCollectedProducts(false);
    QVERIFY(column(id, "ProductID").isNull());
    QVERIFY(column(id, "StockAddr").isNull());
}

void TestProductLink::collectedLinesAreLinkedAfterARun()
{
    const int fresh = insertLine({{"ProductText", "衬衫"}, {"Color", "红"}, {"Spec", "L"}});
    // Not ticked, but marked isRepeat with code K1; the run links it by code.
    const int again = insertLine({{"ProductText", "裤子"}, {"ProductNO", "K1"}, {"isRepeat", 1}});
    // Neither ticked nor repeated, so the run leaves it unlinked.
    const int old = insertLine({{"ProductText", "衬衫"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    // Ticked by the run after the list was read (reading the list unticks it).
    m_fixture->exec({QStringLiteral("UPDATE [Order] SET IsGet=1 WHERE OrderID=%1").arg(fresh)});
    // The member is a callable; checks that it is set before calling it.
    QVERIFY(w->LinkCollectedProducts);
    w->LinkCollectedProducts(false);
    QCOMPARE(column(fresh, "ProductNO").toString(), QString("C1-R-L"));
    // Then by code: the variant's stock place.
    QCOMPARE(column(fresh, "StockAddr").toString(), QString("S-RL"));
    QCOMPARE(column(again, "ProductID").toInt(), 2);
    QVERIFY(column(old, "ProductID").isNull());
    // The run must leave its work query closed.
    QVERIFY(!w->ADOQuery1->isActive());
}

void TestProductLink::failedWriteLeavesEveryLineUnchanged()
{
    const int first = insertLine({{"ProductText", "衬衫"}});
    const int second = insertLine({{"ProductText", "裤子"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    // The trigger aborts only updates of the second line, so the write fails partway through the
    // list.
    m_fixture->exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON [Order] WHEN NEW.OrderID = %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(second)});
    QVERIFY(w->AdoItem->locate("OrderID", {second}));
    QVERIFY_THROWS_EXCEPTION(DbError, w->LinkOrderProducts(*w->AdoItem, false, false));
    // The first line's link was not kept either: the failed write changes no line.
    QVERIFY(column(first, "ProductID").isNull());
    // The list is reread and keeps its place.
    QVERIFY(w->AdoItem->locate("OrderID", {first}));
    QVERIFY(w->AdoItem->fieldByName("ProductID").isNull());
    // After the failure the list is reread, positioned on the first line again, and its controls
    // are re-enabled.
    QVERIFY(!w->AdoItem->controlsDisabled());
}

void TestProductLink::newTitlesBecomeProducts()
{
    // Titles are trimmed, so this line and the next make a single product, which takes the trimmed
    // code N1 from this line.
    insertLine({{"ProductText", " 新品 "}, {"ProductNO", " N1 "}});
    insertLine({{"ProductText", "新品"}, {"ProductNO", "N2"}});
    // A quote in the title must reach the table intact.
    insertLine({{"ProductText", "O'Brien"}});
    insertLine({{"ProductText", "衬衫"}});
    // A blank title creates nothing.
    insertLine({{"ProductText", " "}});
    TfrmOrder *w = open();
    QVERIFY(w);
    w->bbInsertProduct->trigger();
    auto &c = DM->ADOConnection1;
    // The four existing products plus two new ones.
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM Product").toInt(), 6);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM Product WHERE ProductText='新品' AND ProductNO='N1' AND Unit='件' AND TypeID=2").toInt(), 1);
    QCOMPARE(c.scalar("SELECT ProductID FROM Product WHERE ProductText='O''Brien'").toInt(), 6);
    // A successful import asks the opener for module 522 exactly once.
    QCOMPARE(m_opened, QList<int>{522});
}

void TestProductLink::knownTitlesAddNothing()
{
    insertLine({{"ProductText", "衬衫"}});
    insertLine({{"ProductText", "裤子 "}});
    TfrmOrder *w = open();
    QVERIFY(w);
    // Returns false when every title in the list is already known; "裤子 " matches after trimming.
    QVERIFY(!w->InsertNewProducts());
    // Answers the next dialog with Ok and records its text.
    ScriptedDialogs dialogs(Dialogs::Ok);
    w->bbInsertProduct->trigger();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 4);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(dialogs.lastText(), QStringLiteral("列表中的宝贝在产品资料中都已存在，没有新宝贝可导入！"));
}

QTEST_MAIN(TestProductLink)
#include "tst_productlink.moc"
