#include "orders/web/WebShopTab.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/SendKeys.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include "platform/widgets/Dialogs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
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

const QString kHistorySection = QStringLiteral("History");
const QString kSoldItems = QStringLiteral("/trade/itemlist/list_sold_items.htm");
const QString kLoginPath = QStringLiteral("/member/login.jhtml");
const QString kPaipaiLogin = QStringLiteral("/cgi-bin/login_entry?PTAG=20060.1.4");
const QString kYouaOrders = QStringLiteral("/order/0/seller/0/all");

QString mainLoginPage()
{
    return SiteHosts::address(SiteHosts::Login, kLoginPath) + QStringLiteral("?redirectURL=")
        + QString::fromLatin1(QUrl::toPercentEncoding(SiteHosts::address(SiteHosts::Seller, kSoldItems)));
}

} // namespace

WebShopTab::WebShopTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    // The sessions of the seller sites live with the program's own files.
    if (!Browser::hasStorageFolder())
        Browser::setStorageFolder(AppPath + QStringLiteral("Browser"));
    WebBrowser1 = new Browser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser2 = new Browser(this);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    WebBrowser2->hide();
    WebBrowser3 = new Browser(this);
    WebBrowser3->setObjectName(QStringLiteral("WebBrowser3"));
    WebBrowser3->hide();
    Collector = new PageCollector(WebBrowser1, WebBrowser2, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildBar());
    layout->addWidget(WebBrowser1, 1);

    connect(WebBrowser1, &Browser::documentComplete, this, [this] {
        m_everCompleted = true;
        SaveUrlHistory();
    });
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, Collector, &PageCollector::PickUpHandover);
    Timer1->start();
    SendKeys::setMessageHandler([](const QString &text) {
        Dialogs::message(text, QStringLiteral("SendKeys"), Dialogs::NoIcon, Dialogs::Ok);
    });
    BuildAccountMenu();
    ReadOptions();
}

QWidget *WebShopTab::buildBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    Button5 = new QPushButton(s("快速登录"));
    Button5->setObjectName(QStringLiteral("Button5"));
    row->addWidget(Button5);
    row->addWidget(new QLabel(s("网址：")));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({SiteHosts::address(SiteHosts::Seller, QStringLiteral("/")), mainLoginPage(),
                         SiteHosts::address(SiteHosts::Seller, kSoldItems),
                         SiteHosts::address(SiteHosts::Seller, QStringLiteral("/supplier/order/order_list.htm")),
                         SiteHosts::address(SiteHosts::Youa, kYouaOrders), SiteHosts::address(SiteHosts::Paipai, QStringLiteral("/")),
                         SiteHosts::address(SiteHosts::Paipai, QStringLiteral("/cgi-bin/trade_deal_list/soldentry?isSellLink=03&PTAG=20060.1.9"))});
    ComboBox1->setCurrentIndex(1);
    row->addWidget(ComboBox1, 1);
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] { WebBrowser1->navigate(ComboBox1->currentText()); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { WebBrowser1->navigate(ComboBox1->currentText()); });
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
        FlagBoxes[tag]->setObjectName(QStringLiteral("RzCheckBox%1").arg(tag + 2));
        options->addWidget(FlagBoxes[tag]);
        connect(FlagBoxes[tag], &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    }
    connect(RzCheckBox1, &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    connect(RzCheckBox8, &QCheckBox::clicked, this, &WebShopTab::storeOptions);
    connect(ComboBox2, &QComboBox::activated, this, &WebShopTab::storeOptions);
    row->addWidget(OptionsPanel);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    bbTaobAcc = PopupMenu2->addMenu(s("淘宝账户"));
    bbPaipAcc = PopupMenu2->addMenu(s("拍拍账户"));
    bbYouaAcc = PopupMenu2->addMenu(s("有啊账户"));
    PopupMenu2->addSeparator();
    auto open = [this](const char *caption, std::function<QString()> url) {
        QAction *a = PopupMenu2->addAction(s(caption));
        connect(a, &QAction::triggered, this, [this, url] { WebBrowser1->navigate(url()); });
        return a;
    };
    N2 = open("打开淘宝登录页面", [] { return mainLoginPage(); });
    MenuItem2 = open("淘宝已卖出页面", [] { return SiteHosts::address(SiteHosts::Seller, kSoldItems); });
    MenuItem3 = open("分销订单页面", [] { return SiteHosts::address(SiteHosts::Seller, QStringLiteral("/supplier/order/order_list.htm")); });
    PopupMenu2->addSeparator();
    MenuItem5 = open("打开拍拍登录页面", [] { return SiteHosts::address(SiteHosts::Paipai, kPaipaiLogin); });
    MenuItem6 = open("打开有啊登录页面", [] { return SiteHosts::address(SiteHosts::Youa, kYouaOrders); });
    connect(Button5, &QPushButton::clicked, this, [this] { PopupMenu2->popup(Button5->mapToGlobal(Button5->rect().bottomLeft())); });
    return bar;
}

