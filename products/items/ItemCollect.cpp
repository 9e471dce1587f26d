#include "products/items/ItemCollect.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "orders/collect/CollectData.h"
#include "orders/web/PageCollector.h"
#include "platform/text/Gbk.h"
#include "platform/web/Browser.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

const QString Busy = QStringLiteral("采集订单的正在任务执行中，请稍候！");
const QString ShortcutHint =
    QStringLiteral(" [F8：开始采集]  [Ctrl+A：新增]  [F7：修改]  [Ctrl+D：删除]  [Ctrl+S：保存]  [Ctrl+F：查找记录]...");
constexpr int Reloads = 4;

QString stamp()
{
    return QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        + QStringLiteral("] ");
}

} // namespace

ItemCollector::ItemCollector(Browser *page, Browser *detail, QObject *parent)
    : QObject(parent), m_page(page), m_detail(detail)
{
    if (m_page && m_detail)
        m_pager = std::make_unique<PageCollector>(m_page, m_detail);
    if (m_detail)
        connect(m_detail, &Browser::documentComplete, this, [this](bool ok) {
            m_detailComplete = true;
            m_detailOk = ok;
        });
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
    QCoreApplication::processEvents();
}

TCollectServices ItemCollector::services()
{
    TCollectServices s;
    s.progress = [this](int max, int position) {
        if (host.progress)
            host.progress(max, position);
    };
    s.status = [this](int panel, const QString &text) { setPanel(panel, -1, text); };
    return s;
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
    if (run.CollectRunning) {
        Prompt::information(Busy, QStringLiteral("提示"));
        return false;
    }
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
    m_refresh = options.refresh;
    m_collectSku = options.collectSku;
    return true;
}

void ItemCollector::endRun()
{
    TCollectRun &run = CollectRun;
    struct Release {
        ~Release() { CollectRun.CollectRunning = false; }
    } release;
    if (host.hideProgress)
        host.hideProgress();
    setPanel(0, 120, QString());
    setPanel(3, 0, QString());
    setPanel(4, 0, QString());
    setPanel(1, -1, QStringLiteral("采集数:0"));
    setPanel(2, -1, QStringLiteral("更新数:0"));
    setPanel(5, 0, ShortcutHint);
    if (m_refresh)
        run.CollectedCount -= run.RepeatCount;
    if (run.CollectedCount != 0)
        setPanel(1, 100, QStringLiteral("采集数:%1").arg(run.CollectedCount));
    if (run.RepeatCount != 0)
        setPanel(2, 100, (m_refresh ? QStringLiteral("更新数:%1") : QStringLiteral("重复放弃:%1")).arg(run.RepeatCount));
    if (host.toggleUi)
        host.toggleUi(false, m_api);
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
            if (CollectRun.StopCollect || !options.autoNextPage || !m_pager || !m_pager->GotoNextPage())
                break;
            text = currentPageText();
        }
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
    return true;
}

bool ItemCollector::runItemCollectFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Prompt::error(QStringLiteral("无法读取文件：%1\r\n%2").arg(QDir::toNativeSeparators(path), f.errorString()));
        return true;
    }
    const QByteArray bytes = f.readAll();
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArray head = bytes.left(4096).toLower();
    const bool utf8 = bom || head.contains("charset=utf-8") || head.contains("charset=\"utf-8");
    const QString text = utf8 ? QString::fromUtf8(bom ? bytes.mid(3) : bytes) : Gbk::toUnicode(bytes);
    const bool autoNext = options.autoNextPage;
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
        QString answer = requestApi(*ItemsOnSaleRequest(1, ApiPageSize, options.itemFilter));
        if (usable(answer)) {
            int total = 0;
            const int pages = TDM::GetApiPageCount(answer, ApiPageSize, total);
            logLine(QStringLiteral("检测到%1条,约%2页需要采集").arg(total).arg(pages));
            bool broken = false;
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
    run.NewProductTypeId = options.typeId;
    run.CollectPageText = text;
    PageCollector::DumpText(text, QStringLiteral("CurrentPage.txt"));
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
    setPanel(0, 50, QString());
    setPanel(1, 0, QString());
    setPanel(2, 0, QString());
    setPanel(3, 200, QStringLiteral("信息采集中..."));
    setPanel(4, 300, QString());
    setPanel(5, 2000, QStringLiteral(" [F10：停止采集]"));
    if (host.progress)
        host.progress(1, 0);

    struct Cleanup {
        ItemCollector *self;
        ~Cleanup()
        {
            DM->ClientDataSet1.emptyDataSet();
            DM->cdsPic.emptyDataSet();
            if (self->options.autoNextPage)
                self->setPanel(3, -1, QStringLiteral("准备采集下一页..."));
        }
    } cleanup{this};

    {
        TCollect engine(run, services());
        engine.Setup(&DM->AdoCJDetail, text, {}, false, m_refresh, m_collectSku);
        engine.Run();
    }

    TCollect details(run, services());
    const int rows = list.recordCount();
    int done = 0;
    for (list.first(); !list.eof(); list.next()) {
        const QString url = list.fieldByName(QStringLiteral("Detail_URL")).asString();
        if (!url.isEmpty()) {
            const QString itemId = list.fieldByName(QStringLiteral("Num_iid")).asString();
            QString detail;
            if (m_api) {
                detail = requestApi(*ItemRequest(itemId));
            } else {
                // The sign of the rule that matched last: the list page's for the first row.
                const QString sign = DM->AdoCJMaster.isActive()
                    ? DM->AdoCJMaster.fieldByName(QStringLiteral("Web2CompleteSign")).asString()
                    : QString();
                detail = loadItemDetail(url, itemId, sign);
            }
            details.Setup(&DM->AdoCJDetail, detail, list.fieldByName(QStringLiteral("toSub")).asString(), false, m_refresh,
                          m_collectSku);
            details.Run();
        }
        if (host.progress)
            host.progress(rows, ++done);
        QCoreApplication::processEvents();
        if (run.StopCollect)
            break;
    }
    if (host.progress)
        host.progress(100, 100);
    downloadPictures();
}

