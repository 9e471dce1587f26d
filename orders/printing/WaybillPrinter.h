#pragma once
#include "platform/report/ReportDesign.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class DataSet;
struct PrintResult;

// What became of one print of a run.
struct PrintJob {
    bool accepted = false;   // the pages reached the printer or the file
    bool cancelled = false;  // the user (or the numbering) called it off
    QString error;
    QVector<int> rows;       // record numbers of the master rows printed, in printed order
};

// The print sources of a run: each data set under the user name the template uses.
using PrintSources = QList<QPair<QString, DataSet *>>;
// What a run hooks into every job of a print: `before` with the rows about to
// go out, before anything is written (false calls the job off); `after` once a
// job was written, with the rows it carried. A preview may print several jobs.
struct JobHooks {
    std::function<bool(const QVector<int> &rows)> before;
    std::function<void(const PrintJob &job)> after;

    // The job a print result stands for; `after` runs when it was written.
    PrintJob finish(const PrintResult &result) const;
};

// How the print runs reach the report engine: templates by folder and name,
// and a print that says whether it went out and which rows it carried.
class WaybillPrinter {
public:
    virtual ~WaybillPrinter() = default;

    // The templates of a folder: stored design files (.fr3, .fr7, .fr8) and the
    // designs the program ships, by name without extension, sorted, unique.
    virtual QStringList templates(const QString &folder) const;
    // A copy of a template's design; nullopt when there is none or it cannot be read.
    virtual std::optional<ReportDesign> load(const QString &folder, const QString &name) const;

    // Prints (or previews and then prints) the design; the answer of the last job.
    virtual PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) = 0;

    // Reads a stored design file; set where stored designs can be read.
    static std::function<std::optional<ReportDesign>(const QString &path)> designReader;
};

// Prints to a PDF file, optionally only pages first..last (1-based, 0: all).
class PdfWaybillPrinter : public WaybillPrinter {
public:
    explicit PdfWaybillPrinter(QString path, int firstPage = 0, int lastPage = 0)
        : m_path(std::move(path)), m_first(firstPage), m_last(lastPage) {}
    PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) override;
    int pagesWritten() const { return m_pages; }

private:
    QString m_path;
    int m_first, m_last;
    int m_pages = 0;
};

// The two templates every program folder has, built in code.
namespace ShippedTemplates {
QString waybillName();      // "标准快递单"
QString packingListName();  // "标准发货单"
ReportDesign waybill();
ReportDesign packingList();
} // namespace ShippedTemplates
