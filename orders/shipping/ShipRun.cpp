#include "orders/shipping/ShipRun.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "foundation/PrintedOrShipped.h"
#include "orders/shipping/CompanyCodes.h"
#include "orders/shipping/ShippingSql.h"
#include "platform/db/DataSet.h"
#include "platform/text/MessageText.h"
#include <QRegularExpression>

namespace {

QString text(const DataSet &d, const char *field)
{
    return d.fieldByName(QLatin1String(field)).asString();
}

void setText(DataSet &d, const char *field, const QString &value)
{
    d.fieldByName(QLatin1String(field)).setValue(value);
}

// What the user is told when a trade's request went out and no answer came.
QString mayHaveShippedText(const QString &trade, const QString &what)
{
    return QStringLiteral("订单%1的发货请求已发出，但%2。\n"
                          "该订单可能已在平台发货，已取消勾选。请先到平台核实，未发货时再勾选重新发货！")
        .arg(trade, what);
}

// The request reached the platform and `what` kept us from hearing whether it
// shipped the trade: the run stops and names it, and the trade's result says so.
TradeResult mayHaveShipped(const QString &trade, const QString &what, const QString &told = {})
{
    TradeResult r = TradeResult::stoppingFailure(what + QStringLiteral("，") + ShipRun::mayHaveShippedMark()
                                                     + QStringLiteral("，请到平台核实后再发货"),
                                                 mayHaveShippedText(trade, told.isEmpty() ? what : told), false);
    r.mayHaveShipped = true;
    return r;
}

} // namespace

QString ShipRun::incompleteText()
{
    return QStringLiteral("未能执行发货，物流信息不完整");
}

QString ShipRun::shippedStateText()
{
    return QStringLiteral("自动发货，等待买家确认");
}

QString ShipRun::notSentText()
{
    return QStringLiteral("发货因故障中止，本订单未发送，请重新发货");
}

QString ShipRun::mayHaveShippedMark()
{
    return QStringLiteral("可能已发货");
}

bool ShipRun::shippedOrMayHave(const DataSet &trade)
{
    return OrderStates::isShipped(text(trade, "OrderStateNO"))
        || (!ShippedStateNO.isEmpty() && text(trade, "OrderStateNO") == ShippedStateNO)
        || text(trade, "FH_Error").contains(mayHaveShippedMark());
}

QStringList ShipRun::shippedAmongTicked(DataSet &list)
{
    QStringList named;
    for (list.first(); !list.eof(); list.next()) {
        if (!list.fieldByName(QStringLiteral("IsGet1")).asBoolean() || !onPlatform(list) || !shippedOrMayHave(list))
            continue;
        const QString state = text(list, "FH_Error").contains(mayHaveShippedMark()) ? text(list, "FH_Error")
                                                                                      : text(list, "OrderState");
        named << QStringLiteral("%1（%2）").arg(TDM::TradeKey(text(list, "OrderNO"), text(list, "ListNO")), state);
    }
    return named;
}

QString ShipRun::sendAgainQuestion(const QStringList &named)
{
    return QStringLiteral("以下%1个勾选的订单已发货，或可能已在平台发货：\n%2\n\n"
                          "是否再次向平台发送它们的发货请求？选“否”则不发送它们，只发送其余的订单。")
        .arg(named.size())
        .arg(MessageText::items(named, QStringLiteral("\n")));
}

QString ShipRun::notOnPlatformText()
{
    return QStringLiteral("不是网店平台的订单，没有平台交易可标记发货；请用右键“将勾选行设为已发货”");
}

bool ShipRun::onPlatform(const DataSet &trade)
{
    const QString key = TDM::TradeKey(text(trade, "OrderNO"), text(trade, "ListNO"));
    // 新增 numbers its orders by day: yyyyMMdd-001; a platform's trade numbers are digits.
    static const QRegularExpression handMade(QStringLiteral("^\\d{8}-\\d+$"));
    return !key.isEmpty() && !handMade.match(key).hasMatch();
}

QString ShipRun::report() const
{
    QStringList parts;
    if (!notOnPlatform.isEmpty())
        parts << QStringLiteral("以下%1个订单不是网店平台的订单，没有平台交易可标记为已发货，未发送：\n%2\n"
                                "它们仍被勾选：请用 右键 → 将勾选行设为已发货 标记。")
                     .arg(notOnPlatform.size())
                     .arg(notOnPlatform.join(QStringLiteral("、")));
    if (!markedByHand.isEmpty())
        parts << QStringLiteral("以下%1个订单不是网店平台的订单，已设为已发货，无需发送，已取消勾选：\n%2")
                     .arg(markedByHand.size())
                     .arg(markedByHand.join(QStringLiteral("、")));
    if (const QString stop = stopReport(); !stop.isEmpty())
        parts << stop;
    return parts.join(QStringLiteral("\n\n"));
}

