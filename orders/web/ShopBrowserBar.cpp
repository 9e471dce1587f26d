/*
 * Builds the row above a seller-page browser and the logins behind it. The address box follows the
 * browser's address, and a completed page's address is saved under the [History] key; the line
 * edit's modified flag separates a typed address from one shown by the browser. m_everCompleted,
 * set by the first completion, stops TabShown from replacing a page already opened. A login click
 * goes from AccountMenuItemClick, which reads the account row and decrypts its password, to
 * LoginToShop. LoginToShop opens the page with NavigateAndWait, fills in the name, types the
 * password as keys, waits until the field holds them all, and clicks the button.
 */
#include "orders/web/ShopBrowserBar.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/SendKeys.h"
#include "platform/web/Browser.h"
#include "platform/web/PageSerializer.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {

// Turns the UTF-8 literals into QString, so the Chinese captions display as written.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kHistorySection = QStringLiteral("History");
const QString kLoginPath = QStringLiteral("/member/login.jhtml");

} // namespace

ShopBrowserBar::ShopBrowserBar(Browser *browser, const ShopBrowserSetup &setup, QWidget *parent)
    : QWidget(parent), m_browser(browser), m_setup(setup)
{
    Row = new QHBoxLayout(this);
    Row->setContentsMargins(2, 2, 2, 2);
    Button5 = new QPushButton(s("快速登录"));
    Button5->setObjectName(QStringLiteral("Button5"));
    Row->addWidget(Button5);
    Row->addWidget(new QLabel(s("网址：")));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems(setup.addresses);
    ComboBox1->setCurrentIndex(setup.preselected);
    // The box fills its row; the longest address would otherwise set the window's least width.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(24);
    Row->addWidget(ComboBox1, 1);
    // Enter in the edit and picking an entry both open the box's text; activated fires even when
    // the entry already shown is picked again.
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &ShopBrowserBar::OpenBoxAddress);
    connect(ComboBox1, &QComboBox::activated, this, &ShopBrowserBar::OpenBoxAddress);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    bbTaobAcc = PopupMenu2->addMenu(s("淘宝账户"));
    bbPaipAcc = PopupMenu2->addMenu(s("拍拍账户"));
    bbYouaAcc = PopupMenu2->addMenu(s("有啊账户"));
    PopupMenu2->addSeparator();
    // The account menu opens just below the button's bottom-left corner.
    connect(Button5, &QPushButton::clicked, this, [this] { PopupMenu2->popup(Button5->mapToGlobal(Button5->rect().bottomLeft())); });

    connect(m_browser, &Browser::documentComplete, this, [this] {
        // Set on any completion, so TabShown never overrides a page the user has already reached.
        m_everCompleted = true;
        SaveUrlHistory();
    });
    // The box shows the page F8 collects, from the moment the browser goes there;
    // an address being typed stays until it is opened or the page completes.
    connect(m_browser, &QWebEngineView::urlChanged, this, [this] {
        const QString url = m_browser->locationUrl();
        // Only http(s) addresses replace the text, so about:blank and other schemes leave the box
        // alone.
        if (!ComboBox1->lineEdit()->isModified() && (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))))
            ComboBox1->setEditText(url);
    });
    BuildAccountMenu();
}

Browser *ShopBrowserBar::NewBrowser(const QString &name, QWidget *parent, bool visible)
{
    // The sessions of the seller sites live with the program's own files.
    if (!Browser::hasStorageFolder())
        Browser::setStorageFolder(AppPath + QStringLiteral("Browser"));
    auto *b = new Browser(parent);
    b->setObjectName(name);
    if (!visible)
        b->hide();
    return b;
}

QString ShopBrowserBar::ChoosePageFile(QWidget *owner)
{
    return QFileDialog::getOpenFileName(owner, s("打开被采集文件"), QString(),
                                        s("文本文件(*.txt);;网页文件(*.htm);;所有文件(*.*)"));
}

