// The order list in the grid at its largest: 100,000 [Order] rows read from an
// SQLite file into a Query, shown in a DataGrid with footer sums, painted once,
// then sorted by two columns as two title clicks would. Targets: open and first
// paint <= 1 s, sort <= 0.5 s.
#include "bench/BenchOrders.h"
#include "bench/BenchStart.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int Rows = 100000;

} // namespace

using namespace BenchOrders;

int main(int argc, char **argv)
{
    BenchStart::useOffscreen();
    QApplication app(argc, argv);
    OrderDatabase db(Rows);
    Connection &conn = db.conn;
    QElapsedTimer t;
    t.start();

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
