/*
 * Looks up a collected trade's seller-memo flag in the hidden browser WebBrowser3, and can set
 * one. RequestFlag builds the memo address with BuildMemoUrl, waits for any page still loading,
 * navigates, and waits again with OpenMemoPage until the page shows the trade id and "备忘信息". It
 * then reads the checked radio's value and, when SysParams.isUpdateSellTag is on and no flag is
 * set, submits the form and waits for the answer. FMemoPageComplete and m_loadOk are shared
 * between the documentComplete handler and the waits, so each navigation clears them first.
 */
#include "orders/web/SellerMemoPage.h"
#include "foundation/DataModule.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SiteHosts.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include <QElapsedTimer>
#include <QUrl>

namespace {
// Reloads after the first round, so a page gets at most five rounds of PageWaitSeconds before it
// is given up.
constexpr int kReloads = 4;

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

SellerMemoPage::SellerMemoPage(Browser *browser, QObject *parent)
    : QObject(parent), WebBrowser3(browser)
{
    // Every completion, failed or not, marks the page complete, and m_loadOk tells which kind it
    // was; OpenMemoPage only polls these two flags.
    connect(WebBrowser3, &Browser::documentComplete, this, [this](bool ok) {
        FMemoPageComplete = true;
        m_loadOk = ok;
    });
}

QString SellerMemoPage::BuildMemoUrl(const QString &text)
{
    if (!text.contains(QLatin1String("biz_order_id=")) || !text.contains(QLatin1String("seller_id=")))
        return {};
    // Example: text "…?biz_order_id=123&seller_id=45&x=1" gives id "123" and seller "45", so the
    // address becomes the Trade host +
    // "/trade/memo/update_sell_memo.htm?biz_order_id=123&seller_id=45&return_url=about:blank".
    const QString id = TDM::GetMidText(text, 30, QStringLiteral("biz_order_id="), QStringLiteral("&"));
    const QString seller = TDM::GetMidText(text, 30, QStringLiteral("seller_id="), QStringLiteral("&"));
    return SiteHosts::address(SiteHosts::Trade, QStringLiteral("/trade/memo/update_sell_memo.htm?biz_order_id="))
        + encoded(id) + QStringLiteral("&seller_id=") + encoded(seller) + QStringLiteral("&return_url=about:blank");
}

bool SellerMemoPage::OpenMemoPage(const QString &sign1, const QString &sign2, QString &page)
{
    TCollectRun &run = CollectRun;
    page.clear();
    const qint64 limitMs = qint64(PageCollector::PageWaitSeconds()) * 1000;
    int reloads = 0;
    // round times the current load attempt and restarts on each reload; signCheck limits the sign
    // search to one body read every 100 ms.
    QElapsedTimer round, signCheck;
    round.start();
    signCheck.start();
    for (;;) {
        if (FMemoPageComplete && m_loadOk) {
            page = WebBrowser3->bodyHtml();
            if (!page.isEmpty())
                return true;
            // Nothing to read yet: the completion was the page before's, come after
            // the new address was asked for.
            FMemoPageComplete = false;
        }
        // Events are pumped here, so documentComplete can arrive at all; without this the flags
        // would never change and the loop would spin until the round ran out.
        PageCollector::pump();
        if (run.StopCollect) {
            WebBrowser3->stopLoading();
            return false;
        }
        // A failed load is a round lost like a slow one.
        if (round.elapsed() > limitMs || (FMemoPageComplete && !m_loadOk)) {
            // Giving up sets StopCollect, so the whole run ends, not just this trade.
            if (reloads >= kReloads) {
                WebBrowser3->stopLoading();
                Dialogs::warning(QStringLiteral("网速太慢，打开网页失败，请重试！"), QStringLiteral("提示"));
                run.StopCollect = true;
                return false;
            }
            ++reloads;
            FMemoPageComplete = false;
            WebBrowser3->refresh();
            round.restart();
            continue;
        }
        // With sign1 empty there is no sign search, and only a completed, non-empty body ends the
        // wait. With sign2 empty, sign1 alone is enough.
        if (!sign1.isEmpty() && signCheck.elapsed() >= 100) {
            signCheck.restart();
            const QString now = WebBrowser3->bodyHtml();
            if (now.contains(sign1) && (sign2.isEmpty() || now.contains(sign2))) {
                WebBrowser3->stopLoading();
                // Marked complete so the next RequestFlag does not wait for this stopped page.
                FMemoPageComplete = true;
                page = now;
                return true;
            }
        }
    }
}

void SellerMemoPage::ClickMemoField(const QString &id)
{
    WebBrowser3->clickById(id);
}

void SellerMemoPage::SubmitMemoForm(const QString &id)
{
    ClickMemoField(id);
    // Cleared so OpenMemoPage waits for the answer to the submission, and the next RequestFlag
    // waits for it too.
    FMemoPageComplete = false;
    WebBrowser3->submitFormById(QStringLiteral("form1"));
}

QString SellerMemoPage::RequestFlag(const QString &text)
{
    const QString url = BuildMemoUrl(text);
    if (url.isEmpty())
        return {};
    QString page;
    // The previous page (a submission, say) finishes first.
    if (!FMemoPageComplete && !OpenMemoPage(QStringLiteral("订单信息"), QString(), page))
        return {};
    // A load given up ends with a failed completion of its own: let it pass first.
    WebBrowser3->stopLoading();
    PageCollector::pump();
    // Cleared after the pump, so the completion of the stopped load cannot count for the new
    // address.
    FMemoPageComplete = false;
    m_loadOk = false;
    WebBrowser3->navigate(url);
    // The trade id, up to 20 characters, is the first sign: the memo page counts once it shows
    // this id and "备忘信息".
    const QString tradeId = TDM::GetMidText(text, 20, QStringLiteral("biz_order_id="), QStringLiteral("&"));
    if (!OpenMemoPage(tradeId, QStringLiteral("备忘信息"), page))
        return {};
    if (!page.contains(QStringLiteral("编辑备忘")))
        return {};   // no memo form: the login was lost, or the trade is not ours
    QString flag = TDM::GetMidText(page, 10, QStringLiteral("type=radio CHECKED value="), QStringLiteral("name=flag")).trimmed();
    // No checked radio means no flag, which is reported as "0".
    if (flag.isEmpty())
        flag = QStringLiteral("0");
    if (SysParams.isUpdateSellTag && flag == QLatin1String("0")) {
        // SubmitMemoForm clicks the radio with id "flag3" before submitting "form1".
        m_loadOk = false;
        SubmitMemoForm(QStringLiteral("flag3"));
        // "3" only once the platform has taken the form.
        QString answer;
        // With no signs, any completed page with a non-empty body counts as the answer.
        if (!OpenMemoPage(QString(), QString(), answer))
            return {};
        flag = QStringLiteral("3");
    }
    return flag;
}
