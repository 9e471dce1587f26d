#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// The state of a collection run that the order and product windows share with the
// engine: what they set before a run, the counters they show after it, and the
// hand-over of a memo-flag request. Engines work on the context they are given;
// the windows use the program's one context, CollectRun.
struct TCollectRun {
    // Set by the callers before a run
    QString NoRuleMessage;          // shown when no rule matches the page
    QString CollectStatusPrefix;    // "采集订单:", "采集宝贝:"
    QString CollectBatch;           // "yymmddhhmmss" of the run's start
    int NewProductTypeId = 0;
    QString CollectPageText;        // the list page being collected
    bool StopCollect = false;
    bool CollectRunning = false;

    // Counters: reset by the callers, kept by the engine
    int CollectedCount = 0;         // records written anew
    int RepeatCount = 0;            // records that already existed (written again with refresh)
    bool CollectDataChanged = false;
    bool RecordFound = false;       // the last duplicate search found rows
    // Orders the run left out, or could not bring to what the page says, each
    // under the sentence that says why (sentences in the order first met); the
    // run names them all in its one message at its end.
    struct Notice {
        QString heading;
        QStringList orders;
    };
    QList<Notice> Notices;
    // `order` empty: the heading alone.
    void Note(const QString &heading, const QString &order);
    // The heading, the first time `key` is noted in the run.
    void NoteOnce(const QString &key, const QString &heading);
    QSet<QString> NotedKeys;
    // The run's closing message; empty when there is nothing to tell.
    QString NoticesText() const;
    static QString KeptLinesHeading() { return QStringLiteral("下列订单的宝贝已有变化，已打印或已发货的原订单行未删除，请核对："); }
    static QString NoPriceHeading() { return QStringLiteral("下列订单的宝贝没有单价，已按0计算金额，请核对："); }
    static QString StoppedHeading() { return QStringLiteral("采集已停止，下列订单未采集："); }
    // The orders written in this run, by table and key: a page that names an
    // order twice (or a later page again) writes it once and names it.
    QSet<QString> WrittenTrades;
    // Why the first page of the run that gave no record gave none: which part of
    // its rule did not match. The run tells it when it collected nothing.
    QString NothingFoundReason;

    // Engine working values
    QString CurrentFieldValue;
    double PaidRemainder = 0;

    // Memo-flag hand-over: the order window's memo page answers it
    QString MemoRequestText;
    bool MemoRequestPending = false;
    bool MemoRequestBusy = false;

    // Clears the counters and flags a new run starts with.
    void resetCounters();
};

extern TCollectRun CollectRun;

class TApi;

// What the engine asks of the program around it. Every member has a working
// default, so a run needs none of them; windows plug in their progress bar,
// status bar and memo page.
struct TCollectServices {
    // Progress of the page: records done of max.
    std::function<void(int max, int position)> progress;
    // Status panel 0 (CollectedCount) and panel 3 (the record being written).
    std::function<void(int panel, const QString &text)> status;
    // Lets the window's stop command and timers act; default: process events.
    std::function<void()> processEvents;
    // Queues a picture to download after the page; default: the data module's
    // cdsPic, unless the file is queued already or in GoodsPic.
    std::function<void(const QString &fileName, const QString &url)> queuePicture;
    // Sends an open-API call and returns the dump; default TApi::Execute.
    std::function<QString(TApi &api)> executeApi;
    // Asks the memo page for the flag of an order. The default hands the request
    // over through MemoRequest* and waits for the memo page to clear
    // MemoRequestBusy, at most flagTimeoutMs; a request left unanswered gives flagDefault.
    std::function<QString(TCollectRun &run, const QString &request)> requestFlag;
    int flagTimeoutMs = 30000;
    QString flagDefault;
};

// The default hand-over of a memo-flag request (see TCollectServices::requestFlag).
QString WaitForFlagAnswer(TCollectRun &run, const QString &request, int timeoutMs, const QString &fallback);
