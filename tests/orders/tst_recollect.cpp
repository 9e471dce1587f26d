// What a collection leaves in the order lines when the page is not the tidy one of
// the first run: a trade whose items changed, collected again; a detail page cut
// short on its way; a page saved by another browser in UTF-8 or GBK; and the
// money, profit and trade key of the collected lines. The pages follow the seller
// pages as the platform describes them (sold-items list, detail pages with a
// completion sign and the login marks), collected through the order window.
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "orders/OrderModules.h"
#include "orders/collect/CollectRun.h"
#include "orders/shipping/SaleZTC.h"
#include "orders/web/PageCollector.h"
#include "orders/web/WebShopTab.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/orders/CollectFixture.h"
#include "tests/orders/SoldListPages.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QFile>
#include <QTimer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using CollectFixture::addField;
using CollectFixture::addRule;
using CollectFixture::rows;
using namespace SoldListPages;

namespace {

const QString DetailPath = QStringLiteral("/trade/detail/trade_item_detail.htm");

// Goods of a trade with a paid total, as "title,colour,size,price,qty" each.
QString paidTrade(const QString &no, const QString &fee, const QString &paid, const QStringList &goods)
{
    QString lines;
    for (const QString &g : goods) {
        const QStringList v = g.split(QLatin1Char(','));
        lines += QStringLiteral("<tr class=\"item\"><td class=\"title\">%1</td><td class=\"color\">%2</td><td class=\"size\">%3</td>"
                                "<td class=\"price\">%4</td><td class=\"qty\">%5</td></tr>")
                     .arg(v.value(0), v.value(1), v.value(2), v.value(3), v.value(4));
    }
    return QStringLiteral("<tbody class=\"trade\"><tr><td class=\"no\">订单编号：%1</td><td class=\"fee\">%2</td>"
                          "<td class=\"paid\">%3</td></tr>%4</tbody>")
        .arg(no, fee, paid, lines);
}

// One record per trade with its paid total spread over the lines, the goods by title, colour and size.
void installPaidRule()
{
    const int rule = addRule({{"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"}, {"CycSign", "<TR class=item>"}});
    addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    addField(rule, "ExpressFee", {{"Begin1", "<TD class=fee>"}, {"End1", "<"}, {"OneTimes", 1}});
    addField(rule, "Bank", {{"Begin1", "<TD class=paid>"}, {"End1", "<"}, {"Dispose", "挤出折扣"}});
    addField(rule, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Color", {{"Begin1", "<TD class=color>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Spec", {{"Begin1", "<TD class=size>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
}

// A trade of the sold-items list as a seller's page may give it: the buyer's
// message and the consignee only when `memo` and `consignee` are not empty, the
// goods as "title,colour,size,price,qty" each (an empty cell gives no value),
// followed by ",sub-order number" where the lines have numbers of their own.
QString fullTrade(const QString &no, const QString &memo, const QString &consignee, const QString &fee, const QString &paid,
                  const QStringList &goods)
{
    QString lines;
    for (const QString &g : goods) {
        const QStringList v = g.split(QLatin1Char(','));
        const QString sub = v.size() > 5 ? QStringLiteral("<td class=\"sub\">子订单：%1</td>").arg(v.at(5)) : QString();
        lines += QStringLiteral("<tr class=\"item\">%6<td class=\"title\">%1</td><td class=\"color\">%2</td><td class=\"size\">%3</td>"
                                "<td class=\"price\">%4</td><td class=\"qty\">%5</td></tr>")
                     .arg(v.value(0), v.value(1), v.value(2), v.value(3), v.value(4), sub);
    }
    const QString memoCell = memo.isEmpty() ? QString() : QStringLiteral("<td class=\"memo\">买家留言：%1</td>").arg(memo);
    const QString consigneeCell = consignee.isEmpty() ? QString() : QStringLiteral("<td class=\"consignee\">%1</td>").arg(consignee);
    return QStringLiteral("<tbody class=\"trade\"><tr><td class=\"no\">订单编号：%1</td>%2%3<td class=\"fee\">%4</td>"
                          "<td class=\"paid\">%5</td></tr>%6</tbody>")
        .arg(no, memoCell, consigneeCell, fee, paid, lines);
}

// Every kind of field a rule collects: a record's text, the split address, a
// once-only postage, a paid total spread over the lines, and per line the goods
// with an appended size. With `lineKeys` each line is found by its sub-order number.
void installFullRule(bool lineKeys)
{
    const int rule = addRule({{"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"}, {"CycSign", "<TR class=item>"}});
    if (lineKeys)
        addField(rule, "OrderNO", {{"Begin1", "子订单："}, {"End1", "<"}, {"isCyc", 1}});
    else
        addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    addField(rule, "BuyMemo", {{"Begin1", "买家留言："}, {"End1", "<"}, {"Long1", 200}});
    addField(rule, "Addr", {{"Begin1", "<TD class=consignee>"}, {"End1", "</TD>"}, {"Long1", 200},
                            {"Dispose", "地址分解/EmployeeName/Mobile/Tel/Addr/PostCode/"}});
    addField(rule, "ExpressFee", {{"Begin1", "<TD class=fee>"}, {"End1", "<"}, {"OneTimes", 1}});
    addField(rule, "Bank", {{"Begin1", "<TD class=paid>"}, {"End1", "<"}, {"Dispose", "挤出折扣"}});
    addField(rule, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Color", {{"Begin1", "<TD class=color>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Spec", {{"Begin1", "<TD class=size>"}, {"End1", "<"}, {"isCyc", 1}, {"isAdd", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
    // Rows as 刷新字段 leaves them, without marks: they collect nothing.
    addField(rule, "ExpressNO", {});
    addField(rule, "Memo", {{"isCyc", 1}});
}

// The detail page of a trade: its items between the login marks and the completion sign.
// The sold-items list that names the orders with their detail links, and the
// rule of the detail page: one order, its items as lines.
void installListAndDetailRules()
{
    const int list = addRule({{"URL", "list_sold_items.htm"}, {"isMaster", 1}, {"CycSign1", "<TR class=trade>"},
                              {"Web2CompleteSign", "id=orderEnd"}});
    addField(list, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    addField(list, "SellTag", {{"Begin1", "flag="}, {"End1", ";"}});
    addField(list, "Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
    const int detail = addRule({{"URL", "trade_item_detail.htm"}, {"CycSign", "<TR class=item>"}, {"Web2CompleteSign", "id=orderEnd"}});
    addField(detail, "OrderNO", {{"Begin1", "订单号："}, {"End1", ";"}});
    addField(detail, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(detail, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(detail, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
}

QString detailPage(const QString &no, const QList<Item> &items)
{
    return QStringLiteral("<html><body>%1<div class=\"trade-status\">订单号：%2;</div><table>%3</table>"
                          "<div id=\"orderEnd\">交易快照</div></body></html>")
        .arg(header(), no, itemRows(items));
}

} // namespace

Q_DECLARE_METATYPE(Item)

class TestRecollect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemCountChanged_data();
    void itemCountChanged();
    void recollectByGoods_data();
    void recollectByGoods();
    void refreshedLineEqualsFresh_data();
    void refreshedLineEqualsFresh();
    void listAfterCollection_data();
    void listAfterCollection();
    void collectedLinesComplete();
    void savedPageEncodings_data();
    void savedPageEncodings();
    void cutShortDetailPage_data();
    void cutShortDetailPage();
    void tradeTheRuleNowSkipsOrFindsEmpty_data();
    void tradeTheRuleNowSkipsOrFindsEmpty();
    void countsAfterRecollection();
    void shippedTradeStaysShipped_data();
    void shippedTradeStaysShipped();
    void shippedTradeKeepsItsMoney_data();
    void shippedTradeKeepsItsMoney();
    void printedTradeThatTurnedIsNamed_data();
    void printedTradeThatTurnedIsNamed();
    void pageNamingAnOrderTwice();
    void consigneeWithAnEmptyPartTooMany_data();
    void consigneeWithAnEmptyPartTooMany();
    void stoppedRunNamesListedOrdersNotCollected();

private:
    TfrmOrder *openWindow(const QStringList &settings = {});
    // F8 on the sold-items list served with `trades` (each a TBODY of the list).
    void collectServed(TfrmOrder *w, const QStringList &trades);
    // Alt+O on the window with the file holding `bytes`.
    void collectSavedPage(TfrmOrder *w, const QByteArray &bytes);
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The sold-items list of `orders`, each row with its flag and the link to its detail page.
    void serveSoldList(const QStringList &orders);
    // F8 on that list, opened in the web-shop tab.
    void collectSoldList(TfrmOrder *w);

    QTemporaryDir m_profile;
    FakeHttpServer m_server;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    int m_cut = 0;   // loads of the detail page that ended early
};

void TestRecollect::initTestCase()
{
    QVERIFY(m_server.listen());
    Browser::setStorageFolder(m_profile.path());
    registerOrderModules();
}

void TestRecollect::init()
{
    m_server.clearRequests();
    CollectRun = TCollectRun();
    SysParams.ViewKindAfterCJ = 0;
    m_dialogs = std::make_unique<ScriptedDialogs>();
    Dialogs::clearHistory();
}

void TestRecollect::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
}

TfrmOrder *TestRecollect::openWindow(const QStringList &settings)
{
    m_fx = std::make_unique<WindowFixture>(settings);
    if (!m_fx->isValid())
        return nullptr;
    auto *w = m_fx->open<TfrmOrder>();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    return w;
}

void TestRecollect::press(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key(key), modifiers);
}

void TestRecollect::collectServed(TfrmOrder *w, const QStringList &trades)
{
    SoldListPages::collectServed(m_server, w, trades);
}

void TestRecollect::serveSoldList(const QStringList &orders)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    m_server.route(ListPath, [base, orders](const FakeHttpServer::Request &) {
        QString rowsHtml;
        for (const QString &no : orders)
            rowsHtml += QStringLiteral("<tr class=\"trade\"><td>订单编号：%1</td><td>flag=0;</td>"
                                       "<td><a href=\"%2%3?bizOrderId=%1\">详情</a></td></tr>")
                            .arg(no, base, DetailPath);
        return FakeHttpServer::Response::text(
            QStringLiteral("<html><body>%1<table>%2</table><div id=\"orderEnd\"></div></body></html>").arg(header(), rowsHtml).toUtf8());
    });
}

void TestRecollect::collectSoldList(TfrmOrder *w)
{
    Browser *page = w->WebShop->WebBrowser1;
    page->navigate(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(ListPath));
    QTRY_VERIFY_WITH_TIMEOUT(w->WebShop->Collector->pageComplete(), 15000);
    page->setFocus();
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
}

void TestRecollect::collectSavedPage(TfrmOrder *w, const QByteArray &bytes)
{
    const QString path = AppPath + QStringLiteral("saved.htm");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    w->WebShop->chooseHtmlFile = [path] { return path; };
    // Wherever the clerk is: the address box, or the list a run ended on.
    (w->DBGrid1->isVisible() ? static_cast<QWidget *>(w->DBGrid1) : w->WebShop->ComboBox1)->setFocus();
    press(Qt::Key_O, Qt::AltModifier);
    QVERIFY(!CollectRun.CollectRunning);
}

void TestRecollect::itemCountChanged_data()
{
    QTest::addColumn<QString>("marked");          // a statement run between the two collections
    QTest::addColumn<QStringList>("lines");       // OrderNO after the second
    QTest::addColumn<QString>("keptTrades");      // named by the run's message; empty: no message

    // A line found again keeps its key; a new one takes the next number.
    QTest::newRow("nothing printed") << "" << QStringList{"1001", "1001-2", "1007-1"} << "";
    QTest::newRow("the one line printed")
        << "UPDATE [Order] SET isPrint=1 WHERE OrderNO='1001'" << QStringList{"1001", "1001-2", "1007-1"} << "";
    QTest::newRow("a line gone from the page already shipped")
        << "UPDATE [Order] SET isOut=1 WHERE OrderNO='1007-2'" << QStringList{"1001", "1001-2", "1007-1", "1007-2"} << "1007";
}

void TestRecollect::itemCountChanged()
{
    QFETCH(QString, marked);
    QFETCH(QStringList, lines);
    QFETCH(QString, keptTrades);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QVERIFY(w->WebShop->RzCheckBox8->isChecked());

    // Trade 1001 has one item, trade 1007 two.
    collectSavedPage(w, Gbk::fromUnicode(savedListPage({trade("1001", {{"纯棉T恤", "34.00", "2"}}),
                                       trade("1007", {{"围巾", "45.00", "1"}, {"手套", "15.00", "2"}})})));
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), (QStringList{"1001", "1007-1", "1007-2"}));
    if (!marked.isEmpty())
        m_fx->exec({marked});
    const QString firstBatch = rows("SELECT CjBatch FROM [Order] WHERE OrderNO='1007-1'").value(0);
    QTest::qWait(1100);   // the second run's batch is another second
    Dialogs::clearHistory();

    // Now 1001 has two items and 1007 one.
    collectSavedPage(w, Gbk::fromUnicode(savedListPage({trade("1001", {{"纯棉T恤", "34.00", "2"}, {"短裤", "20.00", "1"}}),
                                       trade("1007", {{"围巾", "45.00", "1"}})})));
    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), lines);
    // A line new to the trade is a collected line like any other; the lines found
    // again stay unticked in their batch; the money of both is completed.
    QCOMPARE(rows("SELECT OrderNO, IsGet, CjBatch <> '" + firstBatch + "', Money FROM [Order] "
                  "WHERE OrderNO IN ('1001', '1001-2', '1007-1') ORDER BY OrderNO"),
             (QStringList{"1001|False|0|68", "1001-2|True|1|20", "1007-1|False|0|45"}));
    const QStringList warnings = Dialogs::historyTexts();
    if (keptTrades.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith("\r\n" + keptTrades), qPrintable(warnings.first()));
    }
}

