#pragma once
// The [Order] table the benchmarks measure: the shipped layout filled with
// plausible order lines.
#include "bench/BenchFloor.h"
#include "platform/db/Connection.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace BenchOrders {

// The shipped CREATE TABLE [Order], so the benchmarks measure the real layout.
inline QString orderTableDdl()
{
    QFile f(QStringLiteral(QN_SOURCE_DIR "/resources/schema/sqlite.sql"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpression re(QStringLiteral("CREATE TABLE \\[Order\\] \\(.*?\\n\\);"),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        qFatal("no CREATE TABLE [Order] in %s", qPrintable(f.fileName()));
    return m.captured();
}

// Fills [Order] with `rows` varied order lines in one transaction.
inline void fillOrders(Connection &conn, int rows)
{
    static const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王小五"),
                                      QStringLiteral("赵六"), QStringLiteral("Smith")};
    static const QStringList provinces = {QStringLiteral("浙江省"), QStringLiteral("广东省"), QStringLiteral("北京")};
    static const QStringList express = {QStringLiteral("圆通"), QStringLiteral("申通"), QStringLiteral("顺丰"),
                                        QStringLiteral("EMS")};
    Transaction tx(conn);
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral(
        "INSERT INTO [Order] (IsGet, SellTag, RecNO, OrderNO, ListNO, isPrint, PrintDate, TaobaoName, EmployeeName,"
        " Sheng, Shi, Qu, Addr1, Addr, PostCode, Mobile, ProductNO, ProductText, ProductName, Color, Spec, Unit, Qty,"
        " Price, Rebate, HMoney, ExpressFee, [Money], Weight, SalesMan, OrderDate, PayDate, BuyMemo, Memo, OrderState,"
        " OrderStateNO, CjBatch, Express, ExpressNO, OrderKind)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        const QString list = QStringLiteral("2024%1").arg(i, 10, 10, QLatin1Char('0'));
        const QString day = QStringLiteral("2024-%1-%2 %3:%4:00")
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .arg(i % 24, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'));
        const QString name = names.at(i % names.size());
        const QString sheng = provinces.at(i % provinces.size());
        const QVariantList v = {i % 2, i % 6, i / 2, list + QStringLiteral("-1"), list, i % 3 == 0, day,
                                QStringLiteral("buyer%1").arg(i % 5000), name, sheng, QStringLiteral("杭州市"),
                                QStringLiteral("西湖区"), QStringLiteral("文三路%1号").arg(i % 900),
                                QStringLiteral("%1 杭州市 西湖区 文三路%2号").arg(sheng).arg(i % 900),
                                QStringLiteral("310000"), QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                                QStringLiteral("P%1").arg(i % 300), QStringLiteral("纯棉T恤 %1").arg(i % 300),
                                QStringLiteral("T恤"), QStringLiteral("白色"), QStringLiteral("XL"), QStringLiteral("件"),
                                1 + i % 3, 59.9, 0.0, 59.9 * (1 + i % 3), 8.0, 59.9 * (1 + i % 3) + 8, 0.3,
                                QStringLiteral("客服%1").arg(i % 7), day, day, QString(),
                                i % 10 == 0 ? QStringLiteral("加急") : QString(), QStringLiteral("等待发货"), 2,
                                QStringLiteral("240501120000"), express.at(i % express.size()), QString(), 0};
        for (int c = 0; c < v.size(); ++c)
            q.bindValue(c, v.at(c));
        if (!q.exec())
            qFatal("insert failed");
    }
    tx.commit();
}

// The floor reader is the one the other benchmarks use.
using BenchFloor::floorRun;
using BenchFloor::handleOf;

// Milliseconds since the last call, restarting the timer.
inline double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

// A new SQLite file in a folder of its own holding only the [Order] table,
// filled with `rows` order lines; prints how long the fill took.
class OrderDatabase {
public:
    explicit OrderDatabase(int rows) : conn(QStringLiteral("bench"))
    {
        const QString file = m_dir.filePath(QStringLiteral("orders.db"));
        QFile(file).open(QIODevice::WriteOnly);   // the connection opens existing files only
        Connection::Params p;
        p.databaseName = file;
        if (!conn.open(p))
            qFatal("%s", qPrintable(conn.lastError()));
        conn.exec(orderTableDdl());
        QElapsedTimer t;
        t.start();
        fillOrders(conn, rows);
        std::printf("fill %d rows (setup)                 %8.1f ms\n", rows, ms(t));
    }

private:
    QTemporaryDir m_dir;

public:
    Connection conn;
};

// What [Order] and [Address] held before a run: the rows the run writes lie above.
struct Mark {
    qint64 order = 0, address = 0;
};

inline Mark mark(Connection &c)
{
    return {c.scalar(QStringLiteral("SELECT IFNULL(MAX(OrderID), 0) FROM [Order]")).toLongLong(),
            c.scalar(QStringLiteral("SELECT IFNULL(MAX(ID), 0) FROM [Address]")).toLongLong()};
}

// Takes out, untimed, what a run wrote after `m`, so that it can run again.
inline void undo(Connection &c, const Mark &m)
{
    c.exec(QStringLiteral("DELETE FROM [Order] WHERE OrderID > %1").arg(m.order));
    c.exec(QStringLiteral("DELETE FROM [Address] WHERE ID > %1").arg(m.address));
}

} // namespace BenchOrders
