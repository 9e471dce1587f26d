/*
 * Registers the order window, its list windows and the rule window with ModuleRegistry. It then
 * sets three function hooks used elsewhere: the workbench's number-fill dialog, the waybill
 * printer's design reader and the preview check. These are plain assignments, so the hooks hold
 * these functions only once registerOrderModules has run.
 */
#include "orders/OrderModules.h"
#include "orders/printing/WaybillTemplates.h"
#include "orders/rules/forms/CJRule.h"
#include "orders/postage/forms/ChooseExpress.h"
#include "orders/postage/forms/Postage.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/ExpressNO.h"
#include "orders/OrderState.h"
#include "orders/shipping/SaleZTC.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/printing/WaybillPrinter.h"
#include "platform/report/ReportDesign.h"
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

void registerOrderModules()
{
    ModuleRegistry::registerMdiChild(701, [] { return new TfrmOrder; });
    registerListWindow<TfrmOrderState>();
    ModuleRegistry::registerMdiChild(TfrmCJRule::ModuleNO, [] { return new TfrmCJRule; });
    registerListWindow<TfrmPostage>();
    registerListWindow<TfrmChooseExpress>();
    registerListWindow<TfrmAccount>();
    registerListWindow<TfrmSaleZTC>();
    // The workbench fills numbers with the print's number dialog, under its own captions.
    TfrmSaleZTC::askFillNumbers = [](const QString &company, const QString &start, const QString &end,
                                     QWidget *parent) -> std::optional<WaybillNumbers::RoundAnswer> {
        // Reuses the express-number input dialog and renames its buttons by matching their current
        // text. A button whose text matches neither label is left as it is.
        TfrmInputExpressNO dialog(company, false, parent);
        dialog.setWindowTitle(QStringLiteral("填写快递单号"));
        for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("记单号"))
                b->setText(QStringLiteral("填写"));
            else if (b->text() == QStringLiteral("暂不记"))
                b->setText(QStringLiteral("取消"));
        }
        dialog.RzEdit1->setText(start);
        dialog.RzEdit2->setText(end);
        // Cancelling gives no answer, so the caller fills no numbers.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.answer();
    };
    // Stored templates are read the way every stored design is printed.
    WaybillPrinter::designReader = [](const QString &path) -> std::optional<ReportDesign> {
        const QFileInfo file(path);
        ReportDesign design;
        // The store is keyed by the file's base name, with the path without its extension as its
        // location. Nothing means no design is stored there, and the reader returns none.
        ReportDesignStore store(file.completeBaseName(), file.path() + QLatin1Char('/') + file.completeBaseName());
        if (store.loadForPrint(design) == ReportDesignStore::Nothing)
            return std::nullopt;
        return design;
    };
    setPreviewCheck(WaybillTemplates::checkPreview);
}