void TestRecollect::recollectByGoods_data()
{
    QTest::addColumn<QString>("trade");
    QTest::addColumn<QString>("first");         // the page of the first collection
    QTest::addColumn<QString>("marked");        // run between the two collections
    QTest::addColumn<QString>("second");        // the page collected again with "刷新已采数据"
    QTest::addColumn<double>("paid");           // the second page's paid total
    // Every line of the trade after the second collection:
    // OrderNO|ProductText|Color|Spec|Qty|Price|isPrint|isOut|PrintBatch|HMoney|Money
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");      // lines gone from the page, kept as they were
    QTest::addColumn<QString>("keptMessage");   // the trade the run names for them
    QTest::addColumn<QString>("noPriceMessage"); // the trade the run names for a line without a price
    QTest::addColumn<QString>("printedMessage"); // the printed lines the run names as changed

    const QString three = paidTrade("6001", "0.00", "74.00", {"三行之一,,,11.00,1", "三行之二,,,12.00,2", "三行之三,,,13.00,3"});
    QTest::newRow("printed middle line left the page")
        << "6001" << three << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6001-2'"
        << paidTrade("6001", "0.00", "50.00", {"三行之一,,,11.00,1", "三行之三,,,13.00,3"}) << 50.0
        << QStringList{"6001-1|三行之一|||1|11|False|False||11|11", "6001-2|三行之二|||2|12|True|False|P1|24|24",
                       "6001-3|三行之三|||3|13|False|False||39|39"}
        << QStringList{"6001-2"} << "6001" << "" << "";
    QTest::newRow("printed first line left the page")
        << "6001" << three << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6001-1'"
        << paidTrade("6001", "0.00", "63.00", {"三行之二,,,12.00,2", "三行之三,,,13.00,3"}) << 63.0
        << QStringList{"6001-1|三行之一|||1|11|True|False|P1|11|11", "6001-2|三行之二|||2|12|False|False||24|24",
                       "6001-3|三行之三|||3|13|False|False||39|39"}
        << QStringList{"6001-1"} << "6001" << "" << "";
    QTest::newRow("printed single line, an item added")
        << "6004" << paidTrade("6004", "0.00", "20.00", {"单品,,,20.00,1"})
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6004'"
        << paidTrade("6004", "0.00", "30.00", {"单品,,,20.00,1", "新品,,,15.00,1"}) << 30.0
        << QStringList{"6004|单品|||1|20|True|False|P1|20|20", "6004-2|新品|||1|15|False|False||10|10"}
        << QStringList() << "" << "" << "";
    const QString noPrice = paidTrade("6005", "0.00", "100.00", {"甲,,,60.00,1", "乙,,,,1"});
    QTest::newRow("a line without a price")
        << "6005" << noPrice << "" << noPrice << 100.0
        << QStringList{"6005-1|甲|||1|60|False|False||60|60", "6005-2|乙|||1||False|False||40|40"}
        << QStringList() << "" << "6005" << "";
    QTest::newRow("goods reordered, the first printed")
        << "6002" << paidTrade("6002", "8.00", "58.00", {"短袖,红,L,10.00,1", "长裤,黑,XL,20.00,2"})
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6002-1'"
        << paidTrade("6002", "8.00", "58.00", {"长裤,黑,XL,20.00,2", "短袖,红,L,10.00,1"}) << 58.0
        << QStringList{"6002-1|短袖|红|L|1|10|True|False|P1|10|10", "6002-2|长裤|黑|XL|2|20|False|False||40|48"}
        << QStringList() << "" << "" << "";
    QTest::newRow("same title in two colours, swapped")
        << "6003" << paidTrade("6003", "0.00", "30.00", {"短袖,红,L,10.00,1", "短袖,白,L,20.00,1"})
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6003-2'"
        << paidTrade("6003", "0.00", "30.00", {"短袖,白,L,20.00,1", "短袖,红,L,10.00,1"}) << 30.0
        << QStringList{"6003-1|短袖|红|L|1|10|False|False||10|10", "6003-2|短袖|白|L|1|20|True|False|P1|20|20"}
        << QStringList() << "" << "" << "";
    QTest::newRow("two identical lines, the printed one stays")
        << "6006" << paidTrade("6006", "0.00", "40.00", {"袜子,白,均码,5.00,1", "袜子,白,均码,5.00,1", "围巾,,,30.00,1"})
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6006-2'"
        << paidTrade("6006", "0.00", "35.00", {"袜子,白,均码,5.00,1", "围巾,,,30.00,1"}) << 35.0
        << QStringList{"6006-2|袜子|白|均码|1|5|True|False|P1|5|5", "6006-3|围巾|||1|30|False|False||30|30"}
        << QStringList() << "" << "" << "";
    QTest::newRow("price changed on a printed line")
        << "6007" << paidTrade("6007", "0.00", "30.00", {"帽子,,,10.00,1", "手套,,,20.00,1"})
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='6007-1'"
        << paidTrade("6007", "0.00", "32.00", {"帽子,,,12.00,1", "手套,,,20.00,1"}) << 32.0
        << QStringList{"6007-1|帽子|||1|12|True|False|P1|12|12", "6007-2|手套|||1|20|False|False||20|20"}
        << QStringList() << "" << "" << "6007-1（单价10→12）";
    // A packing list printed for 2 × 20 while the order now says 5 × 18: printed again.
    QTest::newRow("quantity and price changed on a line with its packing list printed")
        << "7012" << paidTrade("7012", "0.00", "40.00", {"连衣裙,,,20.00,2"})
        << "UPDATE [Order] SET isOut=1, PrintBatch='P1' WHERE OrderNO='7012'"
        << paidTrade("7012", "0.00", "90.00", {"连衣裙,,,18.00,5"}) << 90.0
        << QStringList{"7012|连衣裙|||5|18|False|True|P1|90|90"} << QStringList() << "" << "" << "7012（数量2→5、单价20→18）";
    QTest::newRow("discounted trade, an item added")
        << "6009" << paidTrade("6009", "0.00", "25.00", {"帽子,,,10.00,1", "手套,,,20.00,1"}) << ""
        << paidTrade("6009", "0.00", "40.00", {"帽子,,,10.00,1", "手套,,,20.00,1", "围巾,,,15.00,1"}) << 40.0
        << QStringList{"6009-1|帽子|||1|10|False|False||10|10", "6009-2|手套|||1|20|False|False||20|20",
                       "6009-3|围巾|||1|15|False|False||10|10"}
        << QStringList() << "" << "" << "";
    QTest::newRow("shipped line left the page")
        << "6008" << paidTrade("6008", "0.00", "30.00", {"帽子,,,10.00,1", "手套,,,20.00,1"})
        << "UPDATE [Order] SET isOut=1 WHERE OrderNO='6008-2'"
        << paidTrade("6008", "0.00", "10.00", {"帽子,,,10.00,1"}) << 10.0
        << QStringList{"6008-1|帽子|||1|10|False|False||10|10", "6008-2|手套|||1|20|False|True||20|20"}
        << QStringList{"6008-2"} << "6008" << "" << "";
}

