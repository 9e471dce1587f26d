#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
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

    PrintJob print(const ReportDesign &design, const PrintSources &sources, const BeforeJob &beforeJob) override
    {
        PrintJob job;
        ReportEngine engine(design);
        for (const auto &s : sources)
            engine.addDataSet(s.first, s.second);
        const PreparedReport report = engine.prepare();
        const int pages = int(report.pages.size());
        QPrinter printer(QPrinter::HighResolution);
        ReportRenderer::setUpDevice(printer, report);
        printer.setFromTo(1, pages);
        QPrintDialog dialog(&printer, m_parent);
        dialog.setMinMax(1, pages);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted) {
            job.cancelled = true;
            return job;
        }
        printer.setCopyCount(1);
        int first = 1, last = pages;
        if (printer.printRange() == QPrinter::PageRange) {
            first = qBound(1, printer.fromPage(), pages);
            last = qBound(first, printer.toPage(), pages);
        }
        // The hook sees the parcels of the chosen pages before anything is sent.
        QVector<int> rows;
        for (int i = first; i <= last; ++i)
            rows += report.pages.at(i - 1).rows;
        const PrintResult result
            = ReportPrinting::printTo(printer, report, [&] { return !beforeJob || beforeJob(rows); });
        job.accepted = result.written();
        job.cancelled = result.status == PrintResult::Cancelled;
        job.error = result.error;
        if (job.accepted)
            for (const QVector<int> &pageRows : result.rowsByPage)
                job.rows += pageRows;
        return job;
    }

private:
    QWidget *m_parent;
};

} // namespace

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
    if (!command->isEnabled())
        return PrintRun::Ended;
    command->setEnabled(false);
    DBGrid1->setEnabled(false);
    const auto restore = qScopeGuard([&] {
        command->setEnabled(true);
        DBGrid1->setEnabled(true);
    });
    if (AdoItem->state() == DataSet::Edit || AdoItem->state() == DataSet::Insert)
        AdoItem->post();
    CollectTickedOrderIDs();
    const QString name = kind == PrintRun::Waybill ? ExpressTemplate : InvoiceTemplate;
    PrintRun run(*DM, SysParams, kind);
    run.askNumbers = askNumbers ? askNumbers : TfrmInputExpressNO::asker(name, this);
    std::unique_ptr<WaybillPrinter> printer = makePrinter ? makePrinter(kind) : std::make_unique<DialogPrinter>(this);
    const PrintRun::Outcome outcome = run.run(TickedIds, name, *printer);
    if (run.printedOnce())
        bbRefreshClick();
    return outcome;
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
    // One run takes every ticked line on the first company's template, as the
    // shop has always printed them.
    const QStringList companies = DM->ADOConnection1.column(DM->dialect().limit(
        QStringLiteral("SELECT Express FROM [Order]\nWHERE (IsGet= ") + DM->dialect().trueLiteral()
            + QStringLiteral(") OR (isRepeat=1)\nGROUP BY Express"),
        1));
    const QString express = companies.value(0);
    if (!express.isEmpty()) {
        const QString chosen = ChooseWaybillTemplate(express, ask);
        if (chosen.isEmpty())
            return;
        ExpressTemplate = chosen;
        checkTemplateItem(bbSubItemKD, chosen);
    }
    bbPrintKDClick();
}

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
    const DialogPrinter lister(this);

    const auto fill = [this](QMenu *menu, const QStringList &names, const QString &current,
                             const std::function<void(const QString &)> &click) {
        menu->clear();
        auto *group = new QActionGroup(menu);
        for (const QString &n : names) {
            QAction *a = menu->addAction(n);
            a->setCheckable(true);
            a->setChecked(n == current);
            group->addAction(a);
            if (click)
                connect(a, &QAction::triggered, this, [this, click, n] { run([&] { click(n); }); });
            else
                a->setEnabled(false);   // the designer opens them
        }
        menu->setEnabled(true);
    };
    const QStringList invoices = lister.templates(WaybillTemplates::invoiceFolder());
    fill(bbSubItemFH, invoices, InvoiceTemplate, [this](const QString &n) {
        InvoiceTemplate = n;
        bbPrintFHClick();
    });
    fill(bbPrintEditFH, invoices, editInvoice, {});
    const QStringList waybills = WaybillTemplates::enabled(ini, lister.templates(WaybillTemplates::expressFolder()));
    fill(bbSubItemKD, waybills, ExpressTemplate, [this](const QString &n) {
        ExpressTemplate = n;
        bbPrintKDClick();
    });
    fill(bbPrintEditKD, waybills, editExpress, {});
    if (QComboBox *express = m_pickLists.value(QStringLiteral("Express"))) {
        const QString text = express->currentText();
        express->clear();
        express->addItems(waybills);
        express->setCurrentText(text);
    }
}

void TfrmOrder::dxBarLargeButton1Click()
{
    DialogPrinter printer(this);
    TfrmKDMove dialog(printer.templates(WaybillTemplates::expressFolder()), this);
    dialog.designTemplate = [this, &printer](const QString &name) {
        // The designer works on the report named CurrentModuleName under PrintDir.
        const QString oldDir = PrintDir, oldName = CurrentModuleName;
        const auto restore = qScopeGuard([&] {
            PrintDir = oldDir;
            CurrentModuleName = oldName;
        });
        PrintDir = QStringLiteral("PrintSet/Express/");
        CurrentModuleName = name;
        // A template without a stored design (the shipped one) opens as built.
        if (auto design = printer.load(WaybillTemplates::expressFolder(), name))
            CurrentReport() = *design;
        DesignCurrentReport(this, CurrentReport());
    };
    dialog.exec();
}

void TfrmOrder::bbIsPrintPreviewClick()
{
    CurrentModuleName = Caption();
    DM->SetPrintPreviewFlag(UserConfigFile, bbIsPrintPreview->isChecked());
}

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
