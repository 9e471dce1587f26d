/*
 * Fakes the platform's API gateway on its own FakeHttpServer. POSTs to apiPath() are recorded,
 * signature-checked and answered from canned XML, answerer functions or a paged sold-trades
 * generator. Other paths answer from setRoute bodies or with not found. Every request passes
 * through record(), which stores the parsed form, method and signature check in m_requests and
 * emits requestReceived. Every reply passes through delivered(), and answerApi can first replace
 * it with a page, stall, drop, truncate or trickle it. The query helpers at the end filter
 * m_requests.
 */
#include "tests/fakes/FakeGateway.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <memory>
#include <algorithm>

namespace {

QByteArray errorXml(int code, const QByteArray &msg, const QByteArray &subMsg)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?><error_response><code>" + QByteArray::number(code)
        + "</code><msg>" + msg + "</msg><sub_msg>" + subMsg + "</sub_msg></error_response>";
}

} // namespace

// The first match wins, and an absent field returns empty just like an empty one, which is why
// hasField exists.
QString FakeGateway::Request::field(const QString &name) const
{
    for (const auto &f : form) {
        if (f.first == name)
            return f.second;
    }
    return {};
}

bool FakeGateway::Request::hasField(const QString &name) const
{
    return std::any_of(form.begin(), form.end(), [&](const auto &f) { return f.first == name; });
}

FakeGateway::FakeGateway(QObject *parent)
    : QObject(parent)
{
    using Response = FakeHttpServer::Response;
    m_http.route(apiPath(), [this](const FakeHttpServer::Request &r) { return answerApi(r); });
    // Unrouted paths are still recorded, so they appear in m_requests with an empty apiMethod.
    m_http.setFallback([this](const FakeHttpServer::Request &r) {
        record(r);
        return delivered(Response::notFound());
    });
}

FakeGateway::~FakeGateway() = default;

void FakeGateway::loadRecordedAnswers()
{
    const QDir dir(QStringLiteral(QN_FAKE_ANSWERS_DIR));
    // Each matching file answers the method named by its file name without .xml. For example,
    // taobao.trade.get.xml answers taobao.trade.get.
    for (const QString &name : dir.entryList({QStringLiteral("taobao.*.xml")}, QDir::Files)) {
        QString method = name;
        method.chop(4);
        setAnswer(method, recordedAnswer(name));
    }
}

QByteArray FakeGateway::recordedAnswer(const QString &fileName)
{
    QFile f(QStringLiteral(QN_FAKE_ANSWERS_DIR "/") + fileName);
    // A missing recording aborts the run rather than answering with empty data.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("FakeGateway: no recorded answer %s", qPrintable(fileName));
    return f.readAll();
}

void FakeGateway::setRoute(const QString &path, const QByteArray &body, int status, const QByteArray &contentType)
{
    // The reply is fixed when the route is set, but each hit is still recorded and passed through
    // delivered().
    m_http.route(path, [this, body, status, contentType](const FakeHttpServer::Request &r) {
        record(r);
        return delivered(FakeHttpServer::Response::text(body, status, contentType));
    });
}