void TestRecollect::recollectByGoods()
{
    QFETCH(QString, trade);
    QFETCH(QString, first);
    QFETCH(QString, marked);
    QFETCH(QString, second);
    QFETCH(double, paid);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    QFETCH(QString, keptMessage);
    QFETCH(QString, noPriceMessage);
    QFETCH(QString, printedMessage);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installPaidRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QVERIFY(w->WebShop->RzCheckBox8->isChecked());

    collectSavedPage(w, Gbk::fromUnicode(savedListPage({first})));
    if (!marked.isEmpty())
        m_fx->exec({marked});
    // Whole rows, but for the tick and the mark a run sets on every line of a trade it collects.
    const auto keptRows = [&kept] {
        QStringList out;
        for (const QString &r : rows("SELECT * FROM [Order] WHERE OrderNO IN ('" + kept.join("','") + "') ORDER BY OrderNO")) {
            QStringList v = r.split('|');
            v[1] = v[3] = QString();   // IsGet, isRepeat
            out << v.join('|');
        }
        return out;
    };
    const QStringList keptBefore = keptRows();
    Dialogs::clearHistory();
    collectSavedPage(w, Gbk::fromUnicode(savedListPage({second})));

    QCOMPARE(rows("SELECT OrderNO, ProductText, Color, Spec, Qty, Price, isPrint, isOut, PrintBatch, HMoney, Money "
                  "FROM [Order] ORDER BY OrderNO"),
             lines);
    QCOMPARE(keptRows(), keptBefore);
    // The lines on the page hold the page's paid total.
    const double money = DM->ADOConnection1
                             .scalar("SELECT SUM(Money) FROM [Order] WHERE ListNO = '" + trade + "' AND OrderNO NOT IN ('"
                                     + kept.join("','") + "')")
                             .toDouble();
    QCOMPARE(money, paid);

    const QStringList warnings = Dialogs::historyTexts();
    QStringList expected;
    if (!keptMessage.isEmpty())
        expected << QStringLiteral("下列订单的宝贝已有变化，已打印或已发货的原订单行未删除，请核对：\r\n") + keptMessage;
    if (!printedMessage.isEmpty())
        expected << QStringLiteral("下列已打印的订单行的宝贝、数量或单价已按页面改变，请重新打印：\r\n") + printedMessage;
    if (!noPriceMessage.isEmpty())
        expected << QStringLiteral("下列订单的宝贝没有单价，已按0计算金额，请核对：\r\n") + noPriceMessage;
    QCOMPARE(warnings, expected);
}

