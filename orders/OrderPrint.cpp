/*
 * Prints waybills and packing lists for the ticked order lines, and keeps the template menus. A
 * print command goes through printRun. It locks the command and the grid, posts pending edits, and
 * collects the ticked OrderIDs into TickedIds. It then picks the name in ExpressTemplate or
 * InvoiceTemplate and hands a PrintRun either the preview printer or the dialog printer.
 * BuildTemplateMenus reads the remembered names from the settings file and fills four menus, whose
 * items either set the name and print, or open the designer. EditPrintTemplate swaps the shared
 * print globals for the designer and puts them back afterwards. AutoPrintAfterCollect chains the
 * prints after a collection according to SysParams.PrintKind.
 */
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/ListRights.h"
#include "foundation/Prompt.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ReportDesigning.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/ExpressNO.h"
#include "orders/KDMove.h"
#include "orders/Order.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/DataGrid.h"
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

namespace {

// Prints on a printer the user picks (CUPS); a page range prints, and so
// records, only the parcels on those pages. One copy: a waybill is one form.
class DialogPrinter : public WaybillPrinter {
public:
    explicit DialogPrinter(QWidget *parent) : m_parent(parent) {}

    // Binds every named source to the engine and prepares all pages before the print dialog.
    // hooks.before goes to the printing call, and hooks.finish turns its result into the PrintJob.
    PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) override
    {
        ReportEngine engine(design);
        for (const auto &s : sources)
            engine.addDataSet(s.first, s.second);
        const PreparedReport report = engine.prepare();
        return hooks.finish(ReportPrinting::print(report, m_parent, true, hooks.before, true));
    }

protected:
    QWidget *m_parent;
};

// "开启预览": the run's pages in the preview, each print from it a job of its own.
class PreviewPrinter : public DialogPrinter {
public:
    using DialogPrinter::DialogPrinter;

    // Every print made from the preview goes through hooks.finish. last keeps the latest accepted
    // job, or the latest job while none has been accepted, so a later failed print never replaces
    // an accepted one.
    PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) override
    {
        ReportEngine engine(design);
        for (const auto &s : sources)
            engine.addDataSet(s.first, s.second);
        ReportPreview window(m_parent);
        window.oneCopy = true;
        window.onPrint = hooks.before;
        PrintJob last;
        last.cancelled = true;   // closed without printing
        QObject::connect(&window, &ReportPreview::printed, &window, [&](const PrintResult &result) {
            const PrintJob job = hooks.finish(result);
            if (job.accepted || !last.accepted)
                last = job;
        });
        // When preparing fails the window is not shown, and last stays cancelled.
        if (window.prepare(engine))
            window.exec();
        if (!last.accepted)
            last.cancelled = true;   // a failure was shown in the preview
        return last;
    }
};

} // namespace

// Joins the OrderIDs of records whose IsGet is true with commas: ticks on ids 7 and 9 give "7,9".
// Returns the count; 0 leaves TickedIds empty.
int TfrmOrder::CollectTickedOrderIDs()
{
    QStringList ids;
    const int isGet = AdoItem->fieldByName(QStringLiteral("IsGet")).index();
    const int orderID = AdoItem->fieldByName(QStringLiteral("OrderID")).index();
    for (int row = 0; row < AdoItem->recordCount(); ++row)
        if (AdoItem->valueAt(row, isGet).toBool())
            ids << AdoItem->valueAt(row, orderID).toString();
    TickedIds = ids.join(QLatin1Char(','));
    return int(ids.size());
}

PrintRun::Outcome TfrmOrder::printRun(PrintRun::Kind kind, QAction *command)
{
    // The command stays disabled for the length of a run, so triggering it again while one runs
    // ends here without printing.
    if (!command->isEnabled() || !Permitted(command))
        return PrintRun::Ended;
    command->setEnabled(false);
    DBGrid1->setEnabled(false);
    // Re-enables the command and the grid on every return, also when the run throws.
    const auto restore = qScopeGuard([&] {
        command->setEnabled(true);
        DBGrid1->setEnabled(true);
    });
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    CollectTickedOrderIDs();
    const QString name = kind == PrintRun::Waybill ? ExpressTemplate : InvoiceTemplate;
    PrintRun run(*DM, SysParams, kind);
    // When set, askNumbers and makePrinter replace the number dialog and the printer. Otherwise
    // the preview toggle picks between the preview printer and the dialog printer.
    run.askNumbers = askNumbers ? askNumbers : TfrmInputExpressNO::asker(name, this);
    std::unique_ptr<WaybillPrinter> printer = makePrinter ? makePrinter(kind)
                                          : bbIsPrintPreview->isChecked() ? std::make_unique<PreviewPrinter>(this)
                                                                          : std::make_unique<DialogPrinter>(this);
    const PrintRun::Outcome outcome = run.run(TickedIds, name, *printer);
    // When the run rekeyed its lines, the list switches to exactly those lines, so the following
    // print takes the same ones.
    if (run.preparation() && run.preparation()->rekeyed())
        showRunLines(run.preparation()->printWhere());
    return outcome;
}

