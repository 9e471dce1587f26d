/*
 * Runs one collection of shop items, either from the web tab's list pages or from the open API,
 * and feeds each list page to the collection engine and then to a detail pass over its items.
 * beginRun claims the shared CollectRun flag, resets its counters and copies the refresh and SKU
 * choices. Each run loop calls collectItemPage per page and then endRun, which reports counts,
 * restores the UI and releases the flag even when an exception passes through. Detail text comes
 * from the item API in API runs and from the hidden detail browser through DetailPageLoader in web
 * runs.
 */
#include "products/items/ItemCollect.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "orders/collect/CollectData.h"
#include "orders/web/PageCollector.h"
#include "platform/web/Browser.h"
#include <QCoreApplication>
#include <QDateTime>

namespace {

const QString Busy = QStringLiteral("采集订单的正在任务执行中，请稍候！");
const QString ShortcutHint =
    QStringLiteral(" [F8：开始采集]  [Ctrl+A：新增]  [F7：修改]  [Ctrl+D：删除]  [Ctrl+S：保存]  [Ctrl+F：查找记录]...");

QString stamp()
{
    return QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        + QStringLiteral("] ");
}

} // namespace

// The pager needs both browsers, while the loader needs only the detail one; loadItemDetail
// returns early when m_detail is null, so m_loader is used only after that check.
ItemCollector::ItemCollector(Browser *page, Browser *detail, QObject *parent)
    : QObject(parent), m_page(page), m_detail(detail)
{
    if (m_page && m_detail)
        m_pager = std::make_unique<PageCollector>(m_page, m_detail);
    if (m_detail)
        m_loader = new DetailPageLoader(m_detail, this);
}

ItemCollector::~ItemCollector() = default;

std::unique_ptr<TApi> ItemCollector::ItemsOnSaleRequest(int page, int pageSize, const QString &filter)
{
    auto api = std::make_unique<TApi>(QStringLiteral("taobao.items.onsale.get"));
    api->AddParam(QStringLiteral("fields"), QStringLiteral("cid,nick,num_iid,title,price,num,outer_id,pic_url"));
    api->AddParam(QStringLiteral("page_no"), QString::number(page));
    api->AddParam(QStringLiteral("page_size"), QString::number(pageSize));
    api->AddParam(QStringLiteral("order_by"), QStringLiteral("modified:desc"));
    api->AddParam(QStringLiteral("q"), filter);
    return api;
}

std::unique_ptr<TApi> ItemCollector::ItemRequest(const QString &itemId)
{
    auto api = std::make_unique<TApi>(QStringLiteral("taobao.item.get"));
    api->AddParam(QStringLiteral("fields"),
                  QStringLiteral("detail_url,num_iid,title,nick,cid,seller_cids,props,pic_url,num,list_time,delist_time,"
                                 "price,post_fee,express_fee,ems_fee,has_discount,freight_payer,has_invoice,has_warranty,"
                                 "has_showcase,modified,increment,approve_status,postage_id,product_id,auction_point,"
                                 "property_alias,sku,outer_id"));
    api->AddParam(QStringLiteral("num_iid"), itemId);
    return api;
}

std::unique_ptr<TApi> ItemCollector::SkusRequest(const QString &itemIds)
{
    auto api = std::make_unique<TApi>(QStringLiteral("taobao.item.skus.get"));
    api->AddParam(QStringLiteral("fields"), QStringLiteral("sku_id,num_iid,properties,quantity,price,outer_id,created,modified"));
    api->AddParam(QStringLiteral("num_iids"), itemIds);
    return api;
}

QString ItemCollector::currentPageText()
{
    return m_pager ? m_pager->GetCurrentPageText() : QString();
}

void ItemCollector::setPanel(int panel, int width, const QString &text)
{
    if (host.panel)
        host.panel(panel, width, text);
}

void ItemCollector::logLine(const QString &text, bool clear)
{
    if (host.log)
        host.log(stamp() + text, clear);
    // Lets the window paint the line and handle queued input, such as the stop command, while a
    // run holds the thread.
    QCoreApplication::processEvents();
}

QString ItemCollector::requestApi(TApi &api)
{
    QString answer;
    api.Execute(answer);
    return answer;
}

