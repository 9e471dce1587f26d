#include "orders/OrderModules.h"
#include "orders/OrderState.h"
#include "foundation/forms/ModuleRegistry.h"

void registerOrderModules()
{
    ModuleRegistry::registerMdiChild(504, [] { return new TfrmOrderState; });
}
