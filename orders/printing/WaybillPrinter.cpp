/*
 * Finds and loads waybill templates from a folder, and prints a design to PDF. templates and load
 * combine the stored design files with the folder's built-in shipped design, and a stored file
 * with the same name takes precedence. Stored files are read only through designReader.
 * PdfWaybillPrinter::print fills a report engine and trims the pages. It then asks
 * JobHooks::before with the rows about to go out, and turns the renderer's result into a PrintJob
 * through JobHooks::finish.
 */
#include "orders/printing/WaybillPrinter.h"
#include "platform/os/FileNames.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QDir>
#include <QFileInfo>

// Empty until something sets it; while it is empty, load returns nullopt for every stored file it
// finds.
std::function<std::optional<ReportDesign>(const QString &path)> WaybillPrinter::designReader;

namespace {

bool isExpressFolder(const QString &folder)
{
    // Cleaned paths compare equal whether or not there is a trailing slash, so "…/Express" and
    // "…/Express/" both count as the express folder.
    return QDir::cleanPath(folder) == QDir::cleanPath(WaybillTemplates::expressFolder());
}

QString shippedName(const QString &folder)
{
    return isExpressFolder(folder) ? ShippedTemplates::waybillName() : ShippedTemplates::packingListName();
}

} // namespace

QStringList WaybillPrinter::templates(const QString &folder) const
{
    QStringList names;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.fr3"), QStringLiteral("*.fr7"),
                                                            QStringLiteral("*.fr8")},
                                                           QDir::Files);
    for (const QFileInfo &f : files)
        names << f.completeBaseName();
    names << shippedName(folder);
    names.sort();
    // Sorting and then removing duplicates lists a name only once, even when it exists as both
    // .fr3 and .fr7 or matches the shipped name.
    names.removeDuplicates();
    return names;
}

std::optional<ReportDesign> WaybillPrinter::load(const QString &folder, const QString &name) const
{
    if (!FileNames::isPlain(name))
        return std::nullopt;
    // When several files exist, .fr7 wins over .fr8, and .fr8 over .fr3. A found file is final
    // even when it cannot be read, so it is never replaced by the shipped design.
    for (const char *ext : {".fr7", ".fr8", ".fr3"}) {
        const QString path = QDir(folder).filePath(name + QString::fromLatin1(ext));
        if (QFileInfo::exists(path))
            return designReader ? designReader(path) : std::nullopt;
    }
    if (name == shippedName(folder))
        return isExpressFolder(folder) ? ShippedTemplates::waybill() : ShippedTemplates::packingList();
    return std::nullopt;
}

PrintJob JobHooks::finish(const PrintResult &result) const
{
    PrintJob job;
    job.accepted = result.written();
    job.cancelled = result.status == PrintResult::Cancelled;
    job.error = result.error;
    if (job.accepted) {
        // The rows of all pages are joined in page order.
        for (const QVector<int> &pageRows : result.rowsByPage)
            job.rows += pageRows;
        if (after)
            after(job);
    }
    return job;
}

PrintJob PdfWaybillPrinter::print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks)
{
    m_pages = 0;
    ReportEngine engine(design);
    for (const auto &s : sources)
        engine.addDataSet(s.first, s.second);
    PreparedReport report = engine.prepare();
    // With 5 pages: first 0 and last 3 keep pages 1–3; first 4 and last 2 keep none; last 9 is
    // clamped to 5.
    if (m_first > 0 || m_last > 0) {
        const int first = qMax(1, m_first);
        const int last = m_last > 0 ? qMin(m_last, int(report.pages.size())) : int(report.pages.size());
        report.pages = first <= last ? report.pages.mid(first - 1, last - first + 1) : QVector<PreparedPage>();
    }
    QVector<int> rows;
    for (const PreparedPage &p : std::as_const(report.pages))
        rows += p.rows;
    const PrintResult result
        = ReportRenderer::writePdf(report, m_path, [&] { return !hooks.before || hooks.before(rows); });
    if (result.written())
        m_pages = result.pageCount;
    return hooks.finish(result);
}
