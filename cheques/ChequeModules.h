#pragma once

// Registers the cheque register behind its menu command.
void registerChequeModules();
