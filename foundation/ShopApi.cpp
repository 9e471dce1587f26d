/*
 * Builds the shop open-API calls the program makes and reads the two answers it inspects. Each
 * builder creates a TApi for one method constant from the header, adds its parameters with
 * AddParam in a fixed order, and returns the call without running it. The field lists below go out
 * as the fields parameter and choose what the answer holds. The readers cut values out of an
 * answer text between tag pairs with TDM::GetMidText, so they depend on those tags appearing in
 * the answer.
 */
#include "foundation/ShopApi.h"
#include "foundation/DataModule.h"

namespace ShopApi {

// Sent as fields by soldTrades; the orders.* entries ask for the lines of each trade along with
// the trade itself.
const QString SoldTradeFields = QStringLiteral(
    "seller_nick,buyer_nick,title,type,created,sid,tid,seller_flag,status,payment,discount_fee,adjust_fee,"
    "post_fee,total_fee,pay_time,end_time,modified,consign_time,buyer_obtain_point_fee,point_fee,"
    "real_point_fee,"
    "received_payment,commission_fee,pic_path,num_iid,num_iid,num,price,cod_fee,cod_status,receiver_name,"
    "receiver_state,receiver_city,receiver_district,receiver_address,receiver_zip,receiver_mobile"
    ",receiver_phone,orders.title,orders.pic_path,orders.price,orders.num,orders.iid,orders.num_iid,"
    "orders.sku_id,orders.refund_status,orders.status,orders.oid,orders.total_fee,orders.payment,"
    "orders.discount_fee"
    ",orders.adjust_fee,orders.sku_properties_name,orders.item_meal_name,orders.outer_iid,orders.outer_sku_id,"
    "orders.refund_id,shipping_type");
// readTradeNotes reads two of these three fields, seller_memo and buyer_message.
const QString TradeNoteFields = QStringLiteral("buyer_alipay_no,buyer_message,seller_memo");
const QString ItemFields = QStringLiteral(
    "detail_url,num_iid,title,nick,cid,seller_cids,props,pic_url,num,list_time,delist_time,price,post_fee,"
    "express_fee,ems_fee,has_discount,freight_payer,has_invoice,has_warranty,has_showcase,modified,increment,"
    "approve_status,postage_id,product_id,auction_point,property_alias,sku,outer_id");
const QString ItemPropFields = QStringLiteral("pid,name,must,multi,prop_values");
const QString OnSaleItemFields = QStringLiteral("cid,nick,num_iid,title,price,num,outer_id,pic_url");
const QString SkuFields = QStringLiteral("sku_id,num_iid,properties,quantity,price,outer_id,created,modified");

const QStringList &FlagNames()
{
    // A function-local static, built on the first call and then shared by reference: six names at
    // positions 0 to 5.
    static const QStringList names = {QStringLiteral("无"), QStringLiteral("红"), QStringLiteral("黄"),
                                      QStringLiteral("绿"), QStringLiteral("蓝"), QStringLiteral("紫")};
    return names;
}

// One page of sold trades; pageNo and pageSize go out as decimal text, and the time range and
// status strings go out unchanged.
TApi soldTrades(int pageNo, int pageSize, const QString &startCreated, const QString &endCreated,
                const QString &status)
{
    TApi api(SoldTradesMethod);
    api.AddParam(QStringLiteral("fields"), SoldTradeFields);
    api.AddParam(QStringLiteral("page_no"), QString::number(pageNo));
    api.AddParam(QStringLiteral("page_size"), QString::number(pageSize));
    api.AddParam(QStringLiteral("start_created"), startCreated);
    api.AddParam(QStringLiteral("end_created"), endCreated);
    api.AddParam(QStringLiteral("status"), status);
    return api;
}

TApi trade(const QString &tid)
{
    TApi api(TradeMethod);
    api.AddParam(QStringLiteral("fields"), TradeNoteFields);
    api.AddParam(QStringLiteral("tid"), tid);
    return api;
}

// A memo that is empty or only whitespace sends reset=true in place of memo, so the seller memo is
// cleared rather than set to blanks; the flag is sent either way.
TApi updateMemo(const QString &tid, int flag, const QString &memo)
{
    TApi api(MemoUpdateMethod);
    api.AddParam(QStringLiteral("tid"), tid);
    api.AddParam(QStringLiteral("flag"), QString::number(flag));
    if (memo.trimmed().isEmpty())
        api.AddParam(QStringLiteral("reset"), QStringLiteral("true"));
    else
        api.AddParam(QStringLiteral("memo"), memo);
    return api;
}

TApi item(const QString &numIid)
{
    TApi api(ItemMethod);
    api.AddParam(QStringLiteral("fields"), ItemFields);
    api.AddParam(QStringLiteral("num_iid"), numIid);
    return api;
}

TApi itemProps(const QString &cid, const QString &pid)
{
    TApi api(ItemPropsMethod);
    api.AddParam(QStringLiteral("fields"), ItemPropFields);
    api.AddParam(QStringLiteral("cid"), cid);
    api.AddParam(QStringLiteral("pid"), pid);
    return api;
}

// Items come back newest-modified first (order_by modified:desc), filtered by the q text.
TApi itemsOnSale(int pageNo, int pageSize, const QString &filterText)
{
    TApi api(ItemsOnSaleMethod);
    api.AddParam(QStringLiteral("fields"), OnSaleItemFields);
    api.AddParam(QStringLiteral("page_no"), QString::number(pageNo));
    api.AddParam(QStringLiteral("page_size"), QString::number(pageSize));
    api.AddParam(QStringLiteral("order_by"), QStringLiteral("modified:desc"));
    api.AddParam(QStringLiteral("q"), filterText);
    return api;
}

// numIids is a single string and is sent unchanged, so several ids must already be joined by the
// caller.
TApi itemSkus(const QString &numIids)
{
    TApi api(ItemSkusMethod);
    api.AddParam(QStringLiteral("fields"), SkuFields);
    api.AddParam(QStringLiteral("num_iids"), numIids);
    return api;
}

// Only tid is trimmed; the waybill number and the company code go out as given.
TApi offlineSend(const QString &tid, const QString &waybillNO, const QString &companyCode)
{
    TApi api(OfflineSendMethod);
    api.AddParam(QStringLiteral("company_code"), companyCode);
    api.AddParam(QStringLiteral("out_sid"), waybillNO);
    api.AddParam(QStringLiteral("tid"), tid.trimmed());
    return api;
}

TApi dummySend(const QString &tid)
{
    TApi api(DummySendMethod);
    api.AddParam(QStringLiteral("tid"), tid.trimmed());
    return api;
}

TradeNotes readTradeNotes(const QString &answer)
{
    TradeNotes n;
    // 300 is the length argument of each cut, given separately to the memo and to the message.
    n.sellerMemo = TDM::GetMidText(answer, 300, QStringLiteral("<seller_memo>"), QStringLiteral("</seller_memo>"));
    n.buyerMessage = TDM::GetMidText(answer, 300, QStringLiteral("<buyer_message>"), QStringLiteral("</buyer_message>"));
    return n;
}

ShipResult readShipResult(const QString &answer)
{
    ShipResult r;
    // Shipped means only that the cut between the is_success tags is not empty; sub_msg is read
    // just when it is empty, so reason stays empty after a success.
    r.shipped = !TDM::GetMidText(answer, 10, QStringLiteral("<is_success>"), QStringLiteral("</is_success>")).isEmpty();
    if (!r.shipped)
        r.reason = TDM::GetMidText(answer, 100, QStringLiteral("<sub_msg>"), QStringLiteral("</sub_msg>"));
    return r;
}

} // namespace ShopApi
