/*
 * Registers TfrmChecks as a list window.
 */
#include "cheques/ChequeModules.h"
#include "cheques/Checks.h"

void registerChequeModules()
{
    registerListWindow<TfrmChecks>();
}