void TestRecollect::refreshedLineEqualsFresh_data()
{
    QTest::addColumn<QStringList>("first");    // the trades of the first collection
    QTest::addColumn<QString>("marked");       // run between the two collections
    QTest::addColumn<QStringList>("second");   // the trades collected again with "刷新已采数据"
    QTest::addColumn<QString>("kept");         // the goods of a line kept off the page; empty: none
    QTest::addColumn<bool>("lineKeys");        // the lines have numbers of their own

    const QString memo = QStringLiteral("请开发票，抬头：某某公司；周六不收货");
    const QString withTel = QStringLiteral("陈十 ，13800000001 ，0571-7008 ，浙江省 杭州市 西湖区 文三路1号 ，310000");
    const QString withoutTel = QStringLiteral("陈十 ，13800000001 ， ，浙江省 杭州市 西湖区 文三路1号 ，310000");
    const QStringList two{"T恤,白,L,30.00,5", "短裤,黑,M,20.00,1"};
    QTest::newRow("the same page again")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << ""
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << "" << false;
    QTest::newRow("the buyer's message withdrawn")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << ""
        << QStringList{fullTrade("7000", "", withTel, "6.00", "196.00", two)} << "" << false;
    QTest::newRow("the landline emptied")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << ""
        << QStringList{fullTrade("7000", memo, withoutTel, "6.00", "196.00", two)} << "" << false;
    QTest::newRow("the consignee gone from the page")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << ""
        << QStringList{fullTrade("7000", memo, "", "6.00", "196.00", two)} << "" << false;
    // The paid total stays: the line without a price counts 0, the rebate takes the rest.
    QTest::newRow("a price removed, another trade without one already")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two),
                       fullTrade("7002", "", withTel, "0.00", "10.00", {"袜子,,,,1"})}
        << "" << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", {"T恤,白,L,,5", "短裤,黑,M,20.00,1"}),
                             fullTrade("7002", "", withTel, "0.00", "10.00", {"袜子,,,,1"})} << "" << false;
    QTest::newRow("a quantity removed")
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", two)} << ""
        << QStringList{fullTrade("7000", memo, withTel, "6.00", "196.00", {"T恤,白,L,30.00,", "短裤,黑,M,20.00,1"})} << "" << false;
    // The trade's money sits on its first line, wherever that is now.
    QTest::newRow("the first line left the page")
        << QStringList{fullTrade("7002", memo, withTel, "6.00", "76.00", {"甲,,,20.00,1", "乙,,,40.00,1", "丙,,,10.00,1"})} << ""
        << QStringList{fullTrade("7002", memo, withTel, "6.00", "56.00", {"乙,,,40.00,1", "丙,,,10.00,1"})} << "" << false;
    QTest::newRow("the first line left the page, the one left alone")
        << QStringList{fullTrade("7011", "", withTel, "6.00", "46.00", {"甲,,,20.00,1", "乙,,,40.00,1"})} << ""
        << QStringList{fullTrade("7011", "", withTel, "6.00", "46.00", {"乙,,,40.00,1"})} << "" << false;
    QTest::newRow("the printed first line left the page, the postage stays")
        << QStringList{fullTrade("7001", memo, withTel, "6.00", "66.00", {"甲,,,10.00,1", "乙,,,20.00,1", "丙,,,30.00,1"})}
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='7001-1'"
        << QStringList{fullTrade("7001", memo, withTel, "6.00", "56.00", {"乙,,,20.00,1", "丙,,,30.00,1"})} << "甲" << false;
    QTest::newRow("the printed first line left the page, the postage changed")
        << QStringList{fullTrade("7001", memo, withTel, "6.00", "66.00", {"甲,,,10.00,1", "乙,,,20.00,1", "丙,,,30.00,1"})}
        << "UPDATE [Order] SET isPrint=1, PrintBatch='P1' WHERE OrderNO='7001-1'"
        << QStringList{fullTrade("7001", memo, withTel, "8.00", "58.00", {"乙,,,20.00,1", "丙,,,30.00,1"})} << "甲" << false;
    // Lines found by their own numbers are edited where they stand.
    const QStringList keyed{"T恤,白,L,30.00,5,7003001", "短裤,黑,M,20.00,1,7003002"};
    QTest::newRow("lines by their numbers, the same page again")
        << QStringList{fullTrade("7003", memo, withTel, "6.00", "196.00", keyed)} << ""
        << QStringList{fullTrade("7003", memo, withTel, "6.00", "196.00", keyed)} << "" << true;
    QTest::newRow("lines by their numbers, a quantity and the message removed")
        << QStringList{fullTrade("7003", memo, withTel, "6.00", "196.00", keyed)} << ""
        << QStringList{fullTrade("7003", "", withTel, "6.00", "196.00", {"T恤,白,L,30.00,,7003001", "短裤,黑,M,20.00,1,7003002"})}
        << "" << true;
}

