#include "reports/ReportModules.h"
#include "foundation/forms/ModuleRegistry.h"
#include "reports/Report.h"
#include "reports/ReportEdit.h"

void registerReportModules()
{
    ModuleRegistry::registerMdiChild(TfrmReportEdit::ModuleNO, [] { return new TfrmReportEdit; });
    ModuleRegistry::registerMdiChild(TfrmReport::ModuleNO, [] { return new TfrmReport; });
}
