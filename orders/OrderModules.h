#pragma once

// Registers the order windows behind their menu commands.
void registerOrderModules();
