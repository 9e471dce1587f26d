/*
 * Exercises the four order query windows (order lines, item summary, commissions and customer
 * analysis) against a small database that init fills before every test function and cleanup drops
 * after it. The statements rows compare the SQL from the windows' static builders with exact
 * strings. The other slots open a window through the fixture, drive its controls, and read record
 * counts, fields, grid footers, exported workbook cells or the rendered print preview. Print
 * checks arm a whenModal handler first and only then press F12 or Ctrl+P, because the dialog or
 * preview runs modally and only that handler can inspect it. The global CurrentUserIsKDPrint is
 * reset in both init and cleanup.
 */
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/Prompt.h"
#include "orders/queries/OrderCRM.h"
#include "orders/queries/OrderGather.h"
#include "orders/queries/OrderItem.h"
#include "orders/queries/OrderQuerySql.h"
#include "orders/queries/SellTotal.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ShellOpen.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/WindowFixture.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/PrintSetup.h"
#include "platform/report/TextFit.h"
#include "platform/report/ui/ReportPreview.h"
#include "tests/support/PageImage.h"
#include "tests/support/WhenModal.h"
#include "platform/widgets/DataGridColumn.h"
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The four order query windows on a few lines: one parcel of three lines
// bought today, and a buyer with an old and a new trade.
class TestOrderQueries : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: builds a fresh fixture and seeds five order lines and four
    // rate entries, so every test starts from the same counts.
    void init();
    void cleanup();
    void statements_data();
    void statements();
    void orderLineCriteria_data();
    void orderLineCriteria();
    void printOperatorSeesOwnLines();
    void summaryAddsUpVariants();
    void filtersRememberedOverReopening();
    void commissions();
    void purchaseDatesShowWhole();
    void printedTotalsAreTheFooters();
    void printSetupKeepsTheListsColumns();
    void printedOrderLinesKeepEveryValueWhole_data();
    void printedOrderLinesKeepEveryValueWhole();
    void customerAnalysis();
    void exportWritesEachParcelOnce();
    void orderLinesShowTheirProfit();

private:
    // Fixture for the current test function, created in init and released in cleanup.
    std::unique_ptr<WindowFixture> m_fx;
};

void TestOrderQueries::init()
{
    m_fx = std::make_unique<WindowFixture>();
    // If this fails, init stops here and QtTest skips the test function instead of running it on a
    // half-built fixture.
    QVERIFY(m_fx->isValid());
    // The today lines fall inside the windows' default date ranges. The old line, 60 days back,
    // falls outside the 30-day range the order lines window starts with, which is why several
    // counts below are 4 rather than 5.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
    const QString old = QDate::currentDate().addDays(-60).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00");
    const QString cols = QStringLiteral(
        "INSERT INTO [Order] (RecNO, ListNO, OrderNO, TaobaoName, EmployeeName, Mobile, Tel, Addr, PostCode, BuyMemo, "
        "ProductNO, ProductName, ProductText, Color, Spec, Qty, Price, HMoney, [Money], SellerID, SalesMan, OrderDate, "
        "SellTag, UserID, OrderStateNO, CjBatch, Sheng) VALUES ");
    // Parcel RecNO 1 (buyerA, ListNO T1, today) holds P1 red L ×3 flagged SellTag 1 for op1, then
    // P2 blue M ×1 and P1 red L ×2 for op2. Parcel RecNO 2 (buyerB) holds T2 from 60 days ago and
    // T3, a hat ×1 at 50 in state 2. Rates: shopA 0.1 marked 按件计, shopB 0.05, staff kf1 0.5, and
    // kf2 with the non-number x.
    m_fx->exec({
        cols + QStringLiteral("(1, 'T1', 'T1-1', 'buyerA', '张三', '13800000000', '', '北京市朝阳区', '100000', '=1+1', "
                              "'P1', 'Shirt', '衬衫', '红', 'L', 3, 10, 30, 35, 'shopA', 'kf1', '%1', 1, 'op1', 1, '241201120000', '北京')").arg(today),
        cols + QStringLiteral("(1, 'T1', 'T1-2', 'buyerA', '张三', '13800000000', '', '北京市朝阳区', '100000', '', "
                              "'P2', 'Pants', '裤子', '蓝', 'M', 1, 20, 20, 20, 'shopA', 'kf2', '%1', 0, 'op2', 1, '241201120000', '北京')").arg(today),
        cols + QStringLiteral("(1, 'T1', 'T1-3', 'buyerA', '张三', '13800000000', '', '北京市朝阳区', '100000', '', "
                              "'P1', 'Shirt', '衬衫', '红', 'L', 2, 10, 20, 20, 'shopA', 'kf1', '%1', 0, 'op2', 1, '241201120000', '北京')").arg(today),
        cols + QStringLiteral("(2, 'T2', 'T2', 'buyerB', '李四', '13900000000', '', '上海市', '200000', '', "
                              "'P1', 'Shirt', '衬衫', '红', 'L', 1, 10, 10, 10, 'shopB', 'kf1', '%1', 0, 'op1', 1, '', '上海')").arg(old),
        cols + QStringLiteral("(2, 'T3', 'T3', 'buyerB', '李四', '13900000000', '', '上海市', '200000', '', "
                              "'P3', 'Hat', '帽子', '黑', '', 1, 50, 50, 50, 'shopB', 'kf1', '%1', 0, 'op1', 2, '', '上海')").arg(today),
        QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES "
                       "('shopA', '0.1', '店铺提成率', '按件计'), ('shopB', '0.05', '店铺提成率', ''), "
                       "('kf1', '0.5', '客服号及提成率', ''), ('kf2', 'x', '客服号及提成率', '')"),
    });
    // printOperatorSeesOwnLines is the only test that switches operator mode on.
    CurrentUserIsKDPrint = false;
}