void ItemCollector::downloadPictures()
{
    MemTable &pics = DM->cdsPic;
    const int count = pics.recordCount();
    if (count == 0 || CollectRun.StopCollect)
        return;
    setPanel(3, -1, QStringLiteral("宝贝图片采集中..."));
    QDir().mkpath(AppPath + QStringLiteral("GoodsPic"));
    int done = 0;
    for (pics.first(); !pics.eof(); pics.next()) {
        // A name from the page that would leave GoodsPic is skipped, as is a failed download.
        const QString file = pics.fieldByName(QStringLiteral("PicFileName")).asString();
        if (!file.isEmpty() && PageCollector::PlainFileName(file) == file)
            TDM::DownloadFile(pics.fieldByName(QStringLiteral("PicURL")).asString(), AppPath + QStringLiteral("GoodsPic/") + file);
        if (host.progress)
            host.progress(count, ++done);
        QCoreApplication::processEvents();
        if (CollectRun.StopCollect)
            break;
    }
}

QString ItemCollector::loadItemDetail(const QString &url, const QString &itemId, const QString &completeSign)
{
    if (!m_detail)
        return {};
    TCollectRun &run = CollectRun;
    const QString sign = completeSign.trimmed();
    // A round lasts as long as Edit2 polls of Edit1 ms would, by the clock.
    const int pollMs = qMax(1, options.detailPollMs);
    const qint64 roundMs = qint64(pollMs) * qMax(1, options.detailPolls);
    // A load given up ends with a failed completion of its own: let it pass first.
    const auto start = [this, &url] {
        m_detail->stopLoading();
        PageCollector::pump();
        m_detailComplete = false;
        m_detail->navigate(url);
    };
    start();
    int reloads = 0;
    QString html;
    QElapsedTimer round, signCheck;
    round.start();
    signCheck.start();
    for (;;) {
        PageCollector::pump();
        if (run.StopCollect) {
            m_detail->stopLoading();
            return {};
        }
        if (m_detailComplete && m_detailOk)
            break;
        // A failed load is a round lost.
        if (round.elapsed() > roundMs || (m_detailComplete && !m_detailOk)) {
            if (reloads >= Reloads) {
                m_detail->stopLoading();
                Prompt::warning(QStringLiteral("网速太慢，打开网页失败，请重试！"), QStringLiteral("提示"));
                run.StopCollect = true;
                return {};
            }
            ++reloads;
            start();
            round.restart();
            continue;
        }
        // Reading a large page costs time: look for the sign at most every 200 ms.
        if (!sign.isEmpty() && signCheck.elapsed() >= qMax(pollMs, 200)) {
            signCheck.restart();
            const QString now = TDM::GetBrowserHtml(m_detail);
            if (now.contains(itemId) && now.contains(sign)) {
                m_detail->stopLoading();
                html = now;
                break;
            }
        }
    }
    if (html.isEmpty())
        html = TDM::GetBrowserHtml(m_detail);
    const QString text = url + html;
    if (PageCollector::PlainFileName(itemId) == itemId)
        PageCollector::DumpText(text, itemId + QStringLiteral(".txt"));
    return text;
}
