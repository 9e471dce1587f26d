#pragma once
#include "orders/collect/CollectRun.h"
#include <QObject>
#include <QString>
#include <functional>

class Browser;
class DataSet;

// What a collection run shows in the window around it; every member may stay empty.
struct CollectDisplay {
    // Status panel `panel`: width (-1 keeps it) and text.
    std::function<void(int panel, int width, const QString &text)> panel;
    std::function<void(int max, int position)> progress;
    std::function<void()> hideProgress;
};

// The steps both page drivers (orders and shop items) take alike.
namespace PageRun {

// Start of one page: the detail list and the picture queue emptied, the run's
// status panels and an empty progress bar.
void beginPage(const CollectDisplay &display);
// End of one page, also after a failure: the lists emptied, and the next page announced.
void endPage(const CollectDisplay &display, bool autoNextPage);
// The closing panels of a run with its counts (records written anew, records
// found again); `hint` is the window's shortcut reminder.
void showCounts(const CollectDisplay &display, bool refresh, const QString &hint);
// The detail pass over the engine's list (as filtered) and the page's pictures.
// For each row with a Detail_URL, `detail` gets the completion sign of the rule
// that matched last and gives the row's text, or false to end the pass; `read`
// hands that text to the engine. The bar follows the rows, StopCollect ends the
// pass, and the pictures are fetched unless it did (see downloadPictures).
// `notCollected` is given each row the pass did not read once it ended early.
void detailPass(const CollectDisplay &display, const std::function<bool(const QString &url, const QString &sign, QString &text)> &detail,
                const std::function<void(const QString &text)> &read, bool skipUnsafeNames,
                const std::function<void(const DataSet &row)> &notCollected = {});
// The engine's status and progress go to the display.
TCollectServices services(const CollectDisplay &display);
// The queued pictures into GoodsPic, a failed download skipped; StopCollect ends
// the downloads. A name that would leave the folder is skipped when
// `skipUnsafeNames`, else reduced to its plain file name.
void downloadPictures(const CollectDisplay &display, bool skipUnsafeNames);
// A saved page file: UTF-8 when it is valid UTF-8, else GBK; false with
// `error` set when it cannot be read.
bool readPageFile(const QString &path, QString &text, QString &error);

} // namespace PageRun

// Loads detail pages into a hidden browser and waits for them by the clock:
// complete, or showing the completion sign; a round that runs out or a failed
// load reloads, at most four times.
class DetailPageLoader : public QObject {
    Q_OBJECT
public:
    explicit DetailPageLoader(Browser *detail, QObject *parent = nullptr);

    // Incomplete: every load finished without `complete` holding; `html` is the last one.
    enum Result { Loaded, Stopped, TooSlow, Incomplete };
    // `complete`: when the page's HTML so far counts as complete (empty: only
    // the browser's own completion does); it is asked at most every checkMs.
    // With `takeAsItIs` set, a finished page counts only when complete, or when
    // takeAsItIs says it is to be taken as it stands; otherwise it is waited for
    // and reloaded like a slow page. Without it, a finished page always counts.
    Result load(const QString &url, qint64 roundMs, int checkMs, const std::function<bool(const QString &)> &complete,
                QString &html, const std::function<bool(const QString &)> &takeAsItIs = {});

private:
    Browser *m_detail;
    bool m_complete = false;
    bool m_ok = false;
};
