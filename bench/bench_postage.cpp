// Postage and the express choice at scale.
// 1. CalcPostage from the run's rule cache of 50 rules: at least 100,000
//    calculations per second (filling the cache counted once). Floor: the same
//    calls doing only the area test over the 50 rules.
// 2. The express choice over 100,000 lines (50,000 orders), half recommended by
//    postage, in one transaction: at most 3 s. Floor: the SQLite C API reading
//    the same lines.
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "foundation/Postage.h"
#include "orders/postage/ExpressChoice.h"
#include "platform/db/Connection.h"
#include "tests/support/ProgramFolder.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Calculations = 200000;
constexpr int Orders = 50000;

const QStringList Provinces{QStringLiteral("广东省"), QStringLiteral("浙江省"), QStringLiteral("内蒙古自治区"),
                            QStringLiteral("北京"), QStringLiteral("新疆维吾尔自治区"), QStringLiteral("上海")};

void seed(sqlite3 *db, Connection &c)
{
    Transaction t(c);
    const QStringList areas{QStringLiteral("广东,广西,福建"), QStringLiteral("浙江,江苏,上海"), QStringLiteral("北京,天津,河北"),
                            QStringLiteral("内蒙,新疆,西藏"), QStringLiteral("广东,浙江,北京,上海")};
    for (int i = 1; i <= 50; ++i)
        c.exec(QStringLiteral("INSERT INTO Postage (Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX, ExceptArea) "
                              "VALUES (:s, :o, :e, 1, 0.5, :p, :px, :x)"),
               {{":s", areas.at(i % areas.size())}, {":o", i % 7}, {":e", QStringLiteral("快递%1").arg(i)},
                {":p", 8 + i % 9}, {":px", 1 + i % 4}, {":x", i % 5 == 0 ? QVariant(QStringLiteral("西藏")) : QVariant()}});
    const char *flags[] = {"让系统推荐", "圆通", "让系统推荐", "申通", "让系统推荐", "中通"};
    for (int f = 0; f < 6; ++f)
        c.exec(QStringLiteral("INSERT INTO ChooseExpress (SellTag, SerialNo, Express) VALUES (:f, :f, :e)"),
               {{":f", f}, {":e", QString::fromUtf8(flags[f])}});
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO [Order] (OrderNO, ListNO, SellTag, Sheng, Qty, Weight, [Money], CostPrice) "
                           "VALUES (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    for (int o = 0; o < Orders; ++o) {
        const QByteArray list = QStringLiteral("T%1").arg(o, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray sheng = Provinces.at(o % Provinces.size()).toUtf8();
        for (int l = 1; l <= 2; ++l) {
            const QByteArray no = list + '-' + QByteArray::number(l);
            sqlite3_bind_text(st, 1, no.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, list.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, o % 6);
            sqlite3_bind_text(st, 4, sheng.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 5, 1 + o % 3);
            sqlite3_bind_double(st, 6, 0.35 * l);
            sqlite3_bind_double(st, 7, 99.5);
            sqlite3_bind_double(st, 8, 40);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    t.commit();
}

double floorRead(sqlite3 *db)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT OrderID, OrderNO, ListNO, SellTag, Sheng, Money, CostPrice FROM [Order] ORDER BY OrderID",
                       -1, &st, nullptr);
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 7; ++i)
            sink += sqlite3_column_bytes(st, i);
    sqlite3_finalize(st);
    return sink > 0 ? t.nsecsElapsed() / 1e6 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ProgramFolder pf;
    if (!pf.isValid() || !pf.connect())
        return 2;
    Connection &c = DM->ADOConnection1;
    sqlite3 *db = BenchFloor::handleOf(c);
    seed(db, c);

    // 1. The rule cache.
    QElapsedTimer t;
    t.start();
    PostageRules rules;
    rules.load(c);
    double postage = 0, total = 0;
    for (int i = 0; i < Calculations; ++i) {
        rules.calc(Provinces.at(i % Provinces.size()), postage, 0.2 * (i % 40));
        total += postage;
    }
    const double calcMs = t.nsecsElapsed() / 1e6;
    t.restart();
    int matches = 0;
    for (int i = 0; i < Calculations; ++i) {
        const QString area = PostageRules::areaKey(Provinces.at(i % Provinces.size()));
        for (const PostageRule &r : rules.rules())
            matches += r.sheng.contains(area) ? 1 : 0;
    }
    const double calcFloorMs = t.nsecsElapsed() / 1e6;
    const double perSecond = Calculations / (calcMs / 1000);
    std::printf("CalcPostage, 50 cached rules: %.0f per second (target >= 100000); floor (area tests only) %.0f per second; "
                "ratio %.2f [%d, %.0f]\n",
                perSecond, Calculations / (calcFloorMs / 1000), calcMs / calcFloorMs, matches, total);

    // 2. The express choice over every line.
    t.restart();
    ExpressChoice choice(c);
    const int written = choice.run(choice.linesWhere({}));
    const double runMs = t.nsecsElapsed() / 1e6;
    const double floorMs = floorRead(db);
    std::printf("express choice over %d lines (%d orders): %.0f ms (target <= 3000 ms); floor (C API read) %.0f ms, "
                "ratio %.2f\n",
                written, Orders, runMs, floorMs, runMs / floorMs);
    return perSecond >= 100000 && runMs <= 3000 ? 0 : 1;
}