void TfrmOrder::showRunLines(const QString &printWhere)
{
    // The run's lines by parcel, their ticks as they are, so the next run (the
    // packing lists after the waybills) takes the same lines. The list's own
    // query comes back with 刷新 or a search.
    Prompt::Busy wait;
    // Closed before the SQL changes, and the filter is dropped so every line matching printWhere
    // shows.
    AdoItem->close();
    AdoItem->setFiltered(false);
    AdoItem->setSql(QStringLiteral("SELECT * FROM [Order]\n") + printWhere + QStringLiteral("\nORDER BY RecNO, OrderID"));
    AdoItem->open();
    ApplyPermissions(false);
    RzPageControl1->setCurrentWidget(TabSheet1);
    setSelectAll(false);
}

void TfrmOrder::bbPrintKDClick()
{
    printRun(PrintRun::Waybill, bbPrintKD);
}

void TfrmOrder::bbPrintFHClick()
{
    printRun(PrintRun::PackingList, bbPrintFH);
}

void TfrmOrder::PrintWaybillsByExpress(bool ask)
{
    if (!Permitted(bbPrintKD))
        return;
    // One run takes every ticked line on the first company's template, as the
    // shop has always printed them.
    const QStringList companies = DM->ADOConnection1.column(DM->dialect().limit(
        QStringLiteral("SELECT Express FROM [Order]\nWHERE ") + TDM::CollectedLinesCondition()
            + QStringLiteral("\nGROUP BY Express"),
        1));
    // With no collected lines the company is empty: the current template stays and the print still
    // runs.
    const QString express = companies.value(0);
    if (!express.isEmpty()) {
        const QString chosen = ChooseWaybillTemplate(express, ask);
        // An empty name means the template dialog was cancelled, so nothing prints.
        if (chosen.isEmpty())
            return;
        ExpressTemplate = chosen;
        checkTemplateItem(bbSubItemKD, chosen);
    }
    bbPrintKDClick();
}

