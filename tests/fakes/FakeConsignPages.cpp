/*
 * Serves a fake consign page under Path, routing every request to answer(). A GET logs the
 * trade_id as a visit and returns the page picked by the trade's Kind, which defaults to the
 * consign form. A POST is recorded as a Submission and answers with a refusal text set by
 * refuse(), an error naming the missing input, or a success page. reset() clears the per-trade
 * settings along with the recorded submissions and visits.
 */
#include "tests/fakes/FakeConsignPages.h"
#include <QUrl>

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {
// Each listed code gets a number box named offlineMailNo<code> and a button whose mode is
// offline:<code>. answer() relies on this pairing to find the box.
const char *const kListed[] = {"EMS", "YTO", "ZTO", "ZJS", "YUNDA", "TTKDEX", "EBON", "FEDEX",
                               "DBL", "HTKY", "STARS", "CRE", "SF", "CCES", "STO", "POST"};
// Codes offered in the other-companies selector. Choosing OTHER also requires the free-text box,
// as answer() checks.
const char *const kOther[] = {"AIRFEX", "APEX", "LBEX", "CYEXP", "DTW", "YUD", "SAD", "OTHER"};
} // namespace

// The first field with this name wins. A missing field and an empty one both give an empty string.
QString FakeConsignPages::Submission::field(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return f.second;
    return {};
}

FakeConsignPages::FakeConsignPages(FakeHttpServer &server)
{
    server.route(Path, [this](const Request &r) { return answer(r); });
}

void FakeConsignPages::reset()
{
    // The per-trade kinds and refusals are cleared as well, so setKind and refuse must be called
    // again after this.
    m_kinds.clear();
    m_refusals.clear();
    m_submissions.clear();
    m_visits.clear();
}

Response FakeConsignPages::page(const QString &body)
{
    // Every page shares this shell. The no-store header asks clients not to cache it.
    return Response::text(QStringLiteral("<html><head><title>发货</title></head><body>%1</body></html>").arg(body).toUtf8())
        .header("Cache-Control", "no-store");
}

QString FakeConsignPages::formPage(const QString &trade)
{
    // The trade is HTML-escaped where it appears in the page but percent-encoded in the form
    // action. For example, trade 1&2 shows as 1&amp;2 and posts to trade_id=1%262.
    const QString t = trade.toHtmlEscaped();
    QString offline;
    for (const char *code : kListed)
        offline += QStringLiteral("<div>%1 <input name=\"offlineMailNo%1\"> <button type=\"submit\" name=\"mode\" "
                                  "value=\"offline:%1\" class=\"offlineConfirm\">确认</button></div>")
                       .arg(QLatin1String(code));
    // The empty first option leaves the selector unset, which answer() reports as no company
    // chosen.
    QString options = QStringLiteral("<option value=\"\"></option>");
    for (const char *code : kOther)
        options += QStringLiteral("<option value=\"%1\">%1</option>").arg(QLatin1String(code));
    // All buttons share the name mode, so only the clicked button's value is posted. The offline
    // block stays hidden until the link's script shows it.
    return QStringLiteral("<h2>确认收货信息及交易详情</h2><p>订单 %1</p>"
                          "<form method=\"post\" action=\"%2?trade_id=%3\">"
                          "<input type=\"hidden\" name=\"trade\" value=\"%1\">"
                          "<button type=\"submit\" id=\"logis:noLogis\" name=\"mode\" value=\"none\">无需物流</button>"
                          "<a href=\"#\" onclick=\"document.getElementById('offline').style.display='block';"
                          "return false;\">自己联系物流</a>"
                          "<div id=\"offline\" style=\"display:none\">%4"
                          "<div><select name=\"logis:LeSelector\">%5</select> <input name=\"logis:LeText\">"
                          " <input name=\"logis:other\"> <button type=\"submit\" name=\"mode\" value=\"other\" "
                          "class=\"otherConfirm\">确认</button></div></div></form>")
        .arg(t, Path, QString::fromLatin1(QUrl::toPercentEncoding(trade)), offline, options);
}

Response FakeConsignPages::answer(const Request &r)
{
    // Only GETs use this query value. A POST takes its trade from the hidden trade field.
    const QString trade = r.queryItem(QStringLiteral("trade_id"));
    if (r.verb == "POST") {
        Submission s;
        s.fields = r.formFields();
        s.trade = s.field(QStringLiteral("trade"));
        s.mode = s.field(QStringLiteral("mode"));
        // Every POST is recorded before any check, so refused and invalid submissions appear in
        // submissions() too.
        m_submissions.append(s);
        if (const auto refusal = m_refusals.constFind(s.trade); refusal != m_refusals.constEnd())
            return page(QStringLiteral("<p class=\"error\">%1</p>").arg(refusal->toHtmlEscaped()));
        QString missing;
        if (s.mode.startsWith(QLatin1String("offline:"))) {
            // mid(8) drops the 8-character offline: prefix, so mode offline:SF needs a non-empty
            // offlineMailNoSF.
            if (s.field(QStringLiteral("offlineMailNo") + s.mode.mid(8)).isEmpty())
                missing = QStringLiteral("请填写运单号");
        } else if (s.mode == QLatin1String("other")) {
            const QString company = s.field(QStringLiteral("logis:LeSelector"));
            // No company, or OTHER with empty free text, counts as no company. Only after that is
            // the number in logis:other checked.
            if (company.isEmpty() || (company == QLatin1String("OTHER") && s.field(QStringLiteral("logis:LeText")).isEmpty()))
                missing = QStringLiteral("请选择物流公司");
            else if (s.field(QStringLiteral("logis:other")).isEmpty())
                missing = QStringLiteral("请填写运单号");
        } else if (s.mode != QLatin1String("none")) {
            // Any other mode, including an absent one, is rejected.
            missing = QStringLiteral("请选择发货方式");
        }
        if (!missing.isEmpty())
            return page(QStringLiteral("<p class=\"error\">%1</p>").arg(missing));
        return page(QStringLiteral("<h3>操作成功</h3><p>订单 %1 已发货</p>").arg(s.trade.toHtmlEscaped()));
    }
    m_visits << trade;
    // Trades without a setKind entry get Form.
    switch (m_kinds.value(trade, Form)) {
    case Form:
        return page(formPage(trade));
    case Shipped:
        return page(QStringLiteral("<h3>物流信息</h3><p>运单号 123</p>"));
    case OtherShop:
        return page(QStringLiteral("<p>该订单不是您创建的，无法发货</p>"));
    case Login:
        return page(QStringLiteral("<h3>安全控件登录</h3><form><input name=\"TPL_username\"></form>"));
    case Never: {
        Response stalled;
        // A stalled default response stands for the page that never completes.
        stalled.stall = true;
        return stalled;
    }
    }
    // Reached only for a value outside the enum.
    return Response::notFound();
}