// A line collected again holds what the page holds now: it equals the line the
// same page gives into an empty table, but for its number, its print marks and
// the postage, which a kept first line holds for its trade.
void TestRecollect::refreshedLineEqualsFresh()
{
    QFETCH(QStringList, first);
    QFETCH(QString, marked);
    QFETCH(QStringList, second);
    QFETCH(QString, kept);
    QFETCH(bool, lineKeys);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installFullRule(lineKeys);
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QVERIFY(w->WebShop->RzCheckBox8->isChecked());

    // A kept first line holds the trade's postage and its cost; otherwise the page's first line does.
    const QString lineColumns = QStringLiteral(
        "ListNO, ProductText, Color, Spec, Qty, Price, Rebate, HMoney, BuyMemo, EmployeeName, Mobile, Tel, Addr, PostCode, RecNO, Sheng, Addr1")
        + (kept.isEmpty() ? QStringLiteral(", ExpressFee, [Money], ExpressCost, Profit") : QString());
    const auto pageLines = [&] {
        return rows("SELECT " + lineColumns + " FROM [Order] WHERE ProductText <> '" + kept + "' ORDER BY ListNO, ProductText");
    };
    const auto perTrade = [] { return rows("SELECT ListNO, SUM(ExpressFee), SUM([Money]) FROM [Order] GROUP BY ListNO ORDER BY ListNO"); };
    const auto warnings = [] {
        QStringList texts;
        for (const Dialogs::Shown &s : Dialogs::history())
            if (!s.text.contains(QStringLiteral("原订单行未删除")))   // the kept line's own message
                texts << s.text;
        Dialogs::clearHistory();
        return texts;
    };

    collectSavedPage(w, Gbk::fromUnicode(savedListPage(first)));
    if (!marked.isEmpty())
        m_fx->exec({marked});
    // What other commands wrote stays where the rule collects nothing.
    m_fx->exec({"UPDATE [Order] SET ExpressNO='YT1', Memo='已核对'"});
    Dialogs::clearHistory();
    collectSavedPage(w, Gbk::fromUnicode(savedListPage(second)));
    QCOMPARE(rows("SELECT DISTINCT ExpressNO, Memo FROM [Order]"), QStringList{"YT1|已核对"});
    const QStringList refreshed = pageLines();
    const QStringList refreshedTrades = perTrade();
    const QStringList refreshedWarnings = warnings();
    const double keptGoods = kept.isEmpty() ? 0 : DM->ADOConnection1.scalar("SELECT HMoney FROM [Order] WHERE ProductText='" + kept + "'").toDouble();

    m_fx->exec({"DELETE FROM [Order]"});
    collectSavedPage(w, Gbk::fromUnicode(savedListPage(second)));
    QCOMPARE(refreshed, pageLines());
    QCOMPARE(refreshedWarnings, warnings());
    // The postage once per trade, and the money of the page and of a kept line's goods.
    QStringList fresh = perTrade();
    if (!kept.isEmpty()) {
        QCOMPARE(fresh.size(), 1);
        QStringList v = fresh.first().split('|');
        v[2] = QString::number(v[2].toDouble() + keptGoods);
        fresh[0] = v.join('|');
    }
    QCOMPARE(refreshedTrades, fresh);
}

void TestRecollect::listAfterCollection_data()
{
    QTest::addColumn<int>("viewKind");           // 采集后显示: 0 全部订单, 1 本次采集的订单
    QTest::addColumn<QString>("printFilter");    // the print-state item clicked first; empty: as the window opens
    QTest::addColumn<QStringList>("listed");

    // 5000 was printed, 5001 was not; the run brings 5002.
    QTest::newRow("all orders, 未打快递 as the window opens") << 0 << "" << QStringList{"5001", "5002"};
    QTest::newRow("all orders, 全部") << 0 << "全部" << QStringList{"5000", "5001", "5002"};
    QTest::newRow("all orders, 已打快递") << 0 << "已打快递" << QStringList{"5000"};
    QTest::newRow("this run's orders, 未打快递") << 1 << "" << QStringList{"5002"};
}

// After a run the list holds what its filter boxes say.
void TestRecollect::listAfterCollection()
{
    QFETCH(int, viewKind);
    QFETCH(QString, printFilter);
    QFETCH(QStringList, listed);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    SysParams.ViewKindAfterCJ = viewKind;
    m_fx->exec({"INSERT INTO [Order] (OrderNO, ListNO, ProductText, isPrint) VALUES ('5000', '5000', '旧宝贝', 1)",
                "INSERT INTO [Order] (OrderNO, ListNO, ProductText, isPrint) VALUES ('5001', '5001', '旧宝贝', 0)"});
    const QString shown = printFilter.isEmpty() ? QStringLiteral("未打快递") : printFilter;
    if (!printFilter.isEmpty()) {
        w->RzPageControl1->setCurrentWidget(w->TabSheet1);
        QRadioButton *item = nullptr;
        for (QRadioButton *b : w->RadioGroup1->findChildren<QRadioButton *>())
            if (b->text() == printFilter)
                item = b;
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton);
        QTRY_COMPARE(w->RadioGroup1->items().value(w->RadioGroup1->itemIndex()), printFilter);
        w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    }

    collectSavedPage(w, Gbk::fromUnicode(savedListPage({trade("5002", {{"纯棉T恤", "34.00", "2"}})})));
    QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->RadioGroup1->items().value(w->RadioGroup1->itemIndex()), shown);
    QStringList inList;
    for (w->AdoItem->first(); !w->AdoItem->eof(); w->AdoItem->next())
        inList << w->AdoItem->fieldByName("OrderNO").asString();
    inList.sort();
    QCOMPARE(inList, listed);
    // The collected line stays ticked for the next command.
    QCOMPARE(rows("SELECT IsGet FROM [Order] WHERE OrderNO = '5002'"), QStringList{"True"});
}

void TestRecollect::collectedLinesComplete()
{
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    m_fx->exec({"INSERT INTO Product (ProductID, ProductText, ProductNO, CostPrice) VALUES (1, '纯棉T恤', 'T1', 20)"});
    collectSavedPage(w, Gbk::fromUnicode(savedListPage({trade("2001", {{"纯棉T恤", "34.00", "2"}}),
                                       trade("2002", {{"纯棉T恤", "34.00", "1"}, {"短裤", "20.00", "1"}})})));
    // Profit = Money - CostPrice - ExpressCost, from the money of this run; each line carries its trade.
    QCOMPARE(rows("SELECT OrderNO, ListNO, Money, CostPrice, Profit + IFNULL(ExpressCost, 0) FROM [Order] ORDER BY OrderNO"),
             (QStringList{"2001|2001|68|20|48", "2002-1|2002|34|20|14", "2002-2|2002|20||"}));
}

