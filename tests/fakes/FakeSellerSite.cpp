/*
 * Plays the seller site that collection runs log into and read: a login form, the sold-orders
 * list, the order detail pages, the memo form and pictures. Each page route goes through guarded.
 * guarded stalls chosen paths and turns any other page into the login page until a login POST has
 * set a sid cookie that m_sessions holds. Pages are built from the Orders set by setOrders. Visits
 * and posts are recorded for the tests to check, and resetRecords clears those records together
 * with the sessions.
 */
#include "tests/fakes/FakeSellerSite.h"
#include <QUuid>

using Request = FakeHttpServer::Request;
using Response = FakeHttpServer::Response;

namespace {

QString escaped(const QString &text)
{
    // Order numbers, buyers, titles and error texts pass through here before going into markup.
    return text.toHtmlEscaped();
}

// The header of the logged-in pages, holding the logout link.
const char kHead[] = "<div id=headLogin>卖家中心 <a href=\"/member/logout.jhtml\">退出</a></div>";

} // namespace

FakeSellerSite::FakeSellerSite(QObject *parent) : QObject(parent)
{
    m_server.route(LoginPath, [this](const Request &r) {
        // A POST is the login itself and is never stalled. A GET goes through guarded and shows
        // the form with the redirectURL from the query.
        if (r.verb == "POST")
            return login(r);
        return guarded(r, [&] { return loginPage(r.queryItem(QStringLiteral("redirectURL")), {}); });
    });
    m_server.route(SecondLoginPath, [this](const Request &r) {
        return guarded(r, [&] {
            // The link only marks the body with data-clicked='1', so a test can see it was
            // clicked; it leads nowhere.
            return page(r, QStringLiteral("<p>拍拍登录</p><a href=\"#\" id=other onclick=\"document.body.setAttribute('data-clicked','1');return false;\">使用其他号码登录</a>"));
        });
    });
    m_server.route(ListPath, [this](const Request &r) { return guarded(r, [&] { return list(r); }); });
    m_server.route(DetailPath, [this](const Request &r) { return guarded(r, [&] { return detail(r); }); });
    m_server.route(MemoPath, [this](const Request &r) { return guarded(r, [&] { return memo(r); }); });
    // Only paths under PicturePath are served outside the routes; everything else is 404.
    m_server.setFallback([this](const Request &r) {
        const QString path = QString::fromUtf8(r.path);
        if (!path.startsWith(PicturePath))
            return Response::notFound();
        // Pictures come from a server that asks for no session.
        return Response::text("JFIF-picture-" + r.path, 200, "image/jpeg");
    });
}

bool FakeSellerSite::listen()
{
    return m_server.listen();
}

QString FakeSellerSite::host() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
}

void FakeSellerSite::resetRecords()
{
    // Sessions go with the records, so every earlier login stops counting; orders, items and memo
    // flags stay.
    m_sessions.clear();
    m_logins.clear();
    m_details.clear();
    m_listPages.clear();
    m_itemRequests.clear();
    m_memoSubmissions.clear();
    m_memoPages = 0;
    m_server.clearRequests();
}

void FakeSellerSite::setOrders(const QList<Order> &orders, int perPage)
{
    m_orders = orders;
    // perPage is raised to at least 1, keeping the page count in list() from dividing by zero.
    m_perPage = qMax(1, perPage);
}

QList<FakeSellerSite::Order> FakeSellerSite::numberedOrders(int count, int first)
{
    QList<Order> orders;
    for (int i = 0; i < count; ++i) {
        // numberedOrders(3, 100) gives orders 100, 101 and 102 with flags 0, 1, 2, buyers
        // buyer_100 and on, prices 10.00, 11.00, 12.00, and withDetail true; flags repeat every
        // six orders.
        const QString no = QString::number(first + i);
        orders.append({no, i % 6, QStringLiteral("buyer_") + no, QStringLiteral("宝贝") + no,
                       QString::number(10 + i) + QStringLiteral(".00"), true});
    }
    return orders;
}

