/*
 * Registers, through CollectFixture, the collection rules the tests run against FakeSellerSite's
 * pages and FakeGateway's API answers. Each install function adds a master rule for a list and a
 * second rule for the page or answer each row leads to, then attaches fields to each rule through
 * the id addRule returns. The start and end texts of the fields are the texts those fakes write
 * around each value.
 */
#pragma once
// Collection rules for the pages of FakeSellerSite: the sold-orders list (a list
// rule whose rows lead to detail pages) and the detail page; the items-on-sale
// list and the item pages; the open API's items on sale and items.
#include "tests/orders/CollectFixture.h"

namespace FakeSellerRules {

inline void install()
{
    using CollectFixture::addField;
    using CollectFixture::addRule;
    // The list rule repeats per order row. It and the detail rule both name id=done as their
    // completion sign.
    const int list = addRule({{"Name", "已卖出的宝贝"}, {"URL", "list_sold_items.htm"}, {"isMaster", 1},
                              {"CycSign1", "<TR class=order>"}, {"Web2CompleteSign", "id=done"}});
    // The order number is read between 订单号： and the cell's closing tag, as list() writes it.
    addField(list, "OrderNO", {{"Begin1", "订单号："}, {"End1", "<"}});
    // A row built without withDetail shows 无详情 with no link, so this field finds no href in it.
    addField(list, "Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
    // SellTag takes the N of flag=N;, which numberedOrders cycles from 0 to 5.
    addField(list, "SellTag", {{"Begin1", "flag="}, {"End1", ";"}, {"toSub", 1}});
    const int detail = addRule({{"Name", "交易详情"}, {"URL", "trade_item_detail.htm"}, {"Web2CompleteSign", "id=done"}});
    // The detail page writes 单号： before the number. An order whose detail is WithoutNumberLabel
    // writes 交易编号： instead, so this field finds no start there.
    addField(detail, "OrderNO", {{"Begin1", "单号："}, {"End1", ";"}});
    addField(detail, "TaobaoName", {{"Begin1", "买家："}, {"End1", ";"}});
    addField(detail, "ProductText", {{"Begin1", "宝贝："}, {"End1", ";"}});
    addField(detail, "Price", {{"Begin1", "单价："}, {"End1", ";"}});
    // On a detail page the picture address is /pic/<no>.jpg, and the field names 采集淘宝宝贝图片 as its
    // Dispose.
    addField(detail, "Pic_ID", {{"Begin1", "<IMG src=\""}, {"End1", "\""}, {"Long1", 200}, {"Dispose", "采集淘宝宝贝图片"}});
}

// The items-on-sale pages into Product (rows lead to the item pages) and the
// item pages' SKUs into Product_Stock.
inline void installItemPages()
{
    using CollectFixture::addField;
    using CollectFixture::addRule;
    // Rows of goods_on_sale.htm go to [Product], keyed on Num_iid.
    const int list = addRule({{"URL", "goods_on_sale.htm"}, {"TableName", "[Product]"}, {"TableType", 1},
                              {"KeyWordName", "Num_iid"}, {"isMaster", 1}, {"CycSign1", "<TR class=item>"},
                              {"Web2CompleteSign", "id=itemdone"}});
    // The values match the id=…; title=…; code=…; cells itemList writes.
    addField(list, "Num_iid", {{"Begin1", "id="}, {"End1", ";"}, {"isSaveM", 1}, {"toSub", 1}});
    addField(list, "ProductText", {{"Begin1", "title="}, {"End1", ";"}, {"isSaveM", 1}});
    addField(list, "ProductNO", {{"Begin1", "code="}, {"End1", ";"}, {"isSaveM", 1}});
    addField(list, "Pic_ID", {{"Begin1", "<IMG src=\""}, {"End1", "\""}, {"Long1", 200}, {"isSaveM", 1},
                              {"Dispose", "采集淘宝宝贝图片"}});
    // Detail_URL takes each row's item.htm?id=<num_iid> link.
    addField(list, "Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
    // On an item page the outer sign is the item div and the inner sign each SKU li, with rows
    // going to [Product_Stock] keyed on Sku_id.
    const int skus = addRule({{"URL", "item.htm"}, {"TableName", "[Product_Stock]"}, {"TableType", 1},
                              {"KeyWordName", "Sku_id"}, {"CycSign1", "<DIV class=item>"}, {"CycSign", "<LI class=sku>"},
                              {"Web2CompleteSign", "id=itemdone"}});
    // The isCyc fields come from the sku=…;code=…;color=…;size=…;qty=…; text item() writes.
    addField(skus, "Sku_id", {{"Begin1", "sku="}, {"End1", ";"}, {"isCyc", 1}});
    addField(skus, "ProductNO_D", {{"Begin1", "code="}, {"End1", ";"}, {"isCyc", 1}});
    addField(skus, "Color", {{"Begin1", "color="}, {"End1", ";"}, {"isCyc", 1}});
    addField(skus, "Spec", {{"Begin1", "size="}, {"End1", ";"}, {"isCyc", 1}});
    addField(skus, "Qty", {{"Begin1", "qty="}, {"End1", ";"}, {"isCyc", 1}});
}

// The open API's items on sale into Product and each item's SKUs into Product_Stock.
inline void installItemApi()
{
    using CollectFixture::addField;
    using CollectFixture::addRule;
    // Here URL names an API method and the markers are XML tags, with one <item> element per
    // product.
    const int list = addRule({{"URL", "taobao.items.onsale.get"}, {"TableName", "[Product]"}, {"TableType", 1},
                              {"KeyWordName", "Num_iid"}, {"isMaster", 1}, {"CycSign1", "<item>"}});
    addField(list, "Num_iid", {{"Begin1", "<num_iid>"}, {"End1", "<"}, {"isSaveM", 1}, {"toSub", 1}});
    addField(list, "ProductText", {{"Begin1", "<title>"}, {"End1", "<"}, {"isSaveM", 1}});
    addField(list, "ProductNO", {{"Begin1", "<outer_id>"}, {"End1", "<"}, {"isSaveM", 1}});
    addField(list, "seller_nick", {{"Begin1", "<nick>"}, {"End1", "<"}, {"isSaveM", 1}});
    // Detail_URL holds the bare num_iid rather than an address.
    addField(list, "Detail_URL", {{"Begin1", "<num_iid>"}, {"End1", "<"}});
    // Rows of taobao.item.get answers go to [Product_Stock] keyed on Sku_id, read per <sku> inside
    // the <item>.
    const int skus = addRule({{"URL", "taobao.item.get"}, {"TableName", "[Product_Stock]"}, {"TableType", 1},
                              {"KeyWordName", "Sku_id"}, {"CycSign1", "<item>"}, {"CycSign", "<sku>"}});
    addField(skus, "Sku_id", {{"Begin1", "<sku_id>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(skus, "ProductNO_D", {{"Begin1", "<outer_id>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(skus, "Qty", {{"Begin1", "<quantity>"}, {"End1", "<"}, {"isCyc", 1}});
}

} // namespace FakeSellerRules
