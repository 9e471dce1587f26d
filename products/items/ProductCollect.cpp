/*
 * Builds the product window's collection interface and wires its commands to an ItemCollector. The
 * web tab holds the shop browser bar, a second, hidden browser and option boxes saved to the
 * settings file. The API tab holds the account fields, an optional item filter and a log.
 * ProductCollect swaps these tabs in for the form's placeholders, adds status panels and actions,
 * and fills the collector's host callbacks so a run can drive the status bar, progress bar, tab
 * states and log. Each start first copies the current choices into the collector through
 * takeOptions. installProductCollect registers the factory the form uses to build it.
 */
#include "products/items/ProductCollect.h"
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Account.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/ApiAccountBox.h"
#include "orders/web/ShopBrowserBar.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/Field.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/ListToolBar.h"
#include "products/items/ItemCollect.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Turns a UTF-8 literal into a QString for captions.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kSection = QStringLiteral("产品资料");
const QString kOnSale = QStringLiteral("/auction/goods/goods_on_sale.htm");

// A timing edit as a number; one that is not keeps the default.
int timing(const QLineEdit *edit, int fallback)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    // "30" gives 30, while "0", "-5", "abc" or an empty edit give the fallback.
    return ok && v > 0 ? v : fallback;
}

} // namespace

// ---- web tab -----------------------------------------------------------------

ProductWebTab::ProductWebTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    WebBrowser1 = ShopBrowserBar::NewBrowser(QStringLiteral("WebBrowser1"), this, true);
    // WebBrowser2 is never added to the layout; it is handed to the collector as the detail
    // browser.
    WebBrowser2 = ShopBrowserBar::NewBrowser(QStringLiteral("WebBrowser2"), this, false);

    ShopBrowserSetup setup;
    setup.historyKey = QStringLiteral("URL_P");
    setup.addresses = {SiteHosts::address(SiteHosts::Seller, kOnSale),
                       SiteHosts::address(SiteHosts::Login, QStringLiteral("/member/login.jhtml"))};
    setup.loginReturnPath = kOnSale;
    setup.mainPlatformOnly = true;
    Bar = new ShopBrowserBar(WebBrowser1, setup);
    Bar->openAccounts = [] { ModuleRegistry::openChild(TfrmAccount::ModuleNO); };
    miOpenOnSale = Bar->addPageItem(s("打开淘宝[出售中]"), [] { return SiteHosts::address(SiteHosts::Seller, kOnSale); });

    // A small target right of "网址：" that shows the hidden timing edits.
    Label18 = new QLabel(QStringLiteral("  "));
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setFixedWidth(10);
    Label18->installEventFilter(this);
    // The label is placed third in the bar's row and has a 10-pixel width, so it can be
    // double-clicked without showing anything.
    Bar->Row->insertWidget(2, Label18);
    Edit1 = new QLineEdit(QStringLiteral("30"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(QStringLiteral("3000"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit *e : {Edit1, Edit2}) {
        e->setFixedWidth(50);
        // The timing edits start hidden, and only a double-click on Label18 shows them.
        e->hide();
        Bar->Row->addWidget(e);
    }
    cbAutoNextPage = new QCheckBox(s("自动翻下一页"));
    cbAutoNextPage->setObjectName(QStringLiteral("cbAutoNextPage"));
    cbCjKc = new QCheckBox(s("采集二级编码及库存"));
    cbCjKc->setObjectName(QStringLiteral("cbCjKc"));
    cbUpdate = new QCheckBox(s("刷新已采数据"));
    cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    const std::pair<QCheckBox *, QString> boxes[] = {{cbAutoNextPage, QStringLiteral("isAutoNextPage")},
                                                     {cbCjKc, QStringLiteral("isCjKc")},
                                                     {cbUpdate, QStringLiteral("isUpdate")}};
    for (const auto &[box, key] : boxes) {
        Bar->Row->addWidget(box);
        // The init-captures copy this iteration's box and key. Each click writes that box's state
        // to the settings file at once.
        connect(box, &QCheckBox::clicked, this, [this, box = box, key = key] { storeOption(box, key); });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Bar);
    layout->addWidget(WebBrowser1, 1);
    ReadOptions();
}

void ProductWebTab::ReadOptions()
{
    const IniFile ini(SettingFilePath());
    // Only a stored 1 checks a box; any other value, or a missing key, leaves it unchecked.
    cbAutoNextPage->setChecked(ini.readInteger(kSection, QStringLiteral("isAutoNextPage"), 0) == 1);
    cbCjKc->setChecked(ini.readInteger(kSection, QStringLiteral("isCjKc"), 0) == 1);
    cbUpdate->setChecked(ini.readInteger(kSection, QStringLiteral("isUpdate"), 0) == 1);
}

void ProductWebTab::storeOption(QCheckBox *box, const QString &key)
{
    IniFile(SettingFilePath()).writeInteger(kSection, key, box->isChecked() ? 1 : 0);
}

bool ProductWebTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label18 && event->type() == QEvent::MouseButtonDblClick) {
        const bool show = Edit1->isHidden();
        Edit1->setVisible(show);
        Edit2->setVisible(show);
        // The double-click is consumed so the label does nothing else with it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- API tab -----------------------------------------------------------------

ProductApiTab::ProductApiTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    Accounts = new ApiAccountBox(this);
    PanelApi1 = new QWidget;
    PanelApi1->setObjectName(QStringLiteral("PanelApi1"));
    PanelApi1->installEventFilter(this);
    auto *grid = new QGridLayout(PanelApi1);
    grid->addWidget(new QLabel(s("淘宝ID：")), 0, 0);
    grid->addWidget(Accounts->RzComboBoxTaoID, 0, 1);
    grid->addWidget(new QLabel(s("AppKey：")), 0, 2);
    grid->addWidget(Accounts->RzEditAppKey, 0, 3);
    grid->addWidget(new QLabel(s("AppSecret：")), 0, 4);
    grid->addWidget(Accounts->RzEditAppSecret, 0, 5);
    lbFilter = new QLabel(s("只采指定宝贝："));
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    RzEdit1 = new QLineEdit;
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    grid->addWidget(lbFilter, 1, 0);
    grid->addWidget(RzEdit1, 1, 1, 1, 5);
    // The filter row starts hidden; a double-click on the account panel toggles it through
    // ToggleFilter.
    lbFilter->hide();
    RzEdit1->hide();
    PanelApi1->setFixedHeight(45);
    RzMemo1 = new QPlainTextEdit;
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setReadOnly(true);
    RzMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelApi1);
    layout->addWidget(RzMemo1, 1);
}

