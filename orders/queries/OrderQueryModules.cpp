/*
 * Registers the five order query window classes through registerListWindow, in the order shown.
 */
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
    registerListWindow<TfrmSellTotal>();
    registerListWindow<TfrmOrderCRM>();
    registerListWindow<TfrmSaleMemo>();
}
