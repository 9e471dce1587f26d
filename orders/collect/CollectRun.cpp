/*
 * Holds the run context that windows and the engine share. It resets the counters a new run starts
 * from. It gathers the orders a run left out under the sentence that says why, and renders them as
 * one closing message. It also hands a memo-flag request to the memo page and waits for the
 * answer.
 */
#include "orders/collect/CollectRun.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

TCollectRun CollectRun;

// Only the counters, notice lists and StopCollect are cleared; caller-set fields such as
// CollectBatch, NoRuleMessage and CollectRunning keep their values.
void TCollectRun::resetCounters()
{
    CollectedCount = 0;
    RepeatCount = 0;
    CollectDataChanged = false;
    RecordFound = false;
    Notices.clear();
    NotedKeys.clear();
    WrittenTrades.clear();
    NothingFoundReason.clear();
    StopCollect = false;
}

void TCollectRun::Note(const QString &heading, const QString &order)
{
    // Headings match exactly. An order already listed under the heading, in any letter case, is
    // not added again.
    for (Notice &n : Notices)
        if (n.heading == heading) {
            if (!order.isEmpty() && !n.orders.contains(order, Qt::CaseInsensitive))
                n.orders << order;
            return;
        }
    Notices.append({heading, order.isEmpty() ? QStringList() : QStringList{order}});
}

void TCollectRun::NoteOnce(const QString &key, const QString &heading)
{
    // The key is tracked apart from the heading, so several keys can note the same heading;
    // resetCounters clears NotedKeys.
    if (!NotedKeys.contains(key)) {
        NotedKeys.insert(key);
        Note(heading, QString());
    }
}

QString TCollectRun::NoticesText() const
{
    QStringList parts;
    for (const Notice &n : Notices)
        parts << (n.orders.isEmpty() ? n.heading : n.heading + QStringLiteral("\r\n") + n.orders.join(QStringLiteral("，")));
    return parts.join(QStringLiteral("\r\n\r\n"));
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
    // Polls every 10 ms. The nested loop keeps processing events so the memo page can answer, and
    // quits once MemoRequestBusy is cleared or timeoutMs has passed.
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
    // Answered: whatever the memo page left in MemoRequestText is the answer.
    return run.MemoRequestText;
}