bool ItemCollector::beginRun(bool api)
{
    TCollectRun &run = CollectRun;
    // A second run, including one started from the order window, is refused here because
    // CollectRun is shared.
    if (run.CollectRunning) {
        Prompt::information(Busy, QStringLiteral("提示"));
        return false;
    }
    // The in-memory list is created on first use, since collectItemPage and the detail pass read
    // its fields.
    if (!DM->ClientDataSet1.isActive())
        DM->ClientDataSet1.createDataSet();
    m_api = api;
    run.CollectRunning = true;
    if (host.toggleUi)
        host.toggleUi(true, api);
    run.StopCollect = false;
    run.CollectedCount = 0;
    run.RepeatCount = 0;
    setPanel(0, -1, QString());
    // The choices are fixed for the whole run, so options changed during the run do not affect it.
    m_refresh = options.refresh;
    m_collectSku = options.collectSku;
    return true;
}

void ItemCollector::endRun()
{
    TCollectRun &run = CollectRun;
    // The destructor clears CollectRunning when endRun exits, also when showCounts, toggleUi or
    // complete throws, so no later run is refused for good.
    struct Release {
        ~Release() { CollectRun.CollectRunning = false; }
    } release;
    PageRun::showCounts(host, m_refresh, ShortcutHint);
    if (host.toggleUi)
        host.toggleUi(false, m_api);
    // The list is reread only when the run wrote or matched data.
    if (run.CollectDataChanged) {
        QCoreApplication::processEvents();
        if (host.complete)
            host.complete();
    }
    m_api = false;
}

bool ItemCollector::runItemCollectFromPages(const QString &pageText)
{
    if (!beginRun(false))
        return false;
    QStringList followed;
    if (m_pager) {
        m_pager->options.autoNextPage = options.autoNextPage;
        m_pager->options.direction = 0;
        // The start page's address, without its fragment, is the first followed page. The pager
        // holds a pointer to this local list, so unfollow, which is declared later and destroyed
        // first, detaches it before the list goes away.
        followed << PageCollector::WithoutFragment(m_page->locationUrl());
        m_pager->setFollowedPages(&followed);
    }
    struct Unfollow {
        PageCollector *pager;
        ~Unfollow()
        {
            if (pager)
                pager->setFollowedPages(nullptr);
        }
    } unfollow{m_pager.get()};
    try {
        QString text = pageText;
        for (;;) {
            collectItemPage(text);
            // Paging stops on a stop request, when paging is off, when there is no pager, or when
            // no next page opens. Otherwise the newly shown page is collected.
            if (CollectRun.StopCollect || !options.autoNextPage || !m_pager || !m_pager->GotoNextPage())
                break;
            text = currentPageText();
        }
    } catch (...) {
        // The run state is released before the exception goes on to the caller.
        endRun();
        throw;
    }
    endRun();
    return true;
}

bool ItemCollector::runItemCollectFromFile(const QString &path)
{
    QString text, error;
    // A file that cannot be read is reported and counts as handled, so true is returned; false is
    // only for a refusal.
    if (!PageRun::readPageFile(path, text, error)) {
        Prompt::error(error);
        return true;
    }
    const bool autoNext = options.autoNextPage;
    // Paging is forced off for this one run. Restore puts the caller's choice back on any exit,
    // including an exception or a refusal.
    options.autoNextPage = false;
    struct Restore {
        ItemCollector *c;
        bool autoNext;
        ~Restore() { c->options.autoNextPage = autoNext; }
    } restore{this, autoNext};
    return runItemCollectFromPages(m_pager ? m_pager->NormalisePageText(text) : text);
}

