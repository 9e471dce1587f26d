#include "products/ProductModules.h"
#include "products/Product.h"
#include "products/ProductType.h"
#include "products/Providers.h"

void registerProductModules()
{
    registerListWindow<TfrmProduct>();
    registerListWindow<TfrmProviders>();
    ModuleRegistry::registerMdiChild(TfrmProductType::ModuleNO, [] { return new TfrmProductType; });
    installProviderPicker();
}