void WebShopTab::ReadOptions()
{
    const IniFile ini(SettingFilePath());
    const QString sec = SettingKeys::UserSection;
    RzCheckBox1->setChecked(ini.readInteger(sec, QStringLiteral("isAutoNextPage"), 0) == 1);
    ComboBox2->setCurrentIndex(qBound(0, ini.readInteger(sec, QStringLiteral("iAutoPage"), 0), 1));
    ComboBox2->setVisible(RzCheckBox1->isChecked());
    RzCheckBox8->setChecked(ini.readInteger(sec, QStringLiteral("isUpdate"), 0) == 1);
    for (int tag = 0; tag < 6; ++tag)
        FlagBoxes[tag]->setChecked(ini.readInteger(sec, QStringLiteral("Corlor%1").arg(tag), 0) == 1);
    pushOptions();
}

void WebShopTab::pushOptions()
{
    CollectOptions &o = Collector->options;
    o.autoNextPage = RzCheckBox1->isChecked();
    o.direction = ComboBox2->currentIndex() == 1 ? 1 : 0;
    o.refresh = RzCheckBox8->isChecked();
    for (int tag = 0; tag < 6; ++tag)
        o.flags[tag] = FlagBoxes[tag]->isChecked();
}

void WebShopTab::storeOptions()
{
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
    if (m_everCompleted)
        return;
    const QString history = IniFile(SettingFilePath()).readString(kHistorySection, QStringLiteral("URL"));
    // A messenger page is no place to come back to.
    if (history.isEmpty() || history.contains(QLatin1String("webww/index.php")))
        return;
    ComboBox1->setEditText(history);
    WebBrowser1->navigate(history);
}

void WebShopTab::SaveUrlHistory()
{
    const QString url = WebBrowser1->locationUrl();
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return;
    ComboBox1->setEditText(url);
    IniFile(SettingFilePath()).writeString(kHistorySection, QStringLiteral("URL"), url);
}

void WebShopTab::BuildAccountMenu()
{
    for (QMenu *m : {bbTaobAcc, bbPaipAcc, bbYouaAcc}) {
        m->clear();
        m->menuAction()->setVisible(false);
    }
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT ID, AccountType, UserName FROM Account ORDER BY ID"));
    int row = 0;
    try {
        q.open();
        for (; !q.eof(); q.next()) {
            QMenu *menu = bbTaobAcc;
            switch (AccountTypeIndex(q.fieldByName(QStringLiteral("AccountType")).asString())) {
            case 2: menu = bbPaipAcc; break;
            case 3: menu = bbYouaAcc; break;
            default: break;
            }
            const QString name = q.fieldByName(QStringLiteral("UserName")).asString();
            const int id = int(q.fieldByName(QStringLiteral("ID")).asInteger());
            QAction *a = menu->addAction(name);
            a->setObjectName(QStringLiteral("bbTaob%1").arg(++row));
            a->setToolTip(name);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { AccountMenuItemClick(id); });
            menu->menuAction()->setVisible(true);
        }
    } catch (const std::exception &) {
        row = 0;   // an unreadable table offers what an empty one does
    }
    if (row == 0) {
        QAction *a = bbTaobAcc->addAction(s("预设一个账号"));
        a->setObjectName(QStringLiteral("bbCreateAcc"));
        a->setToolTip(s("预设一个账号,以便快速登录"));
        connect(a, &QAction::triggered, this, [this] {
            if (openAccounts)
                openAccounts();
        });
        bbTaobAcc->menuAction()->setVisible(true);
    }
}

int WebShopTab::AccountTypeIndex(const QString &accountType)
{
    if (accountType == s("拍拍"))
        return 2;
    if (accountType == s("有啊"))
        return 3;
    return 1;
}