void TestRecollect::savedPageEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString page = savedListPage({trade("3001", {{"纯棉T恤", "34.00", "1"}})});
    QTest::newRow("UTF-8, no mark, no charset") << page.toUtf8();
    QTest::newRow("GBK") << Gbk::fromUnicode(page);
}

void TestRecollect::savedPageEncodings()
{
    QFETCH(QByteArray, bytes);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    collectSavedPage(w, bytes);
    QCOMPARE(rows("SELECT EmployeeName, Mobile, Tel, Sheng, Addr, PostCode, ProductText FROM [Order]"),
             QStringList{"陈十|13800000001|0571-88880001|浙江省|浙江省 杭州市 西湖区 文三路1号|310000|纯棉T恤"});
    QCOMPARE(Dialogs::history().size(), 0);
}

void TestRecollect::cutShortDetailPage_data()
{
    QTest::addColumn<int>("cutLoads");        // loads of trade 2003's page that end early
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reported");    // the trade the run names; empty: no message

    QTest::newRow("cut short once, whole when reloaded")
        << 1 << QStringList{"2001", "2002", "2003-1|短裤|20|1", "2003-2|袜子|5|4"} << "";
    QTest::newRow("cut short every time") << 99 << QStringList{"2001", "2002"} << "2003";
}

void TestRecollect::cutShortDetailPage()
{
    QFETCH(int, cutLoads);
    QFETCH(QStringList, lines);
    QFETCH(QString, reported);
    serveSoldList({"2001", "2002", "2003"});
    m_cut = 0;
    m_server.route(DetailPath, [this, cutLoads](const FakeHttpServer::Request &r) {
        const QString no = r.queryItem(QStringLiteral("bizOrderId"));
        if (no != QLatin1String("2003"))
            return FakeHttpServer::Response::text(detailPage(no, {{QStringLiteral("宝贝") + no, "10.00", "1"}}).toUtf8());
        const QString whole = detailPage(no, {{"短裤", "20.00", "1"}, {"袜子", "5.00", "4"}});
        if (m_cut >= cutLoads)
            return FakeHttpServer::Response::text(whole.toUtf8());
        ++m_cut;
        // The connection gave out after the second item's title.
        return FakeHttpServer::Response::text(whole.left(whole.indexOf(QStringLiteral("袜子")) + 2).toUtf8());
    });

    TfrmOrder *w = openWindow({QStringLiteral("PageWaitSeconds=1")});
    QVERIFY(w);
    installListAndDetailRules();
    collectSoldList(w);

    QStringList written;
    for (const QString &line : rows("SELECT OrderNO, ProductText, Price, Qty FROM [Order] ORDER BY OrderNO"))
        written << (line.startsWith("2003") ? line : line.section('|', 0, 0));
    QCOMPARE(written, lines);
    const QStringList texts = Dialogs::historyTexts();
    if (reported.isEmpty()) {
        QCOMPARE(texts, QStringList());
        QCOMPARE(m_cut, 1);
    } else {
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().endsWith("\r\n" + reported), qPrintable(texts.first()));
        QCOMPARE(m_cut, 5);   // loaded, then reloaded four times
        QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:2"));
    }
}

void TestRecollect::tradeTheRuleNowSkipsOrFindsEmpty_data()
{
    QTest::addColumn<QString>("state");         // the trade's state on the page collected again
    QTest::addColumn<QList<Item>>("items");     // its items there
    QTest::addColumn<QString>("marked");        // run between the two collections
    QTest::addColumn<QStringList>("lines");     // OrderNO|OrderState|OrderStateNO|ProductText of the trade after
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("alone");            // the page collected again holds this trade only
    QTest::addColumn<int>("updated");           // 更新数 of the second run; -1: not looked at

    const QList<Item> one{{"纯棉T恤", "34.00", "2"}};
    const QString skipped = QStringLiteral("下列订单已采集过，现按采集规则的例外值不再采集，订单行改为页面中的状态：\r\n");
    const QString empty = QStringLiteral("下列订单已采集过，页面中已没有宝贝行，未打印、未发货的原订单行已删除：\r\n");
    QTest::newRow("closed on the page") << "交易关闭" << one << "" << QStringList{"7020|交易关闭|5|纯棉T恤"}
                                        << skipped + "7020（交易关闭）" << false << 0;
    QTest::newRow("closed on the page, the line printed")
        << "交易关闭" << one << "UPDATE [Order] SET isPrint=1" << QStringList{"7020|交易关闭|5|纯棉T恤"} << skipped + "7020（交易关闭）"
        << false << 0;
    QTest::newRow("no item lines on the page") << "买家已付款" << QList<Item>{} << "" << QStringList{} << empty + "7020" << false << -1;
    QTest::newRow("no item lines, the line printed")
        << "买家已付款" << QList<Item>{} << "UPDATE [Order] SET isPrint=1" << QStringList{"7020|买家已付款|2|纯棉T恤"}
        << empty + "7020\r\n\r\n下列订单的宝贝已有变化，已打印或已发货的原订单行未删除，请核对：\r\n7020" << false << -1;
    // Not one item line on the whole page: the rule may no longer fit the page.
    QTest::newRow("no item line anywhere on the page")
        << "买家已付款" << QList<Item>{} << "" << QStringList{"7020|买家已付款|2|纯棉T恤"}
        << "下列订单已采集过，页面中没有找到宝贝行（循环标识“<TR class=item>”），原订单行未改动，请核对采集规则：\r\n7020" << true << -1;
    QTest::newRow("still paid, the same line") << "买家已付款" << one << "" << QStringList{"7020|买家已付款|2|纯棉T恤"} << ""
                                               << false << 0;
}

