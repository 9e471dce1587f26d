#pragma once
#include "foundation/forms/ListFormBase.h"
#include "orders/printing/WaybillNumbers.h"
#include "orders/shipping/ShipRun.h"
#include "orders/shipping/ShippingSql.h"
#include "platform/widgets/DemandCombo.h"
#include <functional>
#include <optional>

class Browser;
class ConsignPage;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QLineEdit;
class QProgressBar;
class QTabWidget;

// The workbench's full list query, as the window last built it.
extern QString SaleZTCSQL;

// "发货直通车": one row per trade with its express company and waybill number;
// ticks, ranges and copy-down, waybill numbers filled or imported, trades marked
// shipped by hand, and the shipping run of the ticked trades through the
// consign page (first tab) or the open API (second tab).
class TfrmSaleZTC : public ListFormBase {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 702;
    explicit TfrmSaleZTC(QWidget *parent = nullptr);
    ~TfrmSaleZTC() override;

    // The number dialog of the fill ("填写快递单号"): installed by the order
    // subsystem, which owns the dialog. nullopt: cancelled.
    using AskNumbers = std::function<std::optional<WaybillNumbers::RoundAnswer>(
        const QString &company, const QString &start, const QString &end, QWidget *parent)>;
    static AskNumbers askFillNumbers;
    // The import's file and sheet dialogs (tests answer them).
    std::function<QString(const QString &caption, const QString &filter)> chooseImportFile;
    std::function<int(QDialog &)> showModal;

    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2;
    Browser *WebBrowser1;
    QCheckBox *CheckBox1;
    QDateEdit *RzDateTimeEdit1, *RzDateTimeEdit2;
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5, *RzEdit6, *RzEdit7;
    QComboBox *RzComboBox1, *RzComboBox3;
    // Province, company, seller and both batches: filled when first dropped down.
    DemandCombo *RzComboBox2, *RzComboBox4, *RzComboBox5, *RzComboBox6, *RzComboBox7;
    QAction *bbIntroduce, *bbStart, *bbStop, *bbFH, *bbGet, *bbGetAll, *bbTheSame, *bbAddExpressNO, *N4;
    QLabel *StatusPanelTrade;     // the trade being shipped
    QProgressBar *ProgressBar1;

    ShippingSql::Filters filters() const;
    void BuildShippingQuery();
    void RequeryOrders();
    void FillFilterLists();
    void FillPrintBatchList();
    void ApplyPermissions(bool running);
    // Mode 0: a sequence from `startNO` by `step` up to `lastNO`; mode 1: the preset list.
    void FillWaybillNumbers(int mode, int step, const QString &lastNO, const QString &startNO,
                            const QStringList &presetList);
    bool RequireImportColumn(const QStringList &titles, const QString &column);
    // The OrderIDs (joined by ",") of the lines a row of the list stands for.
    static QString TradeLineIds(const DataSet &row);

    // Handlers
    void FormShow() override;
    void FormActivate() override;
    void FormClose(QCloseEvent *event) override;
    void AdoItemAfterOpen() override;
    void RefreshData() override;
    void bbRefreshClick() override;
    void bbFindClick() override;
    void bbIntroduceClick();
    void bbStartExecute();
    void bbStopExecute();
    void bbFHExecute();
    void bbGetExecute();
    void bbGetAllExecute();
    void bbTheSameExecute();
    void bbAddExpressNOExecute();
    void N4Click();
    void DBGrid1DblClick();
    // The mouse marked rows `pressed` to `released` (1-based record numbers).
    void markRange(int pressed, int released);

    int FRangeStart = 0, FRangeEnd = 0;
    bool FCanClose = true;
    bool running() const { return !FCanClose; }
    ShipRun &shipRun() { return m_run; }
    ApiShipper &apiShipper() { return m_api; }
    ConsignPage &consignPage() { return *m_consign; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void resetList(DemandCombo *box, std::function<QStringList()> items);
    void buildFilters();
    void buildActions();
    void buildTabs();
    void TabChanged(int index);
    void postPendingEdit();
    void openCurrentConsignPage();
    void showProgress(int max, int position);
    void restoreAfterRun();
    // Ticked trades shipped already, or that may have shipped, are sent again
    // only when the clerk says so; else they lose their tick.
    void leaveOutShippedUnlessAsked();
    QString currentTradeKey() const;

    QString FListWhere;
    ShipRun m_run;
    ApiShipper m_api;
    ConsignPage *m_consign = nullptr;
    QWidget *m_gridHolder = nullptr;    // the grid's place on the first tab
    bool m_postQueued = false;
};
