/*
 * Serves the items-on-sale list and the item pages of the fake seller site from the Items a test
 * sets. setItems installs both routes once. The list pages through the items, and each item page
 * lists that item's SKUs. Both pages pass through guarded for the stall and session checks. Every
 * item-page visit is recorded by id, which itemRequests counts.
 */
#include "tests/fakes/FakeSellerSite.h"

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

void FakeSellerSite::setItems(const QList<Item> &items, int perPage)
{
    m_items = items;
    // perPage is raised to at least 1, which keeps the page arithmetic in itemList from dividing
    // by zero.
    m_itemsPerPage = qMax(1, perPage);
    // Routes are installed on the first call only; later calls just swap the items and page size
    // the routes read.
    if (m_itemRoutes)
        return;
    m_itemRoutes = true;
    m_server.route(ItemListPath, [this](const Request &r) { return guarded(r, [&] { return itemList(r); }); });
    m_server.route(ItemPath, [this](const Request &r) {
        const QString id = r.queryItem(QStringLiteral("id"));
        // The id is recorded before the stall and session checks, so a visit counts even when it
        // stalls or lands on the login page.
        m_itemRequests.append(id);
        for (const Item &i : std::as_const(m_items))
            if (i.numIid == id && !i.completes) {
                Response stalled;
                stalled.stall = true;
                return stalled;
            }
        return guarded(r, [&] { return item(r); });
    });
}

QList<FakeSellerSite::Item> FakeSellerSite::numberedItems(int count)
{
    QList<Item> items;
    for (int n = 1; n <= count; ++n) {
        // Ids run 4000001, 4000002 and so on. Each item gets two SKUs: the first with quantity n,
        // the second with 0.
        const QString id = QString::number(4000000 + n);
        Item i{id, QStringLiteral("宝贝") + QString::number(n), QStringLiteral("P") + QString::number(n), id + QStringLiteral(".jpg"), {}};
        i.skus = {{id + QStringLiteral("1"), i.code + QStringLiteral("-R"), QStringLiteral("红"), QStringLiteral("M"), n},
                  {id + QStringLiteral("2"), i.code + QStringLiteral("-B"), QStringLiteral("蓝"), QStringLiteral("L"), 0}};
        items << i;
    }
    return items;
}

int FakeSellerSite::itemRequests(const QString &numIid) const
{
    return int(m_itemRequests.count(numIid));
}

Response FakeSellerSite::itemList(const Request &r)
{
    // The page count is the ceiling of items / perPage and at least 1: 5 items at 2 per page give
    // 3 pages.
    const int pages = qMax(1, int((m_items.size() + m_itemsPerPage - 1) / m_itemsPerPage));
    // A missing or non-numeric page reads as 0 and becomes page 1; a page past the end shows the
    // last page.
    const int n = qBound(1, r.queryItem(QStringLiteral("page")).toInt(), pages);
    QString rows;
    // Page n shows indices (n-1)*perPage up to the list's end, so page 3 of the example shows
    // index 4 alone.
    for (int i = (n - 1) * m_itemsPerPage; i < qMin(int(m_items.size()), n * m_itemsPerPage); ++i) {
        const Item &it = m_items.at(i);
        rows += QStringLiteral("<tr class=\"item\"><td>id=%1;</td><td>title=%2;</td><td>code=%3;</td>"
                               "<td><img src=\"%4%5\"></td><td><a href=\"%6?id=%1\">查看</a></td></tr>\n")
                    .arg(it.numIid, it.title.toHtmlEscaped(), it.code.toHtmlEscaped(), PicturePath,
                         it.picture.toHtmlEscaped(), ItemPath);
    }
    // The last page's link has no address.
    const QString next = n < pages ? QStringLiteral("<a href=\"goods_on_sale.htm?page=%1\">下一页</a>").arg(n + 1)
                                   : QStringLiteral("<a>下一页</a>");
    return page(r, QStringLiteral("<div id=headLogin>出售中的宝贝</div><table class=\"items\">\n%1</table>"
                                  "<div class=\"paging\">第%2页 %3</div>")
                       .arg(rows)
                       .arg(n)
                       .arg(next));
}

Response FakeSellerSite::item(const Request &r)
{
    const QString id = r.queryItem(QStringLiteral("id"));
    for (const Item &it : std::as_const(m_items)) {
        if (it.numIid != id)
            continue;
        QString skus;
        // Each SKU becomes one li of sku=…;code=…;color=…;size=…;qty=…; pairs, the text the SKU
        // rule reads.
        for (const Sku &s : it.skus)
            skus += QStringLiteral("<li class=\"sku\">sku=%1;code=%2;color=%3;size=%4;qty=%5;</li>")
                        .arg(s.id, s.code.toHtmlEscaped(), s.color.toHtmlEscaped(), s.size.toHtmlEscaped())
                        .arg(s.qty);
        return page(r, QStringLiteral("<div class=\"item\">item=%1;<ul>%2</ul><img src=\"/pic/%3\"></div>"
                                      "<span id=\"itemdone\">完</span>")
                           .arg(id, skus, it.picture.toHtmlEscaped()));
    }
    // An unknown id gets a page saying the item does not exist, not a 404.
    return page(r, QStringLiteral("<p>宝贝不存在</p>"));
}