Response FakeSellerSite::page(const Request &, const QString &body) const
{
    // Every visit reaches the site, as the records expect.
    return Response::text(QStringLiteral("<html><head><title>卖家</title></head><body>%1</body></html>").arg(body).toUtf8())
        .header("Cache-Control", "no-store");
}

bool FakeSellerSite::loggedIn(const Request &r) const
{
    // m_openSession lets every request in without a cookie. Otherwise the sid cookie must be one
    // that login() created.
    return m_openSession || m_sessions.contains(QString::fromUtf8(r.cookie("sid")));
}

Response FakeSellerSite::guarded(const Request &r, const std::function<Response()> &answer)
{
    // With m_listStallFrom at 3, list pages 3 and later stall while pages 1 and 2 are answered. A
    // list request without page reads as 0 and is not stalled this way.
    const bool lateList = m_listStallFrom > 0 && QString::fromUtf8(r.path) == ListPath
                          && r.queryItem(QStringLiteral("page")).toInt() >= m_listStallFrom;
    // Stalls are checked before the session, so a stalled path stays silent even for a visitor
    // without a session.
    if (lateList || m_stalled.contains(QString::fromUtf8(r.path))) {
        Response stalled;
        stalled.stall = true;
        return stalled;
    }
    const QString path = QString::fromUtf8(r.path);
    // The login pages are answered without a session, or nobody could log in.
    if (path == LoginPath || path == SecondLoginPath || loggedIn(r))
        return answer();
    // Without the session every page is the login page.
    QString self = host() + path;
    // The page's own full address, query included, becomes the redirectURL, so a login leads back
    // to the page first asked for.
    if (!r.query.isEmpty())
        self += QLatin1Char('?') + QString::fromUtf8(r.query);
    return loginPage(self, {});
}

Response FakeSellerSite::loginPage(const QString &redirect, const QString &error) const
{
    // The remembered-account view hides the form until "使用其他帐号登录".
    const QString body =
        QStringLiteral("<div id=remembered>欢迎回来 old_user "
                       "<a href=\"#\" onclick=\"document.getElementById('f').style.display='block';"
                       "document.getElementById('remembered').style.display='none';return false;\">使用其他帐号登录</a></div>"
                       "<form id=f method=post action=\"%1\" style=\"display:none\">"
                       "<input type=hidden name=redirectURL value=\"%2\">"
                       "<input name=TPL_username id=TPL_username>"
                       "<input type=password name=TPL_password id=TPL_password>"
                       "<button type=submit>登录</button></form><div class=err>%3</div>")
            .arg(LoginPath, escaped(redirect), escaped(error));
    // The form posts back to LoginPath with redirectURL hidden in it, which is how login() learns
    // where to send the visitor.
    return Response::text(QStringLiteral("<html><body>%1</body></html>").arg(body).toUtf8());
}

Response FakeSellerSite::login(const Request &r)
{
    QString user, password, redirect;
    for (const auto &field : r.formFields()) {
        if (field.first == QLatin1String("TPL_username"))
            user = field.second;
        else if (field.first == QLatin1String("TPL_password"))
            password = field.second;
        else if (field.first == QLatin1String("redirectURL"))
            redirect = field.second;
    }
    // An unknown user fails as a wrong password does. Every attempt, good or bad, is recorded in
    // m_logins.
    const bool ok = m_accounts.contains(user) && m_accounts.value(user) == password;
    m_logins.append({user, password, ok});
    // A failure shows the form again with the same redirect and the error 密码错误, and creates no
    // session.
    if (!ok)
        return loginPage(redirect, QStringLiteral("密码错误"));
    // Each success gets a fresh random sid; sessions from earlier logins stay valid.
    const QString sid = QUuid::createUuid().toString(QUuid::Id128);
    m_sessions.insert(sid);
    // Only addresses of this site are followed.
    if (!redirect.startsWith(host() + QLatin1Char('/')))
        redirect = host() + QStringLiteral("/");
    Response answer = Response::redirect(redirect.toUtf8());
    // The sid cookie rides on the 302, so the client carries it on the redirected request.
    answer.setCookie("sid", sid.toUtf8(), "Path=/");
    return answer;
}

