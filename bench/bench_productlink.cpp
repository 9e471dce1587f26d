// The order list's product commands at their largest: 10,000 listed lines
// against 100,000 products with one SKU row each, and 5,000 lines for the growth.
// Target: each command <= 3 s and 3x its floor. The floor reads the same product
// and SKU rows, one look-up per line, and writes the same values, through the
// SQLite C API with prepared statements in one transaction. Each figure is the
// least of three runs, every run from the same lines and catalogue.
#include "bench/BenchStart.h"
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "orders/Order.h"
#include "foundation/forms/ListFormBase.h"
#include <QAction>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int Products = 100000;
constexpr int Lines = 10000;

// Adds one product and one SKU row for each i in a single transaction, so the 200,000 inserts
// commit once. The SKU's Num_iid text matches its product's, which is how the SKU-based look-ups
// reach the product.
void fillProducts(Connection &conn)
{
    Transaction tx(conn);
    QSqlQuery product(conn.database()), stock(conn.database());
    // Every product gets weight 0.5, cost 30 and stock address A1, while its SKU gets address B2.
    // This lets the written StockAddr show which row supplied it.
    product.prepare(QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, Num_iid, Weight, "
                                   "CostPrice, StockAddr) VALUES (?,?,?,?,?,0.5,30,'A1')"));
    stock.prepare(QStringLiteral("INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, StockAddr) VALUES (?,?,'红','L','B2')"));
    for (int i = 1; i <= Products; ++i) {
        // For i = 1 this gives "5000001". The same text is bound into Product.Num_iid and
        // Product_Stock.Num_iid.
        const QString id = QString::number(5000000 + i);
        product.addBindValue(i);
        product.addBindValue(QStringLiteral("宝贝标题%1").arg(i));
        product.addBindValue(QStringLiteral("P%1").arg(i));
        product.addBindValue(QStringLiteral("简称%1").arg(i));
        product.addBindValue(id);
        product.exec();
        stock.addBindValue(id);
        // The SKU code "P<i>-RL" has the same form as the lines' ProductNO, so a matched line's
        // code finds exactly one SKU row.
        stock.addBindValue(QStringLiteral("P%1-RL").arg(i));
        stock.exec();
    }
    tx.commit();
}

// Lines `from` to `to`; one in ten has a title and code that no product has.
void fillLines(Connection &conn, int from, int to)
{
    Transaction tx(conn);
    QSqlQuery line(conn.database());
    // Every line is inserted with isPrint 0, so all of them pass LineSql's filter and all are
    // shown in the list.
    line.prepare(QStringLiteral("INSERT INTO [Order] (OrderNO, ProductText, ProductNO, Color, Spec, Money, ExpressCost, isPrint) "
                                "VALUES (?,?,?,'红','L',100,10,0)"));
    for (int i = from; i <= to; ++i) {
        // For i = 3, p = 3 * 7 % 100000 + 1 = 22, giving title 宝贝标题22 and code P22-RL. For i = 10,
        // p = 100010, which has no product. Since i * 7 stays below Products for i up to 10,000,
        // the matched lines all point at different products.
        const int p = i % 10 == 0 ? Products + i : i * 7 % Products + 1;
        line.addBindValue(QStringLiteral("T%1").arg(i));
        line.addBindValue(QStringLiteral("宝贝标题%1").arg(p));
        line.addBindValue(QStringLiteral("P%1-RL").arg(p));
        line.exec();
    }
    tx.commit();
}

// These are the three measured commands; main maps each to the list window's action.
enum class Command { ByTitle, ByCode, NewProducts };

// The floor reads these columns by index: 1 is the title, 2 the code, 3 the colour, 4 the spec, 5
// Money and 6 ExpressCost.
const char *const LineSql = "SELECT OrderID, ProductText, ProductNO, Color, Spec, Money, ExpressCost FROM [Order] "
                            "WHERE isPrint=0 ORDER BY OrderID";
// Each product look-up appends its own condition to these columns. The indexes are 0 ProductID, 1
// ProductNO, 2 ProductName, 3 Num_iid, 4 Weight, 5 CostPrice, 6 ProviderName and 7 StockAddr.
const char *const ProductColumns = "SELECT ProductID, ProductNO, ProductName, Num_iid, Weight, CostPrice, ProviderName, "
                                   "StockAddr FROM Product WHERE ";

