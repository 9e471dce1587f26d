// The order list's product commands at their largest: 10,000 listed lines
// against 100,000 products with one SKU row each. Target: each command <= 3 s.
// The floor reads the same product and SKU rows, one look-up per line, through
// the SQLite C API with prepared statements.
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

void fill(Connection &conn)
{
    Transaction tx(conn);
    QSqlQuery product(conn.database()), stock(conn.database()), line(conn.database());
    product.prepare(QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, Num_iid, Weight, "
                                   "CostPrice, StockAddr) VALUES (?,?,?,?,?,0.5,30,'A1')"));
    stock.prepare(QStringLiteral("INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, StockAddr) VALUES (?,?,'红','L','B2')"));
    for (int i = 1; i <= Products; ++i) {
        const QString id = QString::number(5000000 + i);
        product.addBindValue(i);
        product.addBindValue(QStringLiteral("宝贝标题%1").arg(i));
        product.addBindValue(QStringLiteral("P%1").arg(i));
        product.addBindValue(QStringLiteral("简称%1").arg(i));
        product.addBindValue(id);
        product.exec();
        stock.addBindValue(id);
        stock.addBindValue(QStringLiteral("P%1-RL").arg(i));
        stock.exec();
    }
    line.prepare(QStringLiteral("INSERT INTO [Order] (OrderNO, ProductText, ProductNO, Color, Spec, Money, ExpressCost, isPrint) "
                                "VALUES (?,?,?,'红','L',100,10,0)"));
    for (int i = 1; i <= Lines; ++i) {
        // One line in ten has a title and code that no product has.
        const int p = i % 10 == 0 ? Products + i : i * 7 % Products + 1;
        line.addBindValue(QStringLiteral("T%1").arg(i));
        line.addBindValue(QStringLiteral("宝贝标题%1").arg(p));
        line.addBindValue(QStringLiteral("P%1-RL").arg(p));
        line.exec();
    }
    tx.commit();
}

// Per line: the product by title and its SKU, or the SKU by code and its product.
double floorMs(sqlite3 *db, bool byTitle)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *lines = nullptr, *first = nullptr, *second = nullptr;
    sqlite3_prepare_v2(db, "SELECT ProductText, ProductNO FROM [Order] WHERE isPrint=0", -1, &lines, nullptr);
    sqlite3_prepare_v2(db, byTitle ? "SELECT ProductID, Num_iid, CostPrice FROM Product WHERE ProductText=?1 ORDER BY ProductID LIMIT 1"
                                   : "SELECT Num_iid, StockAddr FROM Product_Stock WHERE ProductNO_D=?1 ORDER BY ID LIMIT 1",
                       -1, &first, nullptr);
    sqlite3_prepare_v2(db, byTitle ? "SELECT ProductNO_D FROM Product_Stock WHERE Num_iid=?1 AND Color='红' AND Spec='L' ORDER BY ID LIMIT 1"
                                   : "SELECT ProductID, CostPrice FROM Product WHERE Num_iid=?1 ORDER BY ProductID LIMIT 1",
                       -1, &second, nullptr);
    volatile qint64 sink = 0;
    while (sqlite3_step(lines) == SQLITE_ROW) {
        sqlite3_bind_text(first, 1, reinterpret_cast<const char *>(sqlite3_column_text(lines, byTitle ? 0 : 1)), -1,
                          SQLITE_TRANSIENT);
        if (sqlite3_step(first) == SQLITE_ROW) {
            sqlite3_bind_text(second, 1, reinterpret_cast<const char *>(sqlite3_column_text(first, byTitle ? 1 : 0)), -1,
                              SQLITE_TRANSIENT);
            if (sqlite3_step(second) == SQLITE_ROW)
                sink = sink + sqlite3_column_bytes(second, 0);
            sqlite3_reset(second);
        }
        sqlite3_reset(first);
    }
    for (sqlite3_stmt *s : {lines, first, second})
        sqlite3_finalize(s);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    Connection &conn = DM->ADOConnection1;
    fill(conn);
    sqlite3 *db = BenchFloor::handleOf(conn);

    auto *w = new TfrmOrder;
    w->resize(1280, 720);
    w->show();
    while (!w->AdoItem->isActive())
        QCoreApplication::processEvents();
    const int listed = w->AdoItem->recordCount();
    QElapsedTimer t;
    const auto report = [&](const char *name, QAction *command, double floor) {
        t.start();
        command->trigger();
        std::printf("%-34s %8.1f ms  floor %8.1f ms  (target <= 3000)  %d lines\n", name, t.nsecsElapsed() / 1e6, floor,
                    listed);
    };
    report("关联宝贝 (by title)", w->bbGetProductID, floorMs(db, true));
    report("识别库位 (by merchant code)", w->N10, floorMs(db, false));
    report("将新宝贝导入资料库", w->bbInsertProduct, floorMs(db, true));
    std::printf("linked lines %d, products now %d\n",
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE ProductID IS NOT NULL")).toInt(),
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Product")).toInt());
    delete w;
    return 0;
}
