#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

class Browser;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QAction;

// What differs between the windows that browse the seller pages.
struct ShopBrowserSetup {
    QString historyKey;        // key of [History] that keeps the last address
    QStringList addresses;     // the address box's entries
    int preselected = 0;
    QString loginReturnPath;   // seller page the main login returns to
    bool mainPlatformOnly = false;   // only the main platform's accounts are offered
};

// The row above a seller-page browser: "快速登录" with the stored accounts, the
// address box with its history, and the keystroke login. The window adds its own
// controls to Row and its own page items to PopupMenu2.
class ShopBrowserBar : public QWidget {
    Q_OBJECT
public:
    ShopBrowserBar(Browser *browser, const ShopBrowserSetup &setup, QWidget *parent = nullptr);

    QHBoxLayout *Row;
    QPushButton *Button5;
    QComboBox *ComboBox1;
    QMenu *PopupMenu2, *bbTaobAcc, *bbPaipAcc, *bbYouaAcc;

    // A page item of the account menu that opens url().
    QAction *addPageItem(const QString &caption, std::function<QString()> url);
    // The tab shown: the first time, the last visited address is opened.
    void TabShown();
    void BuildAccountMenu();
    void AccountMenuItemClick(int accountId);
    static int AccountTypeIndex(const QString &accountType);
    void LoginToShop(int kind, const QString &user, const QString &password);
    // False when the page did not complete within the wait.
    bool NavigateAndWait(const QString &url);
    int ClickElementByText(const QString &text);
    void SaveUrlHistory();
    // An address typed into the box and not yet opened is opened; false when there is none.
    bool OpenTypedAddress();
    void OpenBoxAddress();
    // The main login page, returning to the window's seller page (or to returnPath).
    QString MainLoginPage() const { return LoginPage(m_setup.loginReturnPath); }
    static QString LoginPage(const QString &returnPath);
    // A browser of the seller pages on the program's own profile.
    static Browser *NewBrowser(const QString &name, QWidget *parent, bool visible);
    // Alt+O's open dialog for a saved page; empty when cancelled.
    static QString ChoosePageFile(QWidget *owner);
    // "预设一个账号"; nothing until the window sets it.
    std::function<void()> openAccounts;

private:
    Browser *m_browser;
    ShopBrowserSetup m_setup;
    bool m_everCompleted = false;
};
