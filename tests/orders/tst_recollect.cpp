// What a collection leaves in the order lines when the page is not the tidy one of
// the first run: a trade whose items changed, collected again; a detail page cut
// short on its way; a page saved by another browser in UTF-8 or GBK; and the
// money, profit and trade key of the collected lines. The pages follow the seller
// pages as the platform describes them (sold-items list, detail pages with a
// completion sign and the login marks), collected through the order window.
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Order.h"
#include "orders/OrderModules.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/WebShopTab.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using CollectFixture::addField;
using CollectFixture::addRule;
using CollectFixture::rows;

namespace {

const QString ListPath = QStringLiteral("/trade/itemlist/list_sold_items.htm");
const QString DetailPath = QStringLiteral("/trade/detail/trade_item_detail.htm");
const QString Consignee = QStringLiteral("陈十 ，13800000001 ，0571-88880001 ，浙江省 杭州市 西湖区 文三路1号 ，310000");

struct Item {
    QString title, price, qty;
};

// The seller's header: logged in, with the way out.
QString header()
{
    return QStringLiteral("<div id=\"headLogin\">卖家：示例小店 <a href=\"/member/logout.jhtml\">退出</a></div>");
}

QString itemRows(const QList<Item> &items)
{
    QString s;
    for (const Item &i : items)
        s += QStringLiteral("<tr class=\"item\"><td class=\"title\">%1</td><td class=\"price\">%2</td><td class=\"qty\">%3</td></tr>")
                 .arg(i.title, i.price, i.qty);
    return s;
}

// A trade of the sold-items list with its consignee and items on the list itself.
QString trade(const QString &no, const QList<Item> &items)
{
    return QStringLiteral("<tbody class=\"trade\"><tr><td class=\"no\">订单编号：%1</td><td class=\"buyer\">买家：buyer_%1</td>"
                          "<td class=\"state\">买家已付款</td></tr><tr><td class=\"consignee\">%2</td>"
                          "<td class=\"fee\">0.00</td></tr>%3</tbody>")
        .arg(no, Consignee, itemRows(items));
}

// The list page as a saved file holds it: its address, then its HTML (no charset).
QString savedListPage(const QStringList &trades)
{
    return QStringLiteral("http://shop.example/trade/itemlist/list_sold_items.htm<html><head><title>已卖出的宝贝</title></head>"
                          "<body>%1<table class=\"orders\">%2</table></body></html>")
        .arg(header(), trades.join(QString()));
}

// The rule of that list: one record per trade, one line per item, the consignee split.
void installListRule()
{
    const int rule = addRule({{"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"}, {"CycSign", "<TR class=item>"}});
    addField(rule, "OrderNO", {{"Begin1", "订单编号："}, {"End1", "<"}});
    addField(rule, "TaobaoName", {{"Begin1", "买家："}, {"End1", "<"}});
    addField(rule, "OrderState", {{"Begin1", "<TD class=state>"}, {"End1", "<"}});
    addField(rule, "Addr", {{"Begin1", "<TD class=consignee>"}, {"End1", "</TD>"}, {"Long1", 200},
                            {"Dispose", "地址分解/EmployeeName/Mobile/Tel/Addr/PostCode/"}});
    addField(rule, "ExpressFee", {{"Begin1", "<TD class=fee>"}, {"End1", "<"}, {"OneTimes", 1}});
    addField(rule, "ProductText", {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
}

// The detail page of a trade: its items between the login marks and the completion sign.
QString detailPage(const QString &no, const QList<Item> &items)
{
    return QStringLiteral("<html><body>%1<div class=\"trade-status\">订单号：%2;</div><table>%3</table>"
                          "<div id=\"orderEnd\">交易快照</div></body></html>")
        .arg(header(), no, itemRows(items));
}

} // namespace

class TestRecollect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemCountChanged_data();
    void itemCountChanged();
    void collectedLinesComplete();
    void savedPageEncodings_data();
    void savedPageEncodings();
    void cutShortDetailPage_data();
    void cutShortDetailPage();

private:
    TfrmOrder *openWindow(const QStringList &settings = {});
    // Alt+O on the window with the file holding `bytes`.
    void collectSavedPage(TfrmOrder *w, const QByteArray &bytes);
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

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

    QTest::newRow("nothing printed") << "" << QStringList{"1001-1", "1001-2", "1007"} << "";
    QTest::newRow("the one line printed")
        << "UPDATE [Order] SET isPrint=1 WHERE OrderNO='1001'" << QStringList{"1001", "1001-1", "1001-2", "1007"} << "1001";
    QTest::newRow("a line gone from the page already shipped")
        << "UPDATE [Order] SET isOut=1 WHERE OrderNO='1007-2'" << QStringList{"1001-1", "1001-2", "1007", "1007-2"} << "1007";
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
    // Lines new to the trade are collected lines like any other, money included.
    QCOMPARE(rows("SELECT OrderNO, IsGet, CjBatch <> '" + firstBatch + "', Money FROM [Order] "
                  "WHERE OrderNO IN ('1001-1', '1001-2', '1007') ORDER BY OrderNO"),
             (QStringList{"1001-1|True|1|68", "1001-2|True|1|20", "1007|True|1|45"}));
    QStringList warnings;
    for (const Dialogs::Shown &s : Dialogs::history())
        warnings << s.text;
    if (keptTrades.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().endsWith("\r\n" + keptTrades), qPrintable(warnings.first()));
    }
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
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
    m_server.route(ListPath, [base](const FakeHttpServer::Request &) {
        QString rowsHtml;
        for (const char *no : {"2001", "2002", "2003"})
            rowsHtml += QStringLiteral("<tr class=\"trade\"><td>订单编号：%1</td><td>flag=0;</td>"
                                       "<td><a href=\"%2%3?bizOrderId=%1\">详情</a></td></tr>")
                            .arg(QString::fromLatin1(no), base, DetailPath);
        return FakeHttpServer::Response::text(
            QStringLiteral("<html><body>%1<table>%2</table><div id=\"orderEnd\"></div></body></html>").arg(header(), rowsHtml).toUtf8());
    });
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

    Browser *page = w->WebShop->WebBrowser1;
    page->navigate(base + ListPath);
    QTRY_VERIFY_WITH_TIMEOUT(w->WebShop->Collector->pageComplete(), 15000);
    page->setFocus();
    press(Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);

    QStringList written;
    for (const QString &line : rows("SELECT OrderNO, ProductText, Price, Qty FROM [Order] ORDER BY OrderNO"))
        written << (line.startsWith("2003") ? line : line.section('|', 0, 0));
    QCOMPARE(written, lines);
    QStringList texts;
    for (const Dialogs::Shown &s : Dialogs::history())
        texts << s.text;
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

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestRecollect test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recollect.moc"
