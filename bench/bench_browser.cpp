// The embedded browser's two speed targets, each printed beside its floor:
// - a 2 MB page serialised in the stored rules' form in at most 300 ms (median),
//   0.5 and 4 MB beside it to show the growth is linear; floor: the engine's own
//   innerHTML of the same body carried back the same way.
// - 5 list pages x 40 orders collected from the fake seller site at 400 detail
//   pages a minute or more; floor: plain navigations of the same detail pages.
#include "foundation/DataModule.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "platform/web/Browser.h"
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

double medianMs(const std::function<void()> &work, int runs = 5)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void serialisation(FakeHttpServer &server)
{
    Browser b;
    std::printf("Serialising a page (target: 2 MB in at most 300 ms, linear growth)\n");
    double perMb2 = 0;
    for (int kb : {512, 2048, 4096}) {
        const QString path = QStringLiteral("/page%1.htm").arg(kb);
        server.setContent(path, listPage(kb * 1024), "text/html; charset=utf-8");
        if (!load(b, server.url(path).toString())) {
            std::printf("  %d KB: page did not load\n", kb);
            continue;
        }
        QString html;
        const double ours = medianMs([&] { html = b.bodyHtml(); });
        const double floor = medianMs([&] { b.evaluate(QStringLiteral("document.body.innerHTML")); });
        if (kb == 2048)
            perMb2 = ours / 2;
        std::printf("  %5d KB: serialised %8.1f ms (%d chars), floor innerHTML %8.1f ms%s\n", kb, ours, int(html.size()),
                    floor, kb == 2048 ? (ours <= 300 ? "  [target met]" : "  [TARGET MISSED]") : "");
        if (kb == 4096 && perMb2 > 0)
            std::printf("  4 MB per MB / 2 MB per MB: %.2f (1.00 is linear)\n", (ours / 4) / perMb2);
    }
}

void collection()
{
    FakeSellerSite site;
    if (!site.listen())
        return;
    ProgramFolder folder(QStringList{"SellerHost=" + site.host(), "PageWaitSeconds=30"});
    if (!folder.connect())
        return;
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
    serialisation(server);
    collection();
    return 0;
}
