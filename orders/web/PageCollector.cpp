#include "orders/web/PageCollector.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "orders/collect/CollectData.h"
#include "platform/ini/IniFile.h"
#include "platform/text/HtmlText.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include "platform/widgets/Dialogs.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {

// How long a page whose completion sign is so far only in a script's text is
// given to show it.
constexpr qint64 kScriptShowsPageMs = 3000;
const char kTooSlow[] = "网速太慢，打开网页失败，请重试！";
const QString kNoOrders = QStringLiteral("当前页面无订单可采集，请先登录有淘宝订单的网页！\r\n"
                                         "提醒:“已卖出的宝贝、交易详情、发货管理、物流详情”等页面均可采集！");

// A name taken from page data, kept to one plain file name inside its folder.
QString plainFileName(const QString &name)
{
    QString file = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (file == QLatin1String("..") || file == QLatin1String("."))
        file.clear();
    return file;
}

void dump(const QString &text, const QString &name)
{
    if (!SysParams.isSaveWeb)
        return;
    const QString file = plainFileName(name);
    if (file.isEmpty())
        return;
    try {
        TDM::WriteTextFile(text, TempPath + file);
    } catch (const std::exception &) {
        // A debug dump that cannot be written does not stop the run.
    }
}

QString withoutScripts(const QString &html)
{
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    if (!html.contains(QLatin1String("<script"), Qt::CaseInsensitive))
        return html;
    return QString(html).remove(script);
}

bool isScriptLink(const QString &rawHref)
{
    const QString h = rawHref.trimmed();
    return h.isEmpty() || h.startsWith(QLatin1Char('#')) || h.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive);
}

QString withoutFragment(const QString &url)
{
    const int hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

} // namespace

PageCollector::PageCollector(Browser *page, Browser *detail, QObject *parent)
    : QObject(parent), m_page(page), m_detail(detail)
{
    connect(m_page, &QWebEngineView::loadStarted, this, [this] { m_pageComplete = false; });
    connect(m_page, &Browser::documentComplete, this, [this] { m_pageComplete = true; });
    m_loader = new DetailPageLoader(m_detail, this);
}

PageCollector::~PageCollector() = default;

QString PageCollector::PlainFileName(const QString &name)
{
    return plainFileName(name);
}

void PageCollector::DumpText(const QString &text, const QString &name)
{
    dump(text, name);
}

QString PageCollector::WithoutFragment(const QString &url)
{
    return withoutFragment(url);
}

int PageCollector::PageWaitSeconds()
{
    const int s = IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("PageWaitSeconds"), 30);
    return s > 0 ? s : 30;
}

