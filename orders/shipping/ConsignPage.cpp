/*
 * Drives a trade's consign page in the workbench browser: it opens the page, waits for it, sorts
 * it into a page class, fills the form and presses confirm, then reads the result page. Two flags,
 * FPageLoaded and m_loadFailed, are set from the browser's signals and read by the wait loop. The
 * caller's stopFlag is watched by every wait, and a wait that gives up sets it.
 * NavigateConsignPage must come before a wait for the same address, and FillConsignPage expects
 * the form to be open already.
 */
#include "orders/shipping/ConsignPage.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "orders/shipping/CompanyCodes.h"
#include "orders/shipping/ShippingSql.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/DataSet.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include <QElapsedTimer>
#include <QUrl>

namespace {

// Reloads per wait: with the first load this makes five rounds before the warning.
constexpr int kReloads = 4;
const char kFormSign[] = "确认收货信息及交易详情";
const char kSuccess[] = "操作成功";

QString text(const DataSet &d, const char *field)
{
    return d.fieldByName(QLatin1String(field)).asString();
}

} // namespace

ConsignPage::ConsignPage(Browser *browser, QObject *parent)
    : QObject(parent), m_browser(browser)
{
    // Every new load clears the flag, so a completion left from an earlier page cannot end a later
    // wait.
    connect(m_browser, &QWebEngineView::loadStarted, this, [this] { FPageLoaded = false; });
    // A failed completion is kept apart from success so the wait can reload at once instead of
    // running out its round.
    connect(m_browser, &Browser::documentComplete, this, [this](bool ok) {
        if (ok)
            FPageLoaded = true;
        else
            m_loadFailed = true;
    });
}

QString ConsignPage::pageUrl(const QString &tradeKey)
{
    return SiteHosts::address(SiteHosts::Logistics, QStringLiteral("/user/consign.htm?trade_id="))
        + QString::fromLatin1(QUrl::toPercentEncoding(tradeKey));
}

// The tests run in order and the first hit wins, so a page holding both the form sign and "物流信息"
// counts as ConsignForm; a page matching none is Unknown.
int ConsignPage::classify(const QString &page)
{
    if (page.contains(QString::fromUtf8(kFormSign)))
        return ConsignForm;
    if (page.contains(QStringLiteral("物流信息")))
        return AlreadyShipped;
    if (page.contains(QStringLiteral("该订单不是您创建的")))
        return OtherShop;
    if (page.contains(QStringLiteral("安全控件登录")))
        return LoginPage;
    return Unknown;
}

// With a company code, a button qualifies only if its outer HTML has both "offlineConfirm" and the
// code text; with no code, only "otherConfirm" is looked for, which is the confirm button of the
// other-companies path and of the no-logistics path.
bool ConsignPage::IsConfirmButton(const QString &outerHtml, const QString &code)
{
    if (!code.isEmpty())
        return outerHtml.contains(QLatin1String("offlineConfirm")) && outerHtml.contains(code);
    return outerHtml.contains(QLatin1String("otherConfirm"));
}

void ConsignPage::requestStop()
{
    // A null stopFlag (for example while ShipOne runs without a run) makes this do nothing.
    if (stopFlag)
        *stopFlag = true;
}

QString ConsignPage::NavigateConsignPage(const QString &tradeKey)
{
    const QString url = pageUrl(tradeKey);
    // Cleared before navigating, so a true left from the previous page cannot end the next wait
    // before the new load has started.
    FPageLoaded = false;
    m_loadFailed = false;
    m_browser->navigate(url);
    return url;
}