Response FakeSellerSite::list(const Request &r)
{
    // Same arithmetic as itemList: 25 orders at 10 per page give 3 pages, and a missing page reads
    // as page 1.
    const int pages = qMax(1, int((m_orders.size() + m_perPage - 1) / m_perPage));
    const int n = qBound(1, r.queryItem(QStringLiteral("page")).toInt(), pages);
    // The clamped number is recorded, so a request for page 9 of 3 logs 3.
    m_listPages.append(n);
    QString rows;
    for (int i = (n - 1) * m_perPage; i < qMin(int(m_orders.size()), n * m_perPage); ++i) {
        const Order &o = m_orders.at(i);
        // Orders without withDetail show 无详情 instead of a link, so their row leads nowhere.
        const QString link = o.withDetail
            ? QStringLiteral("<a href=\"../detail/trade_item_detail.htm?bizOrderId=%1\">详情</a>").arg(o.no)
            : QStringLiteral("无详情");
        rows += QStringLiteral("<tr class=\"order\"><td>订单号：%1</td><td>flag=%2;</td><td>buyer=%3;</td><td>%4</td></tr>\n")
                    .arg(o.no)
                    .arg(o.flag)
                    .arg(escaped(o.buyer), link);
    }
    auto pageLink = [&](const QString &text, int target, bool enabled) {
        // With script paging the links carry no address, only an onclick that sets location.href.
        // A disabled link's onclick does nothing.
        if (m_scriptPaging) {
            const QString go = enabled ? QStringLiteral("location.href='list_sold_items.htm?page=%1';").arg(target) : QString();
            return QStringLiteral("<a href=\"#\" onclick=\"%1return false;\">%2</a>").arg(go, text);
        }
        if (!enabled)
            return QStringLiteral("<a class=\"disabled\">%1</a>").arg(text);
        return QStringLiteral("<a href=\"list_sold_items.htm?page=%1\">%2</a>").arg(target).arg(text);
    };
    // 上一页 is enabled from page 2 on and points to n - 1.
    QString paging = pageLink(QStringLiteral("上一页"), n - 1, n > 1) + QLatin1Char(' ');
    // On the last page, 下一页 is either a live link back to the same page (m_selfLinkingLast), which
    // a follower would visit again, or disabled.
    if (n < pages)
        paging += pageLink(QStringLiteral("下一页"), n + 1, true);
    else if (m_selfLinkingLast)
        paging += QStringLiteral("<a href=\"list_sold_items.htm?page=%1\">下一页</a>").arg(n);
    else
        paging += pageLink(QStringLiteral("下一页"), n, false);
    return page(r, QString::fromUtf8(kHead) +
                       QStringLiteral("<table class=\"orders\">\n%1</table><div class=\"paging\">第%2页 %3</div>")
                           .arg(rows)
                           .arg(n)
                           .arg(paging));
}

