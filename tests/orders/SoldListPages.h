#pragma once
// The seller's sold-items list as the platform shows it (a trade a block, its
// consignee and items on the list itself), the rule that cuts it into order
// lines, and F8 on it in the order window: for the tests that collect trades,
// collect them again and look at what stayed.
#include "orders/Order.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/WebShopTab.h"
#include "platform/web/Browser.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/orders/CollectFixture.h"
#include <QApplication>
#include <QTabWidget>
#include <QtTest>

namespace SoldListPages {

inline const QString ListPath = QStringLiteral("/trade/itemlist/list_sold_items.htm");
inline const QString Consignee = QStringLiteral("陈十 ，13800000001 ，0571-88880001 ，浙江省 杭州市 西湖区 文三路1号 ，310000");

struct Item {
    QString title, price, qty;
};

// The seller's header: logged in, with the way out.
inline QString header()
{
    return QStringLiteral("<div id=\"headLogin\">卖家：示例小店 <a href=\"/member/logout.jhtml\">退出</a></div>");
}

inline QString itemRows(const QList<Item> &items)
{
    QString s;
    for (const Item &i : items)
        s += QStringLiteral("<tr class=\"item\"><td class=\"title\">%1</td><td class=\"price\">%2</td><td class=\"qty\">%3</td></tr>")
                 .arg(i.title, i.price, i.qty);
    return s;
}

// A trade of the sold-items list with its consignee and items on the list itself.
inline QString trade(const QString &no, const QList<Item> &items, const QString &consignee = Consignee)
{
    return QStringLiteral("<tbody class=\"trade\"><tr><td class=\"no\">订单编号：%1</td><td class=\"buyer\">买家：buyer_%1</td>"
                          "<td class=\"state\">买家已付款</td></tr><tr><td class=\"consignee\">%2</td>"
                          "<td class=\"fee\">0.00</td></tr>%3</tbody>")
        .arg(no, consignee, itemRows(items));
}

// The list page as a saved file holds it: its address, then its HTML (no charset).
inline QString savedListPage(const QStringList &trades)
{
    return QStringLiteral("http://shop.example/trade/itemlist/list_sold_items.htm<html><head><title>已卖出的宝贝</title></head>"
                          "<body>%1<table class=\"orders\">%2</table></body></html>")
        .arg(header(), trades.join(QString()));
}

// The rule of that list: one record per trade, one line per item, the consignee split.
inline void installListRule()
{
    using CollectFixture::addField;
    const int rule = CollectFixture::addRule(
        {{"URL", "list_sold_items.htm"}, {"CycSign1", "<TBODY class=trade>"}, {"CycSign", "<TR class=item>"}});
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

// F8 on the sold-items list served with `trades` (each a TBODY of the list),
// opened in the window's web-shop tab; returns when the run has ended.
inline void collectServed(FakeHttpServer &server, TfrmOrder *w, const QStringList &trades)
{
    const QByteArray html = QStringLiteral("<html><head><title>已卖出的宝贝</title></head><body>%1<table class=\"orders\">%2</table></body></html>")
                                .arg(header(), trades.join(QString()))
                                .toUtf8();
    server.route(ListPath, [html](const FakeHttpServer::Request &) { return FakeHttpServer::Response::text(html); });
    static int visit = 0;
    Browser *page = w->WebShop->WebBrowser1;
    w->RzPageControl1->setCurrentWidget(w->TabSheet3);
    page->navigate(QStringLiteral("http://127.0.0.1:%1%2?visit=%3").arg(server.port()).arg(ListPath).arg(++visit));
    QTRY_VERIFY_WITH_TIMEOUT(w->WebShop->Collector->pageComplete() && page->locationUrl().endsWith(QString::number(visit)), 15000);
    page->setFocus();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_F8);
    QVERIFY(!CollectRun.CollectRunning);
}

} // namespace SoldListPages
