// The embedded browser's two speed targets, each printed beside its floor:
// - a 2 MB page serialised in the stored rules' form in at most 300 ms and within
//   3x its floor, 0.5 and 4 MB beside it, the growth from 2 to 4 MB linear within
//   10%; floor: the engine's own innerHTML of the same body carried back the same
//   way. Each the least of three timings, the two taken in turns.
// - 5 list pages x 40 orders collected from the fake seller site at 400 detail
//   pages a minute or more; floor: plain navigations of the same detail pages.
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include "tests/fakes/FakeHttpServer.h"
#include "tests/fakes/FakeSellerRules.h"
#include "tests/fakes/FakeSellerSite.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <cstdio>

namespace {

bool load(Browser &b, const QString &url)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&b, &Browser::documentComplete, &loop, [&](bool done) {
        ok = done;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    b.navigate(url);
    loop.exec();
    return ok;
}

QByteArray listPage(int bytes)
{
    QByteArray html = "<html><body><table class=\"orders\">";
    for (int i = 0; html.size() < bytes; ++i)
        html += "<tr class=\"order\"><td class=\"no\">订单号：" + QByteArray::number(100000 + i)
            + "</td><td>flag=2;</td><td><input type=\"checkbox\" name=\"sel\" value=\"" + QByteArray::number(i)
            + "\"></td><td><a href=\"../detail/d.htm?id=" + QByteArray::number(i) + "&amp;x=1\">详情</a></td>"
              "<td title=\"buyer name\">买家：buyer_" + QByteArray::number(i) + "</td></tr>\n";
    return html + "</table></body></html>";
}

// The least of three timings of `work`, in milliseconds.
double bestMs(const std::function<void()> &work)
{
    return BenchFloor::best(3, [&] {
        QElapsedTimer t;
        t.start();
        work();
        return BenchFloor::msSince(t);
    });
}

bool serialisation(FakeHttpServer &server)
{
    Browser b;
    std::printf("Serialising a page (target: 2 MB in at most 300 ms, within 3x innerHTML, linear growth)\n");
    bool ok = true;
    const int sizes[] = {512, 2048, 4096};
    double ms[3] = {}, floorMs[3] = {};
    for (int s = 0; s < 3; ++s) {
        const int kb = sizes[s];
        const QString path = QStringLiteral("/page%1.htm").arg(kb);
        server.setContent(path, listPage(kb * 1024), "text/html; charset=utf-8");
        if (!load(b, server.url(path).toString())) {
            std::printf("  %d KB: page did not load\n", kb);
            return false;
        }
        // The engine lays a loaded page out and paints it after it reports it
        // complete, on the thread that runs the scripts: a large table's layout
        // fell into the first timings. Forced here, and one round untimed; then
        // the two in turns, so that what is left falls on both alike.
        b.evaluate(QStringLiteral("document.body.getBoundingClientRect().height"));
        QString html = b.bodyHtml();
        b.evaluate(QStringLiteral("document.body.innerHTML"));
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            html = b.bodyHtml();
            const double ours = BenchFloor::msSince(t);
            t.restart();
            b.evaluate(QStringLiteral("document.body.innerHTML"));
            const double floor = BenchFloor::msSince(t);
            ms[s] = round == 0 ? ours : std::min(ms[s], ours);
            floorMs[s] = round == 0 ? floor : std::min(floorMs[s], floor);
        }
        // Where the time goes: the gathering script alone (only the length of
        // its answer comes back), the script with its result carried over, and the rewriting here.
        const QString script = PageSerializer::bodyScript();
        const double scriptMs = bestMs([&] { b.evaluate(script + QStringLiteral(".length")); });
        QVariant gathered;
        const double carriedMs = bestMs([&] { gathered = b.evaluate(script); });
        const double rewriteMs = bestMs([&] { PageSerializer::normalize(gathered); });
        if (html.isEmpty() || html != PageSerializer::normalize(gathered)) {
            std::printf("  %d KB: serialised text empty or unstable\n", kb);
            return false;
        }
        ok = BenchFloor::report(qPrintable(QStringLiteral("serialise %1 KB page (%2 chars)").arg(kb).arg(html.size())),
                                ms[s], floorMs[s], kb == 2048 ? 300 : 0)
            && ok;
        std::printf("  script %.1f ms; script and its result carried over %.1f ms; rewriting %.1f ms\n", scriptMs,
                    carriedMs, rewriteMs);
    }
    return BenchFloor::reportGrowth("serialiser growth (KB)", sizes[1], ms[1], floorMs[1], sizes[2], ms[2], floorMs[2])
        && ok;
}

bool collection()
{
    FakeSellerSite site;
    if (!site.listen())
        return false;
    ProgramFolder folder(QStringList{"SellerHost=" + site.host(), "PageWaitSeconds=30"});
    if (!folder.connect())
        return false;
    FakeSellerRules::install();
    site.setOrders(FakeSellerSite::numberedOrders(200), 40);
    site.setOpenSession(true);
    SysParams.CantDownloadPic = true;   // the figure is about pages

    Browser page, detail;
    PageCollector collector(&page, &detail);
    collector.options.autoNextPage = true;
    load(page, site.url(FakeSellerSite::ListPath + QStringLiteral("?page=1")));
    QElapsedTimer t;
    t.start();
    collector.CollectFromPages(collector.GetCurrentPageText());
    const double runMin = t.elapsed() / 60000.0;
    const int details = site.detailRequestCount();

    Browser plain;
    t.restart();
    for (const FakeSellerSite::Order &o : FakeSellerSite::numberedOrders(200))
        load(plain, site.url(FakeSellerSite::DetailPath + QStringLiteral("?bizOrderId=") + o.no));
    const double floorMin = t.elapsed() / 60000.0;
    const double rate = details / runMin;
    std::printf("Collecting 5 list pages x 40 orders (target: at least 400 detail pages a minute)\n"
                "  %d detail pages in %.1f s: %.0f a minute%s; floor, plain navigations: %.0f a minute\n",
                details, runMin * 60, rate, rate >= 400 ? "  [target met]" : "  [TARGET MISSED]", 200 / floorMin);
    delete DM;
    DM = nullptr;
    return rate >= 400;
}

} // namespace

int main(int argc, char **argv)
{
    // Each figure is out as soon as it is measured: redirected to a file, the
    // output was otherwise held back and lost with a run that was stopped or
    // crashed while the browser engine shut down.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir profile;
    Browser::setStorageFolder(profile.path());
    FakeHttpServer server;
    if (!server.listen())
        return 1;
    const bool serialised = serialisation(server);
    const bool collected = collection();
    return serialised && collected ? 0 : 1;
}