bool ConsignPage::wait(const QString &url, const QString &expected, QString &pageText, const QString &tooSlowText,
                       bool stopRun)
{
    // The limit applies per round and restarts on each reload: with PageWaitSeconds at 30, the
    // warning comes after about five rounds of 30000 ms each.
    const qint64 limitMs = qint64(PageCollector::PageWaitSeconds()) * 1000;
    int reloads = 0;
    QElapsedTimer round, check;
    round.start();
    check.start();
    QString html;
    for (;;) {
        // Only the run's waits respond to stop; the Ctrl+F9 wait passes stopRun false and ignores
        // the flag.
        if (stopRun && stopped()) {
            m_browser->stopLoading();
            return false;
        }
        if (FPageLoaded)
            break;
        // Reading a page costs time: look for the expected text now and then.
        if (!expected.isEmpty() && check.elapsed() >= 100) {
            check.restart();
            const QString now = TDM::GetBrowserHtml(m_browser);
            if (now.contains(expected)) {
                m_browser->stopLoading();
                html = now;
                break;
            }
        }
        // A timeout and a failed load are handled alike: the load is stopped, then the page is
        // reloaded or, after kReloads reloads, the user is warned.
        if (round.elapsed() > limitMs || m_loadFailed) {
            m_browser->stopLoading();
            if (reloads >= kReloads) {
                Prompt::warning(tooSlowText, QStringLiteral("提示"));
                // The failure also stops the whole run, because stopFlag points at the run's own
                // stop request.
                if (stopRun)
                    requestStop();
                return false;
            }
            ++reloads;
            // A load given up ends with a failed completion of its own: let it pass first.
            PageCollector::pump();
            FPageLoaded = false;
            m_loadFailed = false;
            m_browser->navigate(url);
            round.restart();
            continue;
        }
        PageCollector::pump();
    }
    // When the expected text was found early, that snapshot is returned rather than rereading the
    // page, which may already have been stopped mid-load.
    pageText = html.isEmpty() ? TDM::GetBrowserHtml(m_browser) : html;
    return true;
}

bool ConsignPage::WaitForConsignPage(const QString &url, const QString &expected, QString &pageText)
{
    return wait(url, expected, pageText, QStringLiteral("网速太慢，打开网页失败，请重试！"), true);
}

bool ConsignPage::WaitForPage(const QString &url, const QString &expected)
{
    QString ignored;
    return wait(url, expected, ignored, QStringLiteral("网速太慢，打开页面不成功，请重试！"), false);
}

int ConsignPage::ClassifyConsignPage(const QString &tradeKey)
{
    const QString url = NavigateConsignPage(tradeKey);
    QString page;
    // A wait that fails, including one stopped by the user, counts as Unknown; ship then tells the
    // two cases apart by checking stopped().
    if (!WaitForConsignPage(url, QString(), page))
        return Unknown;
    return classify(page);
}

bool ConsignPage::SetPageFieldValue(const QString &name, const QString &value)
{
    // Up to ten tries with events pumped between them, since the named field may not exist until
    // the page script has built it. A false result is ignored by choose.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (m_browser->setValueByName(name, value))
            return true;
        PageCollector::pump();
    }
    return false;
}

// Returns the number of buttons actually clicked: 0 when none qualified, or fewer than chosen when
// an index no longer names a button by the time the second script runs.
int ConsignPage::clickConfirmButtons(const QString &code)
{
    // The buttons' outer HTML comes back as a list; which to press is decided here.
    const QVariant found = m_browser->evaluate(QStringLiteral(
        "(function () { var b = document.getElementsByTagName('BUTTON'), out = [];"
        "for (var i = 0; i < b.length; ++i) out.push(b[i].outerHTML); return out; })()"));
    const QVariantList buttons = found.toList();
    QList<int> chosen;
    for (int i = 0; i < buttons.size(); ++i)
        if (IsConfirmButton(buttons.at(i).toString(), code))
            chosen << i;
    if (chosen.isEmpty())
        return 0;
    // Cleared before clicking, so the wait that follows waits for the page the click brings and
    // not the form already loaded.
    FPageLoaded = false;
    QStringList indexes;
    for (int i : chosen)
        indexes << QString::number(i);
    // The chosen indexes go into the second script as an array literal; picking [2, 5] runs the
    // function with [2,5] and clicks the third and sixth BUTTON.
    return m_browser
        ->evaluate(QStringLiteral("(function (list) { var b = document.getElementsByTagName('BUTTON'), n = 0;"
                                  "var hit = list.map(function (i) { return b[i]; });"
                                  "hit.forEach(function (e) { if (e) { e.click(); ++n; } }); return n; })([%1])")
                       .arg(indexes.join(QLatin1Char(','))))
        .toInt();
}