// Unless ask is set, a template remembered for this company in the settings file is taken without
// a dialog. Otherwise, or when none is remembered, the template list dialog decides, and
// cancelling gives an empty name.
QString TfrmOrder::ChooseWaybillTemplate(const QString &express, bool ask)
{
    if (!ask) {
        const QString remembered = WaybillTemplates::rememberedFor(IniFile(SettingFilePath()), express);
        if (!remembered.isEmpty())
            return remembered;
    }
    TfrmKDList dialog(DialogPrinter(this).templates(WaybillTemplates::expressFolder()), express, this);
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

// Checks only the item whose text equals name; any other name leaves every item unchecked.
void TfrmOrder::checkTemplateItem(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        a->setChecked(a->text() == name);
}

void TfrmOrder::BuildTemplateMenus()
{
    const IniFile ini(SettingFilePath());
    const QString user = SettingKeys::UserSection;
    ExpressTemplate = ini.readString(user, QStringLiteral("Express"));
    InvoiceTemplate = ini.readString(user, QStringLiteral("Invoice"));
    const QString editExpress = ini.readString(user, QStringLiteral("Express_Edit"));
    const QString editInvoice = ini.readString(user, QStringLiteral("Invoice_Edit"));
    // Used only to list the template names in each folder.
    const DialogPrinter lister(this);

    // Rebuilds a menu as an exclusive group of checkable items, each checked when its name equals
    // current. A click runs the given action through run().
    const auto fill = [this](QMenu *menu, const QStringList &names, const QString &current,
                             const std::function<void(const QString &)> &click) {
        menu->clear();
        auto *group = new QActionGroup(menu);
        for (const QString &n : names) {
            QAction *a = menu->addAction(n);
            a->setCheckable(true);
            a->setChecked(n == current);
            group->addAction(a);
            // The name is captured by value, so each item keeps its own name after the loop ends.
            connect(a, &QAction::triggered, this, [this, click, n] { run([&] { click(n); }); });
        }
        menu->setEnabled(true);
    };
    const QStringList invoices = lister.templates(WaybillTemplates::invoiceFolder());
    const QStringList allWaybills = lister.templates(WaybillTemplates::expressFolder());
    // The menus and the Express pick list offer only the enabled waybill templates.
    // WaybillTemplates::current receives both the full list and the enabled one.
    const QStringList waybills = WaybillTemplates::enabled(ini, allWaybills);
    // A fresh program folder names no template yet: its runs print with the shipped ones.
    ExpressTemplate = WaybillTemplates::current(ExpressTemplate, allWaybills, waybills, ShippedTemplates::waybillName());
    InvoiceTemplate = WaybillTemplates::current(InvoiceTemplate, invoices, invoices, ShippedTemplates::packingListName());
    fill(bbSubItemFH, invoices, InvoiceTemplate, [this](const QString &n) {
        InvoiceTemplate = n;
        bbPrintFHClick();
    });
    fill(bbPrintEditFH, invoices, editInvoice, [this](const QString &n) { EditInvoiceTemplateClick(n); });
    fill(bbSubItemKD, waybills, ExpressTemplate, [this](const QString &n) {
        ExpressTemplate = n;
        bbPrintKDClick();
    });
    fill(bbPrintEditKD, waybills, editExpress, [this](const QString &n) { EditExpressTemplateClick(n); });
    // The pick list's current text is put back after its items are replaced.
    if (QComboBox *express = m_pickLists.value(QStringLiteral("Express"))) {
        const QString text = express->currentText();
        express->clear();
        express->addItems(waybills);
        express->setCurrentText(text);
    }
}

void TfrmOrder::EditPrintTemplate(TemplateKind kind, const QString &name)
{
    if (OrderRightDenied(FRights, OrderRight::Templates))
        return;
    // The designer works on the report named CurrentModuleName under PrintDir,
    // with the print sources under the names the kind's templates use.
    const QString oldDir = PrintDir, oldName = CurrentModuleName;
    const QString oldDetail = PrintDetailName, oldMaster = PrintMasterName;
    const QPointer<DataSet> oldItem = DM->dsPrintItem, oldMasterSet = DM->dsMaster;
    // Puts back all six globals when the designer returns or anything throws, so later prints use
    // their own names and sources.
    const auto restore = qScopeGuard([&] {
        PrintDir = oldDir;
        CurrentModuleName = oldName;
        PrintDetailName = oldDetail;
        PrintMasterName = oldMaster;
        DM->dsPrintItem = oldItem;
        DM->dsMaster = oldMasterSet;
    });
    const bool waybill = kind == WaybillTemplate;
    PrintDir = waybill ? QStringLiteral("PrintSet/Express/") : QStringLiteral("PrintSet/Invoice/");
    CurrentModuleName = name;
    // The preview shows the ticked lines as their print fills the template.
    PrintRun run(*DM, SysParams, waybill ? PrintRun::Waybill : PrintRun::PackingList);
    const PrintSources sources = run.sources();
    // The first source is the detail set and the second the master.
    PrintDetailName = sources.at(0).first;
    PrintMasterName = sources.at(1).first;
    DM->dsPrintItem = sources.at(0).second;
    DM->dsMaster = sources.at(1).second;
    // Each preview rereads the ticks, so ticks changed while designing count. When the data does
    // not prepare, there is no preview.
    const auto preview = [this, &run](ReportDesign &copy) -> std::optional<PreparedReport> {
        if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
            AdoItem->post();
        CollectTickedOrderIDs();
        if (run.prepareData(TickedIds) != PrintRun::Printed)
            return std::nullopt;
        return PrepareOnPrintSources(copy);
    };
    // A template without a stored design (the shipped one) opens as built.
    const DialogPrinter printer(this);
    if (auto design
        = printer.load(waybill ? WaybillTemplates::expressFolder() : WaybillTemplates::invoiceFolder(), name))
        CurrentReport() = *design;
    DesignCurrentReport(this, CurrentReport(), preview);
}

// The name is stored as Express_Edit after the designer returns, so the next menu build checks it.
void TfrmOrder::EditExpressTemplateClick(const QString &name)
{
    EditPrintTemplate(WaybillTemplate, name);
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("Express_Edit"), name);
}

void TfrmOrder::EditInvoiceTemplateClick(const QString &name)
{
    EditPrintTemplate(PackingListTemplate, name);
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("Invoice_Edit"), name);
}

// The dialog offers to design a template only when the templates right is not denied.
void TfrmOrder::dxBarLargeButton1Click()
{
    TfrmKDMove dialog(DialogPrinter(this).templates(WaybillTemplates::expressFolder()), this);
    if (!OrderRightDenied(FRights, OrderRight::Templates))
        dialog.designTemplate = [this](const QString &name) { EditPrintTemplate(WaybillTemplate, name); };
    dialog.exec();
}

void TfrmOrder::bbIsPrintPreviewClick()
{
    if (!Permitted(bbIsPrintPreview))
        return;
    CurrentModuleName = Caption();
    DM->SetPrintPreviewFlag(UserConfigFile, bbIsPrintPreview->isChecked());
}

// Works only with isPreviewAfterCJ set, and raises the window first. PrintKind 0 prints waybills,
// 1 packing lists, 2 waybills then lists, 3 lists then waybills; any other value prints nothing.
// Waybills take the remembered template without asking.
void TfrmOrder::AutoPrintAfterCollect()
{
    if (!SysParams.isPreviewAfterCJ)
        return;
    raise();
    activateWindow();
    switch (SysParams.PrintKind) {
    case 0:
        PrintWaybillsByExpress(false);
        break;
    case 1:
        bbPrintFHClick();
        break;
    case 2:
        PrintWaybillsByExpress(false);
        bbPrintFHClick();
        break;
    case 3:
        bbPrintFHClick();
        PrintWaybillsByExpress(false);
        break;
    default:
        break;
    }
}
