// The product window at its largest: 100,000 products under one type, each
// with three SKU stock rows, the first 200 with a 500 x 500 JPEG picture (about
// 60 KB). Measured: open and first paint, a search, a row move with the SKU
// panel and the pictures shown, and the mnemonic fill of every product. Beside
// each figure the floor: the same rows read through the SQLite C API (for the
// mnemonic fill also the same mnemonics computed and written).
// Targets: open <= 1 s, search <= 0.5 s, row move <= 10 ms, mnemonic fill <= 3 s
// and 3x its floor, growing linearly.
#include "bench/BenchStart.h"
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "products/Product.h"
#include "products/ProductData.h"
#include "platform/db/Connection.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTabWidget>
#include <cstdio>

using BenchFloor::floorRun;

namespace {

constexpr int Rows = 100000;
// The first 200 products have a ListNO and a picture. The row-move test covers exactly these
// products.
constexpr int WithPictures = 200;

QByteArray jpeg()
{
    // Noise keeps the JPEG near the size of a real item photo.
    QImage image(500, 500, QImage::Format_RGB32);
    // The fixed seed 7 produces the same picture bytes on every run. JPEG quality 35 is set in the
    // save call below.
    QRandomGenerator rng(7);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            image.setPixel(x, y, qRgb((x + int(rng.bounded(60))) & 255, (y + int(rng.bounded(60))) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 35);
    return bytes;
}

void fill(Connection &conn, const QByteArray &picture)
{
    Transaction tx(conn);
    // Two types are inserted, with type 2 a child of type 1. Every product is placed under type 2.
    conn.exec(QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES "
                             "(1, 'A', '服装', 0), (2, 'A1', '上衣', 1)"));
    QSqlQuery p(conn.database());
    p.prepare(QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID, ProviderName, Price, kcQty, "
                             "Unit, Num_iid, ListNO, Recoll) VALUES (?,?,?,2,?,?,?,'件',?,?,?)"));
    QSqlQuery s(conn.database());
    s.prepare(QStringLiteral("INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES (?,?,?,?,?)"));
    QSqlQuery pic(conn.database());
    pic.prepare(QStringLiteral("INSERT INTO Product_Pic (ListNO, Pic) VALUES (?,?)"));
    static const char *const colours[] = {"红色", "白色", "黑色"};
    for (int i = 1; i <= Rows; ++i) {
        // For i = 12 the code is HY000012. The code is also bound into Recoll, so every product
        // starts with a mnemonic, and the fill test clears them before filling.
        const QString code = QStringLiteral("HY%1").arg(i, 6, 10, QLatin1Char('0'));
        // Values from 40000000001 upward exceed 32 bits, which is why the literal is written as
        // long long.
        const QString numIid = QString::number(40000000000LL + i);
        // For i = 7 this gives 202601010007, which links the product to its Product_Pic row.
        // Products past 200 get a NULL ListNO.
        const QString listNO = i <= WithPictures ? QStringLiteral("20260101%1").arg(i, 4, 10, QLatin1Char('0')) : QString();
        p.addBindValue(i);
        p.addBindValue(QStringLiteral("夏季新款纯棉短袖T恤 第%1款").arg(i));
        p.addBindValue(code);
        p.addBindValue(QStringLiteral("广州服装厂"));
        p.addBindValue(double(i % 300) + 0.5);
        p.addBindValue(double(i % 50));
        p.addBindValue(numIid);
        p.addBindValue(listNO.isEmpty() ? QVariant() : QVariant(listNO));
        p.addBindValue(code);
        if (!p.exec())
            qFatal("product insert failed");
        // The three SKU rows all have spec XL and quantities 1, 2 and 3. All pass the panel's
        // Qty>0 filter, so the check near the end expects 3 rows.
        for (int k = 0; k < 3; ++k) {
            s.addBindValue(numIid);
            s.addBindValue(code + QLatin1Char('-') + QString::number(k));
            s.addBindValue(QString::fromUtf8(colours[k]));
            s.addBindValue(QStringLiteral("XL"));
            s.addBindValue(double(k + 1));
            if (!s.exec())
                qFatal("stock insert failed");
        }
        if (!listNO.isEmpty()) {
            pic.addBindValue(listNO);
            pic.addBindValue(picture);
            if (!pic.exec())
                qFatal("picture insert failed");
        }
    }
    tx.commit();
}

double msSince(const QElapsedTimer &t)
{
    // Converts nanoseconds to fractional milliseconds.
    return t.nsecsElapsed() / 1e6;
}

