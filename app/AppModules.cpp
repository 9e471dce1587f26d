/*
 * Calls each subsystem's registration function once, from the shell through orders, master data,
 * products, cheques and reports to administration, and then installs list printing. It holds no
 * state of its own.
 */
#include "app/AppModules.h"
#include "admin/AdminModules.h"
#include "cheques/ChequeModules.h"
#include "foundation/forms/ListPrintRun.h"
#include "masterdata/MasterDataModules.h"
#include "orders/OrderModules.h"
#include "orders/queries/OrderQueryModules.h"
#include "products/ProductModules.h"
#include "products/items/ProductItemsModules.h"
#include "reports/ReportModules.h"
#include "shell/ShellModules.h"

void registerAllModules()
{
    registerShellModules();
    registerOrderModules();
    registerOrderQueryModules();
    registerMasterDataModules();
    registerProductModules();
    registerProductItemModules();
    registerChequeModules();
    registerReportModules();
    registerAdminModules();
    installListPrinting();
}