void TestOrderQueries::cleanup()
{
    // Cleared here as well as in init, so the flag cannot outlast the test that set it.
    CurrentUserIsKDPrint = false;
    m_fx.reset();
}

// Each row pairs a builder's output with the exact text expected, so any change to spacing, clause
// order or quoting in a builder fails here.
void TestOrderQueries::statements_data()
{
    // The order lines' columns, the profit worked out from the goods amount and the cost.
    const QString OrderLineColumns = QStringLiteral(
        "SELECT RecNO, OrderNO, Express, ExpressNO, TaobaoName, EmployeeName, Mobile, Tel, EMail, Addr, Sheng, Shi, Qu, "
        "Addr1, PostCode, BuyMemo, ProductNO, ProductName, ProductText, Color, Spec, Qty, Price, Rebate, HMoney, "
        "CostPrice, COALESCE(HMoney, 0) - COALESCE(CostPrice, 0) AS Profit, ExpressFee, Money, SellerID, SalesMan, "
        "OrderDate, Memo, OrderState, CjBatch FROM [Order] WHERE 1=1");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    // On SQL Server the range covers both days whole, 00:00:00 on the first to 23:59:59 on the
    // last, wrapped in parentheses after AND.
    const QString range = OrderQuerySql::dateRange(Dialect::sqlServer(), QStringLiteral("a.OrderDate"), true,
                                                   QDate(2024, 5, 1), QDate(2024, 5, 31));
    QTest::newRow("range on SQL Server")
        << range << " AND (a.OrderDate BETWEEN '2024-05-01 00:00:00' AND '2024-05-31 23:59:59')";
    // With the date box unticked, dateRange yields an empty string, so callers can append it
    // without a check.
    QTest::newRow("date box off") << OrderQuerySql::dateRange(Dialect::sqlite(), QStringLiteral("OrderDate"), false,
                                                              QDate(2024, 5, 1), QDate(2024, 5, 31))
                                  << "";

    // ownRows doubles the quote in O'Neil to O''Neil. The spec " L " keeps its blanks inside '% L
    // %', a productNO of only blanks adds no clause, and a batch that already holds % is used as
    // typed.
    TfrmOrderGather::Criteria g;
    g.ownRows = OrderQuerySql::ownRows(QStringLiteral("a.UserId"), true, QStringLiteral("O'Neil"));
    g.spec = QStringLiteral(" L ");
    g.productNO = QStringLiteral("  ");
    g.batch = QStringLiteral("241201%");
    QTest::newRow("summary: own rows, size as typed, batch pattern")
        << TfrmOrderGather::BuildQuery(g)
        << "SELECT a.ProviderName, a.ProductNO, a.ProductName, a.Color, a.Spec, a.BigPic_ID, a.Pic_ID, p.Unit, "
           "SUM(a.Qty) AS Qty FROM [Order] a LEFT OUTER JOIN Product p ON a.ProductID = p.ProductID WHERE 1=1"
           " AND (a.UserId='O''Neil') AND (a.Spec Like '% L %') AND (CjBatch like '241201%')"
           " GROUP BY a.ProductNO, a.ProductName, a.ProviderName, a.Color, a.Spec, a.BigPic_ID, a.Pic_ID, p.Unit"
           " ORDER BY a.ProviderName, a.ProductNO Desc, a.Color, a.Spec, p.Unit";

    // The order number is trimmed to T1 before being wrapped in %. State "0" becomes OrderStateNO
    // = 0, flag index 2 gives SellTag=1, and the print batch passes through unchanged.
    TfrmOrderItem::Criteria i;
    i.orderNO = QStringLiteral(" T1 ");
    i.stateNO = QStringLiteral("0");
    i.flagIndex = 2;   // 红
    i.printBatch = QStringLiteral("241203%");
    QTest::newRow("order lines: state, flag red, print batch")
        << TfrmOrderItem::BuildQuery(i)
        << OrderLineColumns + " AND (OrderNO like '%T1%') AND (OrderStateNO = 0) AND SellTag=1"
           " AND (PrintBatch like '241203%') ORDER BY TaobaoName, RecNO, OrderDate DESC, OrderNO";
    // Flag index 0 adds no SellTag clause, leaving only the column list and the fixed ORDER BY.
    TfrmOrderItem::Criteria none;
    none.flagIndex = 0;
    QTest::newRow("order lines: empty flag item")
        << TfrmOrderItem::BuildQuery(none) << OrderLineColumns + " ORDER BY TaobaoName, RecNO, OrderDate DESC, OrderNO";
    // On SQLite the state-3 print batches are grouped by their first six characters through
    // substr, newest first, with empty batches skipped. The statement is the first entry of the
    // returned list.
    QTest::newRow("print batch days on SQLite")
        << TfrmOrderItem::PrintBatchSql(Dialect::sqlite(), QStringLiteral("3")).first()
        << "SELECT substr(PrintBatch, 1, 6) AS PrintBatch\nFROM [Order]\nWHERE OrderStateNO =3\nAND (PrintBatch <>'')"
           "\nGROUP BY substr(PrintBatch, 1, 6)\nORDER BY substr(PrintBatch, 1, 6) DESC";

    // Unlike the order lines, the memo keeps its blanks. Flag index 6 gives SellTag=5, and the
    // named seller may match anywhere in SellerID.
    TfrmSellTotal::Criteria s;
    s.memo = QStringLiteral(" 急 ");
    s.flagIndex = 6;   // 紫
    s.namedSeller = QStringLiteral("shopA");
    QTest::newRow("commissions: note as typed, purple, second seller list")
        << TfrmSellTotal::BuildQuery(s)
        << "SELECT OrderDate, TaobaoName, ProductText, Color, Spec, Qty, Price, Rebate, HMoney, ExpressFee, Money, "
           "SellerID, SalesMan, BuyMemo, Memo FROM [Order] WHERE 1=1 AND SellTag=5 AND (Memo Like '% 急 %')"
           " AND (SellerID like '%shopA%') ORDER BY OrderDate";

    // WhereClause builds the filter on its own so HistorySql can reuse it: the history for RecNO 7
    // is that filter plus AND RecNO=7, ordered by date.
    TfrmOrderCRM::Criteria c;
    c.buyer = QStringLiteral("buyer");
    c.sheng = QStringLiteral("上海");
    const QString where = TfrmOrderCRM::WhereClause(c);
    QTest::newRow("customers: filter clause") << where
                                              << " WHERE 1=1 AND (TaobaoName like '%buyer%') AND (Sheng like '%上海%')";
    QTest::newRow("customers: history") << TfrmOrderCRM::HistorySql(where, 7)
                                        << "SELECT ProductText, Qty, OrderDate FROM [Order]\n" + where
                                               + "\nAND RecNO=7\nOrder by OrderDate";
}

