/*
 * Sends a prepared report to a printer. print can first show the print dialog, limited to the
 * report's page count, and can force a single copy; it then hands off to printTo. printTo clamps
 * the printer's page range to the report and gives the print event the rows of those pages before
 * anything is sent. It then paints the pages through ReportRenderer. A cancelled dialog, a hook
 * answering false and an aborted printer all give the same Cancelled result.
 */
#include "platform/report/ui/ReportPrinting.h"
#include <QPrintDialog>
#include <QPrinter>

namespace {

PrintResult cancelled()
{
    PrintResult result;
    result.status = PrintResult::Cancelled;
    result.error = QStringLiteral("打印已取消。");
    return result;
}

} // namespace

ReportPrinting::JobHook ReportPrinting::hook(const std::function<bool()> &onPrint)
{
    // An empty event gives an empty hook, so printTo skips the event step.
    if (!onPrint)
        return {};
    return [onPrint](const QVector<int> &) { return onPrint(); };
}

PrintResult ReportPrinting::printTo(QPrinter &printer, const PreparedReport &report, const JobHook &onPrint)
{
    const int pages = int(report.pages.size());
    int first = 1, last = pages;
    // With 5 pages and a range of 4 to 9, first is 4 and last is 5; a "to" of 0 runs to the last
    // page. With no pages both bounds stay at 1 and the loop below adds no rows.
    if (printer.printRange() == QPrinter::PageRange) {
        first = qBound(1, printer.fromPage(), qMax(1, pages));
        last = qBound(first, printer.toPage() > 0 ? printer.toPage() : pages, qMax(1, pages));
    }
    if (onPrint) {
        QVector<int> rows;
        for (int i = first; i <= last && i <= pages; ++i)
            rows += report.pages.at(i - 1).rows;
        if (!onPrint(rows))
            return cancelled();
    }
    // The report places everything from the paper's corner itself.
    printer.setFullPage(true);
    ReportRenderer::setUpDevice(printer, report);
    PrintResult result = ReportRenderer::paintPages(printer, report, first, last);
    // A job aborted at the printer counts as cancelled, not as a failure.
    if (!result.written() && printer.printerState() == QPrinter::Aborted)
        return cancelled();
    return result;
}

PrintResult ReportPrinting::print(const PreparedReport &report, QWidget *parent, bool askPrinter,
                                  const JobHook &onPrint, bool oneCopy)
{
    QPrinter printer(QPrinter::HighResolution);
    // At least 1, so the dialog's range stays valid for an empty report.
    const int pages = qMax(1, int(report.pages.size()));
    if (askPrinter) {
        ReportRenderer::setUpDevice(printer, report);
        printer.setFromTo(1, pages);
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pages);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted)
            return cancelled();
    } else if (!printer.isValid()) {
        PrintResult failed;
        failed.error = QStringLiteral("打印失败：没有可用的打印机。");
        return failed;
    }
    // Overrides whatever copy count the dialog set.
    if (oneCopy)
        printer.setCopyCount(1);
    return printTo(printer, report, onPrint);
}
