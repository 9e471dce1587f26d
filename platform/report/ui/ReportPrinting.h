#pragma once
#include "platform/report/ReportRenderer.h"

class QPrinter;
class QWidget;

// Printer output (CUPS through QPrinter).
namespace ReportPrinting {

// The print event, given the rows of the pages about to go out (the chosen
// page range only): false cancels the job before anything is sent.
using JobHook = std::function<bool(const QVector<int> &rows)>;

// A report's own print event, which does not look at the rows.
JobHook hook(const std::function<bool()> &onPrint);

// Prints on a printer that is set up (name, copies, page range); the page
// size follows the report.
PrintResult printTo(QPrinter &printer, const PreparedReport &report, const JobHook &onPrint = {});

// Asks with the print dialog first when `askPrinter` is set; without it the
// default printer prints all pages. Cancelling the dialog cancels the job.
// `oneCopy` keeps forms such as waybills from going out twice.
PrintResult print(const PreparedReport &report, QWidget *parent, bool askPrinter, const JobHook &onPrint = {},
                  bool oneCopy = false);

} // namespace ReportPrinting
