// The imports at their largest, into an [Order] table of 100,000 lines:
// a 20,000-row .xlsx and .xls sheet, the platform's pair of 10,000 orders and
// 20,000 items, a paste of 10,000 addresses (targets: >= 5,000 lines/s each),
// and 20,000 lines with 1,000 pictures exported to a template (target <= 2 s).
// Beside each figure: the floor, the same rows inserted by prepared statements.
#include "bench/BenchOrders.h"
#include "foundation/DataModule.h"
#include "orders/OrderColumns.h"
#include "orders/imports/AddressPaste.h"
#include "orders/imports/OrderImport.h"
#include "orders/imports/TemplateExport.h"
#include "platform/db/MemTable.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/WorkbookWriter.h"
#include "platform/text/Gbk.h"
#include "tests/support/ProgramFolder.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int SheetRows = 20000;
constexpr int Orders = 10000;

double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The floor: `n` lines of a few columns inserted by one prepared statement.
double floorMs(int n)
{
    QElapsedTimer t;
    t.start();
    Transaction tx(DM->ADOConnection1);
    QSqlQuery q(DM->ADOConnection1.database());
    q.prepare(QStringLiteral("INSERT INTO [Order] (OrderNO, EmployeeName, Addr, Mobile, Qty, Price) VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < n; ++i) {
        for (const QVariant &v : QVariantList{QStringLiteral("F%1").arg(i), QStringLiteral("张三"),
                                              QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i), QStringLiteral("13800138000"), 1, 9.9})
            q.addBindValue(v);
        q.exec();
    }
    tx.commit();
    const double took = ms(t);
    DM->ADOConnection1.exec(QStringLiteral("DELETE FROM [Order] WHERE OrderNO LIKE 'F%'"));
    return took;
}

void report(const char *what, int lines, double took, double floor)
{
    std::printf("%-34s %8.1f ms  %7.0f lines/s  (floor %7.1f ms; target >= 5000 lines/s)\n", what, took,
                lines / (took / 1000), floor);
}

QList<QVariantList> sheetRows()
{
    QList<QVariantList> rows{{QStringLiteral("订单号"), QStringLiteral("姓名"), QStringLiteral("地址"),
                              QStringLiteral("手机"), QStringLiteral("数量"), QStringLiteral("单价(元)")}};
    for (int i = 0; i < SheetRows; ++i)
        rows.append({QStringLiteral("S%1").arg(i), QStringLiteral("张三%1").arg(i % 500),
                     QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i % 900), 13800138000.0 + i, 1 + i % 3, 9.9});
    return rows;
}

QList<OrderImport::ListColumn> listColumns()
{
    QList<OrderImport::ListColumn> out;
    for (const OrderColumn &c : orderColumns())
        out.append({c.name, c.label.isEmpty() ? c.name : c.label});
    return out;
}