void TestOrderQueries::statements()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(sql, expected);
}

// Counts against init's five lines: the default 30-day range drops T2, and with the date box off
// all five show. Flag index 2 matches only T1-1, and a state text not in the list matches nothing.
// The blanks around buyerB are trimmed, so both of buyerB's lines match.
void TestOrderQueries::orderLineCriteria_data()
{
    QTest::addColumn<bool>("dated");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<int>("lines");
    QTest::newRow("last 30 days") << true << "" << 0 << "" << 4;
    QTest::newRow("date box off") << false << "" << 0 << "" << 5;
    QTest::newRow("red flag") << false << "" << 2 << "" << 1;
    QTest::newRow("unknown state") << false << "no such state" << 0 << "" << 0;
    QTest::newRow("buyer, trimmed") << false << "" << 0 << " buyerB " << 2;
}

void TestOrderQueries::orderLineCriteria()
{
    QFETCH(bool, dated);
    QFETCH(QString, state);
    QFETCH(int, flag);
    QFETCH(QString, buyer);
    QFETCH(int, lines);
    TfrmOrderItem &w = *m_fx->open<TfrmOrderItem>();
    // The window opens with its start date 30 days back. One click on CheckBox1 turns the range
    // off and a second turns it back on; the date edit is enabled only while the range is on.
    QCOMPARE(w.RzDateTimeEdit1->date(), QDate::currentDate().addDays(-30));
    w.CheckBox1->click();   // off
    if (dated)
        w.CheckBox1->click();
    QCOMPARE(w.RzDateTimeEdit1->isEnabled(), dated);
    // Empty text and index 0 are the no-filter settings for state and flag.
    w.RzComboBox1->setCurrentText(state);
    w.RzComboBox3->setCurrentIndex(flag);
    w.RzEdit4->setText(buyer);
    w.bbFindClick();
    QCOMPARE(w.AdoItem->recordCount(), lines);
}

// As operator op2, the order lines show only op2's T1-2 and T1-3, and the summary folds them into
// two groups. The commissions and customer windows give the same counts as without operator mode.
// Counts are read straight after open, so each window has already run its first query.
void TestOrderQueries::printOperatorSeesOwnLines()
{
    CurrentUserIsKDPrint = true;
    CurrentUserId = QStringLiteral("op2");
    TfrmOrderItem &items = *m_fx->open<TfrmOrderItem>();
    QCOMPARE(items.AdoItem->recordCount(), 2);
    TfrmOrderGather &gather = *m_fx->open<TfrmOrderGather>();
    QCOMPARE(gather.AdoItem->recordCount(), 2);   // P1 red L (2), P2 blue M (1)
    TfrmSellTotal &sell = *m_fx->open<TfrmSellTotal>();
    QCOMPARE(sell.AdoItem->recordCount(), 4);
    TfrmOrderCRM &crm = *m_fx->open<TfrmOrderCRM>();
    QCOMPARE(crm.AdoItem->recordCount(), 2);
}

void TestOrderQueries::summaryAddsUpVariants()
{
    // The default range drops T2, leaving three groups: P1 red L (3 + 2), P2 blue M (1) and P3
    // black (1). The footer puts 合计 under ProductNO and sums Qty to 5 + 1 + 1 = 7.
    TfrmOrderGather &w = *m_fx->open<TfrmOrderGather>();
    DataSet &ds = *w.AdoItem;
    QCOMPARE(ds.recordCount(), 3);
    QVERIFY(ds.locate(QStringLiteral("ProductNO;Color"), {QStringLiteral("P1"), QStringLiteral("红")}));
    QCOMPARE(ds.fieldByName(QStringLiteral("Qty")).asFloat(), 5.0);   // the old line is out of range
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("ProductNO"))), QStringLiteral("合计"));
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("Qty"))).toDouble(), 7.0);
    // Passes when the grid has no Pic_ID column or keeps it hidden.
    QVERIFY(!w.DBGrid1->findColumn(QStringLiteral("Pic_ID")) || !w.DBGrid1->column(QStringLiteral("Pic_ID")).isVisible());
    // Only one of the three groups matches M, so the new query leaves a single row in the same
    // data set.
    w.RzEdit4->setText(QStringLiteral("M"));
    w.bbFindClick();
    QCOMPARE(ds.recordCount(), 1);
}

