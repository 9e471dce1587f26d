#include "admin/AdminModules.h"
#include "cheques/ChequeModules.h"
#include "foundation/forms/ListPrintRun.h"
#include "masterdata/MasterDataModules.h"
#include "orders/OrderModules.h"
#include "products/ProductModules.h"
#include "products/items/ProductItemsModules.h"
#include "orders/queries/OrderQueryModules.h"
#include "reports/ReportModules.h"
#include "shell/ProgramStart.h"
#include "shell/ShellModules.h"

int main(int argc, char *argv[])
{
    // The windows of the subsystems register their menu commands here
    // (ModuleRegistry) before the program starts.
    registerShellModules();
    registerOrderModules();
    registerOrderQueryModules();
    registerMasterDataModules();
    registerProductModules();
    registerProductItemModules();
    registerChequeModules();
    registerReportModules();
    registerAdminModules();
    // Every list window prints, previews and sets up its print through the list print engine.
    installListPrinting();
    return RunProgram(argc, argv);
}