QString ShipRun::stopReport() const
{
    if (stoppedBecause.isEmpty())
        return {};
    QString report = stoppedBecause + QStringLiteral("\n\n发货已中止。");
    if (!notSent.isEmpty())
        report += QStringLiteral("以下%1个订单未发送：\n%2\n排除故障后，请再按F9发货。")
                      .arg(notSent.size())
                      .arg(notSent.join(QStringLiteral("、")));
    return report;
}

bool ShipRun::complete(const DataSet &trade)
{
    const QString express = text(trade, "Express").trimmed();
    if (CompanyCodes::isNoLogistics(express))
        return true;
    return !express.isEmpty() && !text(trade, "ExpressNO").trimmed().isEmpty();
}

void ShipRun::write(DataSet &trade, const TradeResult &result)
{
    bool copyState = false;
    switch (result.kind) {
    case TradeResult::Nothing:
        return;
    case TradeResult::Shipped:
        trade.edit();
        setText(trade, "OrderStateNO", ShippedStateNO);
        setText(trade, "OrderState", shippedStateText());
        setText(trade, "FH_Error", ShippingSql::FitResult(result.text));
        copyState = true;
        break;
    case TradeResult::AlreadyShipped:
        trade.edit();
        // Only a trade we still hold as awaiting moves on; its state text stays.
        if (text(trade, "OrderStateNO") == WaitShipStateNO) {
            setText(trade, "OrderStateNO", ShippedStateNO);
            setText(trade, "FH_Error", ShippingSql::FitResult(result.text));
            copyState = true;
        }
        break;
    case TradeResult::Failed:
        trade.edit();
        setText(trade, "FH_Error", ShippingSql::FitResult(result.text));
        break;
    }
    // Shipped on the platform, or perhaps: the next run must not send it again.
    if (result.kind != TradeResult::Failed || result.mayHaveShipped)
        trade.fieldByName(QStringLiteral("IsGet1")).setValue(false);
    trade.post();
    if (copyState && DM)
        ShippingSql::CopyStateToOrderLines(DM->ADOConnection1, TDM::TradeKey(text(trade, "OrderNO"), text(trade, "ListNO")),
                                           text(trade, "OrderNO"), text(trade, "OrderStateNO"), text(trade, "OrderState"));
}

int ShipRun::run(DataSet &list, const Ship &ship, const Host &host)
{
    const int count = list.recordCount();
    int sent = 0;
    stoppedBecause.clear();
    notSent.clear();
    notOnPlatform.clear();
    markedByHand.clear();
    for (list.first(); !list.eof(); list.next()) {
        const QString trade = TDM::TradeKey(text(list, "OrderNO"), text(list, "ListNO"));
        TradeResult result;
        if (!onPlatform(list)) {
            const QString name = PrintedOrShipped::parcelName(text(list, "OrderNO"), text(list, "ListNO"),
                                                               text(list, "EmployeeName"), text(list, "RecNO").toLongLong());
            if (shippedOrMayHave(list)) {
                // Marked shipped already: nothing to send and nothing to advise; its result stays.
                markedByHand << name;
                list.edit();
                list.fieldByName(QStringLiteral("IsGet1")).setValue(false);
                list.post();
            } else {
                // Nothing to send, stopped or not: the clerk marks it shipped by hand, so it stays ticked.
                notOnPlatform << name;
                result = {TradeResult::Failed, notOnPlatformText(), false};
            }
        } else if (stopRequested) {
            // Stopped by the clerk: what is left stays as it was, ticked.
            break;
        } else if (!stoppedBecause.isEmpty()) {
            // A failure stopped the run: what is left is told, never lost silently.
            notSent << trade;
            write(list, {TradeResult::Failed, notSentText()});
            continue;
        } else {
            if (host.status)
                host.status(QStringLiteral("正在发货:") + trade);
            if (!complete(list)) {
                result = {TradeResult::Failed, incompleteText(), false};
            } else {
                result = ship(list);
                ++sent;
                OrdersShipped = true;
            }
        }
        write(list, result);
        if (host.progress)
            host.progress(count, list.recNo());
        if (host.processEvents)
            host.processEvents();
        if (result.stopRun && !result.stopMessage.isEmpty()) {
            stoppedBecause = result.stopMessage;
            if (result.unsent)
                notSent << trade;
        } else if (result.stopRun) {
            stopRequested = true;
        }
    }
    return sent;
}

