/*
 * Runs the per-page steps of a collection and loads detail pages in the hidden browser. beginPage
 * empties the shared list table (ClientDataSet1) and picture table (cdsPic) and resets the status
 * panels. detailPass then walks the list rows, has a caller-given loader fetch each row's detail
 * page, hands the text to a reader, and downloads the queued pictures. endPage empties both tables
 * again. Every loop checks CollectRun.StopCollect as its stop signal, and DetailPageLoader::load
 * polls the detail browser by the clock, reloading when a round runs out.
 */
#include "orders/web/PageRun.h"
#include "foundation/DataModule.h"
#include "orders/collect/CollectData.h"
#include "orders/web/PageCollector.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

namespace {

// Reloads after the first load, so a detail page gets five rounds in all: with 30000 ms rounds the
// wait ends after about 150 s.
constexpr int kReloads = 4;

// Each display callback may be empty and is then skipped.
void setPanel(const CollectDisplay &d, int panel, int width, const QString &text)
{
    if (d.panel)
        d.panel(panel, width, text);
}

void progress(const CollectDisplay &d, int max, int position)
{
    if (d.progress)
        d.progress(max, position);
}

} // namespace

void PageRun::beginPage(const CollectDisplay &display)
{
    MemTable &list = DM->ClientDataSet1;
    if (!list.isActive())
        list.createDataSet();
    list.setFiltered(false);
    list.emptyDataSet();
    MemTable &pics = DM->cdsPic;
    if (!pics.isActive())
        pics.createDataSet();
    pics.setFiltered(false);
    pics.emptyDataSet();
    setPanel(display, 0, 50, QString());
    setPanel(display, 1, 0, QString());
    setPanel(display, 2, 0, QString());
    setPanel(display, 3, 200, QStringLiteral("信息采集中..."));
    setPanel(display, 4, 300, QString());
    setPanel(display, 5, 2000, QStringLiteral(" [F10：停止采集]"));
    // A maximum of 1 at position 0 shows an empty bar until the first row is done.
    progress(display, 1, 0);
}

void PageRun::endPage(const CollectDisplay &display, bool autoNextPage)
{
    DM->ClientDataSet1.setFiltered(false);
    DM->ClientDataSet1.emptyDataSet();
    DM->cdsPic.emptyDataSet();
    if (autoNextPage)
        setPanel(display, 3, -1, QStringLiteral("准备采集下一页..."));
}

void PageRun::showCounts(const CollectDisplay &display, bool refresh, const QString &hint)
{
    const TCollectRun &run = CollectRun;
    if (display.hideProgress)
        display.hideProgress();
    setPanel(display, 0, 120, QString());
    setPanel(display, 1, 0, QStringLiteral("采集数:0"));
    setPanel(display, 2, 0, QStringLiteral("更新数:0"));
    setPanel(display, 3, 0, QString());
    setPanel(display, 4, 0, QString());
    setPanel(display, 5, 0, hint);
    // A zero count keeps the "0" text set above at width 0, so only counts above zero are shown at
    // full width.
    if (run.CollectedCount != 0)
        setPanel(display, 1, 100, QStringLiteral("采集数:%1").arg(run.CollectedCount));
    if (run.RepeatCount != 0)
        setPanel(display, 2, 100, (refresh ? QStringLiteral("更新数:%1") : QStringLiteral("重复放弃:%1")).arg(run.RepeatCount));
}

void PageRun::detailPass(const CollectDisplay &display,
                         const std::function<bool(const QString &url, const QString &sign, QString &text)> &detail,
                         const std::function<void(const QString &text)> &read, bool skipUnsafeNames,
                         const std::function<void(const DataSet &row)> &notCollected)
{
    MemTable &list = DM->ClientDataSet1;
    // Taken once as the progress maximum, so rows added during the pass are not part of it.
    const int rows = list.recordCount();
    int done = 0;
    bool stopped = false;
    for (list.first(); !list.eof(); list.next()) {
        // After a stop the loop still runs to the end, so notCollected can name every row left
        // over.
        if (stopped) {
            // What the stop left is told, row by row.
            if (notCollected)
                notCollected(list);
            continue;
        }
        const QString url = list.fieldByName(QStringLiteral("Detail_URL")).asString();
        // A row without a detail address loads nothing but still advances the progress bar.
        if (!url.isEmpty()) {
            // The sign of the rule that matched last: the list page's for the first row.
            const QString sign = DM->AdoCJMaster.isActive()
                ? DM->AdoCJMaster.fieldByName(QStringLiteral("Web2CompleteSign")).asString()
                : QString();
            QString text;
            // The row whose load failed is reported as well, before the rest.
            if (!detail(url, sign, text)) {
                stopped = true;
                if (notCollected)
                    notCollected(list);
                continue;
            }
            read(text);
        }
        progress(display, rows, ++done);
        QCoreApplication::processEvents();
        // The stop flag is read after the events have run, so F10 pressed during a row takes
        // effect at the next row.
        stopped = CollectRun.StopCollect;
    }
    progress(display, 100, 100);
    // A stopped run downloads no pictures.
    if (!CollectRun.StopCollect)
        downloadPictures(display, skipUnsafeNames);
}

