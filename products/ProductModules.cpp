/*
 * Registers the product and supplier list windows, the product type window as an MDI child, and
 * the supplier picker.
 */
#include "products/ProductModules.h"
#include "products/Product.h"
#include "products/ProductType.h"
#include "products/Providers.h"

void registerProductModules()
{
    registerListWindow<TfrmProduct>();
    registerListWindow<TfrmProviders>(512);   // 基础信息 → 供应商资料; its rights are those of 511
    ModuleRegistry::registerMdiChild(TfrmProductType::ModuleNO, [] { return new TfrmProductType; });
    installProviderPicker();
}
