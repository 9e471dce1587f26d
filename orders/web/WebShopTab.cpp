/*
 * Sets up the order-collecting tab. Three browsers share one profile; only WebBrowser1 is laid
 * out, and it and the hidden WebBrowser2 go to the PageCollector. The shared ShopBrowserBar gets
 * this tab's addresses and page items plus an options panel. Options are read from Setting.INI at
 * start, each click stores them all, and pushOptions copies the boxes into Collector->options
 * before every collection. A 10 ms timer keeps calling PickUpHandover for the tab's lifetime, and
 * the remaining public methods hand their calls to Bar.
 */
#include "orders/web/WebShopTab.h"
#include "foundation/DataModule.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/ShopBrowserBar.h"
#include "orders/web/SiteHosts.h"
#include "platform/ini/IniFile.h"
#include "platform/os/SendKeys.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include "platform/widgets/Dialogs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kSoldItems = QStringLiteral("/trade/itemlist/list_sold_items.htm");

} // namespace

WebShopTab::WebShopTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    // The first NewBrowser call sets the storage folder, so all three browsers share the seller
    // sessions.
    WebBrowser1 = ShopBrowserBar::NewBrowser(QStringLiteral("WebBrowser1"), this, true);
    WebBrowser2 = ShopBrowserBar::NewBrowser(QStringLiteral("WebBrowser2"), this, false);
    WebBrowser3 = ShopBrowserBar::NewBrowser(QStringLiteral("WebBrowser3"), this, false);
    Collector = new PageCollector(WebBrowser1, WebBrowser2, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildBar());
    layout->addWidget(WebBrowser1, 1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, Collector, &PageCollector::PickUpHandover);
    Timer1->start();
    SendKeys::setMessageHandler([](const QString &text) {
        Dialogs::message(text, QStringLiteral("SendKeys"), Dialogs::NoIcon, Dialogs::Ok);
    });
    ReadOptions();
}

