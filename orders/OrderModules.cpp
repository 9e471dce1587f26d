#include "orders/OrderModules.h"
#include "orders/OrderState.h"

void registerOrderModules()
{
    registerListWindow<TfrmOrderState>();
}
