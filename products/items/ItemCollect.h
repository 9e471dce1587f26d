#pragma once
#include "orders/collect/CollectRun.h"
#include "orders/web/PageRun.h"
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Browser;
class PageCollector;
class TApi;

// The product window's choices for a run of collecting shop items.
struct ItemCollectOptions {
    bool autoNextPage = false;   // "自动翻下一页" ([产品资料] isAutoNextPage)
    bool collectSku = false;     // "采集二级编码及库存" (isCjKc): visit each item's detail page
    bool refresh = false;        // "刷新已采数据" (isUpdate)
    int typeId = 0;              // type of new products (the tree's selected type)
    int detailPollMs = 30;       // Edit1: poll interval of a detail page
    int detailPolls = 3000;      // Edit2: polls before the detail page is reloaded
    QString appKey;              // the API tab's "AppKey："; empty: every account with keys
    QString itemFilter;          // "只采指定宝贝："
};

// What a run asks of the product window; every member may stay empty.
struct ItemCollectHost : CollectDisplay {
    // The collecting layout on (run start) and off (run end); api: the API tab's run.
    std::function<void(bool running, bool api)> toggleUi;
    // A line for the API tab's log ("[yyyy-mm-dd hh:mm:ss] ..."); clear: empty the log first.
    std::function<void(const QString &line, bool clear)> log;
    // After a run that wrote or matched products: reread the list.
    std::function<void()> complete;
};

// Collects the shop's items into Product (and their SKU stock into
// Product_Stock) through the collection engine, from the seller's items-on-sale
// pages in a browser or from the open API, then downloads the queued pictures
// into GoodsPic. One run at a time, shared with the order window's collection
// (CollectRun); F10 sets CollectRun.StopCollect, which every loop watches.
//
// The product window's commands (ProductCollect) start and stop its runs.
class ItemCollector : public QObject {
    Q_OBJECT
public:
    // page: the web tab's browser; detail: the hidden detail browser. Both may be
    // nullptr for API runs only.
    explicit ItemCollector(Browser *page = nullptr, Browser *detail = nullptr, QObject *parent = nullptr);
    ~ItemCollector() override;

    ItemCollectOptions options;
    ItemCollectHost host;

    // Each returns false when it was refused because a run is going.
    bool runItemCollectFromPages(const QString &pageText);
    bool runItemCollectFromApi();
    // A page file, read whole (GBK unless it says UTF-8), collected without paging.
    bool runItemCollectFromFile(const QString &path);

    // The web tab's address followed by its body's HTML; empty until a page completed.
    QString currentPageText();

    // The open-API requests of the item runs.
    static std::unique_ptr<TApi> ItemsOnSaleRequest(int page, int pageSize, const QString &filter);
    static std::unique_ptr<TApi> ItemRequest(const QString &itemId);
    static std::unique_ptr<TApi> SkusRequest(const QString &itemIds);
    static constexpr int ApiPageSize = 40;

private:
    bool beginRun(bool api);
    void endRun();
    void collectItemPage(const QString &text);
    // Empty after a stop or when the page never completed.
    QString loadItemDetail(const QString &url, const QString &itemId, const QString &sign);
    QString requestApi(TApi &api);
    void logLine(const QString &text, bool clear = false);
    void setPanel(int panel, int width, const QString &text);

    Browser *m_page;
    Browser *m_detail;
    DetailPageLoader *m_loader = nullptr;
    std::unique_ptr<PageCollector> m_pager;   // page text and paging of the web tab
    bool m_api = false;
    bool m_refresh = false;
    bool m_collectSku = false;
};
