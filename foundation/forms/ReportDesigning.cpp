/*
 * Runs the design command on the current report: loads the stored design over a copy of the
 * caller's report and records which report and print folder are being designed. It then opens the
 * designer modally, saving through the same store and previewing with the caller's prepare handler
 * or else the print sources.
 */
#include "foundation/forms/ReportDesigning.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/ReportDesigns.h"
#include "platform/db/DataSet.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/widgets/Dialogs.h"

void DesignCurrentReport(QWidget *owner, ReportDesign &report, ReportDesigner::PrepareHandler prepare)
{
    ReportDesignStore store = ReportDesignStore::current();
    ReportDesign design = report;
    QString error;
    try {
        store.openForDesign(design, &error);
    } catch (const AbortOperation &) {
        return;   // the archiver is missing; its message was shown
    }
    if (!error.isEmpty())
        Dialogs::warning(error, Dialogs::defaultCaption(), owner);

    // These globals are set before the designer runs, so they name the report and print folder
    // being designed.
    SkipPreviewCheck = false;
    DesignedReportName = CurrentModuleName;
    DesignedPrintDir = PrintDir;
    ReportDesigner designer(design, owner);
    // The save handler captures store by reference, which holds because exec() returns before
    // store leaves scope. An AbortOperation during saving becomes a failed save rather than
    // leaving the designer.
    designer.setSaveHandler([&store](const ReportDesign &d, QString *e) {
        try {
            return store.save(d, e);
        } catch (const AbortOperation &) {
            return false;
        }
    });
    designer.setPrepareHandler(prepare ? std::move(prepare) : ReportDesigner::PrepareHandler(PrepareOnPrintSources));
    designer.exec();
    // Copied back whether or not anything was saved, so the caller's report holds the design as
    // last shown.
    report = designer.design();
}