QString FakeGateway::signatureOf(const QList<QPair<QString, QString>> &form, const QString &secret)
{
    QList<QPair<QString, QString>> sorted;
    for (const auto &f : form) {
        // The sign field itself is left out of the signed text.
        if (f.first != QLatin1String("sign"))
            sorted.append(f);
    }
    // The stable sort orders by name and keeps duplicate names in their submitted order. Fields
    // b=2 and a=1 with secret S hash the text Sa1b2S.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString s = secret;
    for (const auto &f : sorted)
        s += f.first + f.second;
    s += secret;
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

const FakeGateway::Request &FakeGateway::record(const FakeHttpServer::Request &request)
{
    Request r;
    static_cast<FakeHttpServer::Request &>(r) = request;
    // Only API POSTs are parsed. Other requests keep an empty apiMethod, which fieldOfRequests
    // uses to skip them.
    if (r.path == apiPath().toLatin1() && r.verb == "POST") {
        r.form = r.formFields(&r.formUtf8);
        r.apiMethod = r.field(QStringLiteral("method"));
        // A request with no sign field is invalid.
        r.signatureValid = r.hasField(QStringLiteral("sign"))
            && r.field(QStringLiteral("sign")) == signatureOf(r.form, m_secret);
    }
    m_requests.append(r);
    emit requestReceived();
    // The returned reference points into m_requests and holds only until that list next changes.
    return m_requests.last();
}

FakeHttpServer::Response FakeGateway::delivered(FakeHttpServer::Response response) const
{
    // The global stall adds to a per-response stall, while raw is always overwritten.
    response.stall = response.stall || m_stall;
    response.raw = m_rawReply;
    return response;
}

FakeHttpServer::Response FakeGateway::answerApi(const FakeHttpServer::Request &request)
{
    const Request &r = record(request);
    if (r.verb != "POST")
        return delivered(FakeHttpServer::Response::notFound());
    // The generated sold-trades reply is used only after setSoldTrades and with a valid signature.
    // Otherwise apiAnswer builds the body, with m_whenStatus when the status predicate matches and
    // m_apiStatus otherwise.
    FakeHttpServer::Response response = m_soldTrades && r.apiMethod == QLatin1String("taobao.trades.sold.get") && r.signatureValid
        ? soldTradesAnswer(r)
        : FakeHttpServer::Response::text(apiAnswer(r), m_statusWhen && m_statusWhen(r) ? m_whenStatus : m_apiStatus,
                                         "text/xml;charset=UTF-8");
    // This replaces the whole response, including any stall from soldTradesAnswer. The next line
    // can set the stall again.
    if (m_pageWhen && m_pageWhen(r))
        response = FakeHttpServer::Response::text(m_page, 200, "text/html; charset=utf-8");
    response.stall = response.stall || (m_stallWhen && m_stallWhen(r));
    response.drop = m_dropWhen && m_dropWhen(r);
    // The reply is sent without a length and cut after half the body. A 200-byte body stops after
    // 100 bytes.
    if (m_cutWhen && m_cutWhen(r)) {
        response.noLength = true;
        response.cutAfter = response.body.size() / 2;
    }
    if (m_trickleMs > 0) {
        response.pieceBytes = 1;
        response.pieceDelayMs = m_trickleMs;
    }
    return delivered(response);
}

QByteArray FakeGateway::apiAnswer(const Request &r) const
{
    // Checks run in this order: encoding, signature, answerer, fixed answer. An answerer therefore
    // overrides setAnswer for the same method.
    if (!r.formUtf8)
        return errorXml(15, "Remote service error", "form text is not UTF-8");
    if (!r.signatureValid)
        return errorXml(25, "Invalid signature", "the signature does not match");
    if (const auto f = m_answerers.constFind(r.apiMethod); f != m_answerers.constEnd())
        return (*f)(r);
    const auto a = m_answers.constFind(r.apiMethod);
    if (a == m_answers.constEnd())
        return errorXml(22, "Invalid method", "no such method: " + r.apiMethod.toUtf8());
    return *a;
}

void FakeGateway::shipEachTradeOnce()
{
    // Both methods share one set, so a trade shipped by either is refused by both on any later
    // call.
    auto shipped = std::make_shared<QSet<QString>>();
    for (const QString &method : {QStringLiteral("taobao.logistics.offline.send"), QStringLiteral("taobao.logistics.dummy.send")}) {
        // The success body is read once here, while the refusal file is read on each repeated
        // shipment.
        const QByteArray success = recordedAnswer(method + QStringLiteral(".xml"));
        setAnswerer(method, [shipped, success](const Request &r) {
            const QString tid = r.field(QStringLiteral("tid"));
            if (shipped->contains(tid))
                return recordedAnswer(QStringLiteral("error.ship-refused.xml"));
            shipped->insert(tid);
            return success;
        });
    }
}

void FakeGateway::setSoldTrades(const SoldTrades &trades)
{
    m_soldTrades = trades;
}

QString FakeGateway::soldTradeId(int index)
{
    // Index 0 gives 3200000000000001, and consecutive indexes give consecutive ids.
    return QString::number(3200000000000001LL + index);
}

QList<int> FakeGateway::soldPagesRequested() const
{
    QList<int> pages;
    // A missing or non-numeric page_no is recorded as 0.
    for (const Request &r : m_requests)
        if (r.apiMethod == QLatin1String("taobao.trades.sold.get"))
            pages << r.field(QStringLiteral("page_no")).toInt();
    return pages;
}

QStringList FakeGateway::fieldOfRequests(const QString &name) const
{
    QStringList values;
    for (const Request &r : m_requests)
        if (!r.apiMethod.isEmpty())
            values << r.field(name);
    return values;
}

QList<FakeGateway::Request> FakeGateway::memoUpdates() const
{
    QList<Request> updates;
    for (const Request &r : m_requests)
        if (r.apiMethod == QLatin1String("taobao.trade.memo.update"))
            updates << r;
    return updates;
}

FakeHttpServer::Response FakeGateway::soldTradesAnswer(const Request &r) const
{
    const SoldTrades &t = *m_soldTrades;
    // page_no is raised to at least 1 and page_size is clamped to 1..100. With 250 trades and size
    // 100, page 3 lists indexes 200 to 249. A later page lists none but still reports 250.
    const int pageNo = qMax(1, r.field(QStringLiteral("page_no")).toInt());
    const int pageSize = qBound(1, r.field(QStringLiteral("page_size")).toInt(), 100);
    // The stall and error pages are checked before any trade is listed. The error arrives with
    // status 200 and error XML.
    if (pageNo == t.stallPage) {
        FakeHttpServer::Response stalled;
        stalled.stall = true;
        return stalled;
    }
    if (pageNo == t.errorPage)
        return FakeHttpServer::Response::text(errorXml(27, "Invalid session", "session expired"), 200, "text/xml;charset=UTF-8");
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<trades_sold_get_response><total_results>"
        + QByteArray::number(t.count) + "</total_results><trades>\n";
    for (int i = (pageNo - 1) * pageSize; i < qMin(t.count, pageNo * pageSize); ++i) {
        const QByteArray tid = soldTradeId(i).toUtf8();
        // Trade i is numbered i+1 in its texts and pays 10+i, so index 0 pays 10.00.
        xml += "<trade><tid>" + tid + "</tid><buyer_nick>买家" + QByteArray::number(i + 1)
            + "</buyer_nick><receiver_name>收货人" + QByteArray::number(i + 1)
            + "</receiver_name><payment>" + QByteArray::number(10 + i) + ".00</payment>"
              "<memo_link>biz_order_id=" + tid + "&amp;seller_id=88&amp;</memo_link>"
              "<orders><order><title>宝贝" + QByteArray::number(i + 1) + "</title><num>1</num><price>"
            + QByteArray::number(10 + i) + ".00</price></order></orders></trade>\n";
    }
    xml += "</trades></trades_sold_get_response>";
    return FakeHttpServer::Response::text(xml, 200, "text/xml;charset=UTF-8");
}