// With 等待发货, flag index 2 and the date box off, nothing matches, because the only state-2 line,
// T3, has SellTag 0; with no flag T3 is found. Flag index 5 is chosen and queried last, and only
// then do the windows close.
void TestOrderQueries::filtersRememberedOverReopening()
{
    {
        TfrmOrderItem &w = *m_fx->open<TfrmOrderItem>();
        QVERIFY(w.RzComboBox1->findText(QStringLiteral("等待发货")) >= 0);
        w.RzComboBox1->setCurrentText(QStringLiteral("等待发货"));
        w.RzComboBox3->setCurrentIndex(2);
        w.CheckBox1->click();
        w.bbFindClick();
        QCOMPARE(w.AdoItem->recordCount(), 0);   // the line in state 2 has no flag
        w.RzComboBox3->setCurrentIndex(0);
        w.bbFindClick();
        QCOMPARE(w.AdoItem->recordCount(), 1);
        w.RzComboBox3->setCurrentIndex(5);
        w.bbFindClick();
        m_fx->closeWindows();
    }
    // The reopened window restores the last state text and flag index and runs its first query
    // with them, so its SQL already filters OrderStateNO = 2.
    TfrmOrderItem &again = *m_fx->open<TfrmOrderItem>();
    QCOMPARE(again.RzComboBox1->currentText(), QStringLiteral("等待发货"));
    QCOMPARE(again.RzComboBox3->currentIndex(), 5);
    QVERIFY(again.AdoItem->sql().contains(QStringLiteral("OrderStateNO = 2")));
}

void TestOrderQueries::commissions()
{
    TfrmSellTotal &w = *m_fx->open<TfrmSellTotal>();
    DataSet &ds = *w.AdoItem;
    QCOMPARE(ds.recordCount(), 4);
    // Moves the data set's cursor to the first row with this product text and quantity and leaves
    // it there, so the field reads that follow see that row. It returns false once the cursor runs
    // past the end.
    auto at = [&ds](const QString &product, double qty) {
        for (ds.first(); !ds.eof(); ds.next())
            if (ds.fieldByName(QStringLiteral("ProductText")).asString() == product
                && ds.fieldByName(QStringLiteral("Qty")).asFloat() == qty)
                return true;
        return false;
    };
    // Per piece: 0.1 × 3 pieces, whatever the amount; the staff gets half of it.
    QVERIFY(at(QStringLiteral("衬衫"), 3));
    // YJ is the shop's commission and TC the staff share. They are compared within a tolerance
    // because the rates are multiplied as floating point.
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("YJ")).asFloat() - 0.3) < 1e-9);
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("TC")).asFloat() - 0.15) < 1e-9);
    // A staff rate that is no number counts 0.
    QVERIFY(at(QStringLiteral("裤子"), 1));
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("YJ")).asFloat() - 0.1) < 1e-9);
    QCOMPARE(ds.fieldByName(QStringLiteral("TC")).asFloat(), 0.0);
    // On the amount: 5 % of 50.
    QVERIFY(at(QStringLiteral("帽子"), 1));
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("YJ")).asFloat() - 2.5) < 1e-9);
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("TC")).asFloat() - 1.25) < 1e-9);
    // The YJ footer is 0.3 + 0.1 + 0.2 (the second shirt line, 0.1 × 2 pieces) + 2.5 = 3.1, with
    // T2 outside the range.
    QVERIFY(qAbs(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("YJ"))).toDouble() - 3.1) < 1e-6);

    // A rate changed in the dictionary counts at the next query.
    m_fx->exec({QStringLiteral("UPDATE T_System SET SystemName = '0.2' WHERE SystemNO = 'shopB'")});
    // Querying again rereads T_System, so shopB's new 0.2 applied to the hat's 50 gives YJ 10.
    w.bbFindClick();
    QVERIFY(at(QStringLiteral("帽子"), 1));
    QVERIFY(qAbs(ds.fieldByName(QStringLiteral("YJ")).asFloat() - 10.0) < 1e-9);
}

// 客服业绩统计 shows a purchase day whole, as yyyy-MM-dd; a new query made
// while a cell at the right end is current leaves the dates in sight.
void TestOrderQueries::purchaseDatesShowWhole()
{
    // Walks back to a day of the month from 1 to 9, so a whole date needs the leading zero of
    // yyyy-MM-dd (the 5th shows as -05).
    QDate day = QDate::currentDate();
    while (day.day() > 9)
        day = day.addDays(-1);
    // The extra T9 line from shopA and kf1 at 09:30 gives the grid a row whose date must show
    // without its time.
    m_fx->exec({QStringLiteral("INSERT INTO [Order] (RecNO, ListNO, OrderNO, TaobaoName, ProductText, Qty, Price, HMoney, "
                               "[Money], SellerID, SalesMan, OrderDate) VALUES (3, 'T9', 'T9', 'buyerC', '围巾', 1, 5, 5, 5, "
                               "'shopA', 'kf1', '%1 09:30:00')")
                    .arg(day.toString(QStringLiteral("yyyy-MM-dd")))});
    TfrmSellTotal &w = *m_fx->open<TfrmSellTotal>();
    w.resize(640, 480);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DataGrid *grid = w.DBGrid1;
    QAbstractItemModel *model = grid->model();
    // section() gives the model column behind the OrderDate grid column, so each row's display
    // text is read from the model.
    const int dates = grid->column(QStringLiteral("OrderDate")).section();
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, dates).data().toString();
    // On failure, the message lists every date as shown.
    QVERIFY2(shown.contains(day.toString(QStringLiteral("yyyy-MM-dd"))), qPrintable(shown.join(QLatin1Char(' '))));

    // The last column's cell by the mouse, then back to the dates by the scroll bar.
    QScrollBar *bar = grid->horizontalScrollBar();
    // QTRY waits until the 640-pixel-wide window has laid out enough columns for the bar to
    // scroll.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    int last = -1;
    // Walks visual positions from the right, mapping each to its logical index and skipping hidden
    // columns, so last ends as the rightmost visible column.
    for (int v = grid->horizontalHeader()->count() - 1; v >= 0 && last < 0; --v)
        if (!grid->isColumnHidden(grid->horizontalHeader()->logicalIndex(v)))
            last = grid->horizontalHeader()->logicalIndex(v);
    // Clicking row 1 in that column makes a cell at the right end current before the new query.
    const QRect cell = grid->visualRect(model->index(1, last));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(grid->currentIndex().column(), last);
    // Scrolls back to the left edge, then clicks the find action's toolbar button, so the query
    // starts the way a user's click starts it.
    bar->setValue(0);
    QWidget *find = nullptr;
    for (QToolBar *toolBar : w.findChildren<QToolBar *>())
        if (QWidget *button = toolBar->widgetForAction(w.bbFind))
            find = button;
    QVERIFY(find);
    QTest::mouseClick(find, Qt::LeftButton);
    // After the new query the row count matches the first one, the bar is still at 0, and the date
    // column's left edge has not scrolled off.
    QTRY_COMPARE(grid->model()->rowCount(), shown.size());
    QCOMPARE(bar->value(), 0);
    QVERIFY(grid->visualRect(grid->model()->index(0, dates)).left() >= 0);
}

