// The order list at its largest: 100,000 [Order] rows in an SQLite file, read
// into a Query, scrolled, shown through the table model, sorted, and a batch of
// 1,000 edited rows saved. Targets: open <= 1 s, batch save <= 0.5 s.
#include "platform/db/Connection.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Rows = 100000;
constexpr int Edited = 1000;

QString orderTableDdl()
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

void fill(Connection &conn)
{
    static const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王小五"),
                                      QStringLiteral("赵六"), QStringLiteral("Smith")};
    static const QStringList provinces = {QStringLiteral("浙江省"), QStringLiteral("广东省"), QStringLiteral("北京")};
    Transaction tx(conn);
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral(
        "INSERT INTO [Order] (IsGet, SellTag, RecNO, OrderNO, ListNO, isPrint, PrintDate, TaobaoName, EmployeeName,"
        " Sheng, Shi, Qu, Addr1, Addr, PostCode, Mobile, ProductNO, ProductText, ProductName, Color, Spec, Unit, Qty,"
        " Price, Rebate, HMoney, ExpressFee, [Money], Weight, SalesMan, OrderDate, PayDate, BuyMemo, Memo, OrderState,"
        " OrderStateNO, CjBatch, Express, ExpressNO, OrderKind)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < Rows; ++i) {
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
                                QStringLiteral("240501120000"), QStringLiteral("圆通"), QString(), 0};
        for (int c = 0; c < v.size(); ++c)
            q.bindValue(c, v.at(c));
        if (!q.exec())
            qFatal("insert failed");
    }
    tx.commit();
}

// Resident memory of this process in MB (Linux).
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

double ms(QElapsedTimer &t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orders.db"));
    QFile(file).open(QIODevice::WriteOnly);
    Connection conn(QStringLiteral("bench"));
    Connection::Params p;
    p.databaseName = file;
    if (!conn.open(p))
        qFatal("%s", qPrintable(conn.lastError()));
    conn.exec(orderTableDdl());

    QElapsedTimer t;
    t.start();
    fill(conn);
    std::printf("fill %d rows (setup)            %8.1f ms\n", Rows, ms(t));

    Query q(&conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order]"));
    const double before = residentMb();
    t.restart();
    q.open();
    const double open = ms(t);
    std::printf("open SELECT * FROM [Order]       %8.1f ms  (%d rows, %d fields, %.0f MB; target <= 1000)\n", open,
                q.recordCount(), q.fieldCount(), residentMb() - before);
    t.restart();

    Field &orderNo = q.fieldByName(QStringLiteral("OrderNO"));
    Field &name = q.fieldByName(QStringLiteral("EmployeeName"));
    Field &qty = q.fieldByName(QStringLiteral("Qty"));
    Field &date = q.fieldByName(QStringLiteral("OrderDate"));
    qint64 chars = 0;
    double total = 0;
    for (q.first(); !q.eof(); q.next()) {
        chars += orderNo.asString().size() + name.asString().size() + date.asString().size();
        total += qty.asFloat();
    }
    std::printf("scroll all rows, read 4 fields   %8.1f ms  (%lld chars, qty %.0f)\n", ms(t), chars, total);

    {
        DataSetModel model(&q);
        int cells = 0;
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                cells += model.index(r, c).data().toString().isEmpty() ? 0 : 1;
        std::printf("model reset + first screen       %8.1f ms  (%d rows, %d non-empty cells)\n", ms(t),
                    model.rowCount(), cells);
    }

    q.setSort(QStringLiteral("EmployeeName, OrderDate DESC"));
    std::printf("client sort on two columns       %8.1f ms\n", ms(t));
    q.setSort(QString());
    t.restart();

    q.setBatchMode(true);
    q.first();
    for (int i = 0; i < Edited; ++i) {
        q.edit();
        q.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("已核对 %1").arg(i));
        q.fieldByName(QStringLiteral("Qty")).setValue(i % 5 + 1);
        q.next();
    }
    q.first();
    std::printf("edit %d rows in batch mode     %8.1f ms\n", Edited, ms(t));
    q.applyUpdates();
    const double save = ms(t);
    std::printf("applyUpdates of %d rows        %8.1f ms  (target <= 500)\n", Edited, save);
    const int written = conn.scalar(QStringLiteral("SELECT count(*) FROM [Order] WHERE Memo LIKE '已核对%'")).toInt();
    if (written != Edited)
        qFatal("expected %d written rows, found %d", Edited, written);
    return open <= 1000 && save <= 500 ? 0 : 1;
}
