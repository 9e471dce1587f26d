#include "orders/queries/OrderQueryModules.h"
#include "orders/queries/OrderCRM.h"
#include "orders/queries/OrderGather.h"
#include "orders/queries/OrderItem.h"
#include "orders/queries/SaleMemo.h"
#include "orders/queries/SellTotal.h"

void registerOrderQueryModules()
{
    registerListWindow<TfrmOrderGather>();
    registerListWindow<TfrmOrderItem>();
    registerListWindow<TfrmSellTotal>(712);   // 网店管理 → 客服业绩统计; its rights are those of 721
    registerListWindow<TfrmOrderCRM>();
    registerListWindow<TfrmSaleMemo>();
}
