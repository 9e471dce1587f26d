#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class DataSet;

// What one trade's shipping came to.
struct TradeResult {
    enum Kind {
        Shipped,          // the platform took it: shipped state, `text` as result
        AlreadyShipped,   // the platform had it shipped already
        Failed,           // `text` is the platform's (or our) reason
        Nothing           // nothing is written
    };
    TradeResult() = default;
    TradeResult(Kind kind, QString text, bool stopRun = false) : kind(kind), text(std::move(text)), stopRun(stopRun) {}
    // A failure that stops the run; `message` is told when the run ends.
    static TradeResult stoppingFailure(const QString &text, const QString &message, bool unsent)
    {
        TradeResult r(Failed, text, true);
        r.stopMessage = message;
        r.unsent = unsent;
        return r;
    }

    Kind kind = Nothing;
    QString text;
    bool stopRun = false;   // no further trade is sent (lost login, no connection)
    // A failure the clerk is told of when the run ends; the trades after this
    // one are marked as not sent. Empty: the shipper has said what it had to.
    QString stopMessage;
    bool unsent = false;    // the request never reached the platform
    // The request went out and no answer came: the platform may have shipped
    // the trade. Like a shipped trade it loses its tick, so that no later run
    // sends it again before the clerk has checked the platform.
    bool mayHaveShipped = false;
};

// The shipping run over the ticked trades of the workbench's list: each trade
// that has a company and a waybill number (or ships without logistics) goes to
// `ship`, and its result is written into its row and copied to the trade's
// other lines. No widgets: the window shows what `host` is told.
class ShipRun {
public:
    struct Host {
        std::function<void(const QString &text)> status;   // the trade being shipped
        std::function<void(int max, int position)> progress;
        std::function<void()> processEvents;               // between trades: stop and repaint
    };
    using Ship = std::function<TradeResult(DataSet &trade)>;

    static QString incompleteText();   // "未能执行发货，物流信息不完整"
    static QString shippedStateText(); // "自动发货，等待买家确认"
    static QString notSentText();      // the result of a trade a failure left unsent
    static QString notOnPlatformText(); // the result of an order with no platform trade
    // What the result of a trade that may have shipped holds ("可能已发货").
    static QString mayHaveShippedMark();
    // The current row is in a shipped state, or its last request may have shipped it.
    static bool shippedOrMayHave(const DataSet &trade);
    // The ticked trades of `list` that shippedOrMayHave, each with its state or
    // result, for the question before a run (sendAgainQuestion).
    static QStringList shippedAmongTicked(DataSet &list);
    static QString sendAgainQuestion(const QStringList &named);
    // Whether the current row is a trade of a shop platform: a pasted address
    // (no order number) or a hand-made order (新增's own number) is none.
    static bool onPlatform(const DataSet &trade);

    // Walks `list` from its first row; returns the trades sent to the platform.
    int run(DataSet &list, const Ship &ship, const Host &host);
    // Whether the trade of the list's current row can be sent.
    static bool complete(const DataSet &trade);
    // Writes a result into the current row (posted) and the trade's other lines;
    // a trade shipped, or that may have shipped, is no longer ticked.
    static void write(DataSet &trade, const TradeResult &result);

    bool stopRequested = false;   // F10: the run ends before the next trade

    // Set when a failure stopped the last run: what happened, and the trades
    // that were not sent (each marked with notSentText()).
    QString stoppedBecause;
    QStringList notSent;
    // What the clerk is told at the end of a run a failure stopped; empty otherwise.
    QString stopReport() const;
    // The orders of the last run that have no platform trade, left ticked.
    QStringList notOnPlatform;
    // Those of them already marked shipped: not sent, unticked, their result kept.
    QStringList markedByHand;
    // All the clerk is told at the end of a run, in one message; empty when nothing.
    QString report() const;
};

// The API way: one signed request per trade with the keys of the trade's seller.
class ApiShipper {
public:
    TradeResult ship(DataSet &trade);
    // Success when is_success says "true"; else the sub-message, or the message,
    // or unreadableText() when the answer holds none of them.
    static bool ParseShipResponse(const QString &answer, QString &errorText);
    static QString unreadableText();

    QString FCurrentSeller;   // the seller whose keys are open; kept between runs
    int timeoutMs = -1;       // the request's time-out; -1 keeps the client's
    // The run's stop (F10): it also ends the wait for the platform's answer,
    // and the trade whose request was cut is named as perhaps shipped.
    const bool *stop = nullptr;
};
