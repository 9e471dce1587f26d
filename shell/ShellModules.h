#pragma once

// Registers the shell's windows and commands behind their menu items.
void registerShellModules();