void importSheetFile(const char *what, const QString &path)
{
    const double floor = floorMs(SheetRows);
    QElapsedTimer t;
    t.start();
    SheetFile book(path);
    const auto result = OrderImport::importSheet(book.rows(0), listColumns());
    report(what, result.lines, ms(t), floor);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("no database");
    BenchOrders::fillOrders(DM->ADOConnection1, 100000);
    const QString dir = folder.path();

    {
        const QList<QVariantList> rows = sheetRows();
        WorkbookWriter w(dir + QStringLiteral("sheet.xlsx"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                w.write(r, c, rows.at(r).at(c));
        w.close();
        importSheetFile("xlsx sheet, 20,000 rows", dir + QStringLiteral("sheet.xlsx"));
        const int rc = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, openpyxl, xlwt
src = openpyxl.load_workbook(sys.argv[1], read_only=True).active
wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Sheet1')
for r, row in enumerate(src.iter_rows(values_only=True)):
    for c, v in enumerate(row):
        if v is not None: ws.write(r, c, v)
wb.save(sys.argv[2])
)PY"), dir + QStringLiteral("sheet.xlsx"), dir + QStringLiteral("sheet.xls")});
        if (rc == 0) {
            DM->ADOConnection1.exec(QStringLiteral("DELETE FROM [Order] WHERE OrderNO LIKE 'S%'"));
            importSheetFile("xls sheet, 20,000 rows", dir + QStringLiteral("sheet.xls"));
        } else {
            std::printf("xls sheet: python3-xlwt missing, not measured\n");
        }
    }

    {
        QStringList orders{OrderImport::platformOrderTitles().join(QLatin1Char(','))};
        QStringList items{QStringLiteral("订单编号,标题,购买数量,价格,商品属性")};
        for (int i = 0; i < Orders; ++i) {
            const QString no = QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'));
            orders << QStringList{QStringLiteral("2"), no, QStringLiteral("b%1").arg(i), QStringLiteral("李四"),
                                  QStringLiteral("19.8"), QStringLiteral("8"), QStringLiteral("27.8"),
                                  QStringLiteral("广东省 深圳市 南山区 科技园%1号").arg(i % 700), QStringLiteral("快递"),
                                  QStringLiteral("'13900000000"), QString(), QStringLiteral("等待发货"),
                                  QStringLiteral("2026-03-01 10:00:00"), QString(), QString(), QString(),
                                  QString(), QString()}
                          .join(QLatin1Char(','));
            for (int k = 0; k < 2; ++k)
                items << QStringLiteral("%1,宝贝%2,1,9.9,颜色分类：红;尺码：L").arg(no).arg(k);
        }
        auto write = [&](const QString &name, const QStringList &lines) {
            QFile f(dir + name);
            f.open(QIODevice::WriteOnly);
            f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n"))));
        };
        write(QStringLiteral("orders.csv"), orders);
        write(QStringLiteral("items.csv"), items);
        const double floor = floorMs(2 * Orders);
        QElapsedTimer t;
        t.start();
        SheetFile o(dir + QStringLiteral("orders.csv"), OrderImport::platformOrderTitles());
        SheetFile it(dir + QStringLiteral("items.csv"), OrderImport::platformItemTitles());
        const auto result = OrderImport::importPlatformFiles(o.rows(0), it.rows(0), QStringLiteral("260301000000"));
        report("platform pair, 10,000 / 20,000", result.lines, ms(t), floor);
    }

    {
        QStringList lines;
        for (int i = 0; i < 10000; ++i)
            lines << QStringLiteral("王五%1，13700000000，，江苏省南京市鼓楼区中山路%2号，210000").arg(i % 800).arg(i % 900);
        const double floor = floorMs(10000);
        QElapsedTimer t;
        t.start();
        MemTable rows;
        AddressPaste::defineTaobaoFields(rows);
        AddressPaste::parseTaobao(lines.join(QLatin1Char('\n')), rows);
        const int saved = AddressPaste::saveTaobao(rows, QStringLiteral("260301000001"));
        report("address paste, 10,000 lines", saved, ms(t), floor);
    }

    {
        QDir().mkpath(TemplateExport::templateFolder());
        WorkbookWriter templ(TemplateExport::templateFolder() + QStringLiteral("订单明细表.xlsx"));
        templ.writeText(0, 1, QStringLiteral("付款时间"));
        templ.close();
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 1000; ++i)
            picture.save(dir + QStringLiteral("GoodsPic/p%1.png").arg(i));
        MemTable lines;
        for (const char *name : {"TaobaoName", "EmployeeName", "Mobile", "Addr", "PostCode", "Pic_ID", "ProductText"})
            lines.addField(QString::fromLatin1(name), Field::String, 100);
        for (const char *name : {"Qty", "HMoney", "ExpressFee", "Money"})
            lines.addField(QString::fromLatin1(name), Field::Float);
        lines.createDataSet();
        for (int i = 0; i < 20000; ++i)
            lines.appendRecord({QStringLiteral("b%1").arg(i), QStringLiteral("张三"), QStringLiteral("13800138000"),
                                QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i), QStringLiteral("310000"),
                                i % 20 == 0 ? QVariant(QStringLiteral("p%1.png").arg(i / 20)) : QVariant(),
                                QStringLiteral("纯棉T恤"), 1, 59.9, 8, 67.9});
        QElapsedTimer t;
        t.start();
        WorkbookWriter floorBook(dir + QStringLiteral("floor.xlsx"));
        for (int i = 0; i < 20000; ++i)
            for (int c = 0; c < 11; ++c)
                floorBook.write(i, c, lines.valueAt(i, c));
        floorBook.close();
        const double floor = ms(t);
        t.restart();
        const QString out = TemplateExport::exportLines(lines, TemplateExport::chooseTemplate());
        std::printf("%-34s %8.1f ms  (floor: the cells alone %7.1f ms; target <= 2000 ms) %s\n",
                    "export, 20,000 lines, 1,000 pictures", ms(t), floor, QFileInfo(out).exists() ? "" : "FAILED");
    }
    return 0;
}