QString ShopBrowserBar::LoginPage(const QString &returnPath)
{
    // The whole seller address goes into redirectURL percent-encoded, so its ':' and '/' become
    // %3A and %2F and the login page's own query stays intact.
    return SiteHosts::address(SiteHosts::Login, kLoginPath) + QStringLiteral("?redirectURL=")
        + QString::fromLatin1(QUrl::toPercentEncoding(SiteHosts::address(SiteHosts::Seller, returnPath)));
}

QAction *ShopBrowserBar::addPageItem(const QString &caption, std::function<QString()> url)
{
    QAction *a = PopupMenu2->addAction(caption);
    // url() is called at click time, so a host changed in the settings counts at once.
    connect(a, &QAction::triggered, this, [this, url] { m_browser->navigate(url()); });
    return a;
}

void ShopBrowserBar::TabShown()
{
    if (m_everCompleted)
        return;
    // Setting.INI is read on each call, and the key differs per window through m_setup.historyKey.
    const QString history = IniFile(SettingFilePath()).readString(kHistorySection, m_setup.historyKey);
    // A messenger page is no place to come back to.
    if (history.isEmpty() || history.contains(QLatin1String("webww/index.php")))
        return;
    ComboBox1->setEditText(history);
    m_browser->navigate(history);
}

bool ShopBrowserBar::OpenTypedAddress()
{
    const QString typed = ComboBox1->currentText().trimmed();
    // Not modified means the box only shows the browser's own address. An address equal to the
    // current one has nothing to open, and false lets the caller collect instead.
    if (!ComboBox1->lineEdit()->isModified() || typed.isEmpty() || typed == m_browser->locationUrl())
        return false;
    OpenBoxAddress();
    return true;
}

void ShopBrowserBar::OpenBoxAddress()
{
    // Cleared so that urlChanged may again write the browser's address into the box.
    ComboBox1->lineEdit()->setModified(false);
    m_browser->navigate(ComboBox1->currentText().trimmed());
}

void ShopBrowserBar::SaveUrlHistory()
{
    const QString url = m_browser->locationUrl();
    // Non-http addresses are neither shown nor saved, so the history always holds a page TabShown
    // can reopen.
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return;
    ComboBox1->setEditText(url);
    IniFile(SettingFilePath()).writeString(kHistorySection, m_setup.historyKey, url);
}