void ProductApiTab::ToggleFilter()
{
    const bool show = RzEdit1->isHidden();
    lbFilter->setVisible(show);
    RzEdit1->setVisible(show);
    // The panel grows from 45 to 73 pixels to make room for the second row.
    PanelApi1->setFixedHeight(show ? 73 : 45);
}

bool ProductApiTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelApi1 && event->type() == QEvent::MouseButtonDblClick) {
        ToggleFilter();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- commands and runs -------------------------------------------------------

ProductCollect::ProductCollect(TfrmProduct &form) : Form(form)
{
    WebTab = new ProductWebTab;
    ApiTab = new ProductApiTab;
    QTabWidget *pages = Form.PageControl1;
    for (auto [old, tab, caption] : {std::tuple{&Form.TabSheet3, static_cast<QWidget *>(WebTab), s("网店接口")},
                                     std::tuple{&Form.TabSheet4, static_cast<QWidget *>(ApiTab), s("API高速接口")}}) {
        // Each placeholder tab is replaced at its own index. Signals are blocked so removing and
        // inserting emit no page changes, and the form's pointer is redirected so later code such
        // as ToggleCollectUI and requery finds the new tab.
        const int index = pages->indexOf(*old);
        const QSignalBlocker quiet(pages);
        pages->removeTab(index);
        delete *old;
        *old = tab;
        pages->insertTab(index, tab, caption);
    }
    // The collector is a QObject child of this object and is deleted with it.
    Collector = new ItemCollector(WebTab->WebBrowser1, WebTab->WebBrowser2, this);

    // Panels 1 to 4 of a run stand between the window's record count and its hints.
    StatusPanel[0] = Form.StatusPanel0;
    StatusPanel[5] = Form.StatusPanel1;
    for (int i = 1; i <= 4; ++i) {
        StatusPanel[i] = new QLabel;
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setFixedWidth(0);
        Form.StatusBar1->insertWidget(i, StatusPanel[i]);
    }

    bbStartCj = Form.bbCollect;
    bbStartCj->setToolTip(s("采集、下载宝贝资料"));
    const auto command = [this](const char *name, const QString &caption, const QKeySequence &key) {
        auto *a = new QAction(caption, &Form);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The shortcuts work only while focus is inside the product window.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Form.addAction(a);
        return a;
    };
    bbStopCj = command("bbStopCj", s("停止"), QKeySequence(Qt::Key_F10));
    bbStopCj->setToolTip(s("停止采集"));
    bbStopCj->setEnabled(false);
    bbOpenHtmlFile = command("bbOpenHtmlFile", s("打开被采集文件"), QKeySequence(Qt::ALT | Qt::Key_O));
    bbGetNum_iid = command("bbGetNum_iid", QStringLiteral("Num_iid"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    bbGetSkuOfNum_iid = command("bbGetSkuOfNum_iid", QStringLiteral("Sku"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    connect(bbStartCj, &QAction::triggered, this, [this] { Form.run([this] { bbStartCjClick(); }); });
    // Stop sets the shared flag directly; the run loops and the detail loader check it.
    connect(bbStopCj, &QAction::triggered, this, [] { CollectRun.StopCollect = true; });
    connect(bbOpenHtmlFile, &QAction::triggered, this, [this] { Form.run([this] { bbOpenHtmlFileClick(); }); });
    connect(bbGetNum_iid, &QAction::triggered, this, [this] { Form.run([this] { bbGetNum_iidClick(); }); });
    connect(bbGetSkuOfNum_iid, &QAction::triggered, this, [this] { Form.run([this] { bbGetSkuOfNum_iidClick(); }); });

    ItemCollectHost &host = Collector->host;
    host.panel = [this](int panel, int width, const QString &text) { setPanel(panel, width, text); };
    host.progress = [this](int max, int position) { showProgress(max, position); };
    host.hideProgress = [this] {
        if (FProgressBar)
            FProgressBar->hide();
    };
    host.toggleUi = [this](bool running, bool api) { ToggleCollectUI(running, api); };
    host.log = [this](const QString &line, bool clear) {
        if (clear)
            ApiTab->RzMemo1->clear();
        ApiTab->RzMemo1->appendPlainText(line);
    };
    // complete is called by endRun only when the run changed data.
    host.complete = [this] { requery(); };
    Form.CollectConnected = true;
}

ProductCollect::~ProductCollect() = default;

void ProductCollect::FormShow()
{
    // Clearing the flag at each showing means complete reacts only to runs started after it.
    CollectRun.CollectDataChanged = false;
    WebTab->ReadOptions();
    ApiTab->Accounts->FillAccountList();
}

void ProductCollect::TabShown(QWidget *tab)
{
    if (tab == WebTab)
        WebTab->Bar->TabShown();
}

void ProductCollect::takeOptions()
{
    ItemCollectOptions &o = Collector->options;
    o.autoNextPage = WebTab->cbAutoNextPage->isChecked();
    o.collectSku = WebTab->cbCjKc->isChecked();
    o.refresh = WebTab->cbUpdate->isChecked();
    bool number = false;
    const int type = Form.FTypeId.toInt(&number);
    // A type id that is not a number, such as an empty one, becomes 0.
    o.typeId = number ? type : 0;
    o.detailPollMs = timing(WebTab->Edit1, 30);
    o.detailPolls = timing(WebTab->Edit2, 3000);
    o.appKey = ApiTab->Accounts->appKey();
    o.itemFilter = ApiTab->RzEdit1->text();
}

void ProductCollect::bbStartCjClick()
{
    takeOptions();
    // The visible tab decides the source: the API tab runs the API, and any other tab collects the
    // web tab's current page.
    if (Form.PageControl1->currentWidget() == ApiTab)
        Collector->runItemCollectFromApi();
    else
        Collector->runItemCollectFromPages(Collector->currentPageText());
}

void ProductCollect::bbOpenHtmlFileClick()
{
    // A set chooseHtmlFile hook replaces the file dialog.
    const QString path = chooseHtmlFile
        ? chooseHtmlFile()
        : ShopBrowserBar::ChoosePageFile(&Form);
    if (path.isEmpty())
        return;
    takeOptions();
    // The box shows the run's paging; its stored value stays.
    QCheckBox *box = WebTab->cbAutoNextPage;
    const bool autoNext = box->isChecked();
    // takeOptions has already read the box. Unchecking it only shows that this run does not page,
    // and setChecked emits no clicked signal, so storeOption does not run. Restore checks it again
    // on any exit.
    box->setChecked(false);
    struct Restore {
        QCheckBox *box;
        bool on;
        ~Restore() { box->setChecked(on); }
    } restore{box, autoNext};
    Collector->runItemCollectFromFile(path);
}

void ProductCollect::bbGetNum_iidClick()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first leaves the clipboard empty when there is no current record, instead of
    // keeping older text.
    clipboard->clear();
    if (Form.AdoItem->isActive() && !Form.AdoItem->isEmpty())
        clipboard->setText(Form.AdoItem->fieldByName(QStringLiteral("Num_iid")).asString());
}

void ProductCollect::bbGetSkuOfNum_iidClick()
{
    // The answer goes only to the request dump.
    QString answer;
    // The clipboard text is sent as num_iids as it stands.
    ItemCollector::SkusRequest(QGuiApplication::clipboard()->text())->Execute(answer);
}

void ProductCollect::setPanel(int panel, int width, const QString &text)
{
    // Only slots 0 to 5 exist; other numbers are ignored.
    if (panel < 0 || panel > 5)
        return;
    // The hints keep the room that is left.
    if (width >= 0 && panel != 5)
        StatusPanel[panel]->setFixedWidth(width);
    StatusPanel[panel]->setText(text);
}

void ProductCollect::showProgress(int max, int position)
{
    // The progress bar is created on first use at status position 5 and kept; hideProgress only
    // hides it.
    if (!FProgressBar) {
        FProgressBar = new QProgressBar;
        FProgressBar->setObjectName(QStringLiteral("FProgressBar"));
        FProgressBar->setTextVisible(false);
        FProgressBar->setFixedWidth(300);
        Form.StatusBar1->insertWidget(5, FProgressBar);
    }
    FProgressBar->setRange(0, max);
    FProgressBar->setValue(position);
    FProgressBar->show();
}

void ProductCollect::ToggleCollectUI(bool running, bool api)
{
    // During a run the toolbar button carries the stop action.
    if (auto *button = qobject_cast<QToolButton *>(Form.dxBarManager1->widgetForAction(Form.bbCollect)))
        button->setDefaultAction(running ? bbStopCj : Form.bbCollect);
    QTabWidget *pages = Form.PageControl1;
    // The list tabs and the collecting tab not in use are disabled during a run. An API run, for
    // example, disables TabSheet1, TabSheet2 and the web tab.
    for (QWidget *page : {Form.TabSheet1, Form.TabSheet2, api ? static_cast<QWidget *>(WebTab) : ApiTab})
        pages->setTabEnabled(pages->indexOf(page), !running);
    bbStartCj->setEnabled(!running);
    bbStopCj->setEnabled(running);
    // Paints the changed states before the run keeps the thread busy.
    QCoreApplication::processEvents();
}

void ProductCollect::requery()
{
    QCoreApplication::processEvents();
    Form.RefreshData();
    Form.PageControl1->setCurrentWidget(Form.TabSheet1);
    Form.DBGrid1->setFocus();
    // The count is 0 when the list dataset is not open.
    StatusPanel[0]->setText(QStringLiteral("  记录数：%1").arg(Form.AdoItem->isActive() ? Form.AdoItem->recordCount() : 0));
}

void installProductCollect()
{
    TfrmProduct::CollectTabsFactory = [](TfrmProduct &form) { return std::make_unique<ProductCollect>(form); };
}