void WebShopTab::AccountMenuItemClick(int accountId)
{
    try {
        Query q(&DM->ADOConnection1);
        q.setSql(QStringLiteral("SELECT * FROM Account\nWHERE ID=") + Sql::number(qint64(accountId)));
        q.open();
        if (q.eof())
            return;
        const QString type = q.fieldByName(QStringLiteral("AccountType")).asString();
        int kind = 0;
        if (type == s("淘宝"))
            kind = 1;
        else if (type == s("拍拍"))
            kind = 2;
        else if (type == s("有啊"))
            kind = 3;
        if (kind == 0)
            return;
        const QString password = DesDecryptHex(q.fieldByName(QStringLiteral("Password")).asString(), DesUserKeyText());
        LoginToShop(kind, q.fieldByName(QStringLiteral("UserName")).asString(), password);
    } catch (const std::exception &) {
        // The login is a convenience: whatever fails, the user logs in by hand.
    }
}

bool WebShopTab::NavigateAndWait(const QString &url)
{
    if (WebBrowser1->locationUrl() == url && !WebBrowser1->busy())
        return true;
    bool done = false;
    const auto c = connect(WebBrowser1, &Browser::documentComplete, this, [&done] { done = true; });
    WebBrowser1->navigate(url);
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(PageCollector::PageWaitSeconds()) * 1000;
    while (!done && clock.elapsed() < limitMs)
        PageCollector::pump();
    disconnect(c);
    return done;
}

int WebShopTab::ClickElementByText(const QString &text)
{
    return WebBrowser1->clickLinksByText(text);
}

void WebShopTab::LoginToShop(int kind, const QString &user, const QString &password)
{
    if (kind == 2) {
        if (NavigateAndWait(SiteHosts::address(SiteHosts::Paipai, kPaipaiLogin)))
            ClickElementByText(s("使用其他号码登录"));
        return;
    }
    if (kind == 3) {
        NavigateAndWait(SiteHosts::address(SiteHosts::Youa, kYouaOrders));
        return;
    }
    if (kind != 1 || !NavigateAndWait(mainLoginPage()))
        return;
    ClickElementByText(s("使用其他帐号登录"));
    WebBrowser1->setValueByName(QStringLiteral("TPL_username"), user);
    if (!WebBrowser1->focusById(QStringLiteral("TPL_username")))
        return;   // the page changed: the user completes it
    // The keys go to the program's focus, which the page's field holds now.
    SendKeys::send(QStringLiteral("{TAB}"), false);
    // The password is typed as it stands: its characters are no key notation.
    SendKeys::typeText(password, false);
    // Keys arrive later: click only once the field holds them all.
    const QString typed = QStringLiteral("(function () { var e = document.activeElement;"
                                         "return e && e.type === 'password' ? String(e.value).length : -1; })()");
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(PageCollector::PageWaitSeconds()) * 1000;
    while (clock.elapsed() < limitMs && WebBrowser1->evaluate(typed, 1000).toInt() != password.size())
        PageCollector::pump();
    // Keys lost on the way (the focus went elsewhere): the field after the name
    // gets the password as a value, so the click never sends a partial one.
    if (WebBrowser1->evaluate(typed, 1000).toInt() != password.size())
        WebBrowser1->evaluate(QStringLiteral("(function (p) { var u = document.getElementById('TPL_username');"
                                             "var f = u && u.form ? u.form.querySelector('input[type=password]') : null;"
                                             "if (f) { f.value = p; f.dispatchEvent(new Event('input', {bubbles: true})); } })(%1)")
                                  .arg(PageSerializer::jsLiteral(password)));
    while (WebBrowser1->busy() && clock.elapsed() < limitMs)
        PageCollector::pump();
    WebBrowser1->clickFirstByText(QStringLiteral("BUTTON"), s("登录"));
}

void WebShopTab::StartCollect()
{
    pushOptions();
    Collector->CollectFromPages(Collector->GetCurrentPageText());
}

void WebShopTab::OpenHtmlFile()
{
    const QString path = chooseHtmlFile
        ? chooseHtmlFile()
        : QFileDialog::getOpenFileName(this, s("打开被采集文件"), QString(),
                                       s("文本文件(*.txt);;网页文件(*.htm);;所有文件(*.*)"));
    if (path.isEmpty())
        return;
    pushOptions();
    Collector->CollectFile(path);
}
