#pragma once
// The open-API side of the order window's tests: the fake gateway as the
// platform, one shop account whose secrets are stored enciphered, and the
// collection rule that cuts the gateway's sold trades into order lines.
#include "foundation/Api.h"
#include "foundation/Des.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/WebShopTab.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QComboBox>
#include <QTabWidget>

namespace ApiFixture {

inline const QString Seller = QStringLiteral("示例小店");
inline const QString AppKey = QStringLiteral("12345678");
inline const QString Secret = QStringLiteral("a1b2c3d4e5f6secret");
inline const QString Session = QStringLiteral("6102a0f1e9session");

// The gateway listening with the account's secret; the program pointed at it.
inline void startGateway(FakeGateway &gw)
{
    QVERIFY(gw.listen());
    gw.setSecret(Secret);
    gw.loadRecordedAnswers();
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, gw.url().toString());
}

inline void addAccount(const QString &user = Seller, const QString &appKey = AppKey)
{
    CollectFixture::insertRow(QStringLiteral("[Account]"),
                              {{"AccountType", QStringLiteral("淘宝")}, {"UserName", user}, {"AppKey", appKey},
                               {"AppSecret", EncipherSecret(Secret)}, {"SessionKey", EncipherSecret(Session)}});
}

// A trade per record; the memo link goes through "旗子".
inline void installSoldTradesRule()
{
    using CollectFixture::addField;
    const int rule = CollectFixture::addRule({{"URL", "taobao.trades.sold.get"}, {"CycSign1", "<trade>"}});
    addField(rule, "OrderNO", {{"Begin1", "<tid>"}, {"End1", "</tid>"}});
    addField(rule, "TaobaoName", {{"Begin1", "<buyer_nick>"}, {"End1", "</buyer_nick>"}});
    addField(rule, "ProductText", {{"Begin1", "<title>"}, {"End1", "</title>"}});
    addField(rule, "Price", {{"Begin1", "<price>"}, {"End1", "</price>"}});
    addField(rule, "SellTag", {{"Begin1", "<memo_link>"}, {"End1", "</memo_link>"}, {"Long1", 100}, {"Dispose", "旗子"}});
}

// The order window, shown with its list read; nullptr when the list never opened.
inline TfrmOrder *openOrderWindow(WindowFixture &fx)
{
    auto *w = fx.open<TfrmOrder>();
    if (!QTest::qWaitFor([w] { return w->AdoItem->isActive(); }, 5000))
        return nullptr;
    // The memo page's browser makes its page, and the engine starts, on first
    // use: done here, so a loaded machine's start-up is not a memo page's wait.
    w->WebShop->WebBrowser3->page();
    return w;
}

// F8 on the API tab with the shop's account chosen; returns when the run has ended.
inline void collectFromApi(TfrmOrder &w)
{
    w.RzPageControl1->setCurrentWidget(w.TabSheet4);
    OrderApiCollect &tab = *w.ApiCollect;
    if (tab.RzComboBoxTaoID->currentText() != Seller)
        tab.RzComboBoxTaoID->setCurrentIndex(tab.RzComboBoxTaoID->findText(Seller));
    w.bbStartCJ->trigger();
    QVERIFY(!CollectRun.CollectRunning);
}

} // namespace ApiFixture
