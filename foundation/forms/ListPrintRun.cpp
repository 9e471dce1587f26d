/*
 * Runs the print of a list window. FillPrintFields copies the grid's shown columns, with each
 * column's footer as a total expression, into the shared print-field table DM->cdsPrintField.
 * PrintReport then builds a design from that table and DM->dsPrintItem with prepareListReport, and
 * either previews or prints it. installListPrinting hooks both steps, plus the print-setup dialog,
 * into ListPrinting and the report engine setup. Both functions take the report name from
 * CurrentModuleName, so they must run while it still names the same window.
 */
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ReportDesigning.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/ReportDesigns.h"
#include "foundation/ReportFunctions.h"
#include "foundation/forms/ListPrinting.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/PrintSetup.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/text/MessageText.h"
#include "platform/widgets/Dialogs.h"
#include <QFile>
#include <QScopeGuard>

void FillPrintFields(DataGrid &grid)
{
    // The table is created on first use and emptied on every call, so rows from an earlier window
    // never remain in it.
    MemTable &list = DM->cdsPrintField;
    const QString report = CurrentModuleName;
    const QString base = printBasePath(report);
    if (!list.isActive())
        list.createDataSet();
    list.emptyDataSet();
    // The report name and the names of the shown data fields are recorded even when the column
    // rows below end up empty.
    PrintFieldsReportName = report;
    PrintFieldsShown.clear();
    for (DataGridColumn *column : grid.visualColumns())
        if (column->isVisible() && column->field())
            PrintFieldsShown << column->field()->fieldName();
    if (!QFile::exists(base + QStringLiteral(".fr3"))) {
        // While the setup dialog previews, PrintUseTempSettings makes the .tmp file the one read.
        // A missing isPrintByField counts as 1, which fills the table.
        const QString file = base + (PrintUseTempSettings ? QStringLiteral(".tmp") : QStringLiteral(".dat"));
        // Left empty rather than untouched: a stored design must never get
        // the columns of another window.
        if (IniFile(file).readInteger(report, QStringLiteral("isPrintByField"), 1) == 0)
            return;
    }
    for (DataGridColumn *column : grid.visualColumns()) {
        // Hidden columns, columns without a field and secret fields never become print columns.
        if (!column->isVisible() || !column->field() || column->field()->secret)
            continue;
        const Field &field = *column->field();
        const FieldPrintRule rule = fieldPrintRule(field);
        // A Boolean field starts with "/,√", and a footer replaces it. For example, a Count footer
        // gives "Count", footer text "合计" gives "[合计]", and a text footer with empty text gives no
        // expression.
        QString expr = field.type() == Field::Boolean ? QStringLiteral("/,√") : QString();
        switch (column->footer()) {
        case DataGridColumn::FooterSum: expr = QStringLiteral("Sum"); break;
        case DataGridColumn::FooterCount: expr = QStringLiteral("Count"); break;
        case DataGridColumn::FooterAvg: expr = QStringLiteral("Avg"); break;
        case DataGridColumn::FooterText:
            expr = column->footerText().isEmpty() ? QString() : QStringLiteral("[%1]").arg(column->footerText());
            break;
        case DataGridColumn::NoFooter: break;
        }
        // The field's display label is preferred, with the column title used when the label is
        // empty. Every column is written as "不换行".
        list.appendRecord({field.fieldName(), field.displayLabel.isEmpty() ? column->title() : field.displayLabel,
                           fieldPrintWidth(field), rule.kind, rule.align, QStringLiteral("不换行"), expr});
    }
    list.first();
}

PrintResult PrintReport(bool preview, QWidget *parent, int layoutModule)
{
    PrintedOnce = false;
    const QString report = CurrentModuleName;
    // The guard runs on every return, including the error return, so each run removes the .tmp
    // settings and clears PrintUseTempSettings.
    const auto finish = qScopeGuard([report] {
        QFile::remove(printBasePath(report) + QStringLiteral(".tmp"));
        PrintUseTempSettings = false;
    });
    PrintResult result;
    ListPrintSource source;
    try {
        // When preparation fails, the message is shown and also returned in result.error, and
        // nothing is printed.
        source = prepareListReport(report, DM->dsPrintItem, &DM->cdsPrintField);
    } catch (const ListPrintError &e) {
        result.error = e.message();
        Dialogs::error(result.error, Dialogs::defaultCaption(), parent);
        return result;
    }
    if (!source.droppedColumns.isEmpty())
        Dialogs::information(QStringLiteral("打印设置中的以下列在“%1”中已经没有，没有打印：%2。\n"
                                            "“%1”现有的列已按打印设置补上；在打印设置中按“确定”保存现在的列后，不再提示。")
                                 .arg(report, MessageText::items(source.droppedColumns)),
                             Dialogs::defaultCaption(), parent);
    // The designer opens on what was printed last (工具 → 报表设计器).
    CurrentReport() = source.design;
    ReportEngine engine(source.design);
    // Each dataset is bound to the engine under its report name only when it exists.
    if (DM->dsPrintItem)
        engine.addDataSet(QStringLiteral("frxDBDetail"), DM->dsPrintItem);
    if (DM->dsMaster)
        engine.addDataSet(QStringLiteral("frxDBMaster"), DM->dsMaster);
    setUpReportEngine(engine);
    if (preview) {
        ReportPreview window(parent);
        window.setWindowTitle(QStringLiteral("打印预览 - %1").arg(report));
        window.onPrint = ReportPrinting::hook(engine.events.print);
        // 编辑 is offered only when the rights allow a layout change at the moment the preview
        // opens.
        if (DM->LayoutRefusal(layoutModule).isEmpty())
            window.editDesign = [parent, layoutModule](ReportDesign &design) {
                // Rights taken away while the preview was open count at the click.
                if (const QString refusal = DM->LayoutRefusal(layoutModule); !refusal.isEmpty()) {
                    Dialogs::warning(refusal, Dialogs::defaultCaption(), parent);
                    return false;
                }
                DesignCurrentReport(parent, design);
                return true;
            };
        // Stopped while it was laid out, it is closed and nothing went out.
        if (window.prepare(engine))
            window.exec();
        // With a preview, the result is whatever the preview window reports as its last print.
        return window.lastPrint();
    }
    const PreparedReport prepared = engine.prepare();
    // Layout errors without a preview are shown as a warning, but printing still goes ahead with
    // what was prepared.
    if (!prepared.errors.isEmpty())
        Dialogs::warning(ReportPreview::errorsText(prepared.errors), Dialogs::defaultCaption(), parent);
    result = ReportPrinting::print(prepared, parent, true, ReportPrinting::hook(engine.events.print));
    if (result.status == PrintResult::Failed)
        Dialogs::error(result.error, Dialogs::defaultCaption(), parent);
    return result;
}

void installListPrinting()
{
    setStoredDesignLoader([](const QString &reportName, const QString &basePath, ReportDesign &design) {
        // A stored design counts as loaded for any outcome of the store other than Nothing.
        return ReportDesignStore(reportName, basePath).loadForPrint(design) != ReportDesignStore::Nothing;
    });
    setReportEngineSetup([](ReportEngine &engine) { ReportFunctions::registerWith(engine); });
    ListPrinting::setPrintList([](DataGrid &grid, bool preview) {
        FillPrintFields(grid);
        // The rights module is found by walking up from the grid to the registry window that holds
        // it.
        PrintReport(preview, grid.window(), ModuleRegistry::rightsModuleOf(&grid));
    });
    ListPrinting::setPrintSetup([](QWidget *owner, DataGrid *list) {
        TfrmPrintSetup dialog(owner, list);
        dialog.exec();
    });
}