// A trade collected before, collected again with 刷新已采数据 after its page
// changed: closed (the rule passes closed trades over) or without items.
void TestRecollect::tradeTheRuleNowSkipsOrFindsEmpty()
{
    QFETCH(QString, state);
    QFETCH(QList<Item>, items);
    QFETCH(QString, marked);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(bool, alone);
    QFETCH(int, updated);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    const int rule = addRule({{"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"}, {"CycSign", "<TR class=item>"}});
    addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    // A row that only tests the state (its value is dropped), and the row that collects it.
    addField(rule, "OrderState", {{"Begin1", "<TD class=state>"}, {"End1", "<"}, {"ExceptValue", "/交易关闭/"}});
    addField(rule, "OrderState", {{"Begin1", "<TD class=state>"}, {"End1", "<"}});
    addField(rule, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QVERIFY(w->WebShop->RzCheckBox8->isChecked());

    collectServed(w, {trade("7020", {{"纯棉T恤", "34.00", "2"}}), trade("7021", {{"围巾", "45.00", "1"}})});
    QCOMPARE(rows("SELECT OrderNO, OrderState, OrderStateNO FROM [Order] ORDER BY OrderNO"),
             (QStringList{"7020|买家已付款|2", "7021|买家已付款|2"}));
    if (!marked.isEmpty())
        m_fx->exec({marked + " WHERE OrderNO = '7020'"});
    Dialogs::clearHistory();

    QStringList again{QString(trade("7020", items)).replace("买家已付款", state)};
    if (!alone)
        again << trade("7021", {{"围巾", "45.00", "1"}});
    collectServed(w, again);
    QCOMPARE(rows("SELECT OrderNO, OrderState, OrderStateNO, ProductText FROM [Order] WHERE ListNO = '7020' ORDER BY OrderNO"),
             lines);
    QCOMPARE(rows("SELECT OrderNO, OrderState, ProductText FROM [Order] WHERE ListNO = '7021'"),
             QStringList{"7021|买家已付款|围巾"});
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, message.isEmpty() ? QStringList() : QStringList{message});
    // A trade the rule passes over is named above, not counted as written again.
    if (updated == 0)
        QVERIFY2(!w->StatusPanel[2]->isVisible() || w->StatusPanel[2]->text() == QStringLiteral("更新数:0"),
                 qPrintable(w->StatusPanel[2]->text()));
}

// The status bar after a run counts orders written anew and orders written again,
// once each, however many lines they have and however their lines are found.
void TestRecollect::countsAfterRecollection()
{
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installFullRule(true);   // each line found by its sub-order number
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    QStringList trades;
    for (const char *no : {"7101", "7102", "7103"})
        trades << fullTrade(no, "", Consignee, "0.00", no == QLatin1String("7103") ? "30.00" : "",
                            {QStringLiteral("甲,,,10.00,1,%1").arg(no) + "001", QStringLiteral("乙,,,20.00,1,%1").arg(no) + "002"});
    collectServed(w, trades);
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"6"});
    QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:3"));
    QVERIFY(!w->StatusPanel[2]->isVisible() || w->StatusPanel[2]->text() == QStringLiteral("更新数:0"));

    // Again: 7102's second item dearer now, the others as they were, and 7104 new;
    // 7103's page no longer shows what was paid, so its 折扣 of 0 goes empty.
    trades[1] = fullTrade("7102", "", Consignee, "0.00", "", {"甲,,,10.00,1,7102001", "乙,,,25.00,1,7102002"});
    trades[2] = fullTrade("7103", "", Consignee, "0.00", "", {"甲,,,10.00,1,7103001", "乙,,,20.00,1,7103002"});
    trades << fullTrade("7104", "", Consignee, "0.00", "", {"丙,,,30.00,1,7104001"});
    collectServed(w, trades);
    QCOMPARE(rows("SELECT COUNT(*) FROM [Order]"), QStringList{"7"});
    QCOMPARE(rows("SELECT Price FROM [Order] WHERE OrderNO='7102002'"), QStringList{"25"});
    QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:1"));
    // Only what was written again counts: the orders left as they were do not.
    QCOMPARE(w->StatusPanel[2]->text(), QStringLiteral("更新数:1"));
}

void TestRecollect::shippedTradeStaysShipped_data()
{
    QTest::addColumn<QString>("state");          // the trade's state on the page collected again
    QTest::addColumn<QList<Item>>("items");      // its items there
    QTest::addColumn<QStringList>("lines");      // OrderNO|OrderState|OrderStateNO|ProductText|Qty|Price after
    QTest::addColumn<QString>("named");          // what the run names under its sentence; empty: nothing said
    QTest::newRow("still paid on the page, more and dearer")
        << "买家已付款" << QList<Item>{{"围巾", "12.50", "3"}} << QStringList{"7021|设为已发货|3|围巾|1|10"}
        << "7021（页面状态：买家已付款、数量1→3、单价10→12.5）";
    QTest::newRow("still paid on the page, an item more")
        << "买家已付款" << QList<Item>{{"围巾", "10.00", "1"}, {"手套", "5.00", "2"}} << QStringList{"7021|设为已发货|3|围巾|1|10"}
        << "7021（页面状态：买家已付款、另有宝贝“手套”未加入）";
    // A later state is taken.
    QTest::newRow("交易成功 on the page") << "交易成功" << QList<Item>{{"围巾", "10.00", "1"}}
                                          << QStringList{"7021|交易成功|4|围巾|1|10"} << "";
    QTest::newRow("交易关闭 on the page, two of it")
        << "交易关闭" << QList<Item>{{"围巾", "10.00", "2"}} << QStringList{"7021|交易关闭|5|围巾|1|10"} << "7021（数量1→2）";
}

// Trade 7021 collected, then marked in 发货直通车 (tick, 右键 → 将勾选行设为已发货),
// collected again with 刷新已采数据 from a page that lags or has moved on: a
// shipped trade never goes back to a waiting state, keeps its goods, and what
// the page says otherwise is named.
void TestRecollect::shippedTradeStaysShipped()
{
    QFETCH(QString, state);
    QFETCH(QList<Item>, items);
    QFETCH(QStringList, lines);
    QFETCH(QString, named);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    collectServed(w, {trade("7021", {{"围巾", "10.00", "1"}}), trade("7022", {{"帽子", "20.00", "1"}})});
    QCOMPARE(rows("SELECT OrderNO, OrderState, OrderStateNO FROM [Order] ORDER BY OrderNO"),
             (QStringList{"7021|买家已付款|2", "7022|买家已付款|2"}));

    auto *z = m_fx->open<TfrmSaleZTC>();
    QTRY_COMPARE(z->AdoItem->recordCount(), 2);
    QVERIFY(z->AdoItem->locate("OrderNO", {"7021"}));
    z->AdoItem->edit();
    z->AdoItem->fieldByName("IsGet1").setValue(true);
    z->AdoItem->post();
    z->N4->trigger();   // the question answered 确定
    QCOMPARE(rows("SELECT OrderState, OrderStateNO FROM [Order] WHERE OrderNO='7021'"), QStringList{"设为已发货|3"});
    z->close();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Dialogs::clearHistory();

    collectServed(w, {QString(trade("7021", items)).replace("买家已付款", state), trade("7022", {{"帽子", "20.00", "1"}})});
    QCOMPARE(rows("SELECT OrderNO, OrderState, OrderStateNO, ProductText, Qty, Price FROM [Order] WHERE ListNO='7021' "
                  "ORDER BY OrderNO"),
             lines);
    QCOMPARE(rows("SELECT OrderState, OrderStateNO FROM [Order] WHERE ListNO='7022'"), QStringList{"买家已付款|2"});
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, named.isEmpty() ? QStringList()
                                    : QStringList{QStringLiteral("下列订单已发货，页面中的内容与订单不同，订单的状态和宝贝未改动，请核对：\r\n") + named});
}

