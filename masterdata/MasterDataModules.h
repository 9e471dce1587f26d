#pragma once

// Registers the master-data windows behind their menu commands.
void registerMasterDataModules();
