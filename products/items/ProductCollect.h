#pragma once
#include "products/Product.h"
#include <QObject>
#include <QWidget>
#include <functional>

class ApiAccountBox;
class Browser;
class ItemCollector;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class ShopBrowserBar;

// The product window's tab "网店接口": the seller pages in the browser with the
// quick login, the run's boxes (stored in [产品资料] as they are clicked) and
// the hidden detail browser with its timing edits.
class ProductWebTab : public QWidget {
    Q_OBJECT
public:
    explicit ProductWebTab(QWidget *parent = nullptr);

    Browser *WebBrowser1, *WebBrowser2;
    ShopBrowserBar *Bar;
    QLabel *Label18;
    QLineEdit *Edit1, *Edit2;   // poll interval (ms) and polls before a reload
    QCheckBox *cbAutoNextPage, *cbCjKc, *cbUpdate;
    QAction *miOpenOnSale;       // "打开淘宝[出售中]"

    void ReadOptions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void storeOption(QCheckBox *box, const QString &key);
};

// The product window's tab "API高速接口": the accounts with keys, the log and
// the hidden item filter.
class ProductApiTab : public QWidget {
    Q_OBJECT
public:
    explicit ProductApiTab(QWidget *parent = nullptr);

    ApiAccountBox *Accounts;
    QWidget *PanelApi1;
    QLabel *lbFilter;
    QLineEdit *RzEdit1;          // "只采指定宝贝："
    QPlainTextEdit *RzMemo1;

    // Shows or hides the filter; the panel is 73 pixels high with it, 45 without.
    void ToggleFilter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The product window's collecting: both tabs, the commands "采集" (F8), "停止"
// (F10), Alt+O, Ctrl+Alt+I and Ctrl+Alt+N, the status panels of a run and the
// list reread afterwards.
class ProductCollect : public QObject, public ProductCollectTabs {
    Q_OBJECT
public:
    explicit ProductCollect(TfrmProduct &form);
    ~ProductCollect() override;

    TfrmProduct &Form;
    ProductWebTab *WebTab;
    ProductApiTab *ApiTab;
    ItemCollector *Collector;
    QAction *bbStartCj, *bbStopCj, *bbOpenHtmlFile, *bbGetNum_iid, *bbGetSkuOfNum_iid;
    QLabel *StatusPanel[6];      // 0 and 5 are the window's own two panels
    QProgressBar *FProgressBar = nullptr;
    // Asked for the page file of Alt+O; the default is an open dialog.
    std::function<QString()> chooseHtmlFile;

    void FormShow() override;
    void TabShown(QWidget *tab) override;
    void bbStartCjClick();
    void bbOpenHtmlFileClick();
    void bbGetNum_iidClick();
    void bbGetSkuOfNum_iidClick();
    void ToggleCollectUI(bool running, bool api);

private:
    void takeOptions();
    void setPanel(int panel, int width, const QString &text);
    void showProgress(int max, int position);
    void requery();
};

// Gives every product window its collecting (the program's start calls it).
void installProductCollect();
