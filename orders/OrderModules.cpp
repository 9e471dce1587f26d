#include "orders/OrderModules.h"
#include "orders/OrderState.h"
#include "shell/ModuleRegistry.h"

void registerOrderModules()
{
    ModuleRegistry::registerMdiChild(504, [] { return new TfrmOrderState; });
}
