// The order window's side of page collection: the web-shop tab in its place,
// the collection commands, the status bar during a run and the completion of
// the collected lines afterwards.
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "foundation/DataModule.h"
#include "foundation/PrintedOrShipped.h"
#include "orders/collect/CollectRun.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SiteHosts.h"
#include "orders/web/WebShopTab.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "foundation/forms/ListFormBase.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/os/ShellOpen.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {
QString s(const char *text)
{
    return QString::fromUtf8(text);
}
} // namespace

QString TfrmOrder::RecomputeMoneySql(const Dialect &dialect)
{
    const auto orZero = [&dialect](const char *column) { return dialect.isNull(QLatin1String(column), QStringLiteral("0")); };
    // A line without a price or quantity counts 0, as the engine's money step counted it.
    const QString goods = orZero("Price") + QLatin1Char('*') + orZero("Qty") + QLatin1Char('-') + orZero("Rebate");
    // A shipped trade's money stays as it went out (PrintedOrShipped).
    return QStringLiteral("UPDATE [Order] SET HMoney=%1,[Money]=%1+%2\nWHERE %3 AND %4")
        .arg(goods, orZero("ExpressFee"), TDM::CollectedLinesCondition(), PrintedOrShipped::notShippedCondition());
}

void TfrmOrder::buildWebShop()
{
    WebShop = new WebShopTab;
    const int index = RzPageControl1->indexOf(TabSheet3);
    RzPageControl1->removeTab(index);
    delete TabSheet3;
    TabSheet3 = WebShop;
    RzPageControl1->insertTab(index, TabSheet3, s("网店接口"));
    RzPageControl1->setTabEnabled(index, true);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this] { RzPageControl1Change(); });
    // On the web-shop tab the list's step buttons step through the browser's history.
    connect(bbPrior, &QAction::triggered, this, [this] {
        if (RzPageControl1->currentWidget() == TabSheet3)
            WebShop->WebBrowser1->back();
    });
    connect(bbNext, &QAction::triggered, this, [this] {
        if (RzPageControl1->currentWidget() == TabSheet3)
            WebShop->WebBrowser1->forward();
    });

    PageCollectorHost &host = WebShop->Collector->host;
    host.panel = [this](int panel, int width, const QString &text) {
        if (panel < 0 || panel > 5)
            return;
        if (width >= 0 && panel != 4 && panel != 5)
            StatusPanel[panel]->setFixedWidth(width);
        StatusPanel[panel]->setText(text);
    };
    host.progress = [this](int max, int position) {
        if (!FProgressBar || !FProgressBar->isVisible() || FProgressBar->maximum() != max)
            ShowProgressBar(max, 300);
        FProgressBar->setValue(position);
    };
    host.hideProgress = [this] { HideProgressBar(); };
    host.toggleUi = [this](bool running) { ToggleCollectUI(running); };
    host.complete = [this](bool api) { CompleteCollectedOrders(api); };
    host.autoPrint = [this] { AutoPrintAfterCollect(); };
    host.reportNoFlaggedOrders = [this] { ReportNoFlaggedOrders(); };
    // Alt+O and a page handed over from the browser collect as F8 does.
    host.mayCollect = [this] { return Permitted(bbCollect); };

    for (QAction *a : {bbCollect, bbStopCj, bbOpenHtmlFile}) {
        m_later.remove(a);
        a->setEnabled(true);
    }
    bbStopCj->setEnabled(false);
    connect(bbStartCJ, &QAction::triggered, this, [this] {
        if (!Permitted(bbCollect))
            return;
        if (RzPageControl1->currentWidget() == TabSheet4) {
            run([this] {
                FApiMode = true;
                struct Reset {
                    bool &flag;
                    ~Reset() { flag = false; }
                } reset{FApiMode};
                ApiCollect->CollectFromApi();
            });
            return;
        }
        run([this] { WebShop->StartCollect(); });
    });
    // A run keeps the user waiting wherever he is: F10 stops it from any window
    // of the program. Only one run exists at a time, and the action is enabled
    // only during it, so no other F10 competes.
    bbStopCj->setShortcutContext(Qt::ApplicationShortcut);
    connect(bbStopCj, &QAction::triggered, this, [] { CollectRun.StopCollect = true; });
    connect(bbOpenHtmlFile, &QAction::triggered, this, [this] { run([this] { WebShop->OpenHtmlFile(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    SpeedButton3->setEnabled(true);
}

void TfrmOrder::RzPageControl1Change()
{
    QWidget *page = RzPageControl1->currentWidget();
    const bool web = page == TabSheet3;
    bbPrior->setText(web ? s("返回") : s("向前"));
    bbNext->setText(web ? s("前进") : s("向后"));
    if (page == TabSheet1) {
        Panel1->show();
        DBGrid1->setFocus();
    } else if (web || page == TabSheet4) {
        Panel1->hide();
    }
    if (web)
        WebShop->TabShown();
}

void TfrmOrder::ToggleCollectUI(bool running)
{
    // During a run the toolbar button carries the stop action.
    if (auto *button = qobject_cast<QToolButton *>(dxBarManager1->widgetForAction(bbCollect)))
        button->setDefaultAction(running ? bbStopCj : bbCollect);
    // The tab in front stays there: a tab bar hands the front to the next enabled
    // tab when its own is disabled, and F8 would then run that tab's collection.
    // The run's own tab stays usable (its browser, its log), so the focus stays
    // where it was. The front tab's page alone is disabled, its tab left as it is.
    QWidget *front = RzPageControl1->currentWidget();
    QWidget *runTab = FApiMode ? TabSheet4 : TabSheet3;
    for (QWidget *page : {TabSheet1, TabSheet2, TabSheet3, TabSheet4}) {
        const bool on = !running || page == runTab;
        if (page == front)
            page->setEnabled(on);
        else
            RzPageControl1->setTabEnabled(RzPageControl1->indexOf(page), on);
    }
    WebShop->OptionsPanel->setEnabled(!running);
    bbStartCJ->setEnabled(!running);
    bbStopCj->setEnabled(running);
    QCoreApplication::processEvents();
}

void TfrmOrder::ReportNoFlaggedOrders()
{
    Dialogs::information(s("未发现指定旗子的订单，请核对旗子条件！  "), s("提示"), this);
    // The flag boxes flash twice.
    QWidget *panel = WebShop->OptionsPanel;
    for (int i = 0; i < 4; ++i)
        QTimer::singleShot(100 * i, panel, [panel, i] {
            panel->setAutoFillBackground(i % 2 == 0);
            panel->setBackgroundRole(i % 2 == 0 ? QPalette::ToolTipBase : QPalette::Button);
        });
}

void TfrmOrder::CompleteCollectedOrders(bool api)
{
    // Every collected line belongs to its trade at once: the shipping workbench
    // lists trades by ListNO.
    DM->AssignCollectedListNumbers();
    // Money before the links and the express choice, which compute the profit from it.
    DM->ADOConnection1.exec(RecomputeMoneySql(DM->dialect()));
    if (LinkCollectedProducts)
        LinkCollectedProducts(api);
    if (ChooseExpressAndPostage)
        ChooseExpressAndPostage();
    // The list holds what the filter boxes show, narrowed to the run's lines when
    // the settings say so; an operator's restriction stays.
    // An API run that left pages unread stays on its tab with the keyboard where
    // it was: its log names the pages, and F8 there starts the run again.
    const bool stay = api && ApiCollect->pagesLeft();
    QWidget *front = RzPageControl1->currentWidget();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const QString collected = QStringLiteral(" AND ") + TDM::CollectedLinesCondition();
    const bool onlyCollected = SysParams.ViewKindAfterCJ == 1;
    const OrderListQuery list = OrderQuery::quickQuery(queryPanel(), OrderQuery::operatorClause(CurrentUserIsKDPrint, CurrentUserId),
                                                       DM->dialect(), onlyCollected ? collected : QString());
    FListSQL = list.listSql;
    FListWhere = list.where;
    // Only the run's lines are new: a large table is not read through for them.
    AssignOrderStateNumbers(TDM::CollectedLinesCondition());
    RequeryOrders(false);
    m_shownWhere = list.where;
    if (onlyCollected)
        FExtraWhere = collected;
    FillFilterLists();
    RzPageControl1->setCurrentWidget(stay ? front : TabSheet1);
    if (stay && focus && focus->isVisible())
        focus->setFocus();
}

void TfrmOrder::SpeedButton3Click()
{
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const Field &kind = AdoItem->fieldByName(QStringLiteral("OrderKind"));
    if (kind.isNull())
        return;
    const QString link = SiteHosts::messengerLink(int(kind.asInteger()), AdoItem->fieldByName(QStringLiteral("TaobaoName")).asString());
    if (!link.isEmpty())
        ShellOpen::open(link);
}
