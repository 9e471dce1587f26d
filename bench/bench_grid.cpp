// The order list in the grid at its largest: 100,000 [Order] rows read from an
// SQLite file into a Query, shown in a DataGrid with footer sums, painted once,
// then sorted by two columns as two title clicks would. Targets: open and first
// paint <= 1 s, sort <= 0.5 s.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Rows = 100000;

QString orderTableDdl()
{
    QFile f(QStringLiteral(QN_SOURCE_DIR "/resources/schema/sqlite.sql"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    const QRegularExpression re(QStringLiteral("CREATE TABLE \\[Order\\] \\(.*?\\n\\);"),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(QString::fromUtf8(f.readAll()));
    if (!m.hasMatch())
        qFatal("no CREATE TABLE [Order] in %s", qPrintable(f.fileName()));
    return m.captured();
}

void fill(Connection &conn)
{
    static const QStringList staff = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王小五"),
                                      QStringLiteral("赵六"), QStringLiteral("Smith")};
    static const QStringList express = {QStringLiteral("圆通"), QStringLiteral("申通"), QStringLiteral("顺丰"),
                                        QStringLiteral("EMS")};
    Transaction tx(conn);
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral(
        "INSERT INTO [Order] (IsGet, SellTag, RecNO, OrderNO, ListNO, TaobaoName, EmployeeName, Addr, Mobile,"
        " ProductNO, ProductText, Qty, Price, HMoney, ExpressFee, [Money], OrderDate, OrderState, Express)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < Rows; ++i) {
        const QString list = QStringLiteral("2024%1").arg(i, 10, 10, QLatin1Char('0'));
        const QString day = QStringLiteral("2024-%1-%2 %3:%4:00")
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .arg(i % 24, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'));
        const int qty = 1 + i % 3;
        const double money = 59.9 * qty + (i % 7);
        const QVariantList v = {i % 2, i % 6, i / 2, list + QStringLiteral("-1"), list,
                                QStringLiteral("buyer%1").arg(i % 5000), staff.at(i % staff.size()),
                                QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i % 900),
                                QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                                QStringLiteral("P%1").arg(i % 300), QStringLiteral("纯棉T恤 %1").arg(i % 300), qty, 59.9,
                                59.9 * qty, 8.0, money, day, QStringLiteral("等待发货"), express.at(i % express.size())};
        for (int c = 0; c < v.size(); ++c)
            q.bindValue(c, v.at(c));
        if (!q.exec())
            qFatal("insert failed");
    }
    tx.commit();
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Connection conn(QStringLiteral("bench"));
    Connection::Params p;
    p.databaseName = dir.filePath(QStringLiteral("orders.db"));
    QFile(p.databaseName).open(QIODevice::WriteOnly);   // the connection opens existing files only
    if (!conn.open(p))
        qFatal("%s", qPrintable(conn.lastError()));
    conn.exec(orderTableDdl());
    QElapsedTimer t;
    t.start();
    fill(conn);
    std::printf("fill %d rows (setup)                 %8.1f ms\n", Rows, ms(t));

    // Open and first paint: the query, the grid with its footers, one full paint.
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order]"));
    DataGrid grid;
    grid.resize(1280, 720);
    t.restart();
    q.open();
    const double open = ms(t);
    grid.setDataSet(&q);
    grid.setFooterVisible(true);
    grid.column(QStringLiteral("EmployeeName")).setFooter(DataGridColumn::FooterText, QStringLiteral("合计"));
    for (const char *f : {"Qty", "HMoney", "ExpressFee", "Money"})
        grid.column(QString::fromLatin1(f)).setFooter(DataGridColumn::FooterSum).setFooterColor(DataGrid::MoneyGreen);
    grid.setFrozenCount(2);
    const double attach = ms(t);
    grid.show();
    const QPixmap first = grid.grab();
    const double paint = ms(t);
    std::printf("open SELECT * FROM [Order]             %8.1f ms  (%d rows, %d fields)\n", open, q.recordCount(),
                q.fieldCount());
    std::printf("grid on the query, footers, 2 frozen   %8.1f ms\n", attach);
    std::printf("show and first paint                   %8.1f ms  (%dx%d)\n", paint, first.width(), first.height());
    std::printf("open and first paint                   %8.1f ms  (target <= 1000)  footer Money %s\n",
                open + attach + paint, qPrintable(grid.footerValue(grid.columnIndex(QStringLiteral("Money")))));

    // Sort by two columns: a title click, then a Ctrl+click on a second title.
    const int express = grid.columnIndex(QStringLiteral("Express"));
    const int money = grid.columnIndex(QStringLiteral("Money"));
    t.restart();
    grid.sortByColumn(express, false);
    grid.grab();
    const double sort1 = ms(t);
    grid.sortByColumn(money, true);
    grid.grab();
    const double sort2 = ms(t);
    std::printf("sort by Express and repaint            %8.1f ms\n", sort1);
    std::printf("add Money to the sort and repaint      %8.1f ms  (target <= 500)\n", sort2);

    // The filter row on the sorted list.
    grid.setFilterRowVisible(true);
    t.restart();
    grid.setFilterText(express, QStringLiteral("顺丰"));
    grid.grab();
    std::printf("filter row Express contains 顺丰        %8.1f ms  (%d rows)\n", ms(t), q.recordCount());
    return 0;
}
