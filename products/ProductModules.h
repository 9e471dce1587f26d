#pragma once

// Registers the product catalogue windows behind their menu commands and the
// supplier picker of the data module's lookup.
void registerProductModules();
