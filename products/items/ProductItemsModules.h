#pragma once

// Registers the stock windows behind their menu commands.
void registerProductItemModules();