QString ApiShipper::unreadableText()
{
    return QStringLiteral("平台的应答无法识别，未能确认发货");
}

bool ApiShipper::ParseShipResponse(const QString &answer, QString &errorText)
{
    const QString success = TDM::GetMidText(answer, 10, QStringLiteral("<is_success>"), QStringLiteral("</is_success>"));
    if (success.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    errorText = TDM::GetMidText(answer, 100, QStringLiteral("<sub_msg>"), QStringLiteral("</sub_msg>"));
    if (errorText.isEmpty())
        errorText = TDM::GetMidText(answer, 100, QStringLiteral("<msg>"), QStringLiteral("</msg>"));
    if (errorText.isEmpty() && success.isEmpty())
        errorText = unreadableText();
    else if (errorText.isEmpty())
        errorText = QStringLiteral("平台未接受发货");
    return false;
}

TradeResult ApiShipper::ship(DataSet &trade)
{
    const QString tid = text(trade, "ListNO").trimmed().isEmpty()
        ? TDM::TradeKey(text(trade, "OrderNO"), QString())
        : text(trade, "ListNO").trimmed();
    const QString seller = text(trade, "SellerID");
    // Other windows open keys on the same dataset: the open keys must still be this seller's.
    Query &keys = DM->ADOApiKey;
    const bool open = keys.isActive() && !keys.isEmpty()
        && keys.fieldByName(QStringLiteral("UserName")).asString().compare(seller, Qt::CaseInsensitive) == 0;
    if (seller != FCurrentSeller || !open) {
        FCurrentSeller = seller;
        DM->OpenApiKeyBySeller(seller);
    }
    // Another seller's keys would ship the trade under the wrong shop.
    if (DM->ADOApiKey.isEmpty())
        return {TradeResult::Failed, QStringLiteral("未找到卖家") + seller + QStringLiteral("的API账户"), false};

    const QString express = text(trade, "Express");
    const bool dummy = CompanyCodes::isNoLogistics(express);
    TApi api(dummy ? QStringLiteral("taobao.logistics.dummy.send") : QStringLiteral("taobao.logistics.offline.send"));
    if (timeoutMs > 0)
        api.setTimeout(timeoutMs);
    if (!dummy) {
        api.AddParam(QStringLiteral("company_code"), CompanyCodes::apiCode(express.trimmed()));
        api.AddParam(QStringLiteral("out_sid"), text(trade, "ExpressNO").trimmed());
    }
    api.AddParam(QStringLiteral("tid"), tid);
    api.setReportFailures(false);
    api.setStop(stop);
    QString answer;
    api.Execute(answer);
    if (api.failure() == HttpClient::Aborted)
        return mayHaveShipped(tid, QStringLiteral("发货被停止时平台尚未应答"), QStringLiteral("发货被停止时平台接口还没有应答"));
    // The run stops rather than tell the same per trade. Once the request may
    // have gone out, the platform may have shipped the trade without our
    // hearing of it: it is not sent again by itself.
    if (HttpClient::neverSent(api.failure()) || (api.failure() == HttpClient::NoError && answer.isEmpty()))
        return TradeResult::stoppingFailure(QStringLiteral("发货请求失败，未能连接平台接口"),
                                            QStringLiteral("网络出错，请检查互联网连接状况！"), true);
    if (api.failure() == HttpClient::Timeout)
        return mayHaveShipped(tid, QStringLiteral("平台未在规定时间内应答"), QStringLiteral("平台接口没有在规定时间内应答"));
    // The gateway took the request and answered with an error page of its own.
    if (api.failure() == HttpClient::HttpStatus)
        return mayHaveShipped(tid, QStringLiteral("平台接口应答出错（HTTP %1）").arg(api.httpStatus()));
    if (api.answerCut())
        return mayHaveShipped(tid, QStringLiteral("平台接口的应答不完整（连接在应答中途中断）"));
    if (api.failure() != HttpClient::NoError)
        return mayHaveShipped(tid, QStringLiteral("与平台接口的连接在应答前中断"));
    // An answer that is no answer of the interface (a proxy's page, nothing at
    // all) came from somewhere the request reached.
    if (api.answerEmpty())
        return mayHaveShipped(tid, QStringLiteral("平台接口的应答为空"));
    QString error;
    if (ParseShipResponse(answer, error))
        return {TradeResult::Shipped, QStringLiteral("Api发货成功"), false};
    if (error == unreadableText())
        return mayHaveShipped(tid, QStringLiteral("平台接口的应答无法识别"));
    return {TradeResult::Failed, error, false};
}