QWidget *WebShopTab::buildBar()
{
    ShopBrowserSetup setup;
    setup.historyKey = QStringLiteral("URL");
    setup.loginReturnPath = kSoldItems;
    // Index 1 is the login page entry in the address list below.
    setup.preselected = 1;
    setup.addresses = {SiteHosts::address(SiteHosts::Seller, QStringLiteral("/")), ShopBrowserBar::LoginPage(kSoldItems),
                       SiteHosts::address(SiteHosts::Seller, kSoldItems),
                       SiteHosts::address(SiteHosts::Seller, QStringLiteral("/supplier/order/order_list.htm")),
                       SiteHosts::address(SiteHosts::Youa, SiteHosts::YouaOrdersPath), SiteHosts::address(SiteHosts::Paipai, QStringLiteral("/")),
                       SiteHosts::address(SiteHosts::Paipai, QStringLiteral("/cgi-bin/trade_deal_list/soldentry?isSellLink=03&PTAG=20060.1.9"))};
    Bar = new ShopBrowserBar(WebBrowser1, setup);
    // The tab's openAccounts is read at click time, so the window may set it after construction.
    Bar->openAccounts = [this] {
        if (openAccounts)
            openAccounts();
    };
    // Aliases of the bar's widgets; the bar owns them.
    Button5 = Bar->Button5;
    ComboBox1 = Bar->ComboBox1;
    PopupMenu2 = Bar->PopupMenu2;
    bbTaobAcc = Bar->bbTaobAcc;
    bbPaipAcc = Bar->bbPaipAcc;
    bbYouaAcc = Bar->bbYouaAcc;
    QHBoxLayout *row = Bar->Row;
    // Created hidden and never connected: they only take their place in the row.
    for (const char *caption : {"后退", "前进"}) {
        auto *b = new QPushButton(s(caption));
        b->hide();
        row->addWidget(b);
    }

    OptionsPanel = new QWidget;
    OptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    auto *options = new QHBoxLayout(OptionsPanel);
    options->setContentsMargins(0, 0, 0, 0);
    RzCheckBox1 = new QCheckBox(s("自动翻页"));
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    ComboBox2 = new QComboBox;
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({s("向后"), s("向前")});
    RzCheckBox8 = new QCheckBox(s("刷新已采数据"));
    RzCheckBox8->setObjectName(QStringLiteral("RzCheckBox8"));
    options->addWidget(RzCheckBox1);
    options->addWidget(ComboBox2);
    options->addWidget(RzCheckBox8);
    const char *colours[6] = {"灰色", "红色", "黄色", "绿色", "蓝色", "紫色"};
    for (int tag = 0; tag < 6; ++tag) {
        FlagBoxes[tag] = new QCheckBox(s(colours[tag]));
        // Object names RzCheckBox2 to RzCheckBox7, while the INI keys are Corlor0 to Corlor5, both
        // following the flag number in `tag`.
        FlagBoxes[tag]->setObjectName(QStringLiteral("RzCheckBox%1").arg(tag + 2));
        options->addWidget(FlagBoxes[tag]);
        connect(FlagBoxes[tag], &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    }
    connect(RzCheckBox1, &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    connect(RzCheckBox8, &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    connect(ComboBox2, &QComboBox::activated, this, &WebShopTab::storeOptions);
    row->addWidget(OptionsPanel);

    N2 = Bar->addPageItem(s("打开淘宝登录页面"), [this] { return Bar->MainLoginPage(); });
    MenuItem2 = Bar->addPageItem(s("淘宝已卖出页面"), [] { return SiteHosts::address(SiteHosts::Seller, kSoldItems); });
    MenuItem3 = Bar->addPageItem(s("分销订单页面"),
                                 [] { return SiteHosts::address(SiteHosts::Seller, QStringLiteral("/supplier/order/order_list.htm")); });
    PopupMenu2->addSeparator();
    MenuItem5 = Bar->addPageItem(s("打开拍拍登录页面"), [] { return SiteHosts::address(SiteHosts::Paipai, SiteHosts::PaipaiLoginPath); });
    MenuItem6 = Bar->addPageItem(s("打开有啊登录页面"), [] { return SiteHosts::address(SiteHosts::Youa, SiteHosts::YouaOrdersPath); });
    return Bar;
}

void WebShopTab::ReadOptions()
{
    const IniFile ini(SettingFilePath());
    const QString sec = SettingKeys::UserSection;
    RzCheckBox1->setChecked(ini.readInteger(sec, QStringLiteral("isAutoNextPage"), 0) == 1);
    // Clamped to 0 or 1, the only two entries of ComboBox2.
    ComboBox2->setCurrentIndex(qBound(0, ini.readInteger(sec, QStringLiteral("iAutoPage"), 0), 1));
    ComboBox2->setVisible(RzCheckBox1->isChecked());
    RzCheckBox8->setChecked(ini.readInteger(sec, QStringLiteral("isUpdate"), 0) == 1);
    for (int tag = 0; tag < 6; ++tag)
        FlagBoxes[tag]->setChecked(ini.readInteger(sec, QStringLiteral("Corlor%1").arg(tag), 0) == 1);
    // Pushed so the collector starts from the stored options before any click.
    pushOptions();
}

void WebShopTab::pushOptions()
{
    CollectOptions &o = Collector->options;
    o.autoNextPage = RzCheckBox1->isChecked();
    // "向前" gives 1; any other index gives 0.
    o.direction = ComboBox2->currentIndex() == 1 ? 1 : 0;
    o.refresh = RzCheckBox8->isChecked();
    for (int tag = 0; tag < 6; ++tag)
        o.flags[tag] = FlagBoxes[tag]->isChecked();
}

void WebShopTab::storeOptions()
{
    // Every click rewrites all options at once, whichever box changed.
    ComboBox2->setVisible(RzCheckBox1->isChecked());
    pushOptions();
    IniFile ini(SettingFilePath());
    const QString sec = SettingKeys::UserSection;
    ini.writeInteger(sec, QStringLiteral("isAutoNextPage"), RzCheckBox1->isChecked() ? 1 : 0);
    ini.writeInteger(sec, QStringLiteral("iAutoPage"), ComboBox2->currentIndex());
    ini.writeInteger(sec, QStringLiteral("isUpdate"), RzCheckBox8->isChecked() ? 1 : 0);
    for (int tag = 0; tag < 6; ++tag)
        ini.writeInteger(sec, QStringLiteral("Corlor%1").arg(tag), FlagBoxes[tag]->isChecked() ? 1 : 0);
}

void WebShopTab::TabShown()
{
    Bar->TabShown();
}

void WebShopTab::BuildAccountMenu()
{
    Bar->BuildAccountMenu();
}

void WebShopTab::AccountMenuItemClick(int accountId)
{
    Bar->AccountMenuItemClick(accountId);
}

bool WebShopTab::NavigateAndWait(const QString &url)
{
    return Bar->NavigateAndWait(url);
}

void WebShopTab::LoginToShop(int kind, const QString &user, const QString &password)
{
    Bar->LoginToShop(kind, user, password);
}

void WebShopTab::StartCollect()
{
    // The address typed is the page meant: it opens, and F8 collects it once there.
    if (!CollectRun.CollectRunning && Bar->OpenTypedAddress()) {
        PageCollector::TellPageLoading();
        return;
    }
    // The collector takes the boxes as they stand at this moment.
    pushOptions();
    Collector->CollectCurrentPage();
}

void WebShopTab::OpenHtmlFile()
{
    // The window's chooseHtmlFile hook is used when set; an empty path, as on cancel, ends without
    // collecting.
    const QString path = chooseHtmlFile
        ? chooseHtmlFile()
        : ShopBrowserBar::ChoosePageFile(this);
    if (path.isEmpty())
        return;
    pushOptions();
    Collector->CollectFile(path);
}
