/*
 * Registers the stock update and stock item list windows, then installs the product window's
 * collecting.
 */
#include "products/items/ProductItemsModules.h"
#include "products/items/ProductCollect.h"
#include "products/items/StockItem.h"
#include "products/items/StockUpdate.h"

void registerProductItemModules()
{
    registerListWindow<TfrmStockUpdate>();
    registerListWindow<TfrmStockItem>();
    installProductCollect();
}