void ShopBrowserBar::BuildAccountMenu()
{
    // Each submenu is emptied and hidden first and shown again only once it gets an item, so
    // repeated calls neither duplicate items nor leave empty submenus.
    for (QMenu *m : {bbTaobAcc, bbPaipAcc, bbYouaAcc}) {
        m->clear();
        m->menuAction()->setVisible(false);
    }
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT ID, AccountType, UserName FROM Account ORDER BY ID"));
    int row = 0;
    bool anyAccount = false;
    try {
        q.open();
        for (; !q.eof(); q.next()) {
            // Set before the platform filter, so accounts of other platforms still keep the
            // "预设一个账号" item away.
            anyAccount = true;
            const QString type = q.fieldByName(QStringLiteral("AccountType")).asString();
            if (m_setup.mainPlatformOnly && type != s("淘宝"))
                continue;
            QMenu *menu = bbTaobAcc;
            // Type index 1, which covers "淘宝" and any unknown type, keeps the first submenu.
            switch (AccountTypeIndex(type)) {
            case 2: menu = bbPaipAcc; break;
            case 3: menu = bbYouaAcc; break;
            default: break;
            }
            const QString name = q.fieldByName(QStringLiteral("UserName")).asString();
            const int id = int(q.fieldByName(QStringLiteral("ID")).asInteger());
            QAction *a = menu->addAction(name);
            // Numbered across all three submenus in ID order, e.g. bbTaob1, bbTaob2, bbTaob3,
            // whatever the menu.
            a->setObjectName(QStringLiteral("bbTaob%1").arg(++row));
            a->setToolTip(name);
            a->setData(id);
            // Only the id is kept, so a click reads the account row as it stands then.
            connect(a, &QAction::triggered, this, [this, id] { AccountMenuItemClick(id); });
            menu->menuAction()->setVisible(true);
        }
    } catch (const std::exception &) {
        // Items added before the failure stay, and the preset item is added beside them.
        anyAccount = false;   // an unreadable table offers what an empty one does
    }
    if (!anyAccount) {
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

int ShopBrowserBar::AccountTypeIndex(const QString &accountType)
{
    if (accountType == s("拍拍"))
        return 2;
    if (accountType == s("有啊"))
        return 3;
    return 1;
}

void ShopBrowserBar::AccountMenuItemClick(int accountId)
{
    try {
        Query q(&DM->ADOConnection1);
        // SELECT * because the password column is needed as well as the name and type.
        q.setSql(QStringLiteral("SELECT * FROM Account\nWHERE ID=") + Sql::number(qint64(accountId)));
        q.open();
        if (q.eof())
            return;
        const QString type = q.fieldByName(QStringLiteral("AccountType")).asString();
        // Unlike AccountTypeIndex, an unknown type stays 0 here and ends without a login.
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

bool ShopBrowserBar::NavigateAndWait(const QString &url)
{
    // Already there and idle: true at once, without reloading the page.
    if (m_browser->locationUrl() == url && !m_browser->busy())
        return true;
    bool done = false;
    // The handler writes the local `done` by reference, so it must be disconnected before return;
    // a later completion would otherwise write to a variable that no longer exists.
    const auto c = connect(m_browser, &Browser::documentComplete, this, [&done] { done = true; });
    m_browser->navigate(url);
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = qint64(PageCollector::PageWaitSeconds()) * 1000;
    // Waits at most PageWaitSeconds, pumping events so the completion can arrive.
    while (!done && clock.elapsed() < limitMs)
        PageCollector::pump();
    disconnect(c);
    return done;
}

int ShopBrowserBar::ClickElementByText(const QString &text)
{
    return m_browser->clickLinksByText(text);
}

void ShopBrowserBar::LoginToShop(int kind, const QString &user, const QString &password)
{
    // For kinds 2 and 3 the user name and password are unused: the page is opened, and for kind 2
    // the other-number link is clicked.
    if (kind == 2) {
        if (NavigateAndWait(SiteHosts::address(SiteHosts::Paipai, SiteHosts::PaipaiLoginPath)))
            ClickElementByText(s("使用其他号码登录"));
        return;
    }
    if (kind == 3) {
        NavigateAndWait(SiteHosts::address(SiteHosts::Youa, SiteHosts::YouaOrdersPath));
        return;
    }
    if (kind != 1 || !NavigateAndWait(MainLoginPage()))
        return;
    // The returned click count is ignored; a page without the link goes on to the name field.
    ClickElementByText(s("使用其他帐号登录"));
    m_browser->setValueByName(QStringLiteral("TPL_username"), user);
    if (!m_browser->focusById(QStringLiteral("TPL_username")))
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
    // Both sides count UTF-16 units: password.size() in Qt and value.length in the page agree, so
    // the wait ends exactly when every character has arrived. A -1 means the focus is not on a
    // password field.
    while (clock.elapsed() < limitMs && m_browser->evaluate(typed, 1000).toInt() != password.size())
        PageCollector::pump();
    // Keys lost on the way (the focus went elsewhere): the field after the name
    // gets the password as a value, so the click never sends a partial one.
    if (m_browser->evaluate(typed, 1000).toInt() != password.size())
        m_browser->evaluate(QStringLiteral("(function (p) { var u = document.getElementById('TPL_username');"
                                           "var f = u && u.form ? u.form.querySelector('input[type=password]') : null;"
                                           "if (f) { f.value = p; f.dispatchEvent(new Event('input', {bubbles: true})); } })(%1)")
                                .arg(PageSerializer::jsLiteral(password)));
    // The same clock bounds this wait, so the whole login takes at most one PageWaitSeconds after
    // the page opened.
    while (m_browser->busy() && clock.elapsed() < limitMs)
        PageCollector::pump();
    m_browser->clickFirstByText(QStringLiteral("BUTTON"), s("登录"));
}