void print(const char *name, double ms, double floorMs, double targetMs)
{
    std::printf("%-34s %9.2f ms  floor %8.2f ms  target <= %7.1f ms  %s\n", name, ms, floorMs, targetMs,
                ms <= targetMs ? "ok" : "OVER");
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    // One picture is built and stored in all 200 picture rows.
    const QByteArray picture = jpeg();
    std::printf("picture: 500 x 500 JPEG, %lld bytes\n", static_cast<long long>(picture.size()));
    Connection &conn = DM->ADOConnection1;
    fill(conn, picture);
    sqlite3 *db = BenchFloor::handleOf(conn);

    // Open and first paint.
    QElapsedTimer t;
    t.start();
    auto *w = new TfrmProduct;
    w->resize(1200, 800);
    w->show();
    w->FormActivate();
    w->repaint();
    QCoreApplication::processEvents();
    // The time includes showing, activating, repainting and the first event pass.
    const double openMs = msSince(t);
    const int shown = w->AdoItem->recordCount();
    t.restart();
    floorRun(db, ProductData::TypeListSql(QStringLiteral("2")));
    print("open and first paint", openMs, msSince(t), 1000);

    // Search.
    FindWhere = QStringLiteral("Where ProductNO LIKE '%12%'");
    const QString searchSql = ProductData::SearchListSql(FindWhere);
    t.restart();
    w->FListSQL = searchSql;
    w->RefreshData();
    w->repaint();
    const double searchMs = msSince(t);
    const int found = w->AdoItem->recordCount();
    t.restart();
    // The floor's row count is compared with the window's count in the exit code.
    const int foundFloor = floorRun(db, searchSql);
    print("search", searchMs, msSince(t), 500);

    // Row moves over products with pictures, the detail page showing.
    w->FListSQL = ProductData::TypeListSql(QStringLiteral("2"));
    w->RefreshData();
    // Showing page 1 makes each row move load the SKU panel and the picture.
    w->PageControl1->setCurrentIndex(1);
    w->AdoItem->first();
    QCoreApplication::processEvents();
    t.restart();
    // The row is moved 199 times from the first row, and the average time per move is taken.
    for (int i = 1; i < WithPictures; ++i)
        w->AdoItem->next();
    const double moveMs = msSince(t) / (WithPictures - 1);
    t.restart();
    // For each move, the floor reads the SKU rows with Qty>0 and the picture of products 2 to 200.
    for (int i = 2; i <= WithPictures; ++i) {
        const QString numIid = QString::number(40000000000LL + i);
        floorRun(db, QStringLiteral("SELECT * FROM Product_Stock WHERE (Num_iid = '%1') AND Qty>0 ORDER BY Color, Spec, ProductNO_D").arg(numIid));
        floorRun(db, QStringLiteral("SELECT * FROM Product_Pic WHERE ListNO='20260101%1' Order By ID").arg(i, 4, 10, QLatin1Char('0')));
    }
    print("row move with SKU panel and picture", moveMs, msSince(t) / (WithPictures - 1), 10);
    // Checked on the last row moved to: a picture is shown and the SKU panel lists three rows.
    const bool pictureShown = !w->Picture1.isNull() && w->ADOStcok->recordCount() == 3;

    // Mnemonic fill of half the products and of every product. The floor reads
    // the same rows, computes the same mnemonics and writes them with one
    // prepared statement in one transaction.
    const QString written = QStringLiteral("SELECT COUNT(Recoll), GROUP_CONCAT(Recoll) FROM (SELECT Recoll FROM Product ORDER BY ProductID)");
    const auto floorFill = [&] {
        t.restart();
        BenchFloor::exec(db, QStringLiteral("BEGIN"));
        // Only rows with a NULL or empty Recoll are read, the same rows the fill handles. A row
        // whose mnemonic comes out empty is skipped and stays as it was.
        sqlite3_stmt *rows = BenchFloor::prepare(db, QStringLiteral("SELECT ProductID, ProductNO FROM Product WHERE (IFNULL(Recoll, '') = '')"));
        sqlite3_stmt *update = BenchFloor::prepare(db, QStringLiteral("UPDATE Product SET Recoll = ?1 WHERE ProductID = ?2"));
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const QByteArray recoll = ProductData::Mnemonic(*DM, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1)),
                                                                                   sqlite3_column_bytes(rows, 1)))
                                          .toUtf8();
            if (recoll.isEmpty())
                continue;
            // SQLITE_STATIC is used because recoll lives until the step below. The next row binds
            // its own bytes before stepping again.
            sqlite3_bind_text(update, 1, recoll.constData(), int(recoll.size()), SQLITE_STATIC);
            sqlite3_bind_int64(update, 2, sqlite3_column_int64(rows, 0));
            BenchFloor::step(db, update);
        }
        sqlite3_finalize(rows);
        sqlite3_finalize(update);
        BenchFloor::exec(db, QStringLiteral("COMMIT"));
        return msSince(t);
    };
    double fillMs[2], fillFloorMs[2];
    int filled = 0;
    const int fillSizes[2] = {Rows / 2, Rows};
    bool fillOk = true;
    for (int i = 0; i < 2; ++i) {
        // Only the first N products are cleared. The rest keep the mnemonics already written, so
        // the fill has N rows of work in each pass.
        const QString reset = QStringLiteral("UPDATE Product SET Recoll = NULL WHERE ProductID <= %1").arg(fillSizes[i]);
        conn.exec(reset);
        t.restart();
        filled = ProductData::FillMnemonics(*DM);
        fillMs[i] = msSince(t);
        // The engine's result is recorded before the rows are cleared again for the floor.
        const QString engine = BenchFloor::signature(db, written);
        conn.exec(reset);
        fillFloorMs[i] = floorFill();
        if (BenchFloor::signature(db, written) != engine)
            qFatal("the floor wrote other mnemonics than the fill");
    }
    for (int i = 0; i < 2; ++i)
        fillOk = BenchFloor::report(qPrintable(QStringLiteral("mnemonic fill, %1 products").arg(fillSizes[i])), fillMs[i],
                                    fillFloorMs[i], i == 1 ? 3000 : 0)
            && fillOk;
    fillOk = BenchFloor::reportGrowth("mnemonic fill growth", fillSizes[0], fillMs[0], fillFloorMs[0], fillSizes[1],
                                      fillMs[1], fillFloorMs[1])
        && fillOk;

    std::printf("rows: listed %d of %d, found %d (floor %d), filled %d, picture shown %s\n", shown, Rows, found,
                foundFloor, filled, pictureShown ? "yes" : "no");
    delete w;
    // filled comes from the last pass, which cleared every product, so it must equal Rows.
    return shown == Rows && found == foundFloor && filled == Rows && pictureShown && fillOk ? 0 : 1;
}
