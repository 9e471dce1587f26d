#pragma once
#include "foundation/Api.h"
#include <QStringList>

// The open-API methods the system calls: each builder returns the call with its
// parameters in the order they are sent (blank values are not sent); the readers
// take what the callers rely on out of the dump that TApi::Execute returns.
// Errors of any answer: TDM::GetApiError; paging: TDM::GetApiPageCount.
namespace ShopApi {

inline const QString SoldTradesMethod = QStringLiteral("taobao.trades.sold.get");
inline const QString TradeMethod = QStringLiteral("taobao.trade.get");
inline const QString MemoUpdateMethod = QStringLiteral("taobao.trade.memo.update");
inline const QString ItemMethod = QStringLiteral("taobao.item.get");
inline const QString ItemPropsMethod = QStringLiteral("taobao.itemprops.get");
inline const QString ItemsOnSaleMethod = QStringLiteral("taobao.items.onsale.get");
inline const QString ItemSkusMethod = QStringLiteral("taobao.item.skus.get");
inline const QString OfflineSendMethod = QStringLiteral("taobao.logistics.offline.send");
inline const QString DummySendMethod = QStringLiteral("taobao.logistics.dummy.send");

extern const QString SoldTradeFields;   // the trade fields of the order collection
extern const QString TradeNoteFields;   // "buyer_alipay_no,buyer_message,seller_memo"
extern const QString ItemFields;        // the item fields of item details
extern const QString ItemPropFields;    // "pid,name,must,multi,prop_values"
extern const QString OnSaleItemFields;  // "cid,nick,num_iid,title,price,num,outer_id,pic_url"
extern const QString SkuFields;         // "sku_id,num_iid,properties,quantity,price,outer_id,created,modified"

// The seller flags 0 to 5 by name: 无, 红, 黄, 绿, 蓝, 紫.
const QStringList &FlagNames();

// startCreated and endCreated: "yyyy-mm-dd hh:mm:00" and "yyyy-mm-dd hh:mm:59", or
// empty for no time range; status: a trade-status code, empty for all.
TApi soldTrades(int pageNo, int pageSize, const QString &startCreated, const QString &endCreated,
                const QString &status);
TApi trade(const QString &tid);
// A blank memo resets the seller memo instead.
TApi updateMemo(const QString &tid, int flag, const QString &memo);
TApi item(const QString &numIid);
TApi itemProps(const QString &cid, const QString &pid);
TApi itemsOnSale(int pageNo, int pageSize, const QString &filterText);
TApi itemSkus(const QString &numIids);
TApi offlineSend(const QString &tid, const QString &waybillNO, const QString &companyCode);
TApi dummySend(const QString &tid);

struct TradeNotes {
    QString buyerMessage;
    QString sellerMemo;
};
TradeNotes readTradeNotes(const QString &answer);

struct ShipResult {
    bool shipped = false;   // is_success not empty
    QString reason;         // sub_msg when not shipped
};
ShipResult readShipResult(const QString &answer);

} // namespace ShopApi