// Ctrl+P on 客服业绩统计 with 启用末页统计 ticked in its print setup: under the
// printed list stands what the grid's footer shows, 合计 and each sum as the
// list shows it, and every value of the page is readable.
void TestOrderQueries::printedTotalsAreTheFooters()
{
    installListPrinting();
    const QString report = QStringLiteral("客服业绩统计");
    QDir().mkpath(AppPath + PrintDir);
    // Stores IsPrintExpr=1 in the section named after the report, in its .dat file, before the
    // window opens.
    IniFile(AppPath + PrintDir + report + QStringLiteral(".dat")).writeString(report, QStringLiteral("IsPrintExpr"), QStringLiteral("1"));
    TfrmSellTotal &w = *m_fx->open<TfrmSellTotal>();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With preview checked, Ctrl+P opens a ReportPreview for the handler below.
    w.bbIsPrintPreview->setChecked(true);
    DataGrid *grid = w.DBGrid1;
    // Footer texts of the visible columns in visual order, which is the order the printed totals
    // must follow.
    QStringList footers;
    for (const DataGridColumn *c : grid->visualColumns())
        if (c->isVisible())
            footers << grid->footerValue(grid->columnIndex(c->fieldName()));
    QVERIFY(footers.contains(QStringLiteral("合计")));
    QStringList printed, unreadable;
    bool seen = false;
    // When the preview appears, the handler finds the largest top among framed items on the last
    // page, then takes every framed item at that top in the page's item order.
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &r = p->report();
        if (r.pages.isEmpty())
            return;
        const int last = int(r.pages.size()) - 1;
        // The totals are the lowest row of framed cells on the last page.
        Mm bottom;
        for (const PreparedItem &item : r.pages.at(last).items)
            if (item.object->frame)
                bottom = qMax(bottom, item.top);
        for (const PreparedItem &item : r.pages.at(last).items)
            if (item.object->frame && item.top == bottom)
                printed << item.text;
        // Collects each value on the rendered last page that PageImage finds unreadable; the list
        // must end empty.
        unreadable = PageImage::unreadable(r, last);
    }, &seen);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    QCOMPARE(printed, footers);
    QCOMPARE(unreadable, QStringList());
}

// 客服业绩统计 → 打印设置 (F12) → 确定 with nothing changed, then Ctrl+P: the
// page holds the columns the list shows, not those it keeps hidden (颜色,
// 规格/尺码, 买家留言, 卖家备忘).
void TestOrderQueries::printSetupKeepsTheListsColumns()
{
    installListPrinting();
    TfrmSellTotal &w = *m_fx->open<TfrmSellTotal>();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.bbIsPrintPreview->setChecked(true);
    DataGrid *grid = w.DBGrid1;
    QTRY_VERIFY(w.AdoItem->isActive());
    QStringList shown;
    for (const DataGridColumn *c : grid->visualColumns())
        if (c->isVisible())
            shown << c->title();
    // 颜色 is among the columns the list hides, so it must not be among the shown titles.
    QVERIFY(!shown.contains(QStringLiteral("颜色")));
    bool setupSeen = false;
    // Confirms the setup dialog with BitBtn2 without changing anything, so its stored columns are
    // whatever the dialog offers by default.
    whenModal<TfrmPrintSetup>([&](TfrmPrintSetup *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    }, &setupSeen);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F12);
    QTRY_VERIFY(setupSeen);
    QStringList titles;
    bool seen = false;
    // The column titles on the first page are the framed, centred 11-point items. If the preview
    // holds no page, pages.value(0) gives an empty one and titles stays empty.
    whenModal<ReportPreview>([&](ReportPreview *p) {
        for (const PreparedItem &item : p->report().pages.value(0).items)
            if (item.object->frame && item.object->alignment == Qt::AlignCenter && item.object->font.pointSize() == 11)
                titles << item.text;
    }, &seen);
    // Back in the window once the dialog is gone (the offscreen platform leaves it inactive).
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    QCOMPARE(titles, shown);
}

void TestOrderQueries::printedOrderLinesKeepEveryValueWhole_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("busyDay");   // lines of a shop's day added to the few lines
    // Thirty columns whole at 6 pt need some 240 mm: more than A4 portrait holds.
    QTest::newRow("A4 portrait") << false << 0;
    QTest::newRow("A4 landscape") << true << 0;
    // 56 lines of 19-digit trades, each line's number with its "-N", and
    // extensions on the phone numbers: text gives way, no code breaks.
    QTest::newRow("A4 landscape, a busy day") << true << 56;
}

