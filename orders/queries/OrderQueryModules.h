#pragma once

// Registers the order query windows and the shipping-problem log behind their menu commands.
void registerOrderQueryModules();