Response FakeSellerSite::detail(const Request &r)
{
    const QString no = r.queryItem(QStringLiteral("bizOrderId"));
    // Every detail request is recorded, including requests for unknown numbers.
    m_details.append(no);
    // Once m_expireAfter detail visits are recorded, all sessions end and the open session is
    // switched off. This page is still served, and the next guarded page is the login page. With
    // 0, the first visit ends them.
    if (m_expireAfter >= 0 && m_details.size() >= m_expireAfter)
        m_sessions.clear(), m_openSession = false;
    auto find = [this](const QString &wanted) -> const Order * {
        for (const Order &o : m_orders)
            if (o.no == wanted)
                return &o;
        return nullptr;
    };
    const Order *order = find(no);
    // An OfOtherOrder entry shows the order named by its other field, and only that one step is
    // followed.
    if (order && order->detail == Detail::OfOtherOrder)
        order = find(order->other);
    // Unknown numbers get a page saying the order does not exist, still with the logged-in header.
    if (!order)
        return page(r, QString::fromUtf8(kHead) + QStringLiteral("<p>订单不存在</p>"));
    // The label fills %5, just before the number.
    const QString label = order->detail == Detail::WithoutNumberLabel ? QStringLiteral("交易编号：") : QStringLiteral("单号：");
    const QString body = QStringLiteral("<div class=\"detail\">%5%1;买家：%2;宝贝：%3;单价：%4;</div>"
                                        "<img src=\"/pic/%1.jpg\"><span id=\"done\">详情完</span>")
                             .arg(order->no, escaped(order->buyer), escaped(order->title), order->price, label);
    // SignOnlyInScript drops the done span, leaving id=done only inside a script variable.
    if (order->detail == Detail::SignOnlyInScript)
        return page(r, QString::fromUtf8(kHead) + QString(body).remove(QStringLiteral("<span id=\"done\">详情完</span>"))
                           + QStringLiteral("<script>var sign = 'id=done';</script>"));
    if (order->detail != Detail::FilledByScript)
        return page(r, QString::fromUtf8(kHead) + body);
    // The page's script writes its text as escapes, all but the completion sign.
    QString script;
    // The quoted id="done" is rewritten to id=done, so the page source holds that exact text while
    // the detail itself appears only through the script.
    for (const QChar c : QString(body).replace(QStringLiteral("id=\"done\""), QStringLiteral("id=done"))) {
        if (c.unicode() < 0x80 && c != QLatin1Char('\'') && c != QLatin1Char('\\'))
            script += c;
        else
            script += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // The detail is written into the page 400 ms after the script runs.
    return page(r, QString::fromUtf8(kHead)
                       + QStringLiteral("<div id=\"detail\"></div><script>setTimeout(function () {"
                                        "document.getElementById('detail').innerHTML = '%1'; }, 400);</script>")
                             .arg(script));
}

Response FakeSellerSite::memo(const Request &r)
{
    // The id comes from the query, and a POST's biz_order_id field, when present, replaces it.
    QString id = r.queryItem(QStringLiteral("biz_order_id"));
    if (r.verb == "POST") {
        int flag = 0;
        for (const auto &field : r.formFields()) {
            if (field.first == QLatin1String("flag"))
                flag = field.second.toInt();
            else if (field.first == QLatin1String("biz_order_id"))
                id = field.second;
        }
        // Each post is recorded and its flag kept per order, so the next memo page for that order
        // shows it checked.
        m_memoSubmissions.append({id, flag});
        m_memoFlags.insert(id, flag);
        return page(r, QString::fromUtf8(kHead) + QStringLiteral("<p>订单信息 %1 备忘已保存</p>").arg(escaped(id)));
    }
    // Memo page visits are counted even when the page is not editable.
    ++m_memoPages;
    // A page that is not editable has neither the form nor the logged-in header.
    if (!m_memoEditable)
        return page(r, QStringLiteral("<p>订单信息 %1</p><p>备忘信息：请先登录</p>").arg(escaped(id)));
    QString radios;
    // An order never posted reads as flag 0, so radio 0 is checked.
    const int flag = m_memoFlags.value(id);
    for (int i = 0; i <= 5; ++i)
        radios += QStringLiteral("<input id=\"flag%1\" type=\"radio\"%2 value=\"%1\" name=\"flag\">")
                      .arg(i)
                      .arg(i == flag ? QStringLiteral(" checked") : QString());
    // The form posts to MemoPath with the order id in both the query and a hidden field.
    return page(r, QString::fromUtf8(kHead) +
                       QStringLiteral("<div>订单信息 交易号：%1</div><div>备忘信息</div>"
                                      "<form id=\"form1\" method=\"post\" action=\"%2?biz_order_id=%1\">"
                                      "<input type=\"hidden\" name=\"biz_order_id\" value=\"%1\">%3"
                                      "<textarea name=\"memo\"></textarea><button type=\"submit\">编辑备忘</button></form>")
                           .arg(escaped(id), MemoPath, radios));
}
