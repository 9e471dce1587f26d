#pragma once
#include "orders/collect/CollectRun.h"
#include "orders/web/PageRun.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TCollect;

class Browser;

// The collection boxes of the web-shop tab.
struct CollectOptions {
    bool autoNextPage = false;
    int direction = 0;          // 0 "向后", 1 "向前"
    bool refresh = false;       // "刷新已采数据"
    bool flags[6] = {};         // "灰色" .. "紫色"
};

// What the run asks of the window around it; every member may stay empty.
struct PageCollectorHost : CollectDisplay {
    // Run start and end: the tabs and actions the run disables.
    std::function<void(bool running)> toggleUi;
    // After a run that changed data: products, express, money, the list.
    std::function<void(bool apiMode)> complete;
    std::function<void()> autoPrint;
    // "未发现指定旗子的订单..." and the flashing panel.
    std::function<void()> reportNoFlaggedOrders;
    // The seller flag of a collected order link ("旗子"): the flag number, or
    // empty when it cannot be told; it answers within its own page waits.
    std::function<QString(const QString &request)> requestFlag;
    // Whether the user holds the right to collect; empty: he does.
    std::function<bool()> mayCollect;
};

// The collection run of the web-shop tab: the current list page through the
// engine, each list row's detail page in the hidden browser, the queued
// pictures, then the next page while automatic paging is on. Waits are by the
// clock: PageWaitSeconds of [USER SETTING] (default 30) per round, four reloads,
// then "网速太慢，打开网页失败，请重试！" and a stop.
class PageCollector : public QObject {
    Q_OBJECT
public:
    PageCollector(Browser *page, Browser *detail, QObject *parent = nullptr);
    ~PageCollector() override;

    CollectOptions options;
    PageCollectorHost host;

    // The visible browser's address followed by its body's HTML; empty until a
    // page completed.
    QString GetCurrentPageText();
    // F8: the run from the visible page; a page still loading is waited for by the clerk.
    void CollectCurrentPage();
    // The whole run from a page text; every end resets CollectRunning. A blank
    // text starts no run and says that there is nothing to collect.
    void CollectFromPages(const QString &text);
    // One list page with its detail pages and pictures.
    void CollectPage(const QString &text);
    // The start and end steps of a run (the end also after a failure); the
    // open-API run pages on its own between them and shows no message when
    // nothing was collected. A run that collected nothing and did not fail
    // says why: the flags, or the part of the rule the page did not match.
    void beginRun();
    void endRun(bool apiRun = false, bool failed = false);
    QString CheckedFlagList() const;
    static bool IsLoggedInPage(const QString &text);
    bool GotoNextPage();
    bool ClickPageLink(const QString &text);

    // Every run asks first (a page, a file, a hand-over, the open API): without
    // the right to collect, the user is told so (or `refusal`) and nothing runs.
    bool MayCollect(const QString &refusal = {});

    // A handed-over page or a saved file: collected without paging and (for a
    // hand-over) with refresh, the boxes keeping their states.
    void CollectHandedOver(const QString &text);
    // Alt+O: false with a message when the file cannot be read.
    bool CollectFile(const QString &path);
    // Text from another browser in its own form is re-serialised like ours.
    QString NormalisePageText(const QString &text);
    // Timer1 of the order window: a waiting hand-over is collected, after the
    // current run when one is going.
    void PickUpHandover();

    bool pageComplete() const { return m_pageComplete; }
    // F8 on a page still loading: the clerk is to wait.
    static void TellPageLoading();
    // Pages followed by the paging of a run; a page already read is not followed
    // again. The list must live until the run ends (nullptr: no such guard).
    void setFollowedPages(QStringList *followed)
    {
        m_followed = followed;
        m_pagesRead = 1;
    }
    // A name taken from page data as one plain file name inside its folder;
    // empty when nothing of it is left.
    static QString PlainFileName(const QString &name);
    // The debug dump of a collected text into TempPath while isSaveWeb is on.
    static void DumpText(const QString &text, const QString &name);
    // An address without its "#" fragment.
    static QString WithoutFragment(const QString &url);
    static int PageWaitSeconds();
    // One round of a wait: 10 ms with the window's events running.
    static void pump();

private:
    struct Aborted {};
    // False when the run was stopped; throws Aborted on a lost login. A page that
    // never showed its completion sign gives an empty page and the order is noted.
    bool LoadDetailPage(const QString &url, const QString &orderNo, QString &page, const QString &sign);
    // A listed order whose detail page gave no record of it is named with the reason.
    static void NoteLeftOut(const TCollect &details, const QString &orderNo, const QString &page);
    TCollectServices services();
    void setPanel(int panel, int width, const QString &text);

    Browser *m_page;
    Browser *m_detail;
    DetailPageLoader *m_loader;
    std::unique_ptr<Browser> m_parser;   // reads handed-over HTML
    bool m_pageComplete = false;
    bool m_refreshCollected = false;
    bool m_listRowsSeen = false;
    QStringList *m_followed = nullptr;   // pages followed in this run
    int m_pagesRead = 0;                  // list pages of this run reached so far
    bool m_pageNotRead = false;           // the last paging step named a page it could not read
};