TCollectServices PageRun::services(const CollectDisplay &display)
{
    TCollectServices s;
    // The display is captured by value, so the services stay usable after this call returns.
    s.progress = [display](int max, int position) { progress(display, max, position); };
    s.status = [display](int panel, const QString &text) { setPanel(display, panel, -1, text); };
    return s;
}

void PageRun::downloadPictures(const CollectDisplay &display, bool skipUnsafeNames)
{
    MemTable &pics = DM->cdsPic;
    const int count = pics.recordCount();
    if (count == 0)
        return;
    setPanel(display, 3, -1, QStringLiteral("宝贝图片采集中..."));
    QDir().mkpath(AppPath + QStringLiteral("GoodsPic"));
    int done = 0;
    for (pics.first(); !pics.eof(); pics.next()) {
        const QString name = pics.fieldByName(QStringLiteral("PicFileName")).asString();
        const QString file = PageCollector::PlainFileName(name);
        // An empty cleaned name is always skipped; with skipUnsafeNames, any name that
        // PlainFileName had to change is skipped as well.
        if (!file.isEmpty() && (!skipUnsafeNames || file == name))
            TDM::DownloadFile(pics.fieldByName(QStringLiteral("PicURL")).asString(), AppPath + QStringLiteral("GoodsPic/") + file);
        progress(display, count, ++done);
        QCoreApplication::processEvents();
        // A stop leaves the remaining pictures undownloaded and unreported.
        if (CollectRun.StopCollect)
            break;
    }
}

bool PageRun::readPageFile(const QString &path, QString &text, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取文件：%1\r\n%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Browsers save pages in UTF-8 without a mark or a charset as often as in GBK;
    // Chinese text in GBK is practically never valid UTF-8.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    // Stateless keeps hasError tied to this single decode call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(body);
    text = utf8.hasError() ? Gbk::toUnicode(bytes) : asUtf8;
    return true;
}

DetailPageLoader::DetailPageLoader(Browser *detail, QObject *parent) : QObject(parent), m_detail(detail)
{
    // The signal only sets flags; load's loop reads them while pump lets events run.
    connect(m_detail, &Browser::documentComplete, this, [this](bool ok) {
        m_complete = true;
        m_ok = ok;
    });
}

DetailPageLoader::Result DetailPageLoader::load(const QString &url, qint64 roundMs, int checkMs,
                                                const std::function<bool(const QString &)> &complete, QString &html,
                                                const std::function<bool(const QString &)> &takeAsItIs)
{
    // Every result except Loaded and Incomplete leaves html empty.
    html.clear();
    // A load given up ends with a failed completion of its own: let it pass first.
    const auto start = [this, &url] {
        m_detail->stopLoading();
        PageCollector::pump();
        m_complete = false;
        m_detail->navigate(url);
    };
    start();
    int reloads = 0;
    QString cutShort;   // this round's load finished without being complete
    QElapsedTimer round, check;
    round.start();
    check.start();
    for (;;) {
        PageCollector::pump();
        if (CollectRun.StopCollect) {
            m_detail->stopLoading();
            return Stopped;
        }
        // The flag is reset once read, so each completion is looked at only once.
        if (m_complete && m_ok) {
            const QString now = TDM::GetBrowserHtml(m_detail);
            // Nothing to read yet: the completion was the page before's, come after
            // the new address was asked for.
            m_complete = false;
            if (!now.isEmpty()) {
                // The page is taken at once when either callback is missing, when it already
                // counts as complete, or when takeAsItIs accepts it as it is.
                if (!takeAsItIs || !complete || complete(now) || takeAsItIs(now)) {
                    html = now;
                    break;
                }
                // Cut short on its way: it may still be completed by the page's
                // scripts; else the round runs out and it is loaded again.
                cutShort = now;
            }
        }
        // A failed load is a round lost.
        if (round.elapsed() > roundMs || (m_complete && !m_ok)) {
            // Both a round that ran out and a failed completion lead here and use up one reload.
            if (reloads >= kReloads) {
                m_detail->stopLoading();
                // A cut-short page from this last round is returned as Incomplete rather than
                // nothing.
                if (cutShort.isEmpty())
                    return TooSlow;
                html = cutShort;
                return Incomplete;
            }
            ++reloads;
            start();
            // Only a cut-short page from the final round can be returned, never an older one.
            cutShort.clear();
            round.restart();
            continue;
        }
        // Reading a large page costs time: look at it only now and then.
        if (complete && check.elapsed() >= checkMs) {
            // Restarting before the read spaces the checks checkMs apart. A page found complete
            // here has its further loading stopped.
            check.restart();
            const QString now = TDM::GetBrowserHtml(m_detail);
            if (complete(now)) {
                m_detail->stopLoading();
                html = now;
                break;
            }
        }
    }
    // Reached only through a break, with html holding the page that was taken.
    return Loaded;
}
