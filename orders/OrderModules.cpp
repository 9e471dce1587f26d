#include "orders/OrderModules.h"
#include "orders/Order.h"
#include "orders/OrderState.h"
#include "foundation/forms/ModuleRegistry.h"

void registerOrderModules()
{
    ModuleRegistry::registerMdiChild(701, [] { return new TfrmOrder; });
    registerListWindow<TfrmOrderState>();
}