// The floor of one command: per line the same look-ups, and the same values
// written, with prepared statements in one transaction. Returns the lines written.
int floorRun(sqlite3 *db, Command command, double &ms)
{
    using namespace BenchFloor;
    QElapsedTimer t;
    t.start();
    exec(db, QStringLiteral("BEGIN"));
    sqlite3_stmt *lines = prepare(db, QString::fromLatin1(LineSql));
    sqlite3_stmt *byTitle = prepare(db, QString::fromLatin1(ProductColumns) + "ProductText=?1 ORDER BY ProductID LIMIT 1");
    sqlite3_stmt *byNumIid = prepare(db, QString::fromLatin1(ProductColumns) + "Num_iid=?1 ORDER BY ProductID LIMIT 1");
    sqlite3_stmt *byCode = prepare(db, QString::fromLatin1(ProductColumns) + "ProductNO=?1 ORDER BY ProductID LIMIT 1");
    sqlite3_stmt *sku = prepare(db, QStringLiteral("SELECT ProductNO_D FROM Product_Stock WHERE Num_iid=?1 AND Color=?2 "
                                                   "AND Spec=?3 ORDER BY ID LIMIT 1"));
    sqlite3_stmt *place = prepare(db, QStringLiteral("SELECT Num_iid, StockAddr FROM Product_Stock WHERE ProductNO_D=?1 "
                                                     "ORDER BY ID LIMIT 1"));
    // This MAX is rerun after every insert, so new products get consecutive IDs. The first one is
    // Products + 1.
    sqlite3_stmt *maxId = prepare(db, QStringLiteral("SELECT MAX(ProductID) FROM Product"));
    sqlite3_stmt *insert = prepare(db, QStringLiteral("INSERT INTO Product (ProductID, ProductNO, ProductText, Unit, TypeID) "
                                                      "VALUES (?1, ?2, ?3, '件', 0)"));
    sqlite3_stmt *update = prepare(db, QStringLiteral("UPDATE [Order] SET ProductID=?1, ProductNO=?2, ProductName=?3, Weight=?4, "
                                                      "CostPrice=?5, ProviderName=?6, StockAddr=?7, Profit=?8 WHERE OrderID=?9"));
    // Counts lines updated, or products inserted for the new-products command.
    int written = 0;
    // A value of a row through the program's text type, as the engine holds it.
    const auto textOf = [](sqlite3_stmt *st, int i) {
        // The byte count is passed so the text is read with its stored length.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    };
    const auto bindText = [](sqlite3_stmt *st, int i, const QString &v) {
        // Values are trimmed before binding. SQLITE_TRANSIENT makes SQLite copy the bytes, because
        // b is destroyed when the lambda returns.
        const QByteArray b = v.trimmed().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    while (sqlite3_step(lines) == SQLITE_ROW) {
        const QString title = textOf(lines, 1), code = textOf(lines, 2);
        sqlite3_stmt *product = nullptr;
        QString newCode = code, stockAddr;
        // A product is inserted only when no product has the line's title. The insert is visible
        // to later lines in the same transaction, so a title is never added twice. With one line
        // in ten unmatched, 10,000 lines add 1,000 products. The line itself is not updated.
        if (command == Command::NewProducts) {
            bindText(byTitle, 1, title);
            if (sqlite3_step(byTitle) != SQLITE_ROW) {
                sqlite3_step(maxId);
                const qint64 id = sqlite3_column_int64(maxId, 0) + 1;
                // The reset lets the next unmatched line run the MAX again.
                sqlite3_reset(maxId);
                sqlite3_bind_int64(insert, 1, id);
                bindText(insert, 2, code);
                bindText(insert, 3, title);
                step(db, insert);
                ++written;
            }
            // byTitle is reset whether or not it matched, because a statement must be reset before
            // it can be rebound.
            sqlite3_reset(byTitle);
            continue;
        }
        // By title: the product found supplies the values and its StockAddr. The code becomes that
        // of the product's SKU with the line's colour and spec, or the product's own ProductNO
        // when no such SKU exists.
        if (command == Command::ByTitle) {
            bindText(byTitle, 1, title);
            if (sqlite3_step(byTitle) == SQLITE_ROW) {
                product = byTitle;
                newCode = textOf(product, 1);
                // Binding the column value itself keeps Num_iid with its stored type for the
                // comparison.
                sqlite3_bind_value(sku, 1, sqlite3_column_value(product, 3));
                bindText(sku, 2, textOf(lines, 3));
                bindText(sku, 3, textOf(lines, 4));
                if (sqlite3_step(sku) == SQLITE_ROW)
                    newCode = textOf(sku, 0);
                // sku is reset here because it is left out of the per-line reset list below.
                sqlite3_reset(sku);
                stockAddr = textOf(product, 7);
            }
        } else {
            // By code: the line's code is first taken as a SKU code. The SKU's trimmed address
            // then wins, and its Num_iid finds the product. Otherwise the code is tried as a
            // product's ProductNO. In both cases the line keeps its own code.
            bindText(place, 1, code);
            if (sqlite3_step(place) == SQLITE_ROW) {
                stockAddr = textOf(place, 1).trimmed();
                sqlite3_bind_value(byNumIid, 1, sqlite3_column_value(place, 0));
                if (sqlite3_step(byNumIid) == SQLITE_ROW)
                    product = byNumIid;
            } else {
                bindText(byCode, 1, code);
                if (sqlite3_step(byCode) == SQLITE_ROW)
                    product = byCode;
            }
            // The product's address is used when no SKU row matched or the SKU's address is empty.
            if (product && stockAddr.isEmpty())
                stockAddr = textOf(product, 7);
        }
        if (product) {
            const double cost = sqlite3_column_double(product, 5);
            sqlite3_bind_int64(update, 1, sqlite3_column_int64(product, 0));
            bindText(update, 2, newCode);
            bindText(update, 3, textOf(product, 2));
            sqlite3_bind_double(update, 4, sqlite3_column_double(product, 4));
            sqlite3_bind_double(update, 5, cost);
            bindText(update, 6, textOf(product, 6));
            bindText(update, 7, stockAddr);
            // Profit is Money minus cost minus postage, so here 100 - 30 - 10 = 60.
            sqlite3_bind_double(update, 8, sqlite3_column_double(lines, 5) - cost - sqlite3_column_double(lines, 6));
            sqlite3_bind_int64(update, 9, sqlite3_column_int64(lines, 0));
            step(db, update);
            ++written;
        }
        // product points at one of these statements, so all its columns are read above before the
        // resets run.
        for (sqlite3_stmt *s : {byTitle, byNumIid, byCode, place})
            sqlite3_reset(s);
    }
    for (sqlite3_stmt *s : {lines, byTitle, byNumIid, byCode, sku, place, maxId, insert, update})
        sqlite3_finalize(s);
    exec(db, QStringLiteral("COMMIT"));
    // The time covers everything from BEGIN to COMMIT.
    ms = msSince(t);
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    // Exit code 2 separates a failed start from a missed target, which returns 1.
    if (!bench.ok)
        return 2;
    Connection &conn = DM->ADOConnection1;
    // The catalogue is filled once and serves both sizes.
    fillProducts(conn);
    sqlite3 *db = BenchFloor::handleOf(conn);
    // Rows are concatenated in OrderID order, so the signature compares the written values line by
    // line.
    const QString linked = QStringLiteral("SELECT COUNT(*), TOTAL(ProductID), GROUP_CONCAT(ProductNO), TOTAL(Weight), "
                                          "TOTAL(CostPrice), TOTAL(Profit), GROUP_CONCAT(ProductName), "
                                          "GROUP_CONCAT(StockAddr) FROM (SELECT * FROM [Order] ORDER BY OrderID)");
    // The list and the floor walk the lines in different orders: the same products, numbered in another order.
    const QString added = QStringLiteral("SELECT COUNT(*), TOTAL(ProductID), GROUP_CONCAT(ProductNO), GROUP_CONCAT(ProductText) "
                                         "FROM (SELECT * FROM Product WHERE ProductID > %1 ORDER BY ProductText)")
                              .arg(Products);

    struct Measure {
        const char *name;
        Command command;
        double ms[2], floorMs[2];
    };
    Measure measures[] = {{"关联宝贝 (by title)", Command::ByTitle, {}, {}},
                          {"识别库位 (by merchant code)", Command::ByCode, {}, {}},
                          {"将新宝贝导入资料库", Command::NewProducts, {}, {}}};
    // The runs use 5,000 lines and then 10,000 lines.
    const int sizes[2] = {Lines / 2, Lines};
    bool ok = true;
    for (int s = 0; s < 2; ++s) {
        fillLines(conn, s == 0 ? 1 : sizes[0] + 1, sizes[s]);
        // Removes the products the previous pass's import added, so the catalogue is back to
        // Products rows.
        conn.exec(QStringLiteral("DELETE FROM Product WHERE ProductID > %1").arg(Products));
        auto *w = new TfrmOrder;
        w->resize(1280, 720);
        w->show();
        // Events are processed until the list's dataset is open.
        while (!w->AdoItem->isActive())
            QCoreApplication::processEvents();
        // All lines have isPrint 0, so the list must show every one of them.
        if (w->AdoItem->recordCount() != sizes[s])
            qFatal("the list shows %d lines, not %d", w->AdoItem->recordCount(), sizes[s]);
        // The columns the commands write, as they stand before each command: every
        // timed run, of the command and of its floor, starts from them.
        const QString written = QStringLiteral("SELECT ProductID, ProductNO, ProductName, Weight, CostPrice, ProviderName, "
                                               "StockAddr, Profit, OrderID FROM [Order]");
        for (Measure &m : measures) {
            QAction *command = m.command == Command::ByTitle ? w->bbGetProductID
                : m.command == Command::ByCode             ? w->N10
                                                           : w->bbInsertProduct;
            // The capture is taken when each command's turn comes. Each command therefore starts
            // from the lines as the previous command left them.
            const BenchFloor::Captured before(db, written);
            // Untimed: the lines and the catalogue as they were, and the list reread.
            const auto reset = [&](bool list) {
                BenchFloor::exec(db, QStringLiteral("BEGIN"));
                BenchFloor::writeRows(db, QStringLiteral("UPDATE [Order] SET ProductID=?1, ProductNO=?2, ProductName=?3, "
                                                         "Weight=?4, CostPrice=?5, ProviderName=?6, StockAddr=?7, "
                                                         "Profit=?8 WHERE OrderID=?9"),
                                      before);
                // Dropping the added products lets every import run find the same unmatched
                // titles.
                BenchFloor::exec(db, QStringLiteral("DELETE FROM Product WHERE ProductID > %1").arg(Products));
                BenchFloor::exec(db, QStringLiteral("COMMIT"));
                if (list) {
                    w->AdoItem->refresh();
                    // The reread's repaints and deferred work done here, not inside the command.
                    QElapsedTimer settle;
                    settle.start();
                    while (settle.elapsed() < 200)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                }
            };
            // Imports are compared through the added products sorted by title, because the two
            // sides number them differently. The other commands are compared through the updated
            // lines.
            const QString &signatureSql = m.command == Command::NewProducts ? added : linked;
            int floorWrites = 0;
            m.floorMs[s] = BenchFloor::best(3, [&] {
                reset(false);
                double ms = 0;
                // floorWrites keeps the count from the last of the three runs.
                floorWrites = floorRun(db, m.command, ms);
                return ms;
            });
            // This signature is taken after the floor's last run. Each command run that follows
            // starts with reset(true), which restores the state first.
            const QString floor = BenchFloor::signature(db, signatureSql);
            m.ms[s] = BenchFloor::best(3, [&] {
                reset(true);
                QElapsedTimer t;
                t.start();
                command->trigger();
                return BenchFloor::msSince(t);
            });
            const QString engine = BenchFloor::signature(db, signatureSql);
            // When nothing is written, matching signatures prove nothing, so a floor with zero
            // writes also fails.
            if (engine != floor || floorWrites == 0)
                qFatal("%s: the floor wrote other values than the command", m.name);
        }
        delete w;
    }
    for (const Measure &m : measures) {
        for (int s = 0; s < 2; ++s)
            ok = BenchFloor::report(qPrintable(QStringLiteral("%1, %2 lines").arg(QString::fromUtf8(m.name)).arg(sizes[s])),
                                    m.ms[s], m.floorMs[s], s == 1 ? 3000 : 0)
                && ok;
        ok = BenchFloor::reportGrowth(qPrintable(QString::fromUtf8(m.name) + QStringLiteral(" growth")), sizes[0], m.ms[0],
                                      m.floorMs[0], sizes[1], m.ms[1], m.floorMs[1])
            && ok;
    }
    // These counts describe the state after the last command of the 10,000-line pass.
    std::printf("linked lines %d, products now %d\n",
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE ProductID IS NOT NULL")).toInt(),
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Product")).toInt());
    return ok ? 0 : 1;
}