// 订单明细查询 printed on A4 with the columns 打印设置 → 确定 stored: a line
// with a 93-character address, a 19-digit order number, a purchase time, a
// post code, a mobile, a Latin name and size XXL, among lines with longer
// Chinese names. On the pages as rendered
// every character of the address prints (its row goes on over the page foot
// if it must), no value is cut or below 6 pt, and no number, code or date is
// split inside but in the columns the setup's warning named before printing.
void TestOrderQueries::printedOrderLinesKeepEveryValueWhole()
{
    QFETCH(bool, landscape);
    QFETCH(int, busyDay);
    installListPrinting();
    const QString address = QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州伊宁市经济合作区天山北路1234567890号某某国际商贸城三期二号楼"
                                           "十八层一八零八室东侧靠近电梯口的那一间办公室快递员到了请先打电话再送上楼（请放门口）");
    QCOMPARE(address.size(), 93);
    const QString bought = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 18:04:03");
    m_fx->exec({QStringLiteral(
        "INSERT INTO [Order] (RecNO, ListNO, OrderNO, Express, ExpressNO, TaobaoName, EmployeeName, Mobile, Tel, Addr, "
        "PostCode, ProductNO, ProductName, ProductText, Color, Spec, Qty, Price, HMoney, [Money], SellerID, SalesMan, "
        "OrderDate, UserID, OrderStateNO, CjBatch) VALUES (3, '3100000000123456789', '3100000000123456789', '圆通速递', "
        "'YT7508123456789', 'tb_8823190_2026', 'Alexander Harbour', '13800138048', '0571-88889999', '%1', '310012', "
        "'QZ-2026-0815', '连衣裙', '2026新款春装女装连衣裙修身显瘦中长款', '藏青', 'XXL', 2, 199.5, 399, 399, 'shopA', "
        "'kf1', '%2', 'op1', 2, '260212010107')").arg(address, bought)});
    // Names longer than the Latin one, but without a word as wide.
    for (int i = 1; i <= 5; ++i)
        m_fx->exec({QStringLiteral("INSERT INTO [Order] (RecNO, OrderNO, TaobaoName, EmployeeName, Addr, Qty, OrderDate, "
                                   "OrderStateNO) VALUES (%1, 'W%1', 'buyerW', '欧阳娜娜收货代收点%1', '北京市朝阳区', 1, '%2', 2)")
                        .arg(10 + i)
                        .arg(bought)});
    QMap<QString, QString> busyCodes;   // each value of the busy day and the title of its column
    for (int i = 0; i < busyDay; ++i) {
        // Every three lines share one 19-digit trade: i / 3 picks the trade and i % 3 + 1 its
        // suffix, so i = 4 gives 3100000000123456701-2. The 56 lines make 19 trades, the last with
        // two lines. Each line gets its own express number and each trade its own buyer.
        const QString trade = QString::number(3100000000123456700LL + i / 3);
        const QString line = QStringLiteral("%1-%2").arg(trade).arg(i % 3 + 1);
        const QString express = QStringLiteral("YT75081234%1").arg(10000 + i);
        const QString buyer = QStringLiteral("tb_88231%1_2026").arg(10 + i / 3);
        busyCodes.insert(line, QStringLiteral("订单编号"));
        busyCodes.insert(express, QStringLiteral("快递单号"));
        busyCodes.insert(buyer, QStringLiteral("买家ID"));
        m_fx->exec({QStringLiteral(
            "INSERT INTO [Order] (RecNO, ListNO, OrderNO, Express, ExpressNO, TaobaoName, EmployeeName, Mobile, Tel, Addr, "
            "PostCode, ProductNO, ProductName, ProductText, Color, Spec, Qty, Price, HMoney, [Money], SellerID, SalesMan, "
            "OrderDate, UserID, OrderStateNO, CjBatch) VALUES (%1, '%2', '%3', '圆通速递', '%4', '%5', '欧阳娜娜', "
            "'13800138048', '0755-12345678-8888', '广东省深圳市南山区科技园南区深南大道10000号腾讯大厦1808室', '518057', "
            "'QZ-2026-0815', '连衣裙', '2026新款春装女装连衣裙修身显瘦中长款', '藏青', 'XXL', 1, 199.5, 199.5, 199.5, "
            "'shopA', 'kf1', '%6', 'op1', 2, '260212010107')")
                        .arg(100 + i / 3)
                        .arg(trade, line, express, buyer, bought)});
    }
    // The phone number with extensions appears only on busy-day lines, so only then must it print
    // whole under 电话.
    if (busyDay > 0)
        busyCodes.insert(QStringLiteral("0755-12345678-8888"), QStringLiteral("电话"));
    TfrmOrderItem &w = *m_fx->open<TfrmOrderItem>();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.bbIsPrintPreview->setChecked(true);
    // QTRY because the rows may still be loading once the window is exposed. A successful locate
    // also leaves the cursor on the long line.
    QTRY_VERIFY(w.AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("3100000000123456789")}));
    // Every column shown (设置显示列): what the list shows is what prints.
    for (QAction *a : w.miSetField->actions())
        if (a->isCheckable() && !a->isChecked())
            a->trigger();
    // After the unchecked column actions are triggered, every grid column must be visible; a
    // failure names the hidden column's title.
    for (const DataGridColumn *c : w.DBGrid1->visualColumns())
        QVERIFY2(c->isVisible(), qPrintable(c->title()));

    // 打印设置 (F12), the page turned or not, 确定: the columns are stored.
    QString warning;
    bool setupSeen = false;
    // In landscape the handler opens the tab holding RadioButton2 (its grandparent is the tab
    // page) and clicks at x = 8, near the button's indicator. It records lbColumnsFit's text when
    // shown, then confirms with BitBtn2.
    whenModal<TfrmPrintSetup>([&](TfrmPrintSetup *d) {
        if (landscape) {
            QTabWidget *pages = d->PageControl1;
            const int direction = pages->indexOf(d->RadioButton2->parentWidget()->parentWidget());
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(direction).center());
            QTest::mouseClick(d->RadioButton2, Qt::LeftButton, {}, QPoint(8, d->RadioButton2->height() / 2));
        }
        // The note stands under the column table, on a page of its own.
        if (!d->lbColumnsFit->isHidden())
            warning = d->lbColumnsFit->text();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    }, &setupSeen);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_F12);
    QTRY_VERIFY(setupSeen);
    // The Orientation stored in the section named after the window title reads 1 for landscape and
    // 0 for portrait. The default -1 would mean nothing was written.
    QCOMPARE(IniFile(AppPath + PrintDir + w.windowTitle() + QStringLiteral(".dat"))
                 .readInteger(w.windowTitle(), QStringLiteral("Orientation"), -1),
             landscape ? 1 : 0);
    // named holds the part of the warning after 换行：. It is empty when no warning was shown or the
    // marker is absent.
    const QString named = warning.section(QStringLiteral("换行："), 1);

    // Each value and the title of its column.
    QMap<QString, QString> codes{{QStringLiteral("3100000000123456789"), QStringLiteral("订单编号")},
                                       {QStringLiteral("YT7508123456789"), QStringLiteral("快递单号")},
                                       {QStringLiteral("tb_8823190_2026"), QStringLiteral("买家ID")},
                                       {QStringLiteral("13800138048"), QStringLiteral("手机")},
                                       {QStringLiteral("0571-88889999"), QStringLiteral("电话")},
                                       {QStringLiteral("310012"), QStringLiteral("邮编")},
                                       {QStringLiteral("XXL"), QStringLiteral("规格/尺码")},
                                       {QStringLiteral("QZ-2026-0815"), QStringLiteral("商家编码")},
                                       {QStringLiteral("260212010107"), QStringLiteral("采集批次")},
                                       {bought, QStringLiteral("购买日期")}};
    // Adds the busy day's values, so each of them is checked the same way as the long line's.
    codes.insert(busyCodes);
    QStringList unreadable, split;
    QString printedAddress;
    int pages = 0;
    bool seen = false;
    // For each page, collects the unreadable values, renders the page once for the glyph checks,
    // and walks its items.
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &r = p->report();
        pages = int(r.pages.size());
        for (int page = 0; page < pages; ++page) {
            unreadable << PageImage::unreadable(r, page);
            const QImage image = PageImage::render(r, page);
            for (const PreparedItem &item : r.pages.at(page).items) {
                // The address column's cells in page order: a row that goes on
                // over the page foot ends on the next page.
                if (item.object->text.contains(QStringLiteral("\"Addr\"")))
                    printedAddress += QString(item.text).remove(QLatin1Char('\n'));
                // A word or a number in text keeps to one line: its cell holds
                // it at the smallest size text prints, and the name's words
                // stand one to a line at most.
                if (item.text == QLatin1String("Alexander Harbour") || item.text == address) {
                    // A 1×1 image whose dots per metre are PageImage::Dpi / 0.0254 (metres per
                    // inch) makes QFontMetricsF measure in the rendered page's pixels.
                    QImage probe(1, 1, QImage::Format_RGB32);
                    probe.setDotsPerMeterX(int(PageImage::Dpi / 0.0254));
                    probe.setDotsPerMeterY(int(PageImage::Dpi / 0.0254));
                    const QFontMetricsF smallest(TextFit::readableFloor(item.object->font), &probe);
                    const double room = Units::toDevice(item.width - Mm(1.0), PageImage::Dpi);
                    const bool inAddress = item.text == address;
                    const QString column = inAddress ? QStringLiteral("地址") : QStringLiteral("姓名");
                    const QStringList words = inAddress ? QStringList{QStringLiteral("1234567890")}
                                                        : QStringList{QStringLiteral("Alexander"), QStringLiteral("Harbour")};
                    // A word wider than the cell minus 1 mm, even at the smallest readable size,
                    // would have to break, so its column counts as split: 1234567890 for the
                    // address, Alexander or Harbour for the name.
                    for (const QString &word : words)
                        if (smallest.horizontalAdvance(word) > room)
                            split << column;
                    // The name may wrap between its two words but no further, so more than two ink
                    // lines counts as split.
                    if (column == QLatin1String("姓名") && PageImage::inkLines(image, PageImage::cell(item)).size() > 2)
                        split << column;
                }
                if (!codes.contains(item.text))
                    continue;
                // A date and time may stand on two lines, broken at its blank.
                const QList<int> runs = PageImage::glyphRunsPerLine(image, PageImage::cell(item));
                // A listed value spread over more than one line counts as split. The one exception
                // is the purchase time broken at its blank into 10 and 8 glyphs, yyyy-MM-dd and
                // HH:mm:ss.
                if (runs.size() > 1 && !(item.text == bought && runs == QList<int>{10, 8}))
                    split << codes.value(item.text);
            }
        }
    }, &seen);
    // Back on the list once the dialog is gone.
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    QVERIFY(pages > 0);
    QCOMPARE(unreadable, QStringList());
    QVERIFY2(printedAddress.contains(address), qPrintable(printedAddress));
    // Every column found split must have been named in the warning before printing.
    for (const QString &column : std::as_const(split))
        QVERIFY2(named.contains(column), qPrintable(column + QStringLiteral(" split, not named: ") + warning));
    // Landscape must name and split nothing. Portrait, too narrow for thirty whole columns, must
    // at least name 订单编号.
    if (landscape) {
        QCOMPARE(named, QString());
        QCOMPARE(split, QStringList());
    } else {
        QVERIFY2(named.contains(QStringLiteral("订单编号")), qPrintable(warning));
    }
}

