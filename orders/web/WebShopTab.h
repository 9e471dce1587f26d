#pragma once
#include <QWidget>
#include <functional>

class Browser;
class PageCollector;
class ShopBrowserBar;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QTimer;
class QAction;

// The order window's tab "网店接口": the seller pages in the visible browser with
// its address box and history, the quick-login menu with the stored accounts, the
// collection boxes, and the two hidden browsers of the detail and memo pages.
class WebShopTab : public QWidget {
    Q_OBJECT
public:
    explicit WebShopTab(QWidget *parent = nullptr);

    Browser *WebBrowser1, *WebBrowser2, *WebBrowser3;
    ShopBrowserBar *Bar;   // quick login, address box and history
    QPushButton *Button5;
    QComboBox *ComboBox1, *ComboBox2;
    QCheckBox *RzCheckBox1, *RzCheckBox8;
    QCheckBox *FlagBoxes[6];   // RzCheckBox2 .. RzCheckBox7
    QWidget *OptionsPanel;
    QMenu *PopupMenu2, *bbTaobAcc, *bbPaipAcc, *bbYouaAcc;
    QAction *N2, *MenuItem2, *MenuItem3, *MenuItem5, *MenuItem6;
    QTimer *Timer1;
    PageCollector *Collector;

    // The boxes as last stored.
    void ReadOptions();
    // The tab shown: the first time, the last visited address is opened.
    void TabShown();
    void BuildAccountMenu();
    void AccountMenuItemClick(int accountId);
    void LoginToShop(int kind, const QString &user, const QString &password);
    // False when the page did not complete within the wait.
    bool NavigateAndWait(const QString &url);
    // F8 on this tab, and Alt+O.
    void StartCollect();
    void OpenHtmlFile();
    // Opens the account form ("预设一个账号"); nothing until the form exists.
    std::function<void()> openAccounts;
    // Asked for the page file of Alt+O; the default is an open dialog.
    std::function<QString()> chooseHtmlFile;

private:
    QWidget *buildBar();
    void storeOptions();
    void pushOptions();
};