bool ConsignPage::choose(bool noLogistics, const QString &express, const QString &expressNO)
{
    // No logistics: the single radio-like element is clicked by id, and its result alone decides
    // whether anything was pressed.
    if (noLogistics) {
        FPageLoaded = false;
        return m_browser->clickById(QStringLiteral("logis:noLogis"));
    }
    m_browser->clickLinksByText(QStringLiteral("自己联系物流"));
    const QString code = CompanyCodes::consignCode(express);
    QString inputName;
    // For a company with its own box, the number goes into "offlineMailNo" followed by the code.
    // Otherwise the selector is set, the name is typed if the selector says OTHER, and the number
    // goes into "logis:other".
    if (!code.isEmpty()) {
        inputName = QStringLiteral("offlineMailNo") + code;
    } else {
        const QString other = CompanyCodes::otherCompanyCode(express);
        SetPageFieldValue(QStringLiteral("logis:LeSelector"), other);
        if (other == QLatin1String("OTHER"))
            SetPageFieldValue(QStringLiteral("logis:LeText"), express);
        inputName = QStringLiteral("logis:other");
    }
    SetPageFieldValue(inputName, expressNO);
    // The code is passed on so that, for a listed company, only the offline confirm button
    // carrying that code is pressed; an empty code picks the other-companies button.
    return clickConfirmButtons(code) > 0;
}

bool ConsignPage::FillConsignPage(bool noLogistics, const QString &express, const QString &expressNO, const QString &url,
                                  QString &errorText)
{
    FPageLoaded = false;
    m_loadFailed = false;
    // Nothing pressed: no page is coming, and waiting for one would only reload the form.
    if (!choose(noLogistics, express, expressNO)) {
        errorText = QStringLiteral("发货页面上未找到可用的确认按钮");
        return false;
    }
    QString page;
    // The wait also ends as soon as the success text shows up, without waiting for the load to
    // complete.
    if (!WaitForConsignPage(url, QString::fromUtf8(kSuccess), page))
        return false;
    if (page.contains(QString::fromUtf8(kSuccess)))
        return true;
    // Reads the error text between "class=error>" and "</P>" on the result page; when it finds
    // nothing, a fixed message is used so the caller never gets an empty error.
    errorText = TDM::GetMidText(page, 100, QStringLiteral("class=error>"), QStringLiteral("</P>"));
    if (errorText.isEmpty())
        errorText = QStringLiteral("发货页面未返回操作成功");
    return false;
}

TradeResult ConsignPage::ship(DataSet &trade)
{
    const QString key = TDM::TradeKey(text(trade, "OrderNO"), text(trade, "ListNO"));
    const QString express = text(trade, "Express").trimmed();
    const bool noLogistics = CompanyCodes::isNoLogistics(express);

    // An Unknown page, such as a slow or odd load, is classified once more before the trade is
    // given up.
    int kind = ClassifyConsignPage(key);
    if (kind == Unknown && !stopped())
        kind = ClassifyConsignPage(key);
    // A stopped run returns a default result, which is distinct from every outcome below.
    if (stopped())
        return {};
    switch (kind) {
    case LoginPage:
        return {TradeResult::Nothing, QString(), true};
    case ConsignForm: {
        const QString url = pageUrl(key);
        QString error;
        bool ok = FillConsignPage(noLogistics, express, text(trade, "ExpressNO").trimmed(), url, error);
        // The second try starts from the form again, not from the result page.
        if (!ok && !stopped() && ClassifyConsignPage(key) == ConsignForm && !stopped())
            ok = FillConsignPage(noLogistics, express, text(trade, "ExpressNO").trimmed(), url, error);
        // Being stopped outweighs a failure but not a success, so a trade that was shipped is
        // still reported as shipped.
        if (stopped() && !ok)
            return {};
        if (ok)
            return {TradeResult::Shipped, QStringLiteral("自动发货成功"), false};
        return {TradeResult::Failed, error, false};
    }
    case AlreadyShipped:
        return {TradeResult::AlreadyShipped, QStringLiteral("已发货"), false};
    case OtherShop:
        return {TradeResult::Failed, QStringLiteral("非当前店铺的订单"), false};
    default:
        return {};
    }
}

// The Ctrl+F9 command fills and confirms only when the page really is the form. It records nothing
// and returns nothing, and its waits neither watch nor set the stop flag.
void ConsignPage::ShipOne(const QString &tradeKey, const QString &express, const QString &expressNO)
{
    const QString url = NavigateConsignPage(tradeKey);
    QString page;
    if (!wait(url, QString(), page, QStringLiteral("网速太慢，打开页面不成功，请重试！"), false))
        return;
    if (!page.contains(QString::fromUtf8(kFormSign)))
        return;
    choose(CompanyCodes::isNoLogistics(express), express, expressNO);
    WaitForPage(url, QString::fromUtf8(kSuccess));
}