void TestRecollect::shippedTradeKeepsItsMoney_data()
{
    QTest::addColumn<QString>("second");   // the page collected again
    QTest::addColumn<QString>("named");    // what the run names of 7021
    QTest::newRow("more and dearer, paid 37.5") << paidTrade("7021", "0.00", "37.50", {"围巾,,,12.50,3"})
                                               << "7021（数量1→3、单价10→12.5）";
    QTest::newRow("postage added, paid 15") << paidTrade("7021", "5.00", "15.00", {"围巾,,,10.00,1"}) << "7021（运费0→5）";
}

// Trade 7021, 围巾 1 × 10 paid 10, collected and marked shipped, collected
// again with 刷新已采数据 from a page with another paid total: its goods, its
// postage, its rebate and what it took stay as it was shipped.
void TestRecollect::shippedTradeKeepsItsMoney()
{
    QFETCH(QString, second);
    QFETCH(QString, named);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installPaidRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    collectServed(w, {paidTrade("7021", "0.00", "10.00", {"围巾,,,10.00,1"})});
    const char *money = "SELECT OrderNO, Qty, Price, IFNULL(ExpressFee, 0), IFNULL(Rebate, 0), HMoney, Money FROM [Order]";
    QCOMPARE(rows(money), QStringList{"7021|1|10|0|0|10|10"});
    m_fx->exec({"UPDATE [Order] SET OrderStateNO=3, OrderState='设为已发货'"});
    Dialogs::clearHistory();

    collectServed(w, {second});
    QCOMPARE(rows(money), QStringList{"7021|1|10|0|0|10|10"});
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, QStringList{QStringLiteral("下列订单已发货，页面中的内容与订单不同，订单的状态和宝贝未改动，请核对：\r\n") + named});
}

void TestRecollect::printedTradeThatTurnedIsNamed_data()
{
    QTest::addColumn<QString>("state");   // on the page collected again
    QTest::addColumn<QString>("stateNO");
    QTest::newRow("a refund") << "退款中" << "";
    QTest::newRow("closed") << "交易关闭" << "5";
}

// Trade 7020 collected and its waybill printed, not shipped; collected again
// with 刷新已采数据 from a page where the trade turned: the state follows the
// page, and the run names the trade, so the parcel is not sent unawares.
void TestRecollect::printedTradeThatTurnedIsNamed()
{
    QFETCH(QString, state);
    QFETCH(QString, stateNO);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    collectServed(w, {trade("7020", {{"围巾", "45.00", "1"}})});
    m_fx->exec({"UPDATE [Order] SET isPrint=1, PrintBatch='P1'"});
    Dialogs::clearHistory();

    collectServed(w, {QString(trade("7020", {{"围巾", "45.00", "1"}})).replace("买家已付款", state)});
    QCOMPARE(rows("SELECT OrderState, IFNULL(OrderStateNO, ''), isPrint FROM [Order]"), QStringList{state + "|" + stateNO + "|True"});
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, QStringList{QStringLiteral("下列已打印、未发货的订单的状态已按页面改变，请核对是否还要发货：\r\n7020（买家已付款→%1）").arg(state)});
}

// A list page that names order 9601 twice: the first block is collected, the
// second named; the status bar counts the two orders written.
void TestRecollect::pageNamingAnOrderTwice()
{
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    QTest::mouseClick(w->WebShop->RzCheckBox8, Qt::LeftButton);   // "刷新已采数据"
    collectServed(w, {trade("9601", {{"围巾", "45.00", "1"}}), trade("9602", {{"帽子", "20.00", "1"}}),
                      trade("9601", {{"手套", "15.00", "2"}})});
    QCOMPARE(rows("SELECT OrderNO, ProductText FROM [Order] ORDER BY OrderNO"), (QStringList{"9601|围巾", "9602|帽子"}));
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, QStringList{QStringLiteral("下列订单在页面中出现了不止一次，只采集了第一次出现的内容，请核对：\r\n9601")});
    QCOMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:2"));
    QVERIFY(!w->StatusPanel[2]->isVisible() || w->StatusPanel[2]->text() == QStringLiteral("更新数:0"));
}

void TestRecollect::consigneeWithAnEmptyPartTooMany_data()
{
    QTest::addColumn<QString>("consignee");
    QTest::addColumn<QString>("split");   // EmployeeName|Mobile|Tel|Sheng|Shi|Qu|Addr1|PostCode
    QTest::addColumn<bool>("named");
    QTest::newRow("as the page should give it")
        << "李四 ，13800009504 ，，广东省 广州市 天河区 体育西路4号 ，510000"
        << "李四|13800009504||广东省|广州市|天河区|体育西路4号|510000" << false;
    QTest::newRow("an empty part too many after the mobile")
        << "李四 ，13800009504 ，，，广东省 广州市 天河区 体育西路4号 ，510000"
        << "李四|13800009504||广东省|广州市|天河区|体育西路4号|510000" << true;
    QTest::newRow("a doubled comma before the post code")
        << "李四 ，13800009504 ，020-8888 ，广东省 广州市 天河区 体育西路4号 ，，510000"
        << "李四|13800009504|020-8888|广东省|广州市|天河区|体育西路4号|510000" << true;
}

// 地址分解 of a consignee with one empty part more than its five: split as the
// five parts it holds, and the order named so that the clerk looks at it.
void TestRecollect::consigneeWithAnEmptyPartTooMany()
{
    QFETCH(QString, consignee);
    QFETCH(QString, split);
    QFETCH(bool, named);
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    installListRule();
    collectServed(w, {QString(trade("9504", {{"围巾", "45.00", "1"}})).replace(Consignee, consignee)});
    QCOMPARE(rows("SELECT EmployeeName, Mobile, Tel, Sheng, Shi, Qu, Addr1, PostCode FROM [Order]"), QStringList{split});
    const QStringList texts = Dialogs::historyTexts();
    if (!named) {
        QCOMPARE(texts, QStringList());
        return;
    }
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(QStringLiteral("姓名，手机，电话，地址，邮编")) && texts.first().endsWith(QStringLiteral("\r\n9504")),
             qPrintable(texts.first()));
}

// F10 pressed while a listed order's detail page loads: the run ends there and
// its one message names the listed orders it did not collect.
void TestRecollect::stoppedRunNamesListedOrdersNotCollected()
{
    serveSoldList({"2101", "2102", "2103"});
    TfrmOrder *w = openWindow();
    QVERIFY(w);
    m_server.route(DetailPath, [w](const FakeHttpServer::Request &r) {
        const QString no = r.queryItem(QStringLiteral("bizOrderId"));
        // The clerk presses F10 while 2102's page is on its way.
        if (no == QLatin1String("2102"))
            QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_F10); });
        return FakeHttpServer::Response::text(detailPage(no, {{QStringLiteral("宝贝") + no, "10.00", "1"}}).toUtf8());
    });
    installListAndDetailRules();
    collectSoldList(w);

    QCOMPARE(rows("SELECT OrderNO FROM [Order] ORDER BY OrderNO"), QStringList{"2101"});
    const QStringList texts = Dialogs::historyTexts();
    QCOMPARE(texts, QStringList{QStringLiteral("采集已停止，下列订单未采集：\r\n2102，2103")});
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRecollect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recollect.moc"