void TestOrderQueries::customerAnalysis()
{
    // Two buyers fall in the default range.
    TfrmOrderCRM &w = *m_fx->open<TfrmOrderCRM>();
    DataSet &ds = *w.AdoItem;
    QCOMPARE(ds.recordCount(), 2);
    // Trades are counted over all lines, the old one included.
    QVERIFY(ds.locate(QStringLiteral("RecNO"), {2}));
    QCOMPARE(ds.fieldByName(QStringLiteral("Num")).asInteger(), 2);
    // buyerA's three lines share ListNO T1 and count as one trade.
    QVERIFY(ds.locate(QStringLiteral("RecNO"), {1}));
    QCOMPARE(ds.fieldByName(QStringLiteral("Num")).asInteger(), 1);
    QCOMPARE(ds.fieldByName(QStringLiteral("TaobaoName")).asString(), QStringLiteral("buyerA"));

    // With buyerA current, the history panel shows buyerA's three lines from ADOQuery2.
    w.ShowPurchaseHistory();
    QVERIFY(w.Panel2->isVisible());
    QCOMPARE(w.ADOQuery2->recordCount(), 3);
    // Moving the cursor to another buyer hides the history panel until it is asked for again.
    ds.locate(QStringLiteral("RecNO"), {2});
    QVERIFY(!w.Panel2->isVisible());
    // buyerB's history holds only T3, because T2 is 60 days old.
    w.ShowPurchaseHistory();
    QCOMPARE(w.ADOQuery2->recordCount(), 1);   // the history keeps to the criteria
}