void PageCollector::pump()
{
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

void PageCollector::setPanel(int panel, int width, const QString &text)
{
    if (host.panel)
        host.panel(panel, width, text);
}

TCollectServices PageCollector::services()
{
    TCollectServices s = PageRun::services(host);
    // The window's memo page answers flag requests; without one nothing is flagged.
    if (host.requestFlag)
        s.requestFlag = [this](TCollectRun &, const QString &request) { return host.requestFlag(request); };
    else
        s.requestFlag = [](TCollectRun &, const QString &) { return QString(); };
    return s;
}

QString PageCollector::GetCurrentPageText()
{
    if (!m_pageComplete)
        return {};
    const QString text = m_page->locationUrl() + TDM::GetBrowserHtml(m_page);
    dump(text, QStringLiteral("CurrentPage.txt"));
    return text;
}

QString PageCollector::CheckedFlagList() const
{
    QStringList tags;
    for (int i = 0; i < 6; ++i)
        if (options.flags[i])
            tags << QString::number(i);
    return tags.isEmpty() ? QStringLiteral("0,1,2,3,4,5") : tags.join(QLatin1Char(','));
}

bool PageCollector::IsLoggedInPage(const QString &text)
{
    return text.contains(QLatin1String("logout.")) || text.contains(QLatin1String("trade-status>"))
        || text.contains(QLatin1String("id=headLogin"));
}

void PageCollector::TellPageLoading()
{
    Dialogs::information(QStringLiteral("网页尚未打开完毕，请稍候再采集！"), QStringLiteral("提示"));
}

void PageCollector::CollectCurrentPage()
{
    // A page still loading has no text yet; the clerk is to wait, not to look for another page.
    if (!CollectRun.CollectRunning && !m_pageComplete && (m_page->busy() || !m_page->locationUrl().isEmpty())) {
        TellPageLoading();
        return;
    }
    CollectFromPages(GetCurrentPageText());
}

bool PageCollector::MayCollect(const QString &refusal)
{
    if (!host.mayCollect || host.mayCollect())
        return true;
    Dialogs::warning(refusal.isEmpty() ? NoRightText(QStringLiteral("网店订单"), QStringLiteral("采集")) : refusal);
    return false;
}

void PageCollector::CollectFromPages(const QString &startText)
{
    TCollectRun &run = CollectRun;
    if (!MayCollect())
        return;
    if (run.CollectRunning) {
        Dialogs::information(QStringLiteral("采集宝贝资料的正在任务执行中，请稍候！"), QStringLiteral("提示"));
        return;
    }
    if (QStringView(startText).trimmed().isEmpty()) {
        // Nothing to collect: say so rather than end a run that did nothing.
        Dialogs::message(kNoOrders, QStringLiteral("消息"), Dialogs::Information, Dialogs::Ok);
        return;
    }
    QString error;
    try {
        beginRun();
        QString text = startText;
        QStringList followed{withoutFragment(m_page->locationUrl())};
        setFollowedPages(&followed);
        for (;;) {
            run.CollectPageText = text;
            CollectPage(text);
            if (run.StopCollect || !GotoNextPage())
                break;
            text = GetCurrentPageText();
        }
    } catch (const Aborted &) {
        // The user was told; the rows written so far are completed below.
    } catch (const CollectError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        // A database or file error ends the run like any other end.
        error = QString::fromUtf8(e.what());
    }
    m_followed = nullptr;
    endRun(false, !error.isEmpty());
    if (!error.isEmpty())
        Dialogs::error(error);
}

void PageCollector::beginRun()
{
    TCollectRun &run = CollectRun;
    if (!DM->ClientDataSet1.isActive())
        DM->ClientDataSet1.createDataSet();
    run.CollectBatch = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    run.CollectRunning = true;
    if (host.toggleUi)
        host.toggleUi(true);
    run.resetCounters();
    setPanel(0, -1, QString());
    m_refreshCollected = options.refresh;
    m_listRowsSeen = false;
    for (Query *q : {&DM->ADOKeFu, &DM->ADOTradeStatus, &DM->AdoOrderState})
        if (!q->isActive() && !q->sql().isEmpty())
            q->open();
    DM->ADOConnection1.exec(TDM::UntickCollectedSql());
}

void PageCollector::endRun(bool apiRun, bool failed)
{
    TCollectRun &run = CollectRun;
    PageRun::showCounts(host, m_refreshCollected,
                        QStringLiteral(" [F8：开始采集]  [Ctrl+K：打印快递单]  [Ctrl+P：打印发货单]  [Ctrl+D/Del：删除]..."));
    DM->ADOKeFu.close();
    DM->AdoOrderState.close();
    if (host.toggleUi)
        host.toggleUi(false);
    try {
        if (run.CollectDataChanged) {
            const bool api = apiRun || run.CollectPageText.contains(QLatin1String("/router/rest?"));
            if (host.complete)
                host.complete(api);
            if (run.CollectedCount > 0 && host.autoPrint)
                host.autoPrint();
        }
        // The open-API run says nothing when nothing came; a failed run, only its failure.
        if (!apiRun && !failed && run.CollectedCount == 0 && run.RepeatCount == 0) {
            if (!m_listRowsSeen) {
                if (host.reportNoFlaggedOrders)
                    host.reportNoFlaggedOrders();
            } else if (!run.NothingFoundReason.isEmpty()) {
                Dialogs::warning(run.NothingFoundReason, QStringLiteral("提示"));
            }
        }
        if (const QString notices = run.NoticesText(); !notices.isEmpty())
            Dialogs::warning(notices, QStringLiteral("提示"));
    } catch (...) {
        run.CollectRunning = false;
        throw;
    }
    run.CollectRunning = false;
}

void PageCollector::CollectPage(const QString &text)
{
    TCollectRun &run = CollectRun;
    run.CollectStatusPrefix = QStringLiteral("采集订单:");
    run.NoRuleMessage = kNoOrders;
    PageRun::beginPage(host);
    MemTable &list = DM->ClientDataSet1;
    struct Cleanup {
        PageCollector *self;
        ~Cleanup() { PageRun::endPage(self->host, self->options.autoNextPage); }
    } cleanup{this};

    {
        TCollect engine(run, services());
        engine.Setup(&DM->AdoCJDetail, text, {}, false, m_refreshCollected, true);
        engine.Run();
    }
    if (list.recordCount() == 0) {
        m_listRowsSeen = true;
        return;
    }
    const QStringList flags = CheckedFlagList().split(QLatin1Char(','));
    list.setFilter([flags](const DataSet &d) { return flags.contains(d.fieldByName(QStringLiteral("SellTag")).asString()); });
    list.setFiltered(true);
    const int rows = list.recordCount();
    if (host.progress)
        host.progress(rows, 0);
    if (rows > 0)
        m_listRowsSeen = true;

    TCollect details(run, services());
    PageRun::detailPass(
        host,
        [this, &list](const QString &url, const QString &sign, QString &page) {
            // Stopped: an emptied page is not the engine's to read.
            return LoadDetailPage(url, list.fieldByName(QStringLiteral("OrderNO")).asString(), page, sign);
        },
        [this, &list, &details](const QString &page) {
            const int sellTag = list.fieldByName(QStringLiteral("SellTag")).asInteger();
            const QString orderNo = list.fieldByName(QStringLiteral("OrderNO")).asString().trimmed();
            details.Setup(&DM->AdoCJDetail, page, list.fieldByName(QStringLiteral("toSub")).asString(), sellTag == 0,
                          m_refreshCollected, true);
            details.ExpectKey(QStringLiteral("OrderNO"), orderNo);
            details.Run();
            NoteLeftOut(details, orderNo, page);
        },
        false,
        [](const DataSet &row) {
            if (const QString no = row.fieldByName(QStringLiteral("OrderNO")).asString().trimmed(); !no.isEmpty())
                CollectRun.Note(TCollectRun::StoppedHeading(), no);
        });
}

void PageCollector::NoteLeftOut(const TCollect &details, const QString &orderNo, const QString &page)
{
    // An empty page was a stop or a page never loaded whole, told already.
    if (orderNo.isEmpty() || QStringView(page).trimmed().isEmpty())
        return;
    TCollectRun &run = CollectRun;
    if (!details.otherKey().isEmpty()) {
        run.Note(QStringLiteral("下列订单的详情链接打开的是其他订单的详情页，均未采集："),
                 QStringLiteral("%1（打开的是订单%2）").arg(orderNo, details.otherKey()));
        return;
    }
    if (details.gaveRecord() || details.missReason().isEmpty())
        return;
    QString reason = details.missReason();
    for (const QString &end : {QStringLiteral("，未采集到记录！"), QStringLiteral("！")})
        if (reason.endsWith(end)) {
            reason.chop(end.size());
            break;
        }
    run.Note(QStringLiteral("下列订单未采集（%1）：").arg(reason), orderNo);
}

bool PageCollector::LoadDetailPage(const QString &url, const QString &orderNo, QString &page, const QString &completeSign)
{
    TCollectRun &run = CollectRun;
    page.clear();
    m_detail->navigate(QStringLiteral("about:blank"));
    QElapsedTimer blank;
    blank.start();
    while (m_detail->busy() && blank.elapsed() < 5000)
        pump();
    const QString sign = completeSign.trimmed();
    QString body;
    std::function<bool(const QString &)> signShown;
    // A page that writes itself by script may carry the sign in the script's own
    // text long before the page shows it: the script is given a while to show
    // the page, and then the page is taken as it stands (a rule may have been
    // written with a sign that lives in a script).
    QElapsedTimer signInScriptOnly;
    if (!sign.isEmpty())
        signShown = [&sign, &signInScriptOnly](const QString &html) {
            if (!html.contains(sign) || withoutScripts(html).contains(sign))
                return html.contains(sign);
            if (!signInScriptOnly.isValid())
                signInScriptOnly.start();
            return signInScriptOnly.elapsed() >= kScriptShowsPageMs;
        };
    // A page without its completion sign was cut short and would be written as
    // half an order; one without the login marks is the login page, to be told at once.
    const auto loginLost = [&url](const QString &html) { return !IsLoggedInPage(url + html); };
    switch (m_loader->load(url, qint64(PageWaitSeconds()) * 1000, 200, signShown, body, loginLost)) {
    case DetailPageLoader::Stopped:
        return false;
    case DetailPageLoader::TooSlow:
        Dialogs::warning(QString::fromUtf8(kTooSlow), QStringLiteral("提示"));
        run.StopCollect = true;
        return false;
    case DetailPageLoader::Incomplete:
        // Nothing of the order is written; the run names it at its end.
        dump(url + body, orderNo + QStringLiteral(".txt"));
        run.Note(QStringLiteral("下列订单的详情页未能完整打开，均未采集，请稍后重新采集："), orderNo);
        return true;
    case DetailPageLoader::Loaded:
        break;
    }
    const QString text = url + body;
    dump(text, orderNo + QStringLiteral(".txt"));
    if (!IsLoggedInPage(text)) {
        Dialogs::error(QStringLiteral("未检测到登录标识，可能已退出网店，采集被迫中止！\r\n请重新登录网店，再继续采集！"),
                       QStringLiteral("采集异常"));
        throw Aborted{};
    }
    page = text;
    return true;
}

bool PageCollector::GotoNextPage()
{
    if (!options.autoNextPage)
        return false;
    if (options.direction == 0)
        return ClickPageLink(QStringLiteral("下一页")) || (!m_pageNotRead && ClickPageLink(QStringLiteral("显示更多页码")));
    return ClickPageLink(QStringLiteral("上一页"));
}

bool PageCollector::ClickPageLink(const QString &text)
{
    TCollectRun &run = CollectRun;
    m_pageNotRead = false;
    const QString own = withoutFragment(m_page->locationUrl());
    Browser::Link chosen;
    for (const Browser::Link &link : m_page->linksWithText(text)) {
        if (link.disabled)
            continue;
        if (!isScriptLink(link.rawHref)) {
            const QString target = withoutFragment(link.href);
            // A last page that links to itself, or back to a page already read, ends paging.
            if (target == own || (m_followed && m_followed->contains(target)))
                continue;
        }
        chosen = link;
        break;
    }
    if (chosen.index < 0)
        return false;
    const bool script = isScriptLink(chosen.rawHref);
    // A page is judged by what it holds: one that did not come, or came as the
    // page before, is no new page.
    const QString before = m_page->bodyHtml();
    if (!script && m_followed)
        m_followed->append(withoutFragment(chosen.href));
    m_pageComplete = false;
    if (!m_page->clickLinkAt(chosen.index))
        return false;
    // A script link may load nothing: after a short while an idle browser counts as
    // done. An address link always loads, however late a busy machine starts it.
    const qint64 limitMs = qint64(PageWaitSeconds()) * 1000;
    QElapsedTimer idle, total;
    idle.start();
    total.start();
    bool late = false;
    while (!m_pageComplete && !run.StopCollect) {
        pump();
        if (m_page->busy())
            idle.restart();
        else if (script && idle.elapsed() > 3000)
            break;
        if (total.elapsed() > limitMs) {
            m_page->stopLoading();
            late = true;
            break;
        }
    }
    m_pageComplete = true;
    const QString page = script ? QStringLiteral("“%1”").arg(text) : withoutFragment(chosen.href);
    if (run.StopCollect) {
        run.Note(QStringLiteral("采集已停止，第%1页之后的页面均未采集：").arg(m_pagesRead), page);
        m_pageNotRead = true;
        return false;
    }
    const bool same = m_page->bodyHtml() == before;
    // A script link that changes nothing is the last page; any other page that
    // did not come ends the run with the pages it could not read named.
    if (late || (same && !script)) {
        run.Note(late ? QStringLiteral("第%1页之后的页面在%2秒内没有打开，采集在此停止，下列页面及其后各页的订单均未采集，请稍后重新采集：")
                            .arg(m_pagesRead)
                            .arg(PageWaitSeconds())
                      : QStringLiteral("第%1页之后的页面打开后仍与第%1页相同，采集在此停止，下列页面及其后各页的订单均未采集，请稍后重新采集：")
                            .arg(m_pagesRead),
                 page);
        m_pageNotRead = true;
        return false;
    }
    if (same)
        return false;
    ++m_pagesRead;
    return true;
}

QString PageCollector::NormalisePageText(const QString &text)
{
    // The address runs up to the first tag.
    const int tag = text.indexOf(QLatin1Char('<'));
    if (tag < 0 || PageSerializer::isSerializedForm(text))
        return text;
    const QString address = text.left(tag).trimmed();
    if (!m_parser)
        m_parser = std::make_unique<Browser>();   // never shown
    const QString html = m_parser->serializeHtml(text.mid(tag), address);
    if (html.isEmpty())
        return text;
    return address + HtmlText::gbkSafe(html);
}

void PageCollector::CollectHandedOver(const QString &text)
{
    const CollectOptions saved = options;
    options.autoNextPage = false;
    options.refresh = true;
    QCoreApplication::processEvents();
    CollectFromPages(NormalisePageText(text));
    options.autoNextPage = saved.autoNextPage;
    options.refresh = saved.refresh;
}

bool PageCollector::CollectFile(const QString &path)
{
    QString text, error;
    if (!PageRun::readPageFile(path, text, error)) {
        Dialogs::error(error);
        return false;
    }
    const bool savedAuto = options.autoNextPage;
    options.autoNextPage = false;
    CollectFromPages(NormalisePageText(text));
    options.autoNextPage = savedAuto;
    return true;
}

void PageCollector::PickUpHandover()
{
    // A page handed over during a run waits for its end.
    if (!ClipboardPageWaiting || CollectRun.CollectRunning)
        return;
    ClipboardPageWaiting = false;
    const QString text = ClipboardPageText;
    ClipboardPageText.clear();
    if (!MayCollect(HandoverRefusedText()))
        return;
    dump(text, QStringLiteral("Clipboard.txt"));
    CollectHandedOver(text);
}
