// Collecting sold trades through the open API: 1,000 trades (25 pages of 40) from
// the fake gateway into SQLite, seller flags off and no detail pages, from F8 on
// the order window's API tab to the end of the completion steps. Target: at most
// 1.5 s. Beside it, in the same run: the 25 requests alone (the floor of the
// network part) and the engine alone over the same 25 answers.
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/collect/CollectData.h"
#include "orders/collect/CollectRun.h"
#include "platform/web/Browser.h"
#include "tests/orders/ApiFixture.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int Trades = 1000;

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir profile;
    Browser::setStorageFolder(profile.path());
    WindowFixture fx;
    if (!fx.isValid())
        qFatal("cannot open the program folder's database");
    FakeGateway gw;
    ApiFixture::startGateway(gw);
    ApiFixture::addAccount();
    ApiFixture::installSoldTradesRule();
    gw.setSoldTrades({Trades, 0, 0});
    SysParams = TSysParams();

    // The requests alone.
    DM->OpenApiKeyByAppKey(ApiFixture::AppKey);
    QStringList answers;
    QElapsedTimer t;
    t.start();
    const int pages = (Trades + OrderApiCollect::PageSize - 1) / OrderApiCollect::PageSize;
    for (int i = 1; i <= pages; ++i) {
        TApi api = ShopApi::soldTrades(i, OrderApiCollect::PageSize, {}, {}, {});
        QString answer;
        api.Execute(answer);
        answers << answer;
    }
    const double requests = ms(t);

    // The engine alone over the same answers.
    CollectRun = TCollectRun();
    CollectRun.CollectBatch = QStringLiteral("240501120000");
    t.restart();
    for (const QString &answer : answers) {
        TCollect engine(CollectRun, {});
        engine.Setup(&DM->AdoCJDetail, answer, QString(), false, false, true);
        engine.Run();
    }
    const double engine = ms(t);
    if (CollectRun.CollectedCount != Trades)
        qFatal("engine alone collected %d trades, expected %d", CollectRun.CollectedCount, Trades);
    DM->ADOConnection1.exec(QStringLiteral("DELETE FROM [Order]"));
    gw.clearRequests();

    // The figure: F8 on the window's API tab.
    TfrmOrder *w = ApiFixture::openOrderWindow(fx);
    if (!w)
        qFatal("the order window did not open its list");
    CollectRun = TCollectRun();
    t.restart();
    ApiFixture::collectFromApi(*w);
    const double whole = ms(t);
    const int stored = DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt();
    if (stored != Trades || gw.requests().size() != pages)
        qFatal("the window collected %d trades in %d requests", stored, int(gw.requests().size()));

    std::printf("%d trades, %d pages: F8 to the end of completion %.1f ms (target <= 1500 ms)\n", Trades, pages, whole);
    std::printf("  requests alone %.1f ms, engine alone %.1f ms, sum %.1f ms (%.2fx of the figure)\n", requests, engine,
                requests + engine, (requests + engine) / whole);
    return 0;
}
