#include "orders/OrderModules.h"
#include "orders/printing/WaybillTemplates.h"
#include "orders/rules/forms/CJRule.h"
#include "orders/postage/forms/ChooseExpress.h"
#include "orders/postage/forms/Postage.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/OrderState.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/printing/WaybillPrinter.h"
#include "platform/report/ReportDesign.h"
#include <QFileInfo>

void registerOrderModules()
{
    ModuleRegistry::registerMdiChild(701, [] { return new TfrmOrder; });
    registerListWindow<TfrmOrderState>();
    ModuleRegistry::registerMdiChild(TfrmCJRule::ModuleNO, [] { return new TfrmCJRule; });
    registerListWindow<TfrmPostage>();
    registerListWindow<TfrmChooseExpress>();
    registerListWindow<TfrmAccount>();
    // Stored templates are read the way every stored design is printed.
    WaybillPrinter::designReader = [](const QString &path) -> std::optional<ReportDesign> {
        const QFileInfo file(path);
        ReportDesign design;
        ReportDesignStore store(file.completeBaseName(), file.path() + QLatin1Char('/') + file.completeBaseName());
        if (store.loadForPrint(design) == ReportDesignStore::Nothing)
            return std::nullopt;
        return design;
    };
    setPreviewCheck(WaybillTemplates::checkPreview);
}
