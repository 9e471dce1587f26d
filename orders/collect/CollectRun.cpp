#include "orders/collect/CollectRun.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

TCollectRun CollectRun;

void TCollectRun::resetCounters()
{
    CollectedCount = 0;
    RepeatCount = 0;
    CollectDataChanged = false;
    RecordFound = false;
    KeptLineTrades.clear();
    NoPriceTrades.clear();
    NothingFoundReason.clear();
    StopCollect = false;
}

QString WaitForFlagAnswer(TCollectRun &run, const QString &request, int timeoutMs, const QString &fallback)
{
    run.MemoRequestText = request;
    run.MemoRequestPending = true;
    run.MemoRequestBusy = true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!run.MemoRequestBusy || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    tick.start(10);
    loop.exec();
    if (run.MemoRequestBusy) {
        // Nobody answered: withdraw the request so a late answer changes nothing.
        run.MemoRequestBusy = false;
        run.MemoRequestPending = false;
        return fallback;
    }
    return run.MemoRequestText;
}
