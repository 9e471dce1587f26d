#pragma once
#include "platform/report/ReportRenderer.h"

class QPrinter;
class QWidget;

// Printer output (CUPS through QPrinter). `onPrint` is the report's print
// event: false cancels the job before anything is sent.
namespace ReportPrinting {

// Prints on a printer that is set up (name, copies, page range); the page
// size follows the report.
PrintResult printTo(QPrinter &printer, const PreparedReport &report, const std::function<bool()> &onPrint = {});

// Asks with the print dialog first when `askPrinter` is set; without it the
// default printer prints all pages. Cancelling the dialog cancels the job.
PrintResult print(const PreparedReport &report, QWidget *parent, bool askPrinter,
                  const std::function<bool()> &onPrint = {});

} // namespace ReportPrinting
