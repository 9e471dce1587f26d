#pragma once

// Every subsystem's windows behind their menu commands (ModuleRegistry), and
// the list print engine behind every list window. The program calls it before
// it starts; tests of the whole program do the same.
void registerAllModules();
