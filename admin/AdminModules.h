#pragma once

// Registers the administration windows behind their menu commands.
void registerAdminModules();
