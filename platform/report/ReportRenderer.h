#pragma once
#include "platform/report/ReportEngine.h"
#include <functional>

class QPagedPaintDevice;
class QPainter;

// What became of a print job: the printing code marks rows as printed only
// when the job was written, and only the rows of the pages that went out.
struct PrintResult {
    enum Status { Written, Cancelled, Failed };
    Status status = Failed;
    QString error;
    int pageCount = 0;
    QVector<QVector<int>> rowsByPage;   // record numbers per written page

    bool written() const { return status == Written; }
};

namespace ReportRenderer {
// Paints one prepared page; the painter's device has `dpi` dots per inch and
// its origin at the paper's top left corner.
void paintPage(QPainter &painter, const PreparedReport &report, int pageIndex, double dpi);

// Sets the device's page size, orientation and zero margins from the report's page.
void setUpDevice(QPagedPaintDevice &device, const PreparedReport &report);

// Told after each page painted (how many of how many); false stops the job.
using Progress = std::function<bool(int done, int total)>;

// Paints pages `fromPage` to `toPage` (1-based; 0 means the first or the last)
// on a device that is set up; the result lists the rows of the pages written.
// Status Written only when the painter finished the job, Cancelled when
// `progress` stopped it.
PrintResult paintPages(QPagedPaintDevice &device, const PreparedReport &report, int fromPage = 0, int toPage = 0,
                       const Progress &progress = {});

// Writes the report as a PDF. `beforePrint` may cancel the job (returns false).
// The file is replaced only when the whole document was written; a stopped
// one writes nothing.
PrintResult writePdf(const PreparedReport &report, const QString &path,
                     const std::function<bool()> &beforePrint = {}, const Progress &progress = {});
}
