#pragma once

// Registers the stock windows behind their menu commands and gives the product
// window its collecting of shop items.
void registerProductItemModules();
