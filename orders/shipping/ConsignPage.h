#pragma once
#include "orders/shipping/ShipRun.h"
#include <QObject>
#include <QString>

class Browser;
class DataSet;

// The platform's consign page of a trade, driven in the workbench's browser as a
// seller would: no logistics, or "自己联系物流" with the company and waybill
// number, then the confirm button and the result page. The browser keeps the
// seller's login. Waits go by the clock (PageWaitSeconds of [USER SETTING] per
// round), reload the page four times, then warn and stop the run.
class ConsignPage : public QObject {
    Q_OBJECT
public:
    enum PageClass { LoginPage = 0, ConsignForm = 1, AlreadyShipped = 2, OtherShop = 3, Unknown = -1 };

    explicit ConsignPage(Browser *browser, QObject *parent = nullptr);

    // LogisticsHost + "/user/consign.htm?trade_id=" + the trade, percent-encoded.
    static QString pageUrl(const QString &tradeKey);
    static int classify(const QString &pageText);
    static bool IsConfirmButton(const QString &outerHtml, const QString &code);

    // Opens the trade's page; returns its address.
    QString NavigateConsignPage(const QString &tradeKey);
    // Waits for the page (or for `expected` in it); false when the run was
    // stopped or the page never came (the run is stopped then too).
    bool WaitForConsignPage(const QString &url, const QString &expected, QString &pageText);
    int ClassifyConsignPage(const QString &tradeKey);
    // Chooses and confirms on the open consign form; the error text of the result page when refused.
    bool FillConsignPage(bool noLogistics, const QString &express, const QString &expressNO, const QString &url,
                         QString &errorText);

    // The run's step for the list's current trade.
    TradeResult ship(DataSet &trade);
    // Ctrl+F9: the trade's page filled and confirmed, nothing recorded.
    void ShipOne(const QString &tradeKey, const QString &express, const QString &expressNO);

    bool pageLoaded() const { return FPageLoaded; }
    bool *stopFlag = nullptr;   // the run's stop request, watched by the waits

private:
    bool stopped() const { return stopFlag && *stopFlag; }
    void requestStop();
    // Chooses and presses confirm; false when there was nothing to press.
    bool choose(bool noLogistics, const QString &express, const QString &expressNO);
    bool SetPageFieldValue(const QString &name, const QString &value);
    int clickConfirmButtons(const QString &code);
    // The wait of the Ctrl+F9 command: no stop flag, its own warning.
    bool WaitForPage(const QString &url, const QString &expected);
    bool wait(const QString &url, const QString &expected, QString &pageText, const QString &tooSlowText, bool stopRun);

    Browser *m_browser;
    bool FPageLoaded = false;
    bool m_loadFailed = false;
    bool m_ownStop = false;
};
