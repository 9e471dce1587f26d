#include "platform/report/ui/ReportPrinting.h"
#include <QPrintDialog>
#include <QPrinter>

PrintResult ReportPrinting::printTo(QPrinter &printer, const PreparedReport &report,
                                    const std::function<bool()> &onPrint)
{
    if (onPrint && !onPrint()) {
        PrintResult cancelled;
        cancelled.status = PrintResult::Cancelled;
        cancelled.error = QStringLiteral("打印已取消。");
        return cancelled;
    }
    // The report places everything from the paper's corner itself.
    printer.setFullPage(true);
    ReportRenderer::setUpDevice(printer, report);
    const bool range = printer.printRange() == QPrinter::PageRange;
    PrintResult result = ReportRenderer::paintPages(printer, report, range ? printer.fromPage() : 0,
                                                    range ? printer.toPage() : 0);
    if (!result.written() && printer.printerState() == QPrinter::Aborted) {
        result.status = PrintResult::Cancelled;
        result.error = QStringLiteral("打印已取消。");
    }
    return result;
}

PrintResult ReportPrinting::print(const PreparedReport &report, QWidget *parent, bool askPrinter,
                                  const std::function<bool()> &onPrint)
{
    QPrinter printer(QPrinter::HighResolution);
    if (askPrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, qMax(1, int(report.pages.size())));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted) {
            PrintResult cancelled;
            cancelled.status = PrintResult::Cancelled;
            cancelled.error = QStringLiteral("打印已取消。");
            return cancelled;
        }
    } else if (!printer.isValid()) {
        PrintResult failed;
        failed.error = QStringLiteral("打印失败：没有可用的打印机。");
        return failed;
    }
    return printTo(printer, report, onPrint);
}