bool ItemCollector::runItemCollectFromApi()
{
    if (!beginRun(true))
        return false;
    try {
        logLine(QStringLiteral("Api开始连接"), true);
        DM->OpenApiKeyByAppKey(options.appKey);
        // Every page's answer is checked: an empty one (already reported) or an
        // error ends the run, as a first page would.
        const auto usable = [this](const QString &answer) {
            if (answer.isEmpty())
                return false;
            QString message;
            if (TDM::GetApiError(answer, message)) {
                logLine(message);
                return false;
            }
            return true;
        };
        // The first page's answer also gives the total and the page count, which is why the loop
        // requests again only from page 2 on.
        QString answer = requestApi(*ItemsOnSaleRequest(1, ApiPageSize, options.itemFilter));
        if (usable(answer)) {
            int total = 0;
            const int pages = TDM::GetApiPageCount(answer, ApiPageSize, total);
            logLine(QStringLiteral("检测到%1条,约%2页需要采集").arg(total).arg(pages));
            bool broken = false;
            // The stop flag is checked before each page, so a stop ends the run between pages and
            // still logs completion.
            for (int i = 1; i <= pages && !CollectRun.StopCollect; ++i) {
                logLine(QStringLiteral("正在采集%1/%2页...").arg(i).arg(pages));
                if (i > 1) {
                    answer = requestApi(*ItemsOnSaleRequest(i, ApiPageSize, options.itemFilter));
                    if (!usable(answer)) {
                        broken = true;
                        break;
                    }
                }
                collectItemPage(answer);
            }
            if (!broken)
                logLine(QStringLiteral("采集完毕"));
        }
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
    return true;
}

void ItemCollector::collectItemPage(const QString &text)
{
    TCollectRun &run = CollectRun;
    run.CollectStatusPrefix = QStringLiteral("采集宝贝:");
    run.NoRuleMessage = QStringLiteral("当前页面不可采集，请打开[出售中的宝贝]进行采集！");
    // These CollectRun fields are read by the engine, so they are set before it is built.
    run.NewProductTypeId = options.typeId;
    run.CollectPageText = text;
    PageCollector::DumpText(text, QStringLiteral("CurrentPage.txt"));
    PageRun::beginPage(host);
    MemTable &list = DM->ClientDataSet1;
    // endPage runs on every exit, also when the engine or the detail pass throws.
    struct Cleanup {
        ItemCollector *self;
        ~Cleanup() { PageRun::endPage(self->host, self->options.autoNextPage); }
    } cleanup{this};

    {
        TCollect engine(run, PageRun::services(host));
        engine.Setup(&DM->AdoCJDetail, text, {}, false, m_refresh, m_collectSku);
        engine.Run();
    }

    // One engine serves every detail and is set up again for each one with that item's toSub
    // value.
    TCollect details(run, PageRun::services(host));
    PageRun::detailPass(
        host,
        [this, &list](const QString &url, const QString &sign, QString &detail) {
            // The id comes from the list's current record at the time the detail is asked for.
            const QString itemId = list.fieldByName(QStringLiteral("Num_iid")).asString();
            detail = m_api ? requestApi(*ItemRequest(itemId)) : loadItemDetail(url, itemId, sign);
            return true;   // a stopped load's empty text is the engine's to ignore
        },
        [this, &list, &details](const QString &detail) {
            details.Setup(&DM->AdoCJDetail, detail, list.fieldByName(QStringLiteral("toSub")).asString(), false, m_refresh,
                          m_collectSku);
            details.Run();
        },
        true);
}

QString ItemCollector::loadItemDetail(const QString &url, const QString &itemId, const QString &completeSign)
{
    if (!m_detail)
        return {};
    const QString sign = completeSign.trimmed();
    // A round lasts as long as Edit2 polls of Edit1 ms would, by the clock.
    const int pollMs = qMax(1, options.detailPollMs);
    const qint64 roundMs = qint64(pollMs) * qMax(1, options.detailPolls);
    std::function<bool(const QString &)> signShown;
    // With no sign, signShown stays empty. With a sign, the page counts as shown once it contains
    // both the item id and the sign. The lambda captures locals by reference, which is sound
    // because it is used only during the load call below.
    if (!sign.isEmpty())
        signShown = [&](const QString &html) { return html.contains(itemId) && html.contains(sign); };
    QString html;
    switch (m_loader->load(url, roundMs, qMax(pollMs, 200), signShown, html)) {
    case DetailPageLoader::Stopped:
        return {};
    case DetailPageLoader::TooSlow:
        Prompt::warning(QStringLiteral("网速太慢，打开网页失败，请重试！"), QStringLiteral("提示"));
        // A page too slow to load stops the whole run, not just this item.
        CollectRun.StopCollect = true;
        return {};
    case DetailPageLoader::Loaded:
        break;
    }
    // The address comes before the HTML, in the same form as currentPageText.
    const QString text = url + html;
    // The text is dumped only when the item id is already a plain file name, so an id that
    // PlainFileName would change is never used as a path.
    if (PageCollector::PlainFileName(itemId) == itemId)
        PageCollector::DumpText(text, itemId + QStringLiteral(".txt"));
    return text;
}