void TestOrderQueries::exportWritesEachParcelOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.xlsx"));
    // The save prompt is scripted to return a path in a temporary directory, and ScriptedShellOpen
    // records what the window asks the shell to open.
    Prompt::ScriptedSaveName saveName([&](const QString &) { return path; });
    ScriptedShellOpen shell;
    TfrmOrderItem &w = *m_fx->open<TfrmOrderItem>();
    // Four lines are in range; T2 is excluded.
    QCOMPARE(w.AdoItem->recordCount(), 4);
    w.bbSaveAsClick();
    QCOMPARE(shell.opened().size(), 1);
    QCOMPARE(shell.opened().first().toLocalFile(), path);
    WorkbookReader book(path);
    const QList<QVariantList> &rows = book.rows();
    // One header row plus one row per line.
    QCOMPARE(rows.size(), 5);
    // Column 1 carries one title covering buyer, address, name and post code.
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("买家地址姓名邮编"));
    // Ordered by buyer and parcel: buyerA's three lines, then buyerB's.
    QCOMPARE(book.cell(1, 0).toString(), QStringLiteral("buyerA"));
    // The contact cell joins name, mobile, Tel, address and post code with full-width commas,
    // hence the doubled ，， where Tel is empty.
    QCOMPARE(book.cell(1, 1).toString(), QStringLiteral("张三，13800000000，，北京市朝阳区，100000"));
    // The buyer memo =1+1 is written with a blank before the equals sign.
    QCOMPARE(book.cell(1, 2).toString(), QStringLiteral(" =1+1"));
    // The parcel's second and third lines leave the buyer and contact cells empty, so these appear
    // once per parcel, but each keeps its quantity in column 3.
    for (int row = 2; row <= 3; ++row) {
        QVERIFY(book.cell(row, 0).toString().isEmpty());
        QVERIFY(book.cell(row, 1).toString().isEmpty());
        QVERIFY(!book.cell(row, 3).toString().isEmpty());
    }
    QCOMPARE(book.cell(4, 0).toString(), QStringLiteral("buyerB"));
    // Column 3 holds the quantities: 3 + 1 + 2 + 1 = 7 across the four rows.
    double pieces = 0;
    for (int row = 1; row <= 4; ++row)
        pieces += book.cell(row, 3).toDouble();
    QCOMPARE(pieces, 7.0);
    // buyerB's only row is T3, the black hat.
    QCOMPARE(book.cell(4, 4).toString(), QStringLiteral("黑"));
}

void TestOrderQueries::orderLinesShowTheirProfit()
{
    // Stored profits as older collections left them; the costs as linked since.
    m_fx->exec({QStringLiteral("UPDATE [Order] SET CostPrice=12, Profit=-40 WHERE OrderNO='T1-1'"),
                QStringLiteral("UPDATE [Order] SET CostPrice=NULL, Profit=-7 WHERE OrderNO<>'T1-1'")});
    TfrmOrderItem &w = *m_fx->open<TfrmOrderItem>();
    DataSet &ds = *w.AdoItem;
    QCOMPARE(ds.recordCount(), 4);
    QVERIFY(ds.locate(QStringLiteral("OrderNO"), {QStringLiteral("T1-1")}));
    // For T1-1: 30 − 12 = 18.
    QCOMPARE(ds.fieldByName(QStringLiteral("Profit")).asFloat(), 18.0);
    QVERIFY(ds.locate(QStringLiteral("OrderNO"), {QStringLiteral("T3")}));
    QCOMPARE(ds.fieldByName(QStringLiteral("Profit")).asFloat(), 50.0);   // no cost: the goods amount
    const int profit = w.DBGrid1->columnIndex(QStringLiteral("Profit"));
    QVERIFY(profit >= 0);
    QCOMPARE(w.DBGrid1->column(profit).title(), QStringLiteral("利润"));
    QVERIFY(w.DBGrid1->column(profit).isVisible());
    // The footer sums the computed profits of the four lines in range: 18 + 20 + 20 + 50 = 108,
    // with T2 outside.
    QCOMPARE(w.DBGrid1->footerValue(profit).toDouble(), 18.0 + 20 + 20 + 50);
}

// QTEST_MAIN creates the application object and runs each private slot, calling init before and
// cleanup after every test function. Each _data slot supplies the rows for the function of the
// same name.
QTEST_MAIN(TestOrderQueries)
#include "tst_orderqueries.moc"
