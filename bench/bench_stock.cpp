// "多店库存同步" at its largest: 100,000 SKU stock rows of 5 shops (each shop
// lists the same 20,000 SKUs, a few missing), compared in the window's list.
// Target: the comparison (shop list, columns, list read) <= 1 s. The floor is
// the same comparison read through the SQLite C API.
#include "bench/BenchStart.h"
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "products/items/StockUpdate.h"
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Five shops of 20,000 stock rows each make the 100,000 rows compared.
constexpr int Shops = 5;
constexpr int SkusPerShop = 20000;

// Each shop gets 20000/5 = 4,000 products of five stock rows; Num_iid is the shop's number
// followed by the item padded to seven digits, so shop 2, item 42 gives "20000042", and ProductID
// counts on across shops so it stays unique.
void fill(Connection &conn)
{
    // All 100,000 stock rows and 20,000 products are inserted in one transaction, committed at the
    // end.
    Transaction tx(conn);
    QSqlQuery product(conn.database()), stock(conn.database());
    product.prepare(QStringLiteral("INSERT INTO Product (ProductID, ProductText, Num_iid, seller_nick) VALUES (?,?,?,?)"));
    stock.prepare(QStringLiteral("INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES (?,?,?,?,?)"));
    int id = 0;
    for (int s = 0; s < Shops; ++s) {
        const QString shop = QStringLiteral("店铺%1").arg(s + 1);
        for (int item = 0; item < SkusPerShop / 5; ++item) {
            const QString numIid = QStringLiteral("%1%2").arg(s + 1).arg(item, 7, 10, QLatin1Char('0'));
            // Values are bound by position, so their order must match the placeholders in the
            // prepared statement.
            product.addBindValue(++id);
            product.addBindValue(QStringLiteral("宝贝%1").arg(item));
            product.addBindValue(numIid);
            product.addBindValue(shop);
            product.exec();
            for (int sku = 0; sku < 5; ++sku) {
                stock.addBindValue(numIid);
                stock.addBindValue(QStringLiteral("P%1").arg(item));
                stock.addBindValue(sku % 2 ? QStringLiteral("红") : QStringLiteral("蓝"));
                stock.addBindValue(QStringLiteral("S%1").arg(sku));
                stock.addBindValue((item + sku + s) % 7);
                stock.exec();
            }
        }
    }
    tx.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    Connection &conn = DM->ADOConnection1;
    fill(conn);
    // The raw SQLite handle of the same connection is what the floor reads through.
    sqlite3 *db = BenchFloor::handleOf(conn);

    QElapsedTimer t;
    auto *w = new TfrmStockUpdate;
    w->resize(1280, 720);
    w->show();
    w->FormActivate();
    // Round 0 ticks CheckBox1 for the shared-only comparison, round 1 compares everything.
    for (int round = 0; round < 2; ++round) {
        const bool shared = round == 0;
        w->CheckBox1->setChecked(shared);
        t.start();
        // Only bbFindClick is timed for the window's figure.
        w->bbFindClick();
        const double ms = t.nsecsElapsed() / 1e6;
        t.restart();
        // The floor runs the window's own shop list statement, then its stock statement for all
        // five shops, with the same shared setting.
        BenchFloor::floorRun(db, TfrmStockUpdate::ShopListSql(shared));
        QStringList shops;
        for (int s = 1; s <= Shops; ++s)
            shops << QStringLiteral("店铺%1").arg(s);
        const int rows = BenchFloor::floorRun(db, TfrmStockUpdate::StockSql(shops, shared, true));
        const double floor = t.nsecsElapsed() / 1e6;
        // Row and field counts come from the window's list, the last count from the floor, so a
        // mismatch shows beside the times.
        std::printf("comparison%-16s %8.1f ms  floor %8.1f ms  (target <= 1000)  %d rows, %d fields, floor %d rows\n",
                    shared ? " (shared only)" : " (all)", ms, floor, w->AdoItem->recordCount(), w->AdoItem->fieldCount(),
                    rows);
    }
    delete w;
    return 0;
}
