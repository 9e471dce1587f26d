// Postage and the express choice at scale.
// 1. CalcPostage from the run's rule cache of 50 rules: at least 100,000
//    calculations per second (filling the cache counted once). Floor: the same
//    calls doing only the area test over the 50 rules.
// 2. The express choice over 100,000 lines (50,000 orders), half recommended by
//    postage, in one transaction: at most 3 s and 3x its floor, and the same
//    cost per line at 50,000 lines. Floor: the same lines (with the marks of a
//    printed or shipped line) and weights read, the same postage priced and the
//    same values written through the SQLite C API.
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "foundation/Postage.h"
#include "orders/postage/ExpressChoice.h"
#include "platform/db/Connection.h"
#include "tests/support/ProgramFolder.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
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

// The floor of the express choice over the lines with OrderID <= `last`: the same
// lines and weights read, the same rule look-up and postage per order, and the
// same three values (first line) or one (further lines) written, with prepared
// statements in one transaction.
double floorChoice(sqlite3 *db, const PostageRules &postage, qint64 last)
{
    using namespace BenchFloor;
    QElapsedTimer t;
    t.start();
    exec(db, QStringLiteral("BEGIN"));
    QHash<int, QString> byFlag;
    sqlite3_stmt *rules = prepare(db, QStringLiteral("SELECT SellTag, Express FROM ChooseExpress ORDER BY ID"));
    while (sqlite3_step(rules) == SQLITE_ROW)
        if (!byFlag.contains(sqlite3_column_int(rules, 0)))
            byFlag.insert(sqlite3_column_int(rules, 0),
                          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rules, 1))));
    sqlite3_finalize(rules);
    QHash<QString, double> weights;
    sqlite3_stmt *w = prepare(db, QStringLiteral("SELECT ListNO, Qty, Weight FROM [Order] WHERE OrderID <= %1").arg(last));
    while (sqlite3_step(w) == SQLITE_ROW)
        weights[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(w, 0)))]
            += sqlite3_column_double(w, 1) * sqlite3_column_double(w, 2);
    sqlite3_finalize(w);
    // A line printed or shipped keeps what it has: its marks and courier are read with it.
    QSet<int> shipped;
    sqlite3_stmt *states = prepare(db, OrderStates::shippedSql());
    while (sqlite3_step(states) == SQLITE_ROW)
        shipped.insert(sqlite3_column_int(states, 0));
    sqlite3_finalize(states);
    sqlite3_stmt *lines = prepare(db, QStringLiteral("SELECT OrderID, OrderNO, ListNO, SellTag, Sheng, Money, CostPrice, "
                                                     "isPrint, isOut, OrderStateNO, Express, ExpressCost "
                                                     "FROM [Order] WHERE OrderID <= %1 ORDER BY OrderID").arg(last));
    sqlite3_stmt *first = prepare(db, QStringLiteral("UPDATE [Order] SET Express=?, ExpressCost=?, Profit=? WHERE OrderID=?"));
    sqlite3_stmt *further = prepare(db, QStringLiteral("UPDATE [Order] SET Express=? WHERE OrderID=?"));
    QByteArray express;
    while (sqlite3_step(lines) == SQLITE_ROW) {
        // Courier and postage read as the engine reads them, to keep those of a line that went out.
        sqlite3_column_text(lines, 10);
        sqlite3_column_double(lines, 11);
        if (sqlite3_column_int(lines, 7) || sqlite3_column_int(lines, 8) || shipped.contains(sqlite3_column_int(lines, 9)))
            continue;
        const QString orderNO = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, 1)));
        const QString listNO = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, 2)));
        if (orderNO.endsWith(QLatin1String("-1"))) {
            double cost = 0;
            const auto rule = byFlag.constFind(sqlite3_column_int(lines, 3));
            QString e = byFlag.isEmpty() ? ExpressChoice::recommend() : rule == byFlag.cend() ? QString() : *rule;
            if (e == ExpressChoice::recommend())
                e = postage.calc(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, 4))), cost,
                                 weights.value(listNO));
            express = e.toUtf8();
            sqlite3_bind_text(first, 1, express.constData(), int(express.size()), SQLITE_STATIC);
            sqlite3_bind_double(first, 2, cost);
            sqlite3_bind_double(first, 3, sqlite3_column_double(lines, 5) - sqlite3_column_double(lines, 6) - cost);
            sqlite3_bind_int64(first, 4, sqlite3_column_int64(lines, 0));
            step(db, first);
        } else {
            sqlite3_bind_text(further, 1, express.constData(), int(express.size()), SQLITE_STATIC);
            sqlite3_bind_int64(further, 2, sqlite3_column_int64(lines, 0));
            step(db, further);
        }
    }
    for (sqlite3_stmt *s : {lines, first, further})
        sqlite3_finalize(s);
    exec(db, QStringLiteral("COMMIT"));
    return msSince(t);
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

    // 2. The express choice over half the lines and over all of them.
    const QString written = QStringLiteral("SELECT COUNT(*), COUNT(Express), TOTAL(ExpressCost), TOTAL(Profit), "
                                           "GROUP_CONCAT(DISTINCT Express) FROM [Order] WHERE OrderID <= %1");
    bool ok = true;
    double ms[2], floorMs[2];
    int lines[2];
    for (int i = 0; i < 2; ++i) {
        const qint64 last = i == 0 ? 2 * Orders / 2 : 2 * Orders;
        c.exec(QStringLiteral("UPDATE [Order] SET Express = NULL, ExpressCost = NULL, Profit = NULL"));
        t.restart();
        ExpressChoice choice(c);
        lines[i] = choice.run(choice.linesWhere(QStringLiteral("OrderID <= %1").arg(last)));
        ms[i] = t.nsecsElapsed() / 1e6;
        const QString engine = BenchFloor::signature(db, written.arg(last));
        c.exec(QStringLiteral("UPDATE [Order] SET Express = NULL, ExpressCost = NULL, Profit = NULL"));
        floorMs[i] = floorChoice(db, rules, last);
        if (BenchFloor::signature(db, written.arg(last)) != engine)
            qFatal("the floor wrote other values than the express choice: %s", qPrintable(engine));
    }
    for (int i = 0; i < 2; ++i)
        ok = BenchFloor::report(qPrintable(QStringLiteral("express choice, %1 lines").arg(lines[i])), ms[i], floorMs[i],
                                i == 1 ? 3000 : 0)
            && ok;
    ok = BenchFloor::reportGrowth("express choice growth", lines[0], ms[0], floorMs[0], lines[1], ms[1], floorMs[1]) && ok;
    return perSecond >= 100000 && ok ? 0 : 1;
}
