#pragma once
// Collection rules for the pages of FakeSellerSite: the sold-orders list (a list
// rule whose rows lead to detail pages) and the detail page.
#include "tests/orders/CollectFixture.h"

namespace FakeSellerRules {

inline void install()
{
    using CollectFixture::addField;
    using CollectFixture::addRule;
    const int list = addRule({{"URL", "list_sold_items.htm"}, {"isMaster", 1}, {"CycSign1", "<TR class=order>"},
                              {"Web2CompleteSign", "id=done"}});
    addField(list, "OrderNO", {{"Begin1", "订单号："}, {"End1", "<"}});
    addField(list, "Detail_URL", {{"Begin1", "<A href=\""}, {"End1", "\""}, {"Long1", 200}});
    addField(list, "SellTag", {{"Begin1", "flag="}, {"End1", ";"}, {"toSub", 1}});
    const int detail = addRule({{"URL", "trade_item_detail.htm"}, {"Web2CompleteSign", "id=done"}});
    addField(detail, "OrderNO", {{"Begin1", "单号："}, {"End1", ";"}});
    addField(detail, "TaobaoName", {{"Begin1", "买家："}, {"End1", ";"}});
    addField(detail, "ProductText", {{"Begin1", "宝贝："}, {"End1", ";"}});
    addField(detail, "Price", {{"Begin1", "单价："}, {"End1", ";"}});
    addField(detail, "Pic_ID", {{"Begin1", "<IMG src=\""}, {"End1", "\""}, {"Long1", 200}, {"Dispose", "采集淘宝宝贝图片"}});
}

} // namespace FakeSellerRules
