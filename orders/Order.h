#pragma once
#include "orders/OrderQuery.h"
#include "orders/printing/PrintRun.h"
#include "platform/widgets/DemandCombo.h"
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class DataGrid;
class FieldBinding;
class ActivationWatch;
class ListQuery;
class ListToolBar;
class Query;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class RadioGroup;
class WebShopTab;
class OrderApiCollect;
class SellerMemoPage;
class Dialect;
enum class OrderRight;

// "网店订单" (module 701): the order lines with their flags, ticks and footers,
// the quick query panel, the detail tab, and the commands on the lines. Every
// posted change is written at once; there is no batch to save.
//
// Split by concern: OrderForm.cpp builds the window and its commands,
// Order.cpp the list (query, refresh, layout, rights), OrderEdit.cpp editing
// and ticking, OrderBulk.cpp the table-wide commands and their dialogs.
class TfrmOrder : public QWidget {
    Q_OBJECT
public:
    explicit TfrmOrder(QWidget *parent = nullptr);
    ~TfrmOrder() override;

    int Tag = 701;
    QString Caption() const { return windowTitle(); }
    QString Rights() const { return FRights; }
    QString ListSQL() const { return FListSQL; }
    QString ListWhere() const { return FListWhere; }
    QString ShownWhere() const { return m_shownWhere; }

    // Toolbar and its drop-downs
    ListToolBar *dxBarManager1 = nullptr;
    QAction *bbAdd, *bbIntroduce, *bbCollect, *bbEdit, *bbDel, *bbSave, *bbCancel, *bbRefresh, *bbFind, *bbFirst,
        *bbLast, *bbPrior, *bbNext, *bbSaveAs, *bbPrintKD, *bbPrintFH, *bbExit;
    QMenu *AddMenu, *bbAdd2, *IntroduceMenu, *DeleteMenu, *QueryMenu, *ExportMenu, *PrintKDMenu, *PrintFHMenu;
    QMenu *bbSubItemKD, *bbPrintEditKD, *bbSubItemFH, *bbPrintEditFH;
    QAction *bbAdd1, *bbAddrPaster1, *bbAddrPaster2, *bbAddrPaster3, *dxBarLargeButton2;
    QAction *bbIntroduce1, *bbIntroduce2;
    QAction *bbDel1, *bbDel2, *dxBarLargeButton3, *bbDelAll;
    QAction *bbFind1, *bbFind2;
    QAction *bbExport1, *bbExport2;
    QAction *bbIsPrintPreview, *dxBarLargeButton4, *dxBarLargeButton1;
    // Grid pop-up menu
    QMenu *PopupMenu1, *miSetField;
    QAction *save, *reset, *miFrozenCols, *miFilter;
    QAction *bbInsertProduct, *bbGetProductID, *N10, *bbPostage, *N6, *N1;
    // Actions without a button
    QAction *bbGet, *ChooesAll, *bbTheSame, *bbStartCJ, *bbStopCj, *bbOpenHtmlFile, *bbP;

    // Condition panel
    QSplitter *cxSplitter1;
    QWidget *Panel1;
    QCheckBox *CheckBox1;
    QDateEdit *RzDateTimeEdit1, *RzDateTimeEdit2;
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5;
    QComboBox *RzComboBox1, *RzComboBox3;
    // Province, seller and batch: filled when first dropped down.
    DemandCombo *RzComboBox2, *RzComboBox5, *RzComboBox6;

    // Pages
    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
    DataGrid *DBGrid1;
    QCheckBox *CheckBoxAll;
    RadioGroup *RadioGroup1, *RadioGroup2, *RadioGroup3;
    QPushButton *SpeedButton2, *SpeedButton3;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel[6];
    QProgressBar *FProgressBar = nullptr;

    ListQuery *AdoItem;
    Query *ADOQuery1;
    QTimer *Timer3;

    // Methods other parts of the window call
    void FormShow();
    void FormActivate();
    void AutoPrintAfterCollect();
    void RequeryOrders(bool untickAll);
    void ApplyPermissions(bool editing);
    // False when the user's rights forbid the command: it is greyed then, and
    // its handler refuses it however it is reached (button, key, menu, code).
    bool Permitted(QAction *command) const;
    void BuildQuickQuery();
    OrderQueryPanel queryPanel() const;
    QString PrintStateFilter() const;
    void RememberFilters(bool write);
    void FillFilterLists();
    void FillEditPickLists();
    void SetDetailReadOnly(bool readOnly);
    void ShowProgressBar(int max, int width = 200);
    void HideProgressBar();
    QString NewExternalOrderNO();
    // The state numbers of lines without one, as 刷新 gives them; also after an
    // import, a paste and a collection run, before their lines are shown;
    // `among` narrows the lines looked at (the run's lines after a collection).
    void AssignOrderStateNumbers(const QString &among = {});
    void AssignListNumbers();
    void LoadGridLayout();
    void SaveGridLayout();
    void setExtraWhere(const QString &where) { FExtraWhere = where; }

    // Commands
    void bbRefreshClick();
    void bbFind1Click();
    void bbFind2Click();
    void RadioGroup1Click();
    void bbAdd1Click();
    void bbEditClick();
    void bbSaveClick();
    void bbCancelClick();
    void bbDel1Click();
    void bbDel2Click();
    void bbGetExecute();
    void CheckBoxAllClick();
    void ChooesAllExecute();
    void bbTheSameExecute();
    void bbDelAllClick();
    void dxBarLargeButton3Click();
    void N1Click();
    void N6Click();
    void resetClick();
    void miFrozenColsClick();
    void miFilterClick();
    // Imports, address pastes and the template export (OrderImports.cpp)
    void bbIntroduce1Click();
    void bbIntroduce2Click();
    void bbAddrPaster1Click();
    void dxBarLargeButton2Click();
    void bbExport2Click();
    void RzDBEdit7Select();   // province chosen in the detail tab
    void RzDBEdit8Select();   // city chosen

    // Waybills and packing lists (OrderPrint.cpp)
    QString ExpressTemplate, InvoiceTemplate;
    int CollectTickedOrderIDs();
    void bbPrintKDClick();
    void bbPrintFHClick();
    void PrintWaybillsByExpress(bool ask);
    void BuildTemplateMenus();
    enum TemplateKind { WaybillTemplate = 1, PackingListTemplate = 2 };
    // Opens the designer on a template of the kind's folder.
    void EditPrintTemplate(TemplateKind kind, const QString &name);
    void EditExpressTemplateClick(const QString &name);
    void EditInvoiceTemplateClick(const QString &name);
    QString ChooseWaybillTemplate(const QString &express, bool ask);
    void dxBarLargeButton1Click();
    void bbIsPrintPreviewClick();
    // Where a run prints; unset: the printer the user picks.
    std::function<std::unique_ptr<WaybillPrinter>(PrintRun::Kind)> makePrinter;
    // The number dialog of a waybill print; unset: the dialog.
    WaybillNumbers::AskRound askNumbers;

    // Collection from the web-shop tab (OrderCollect.cpp)
    WebShopTab *WebShop = nullptr;
    void ToggleCollectUI(bool running);
    void RzPageControl1Change();
    void CompleteCollectedOrders(bool api);
    void ReportNoFlaggedOrders();
    void SpeedButton3Click();
    static QString RecomputeMoneySql(const Dialect &dialect);
    // The open-API tab, the memo page and "同步" (OrderApi.cpp)
    OrderApiCollect *ApiCollect = nullptr;
    SellerMemoPage *MemoPage = nullptr;
    QPlainTextEdit *RzDBMemo2 = nullptr;
    bool FApiMode = false;   // the running collection is the open-API tab's
    void SpeedButton2Click();
    // The account form, owned by this window; one at a time.
    void OpenAccountForm();
    // Hooks of the product-linking and express-choice work; empty until set.
    std::function<void(bool api)> LinkCollectedProducts;
    std::function<void()> ChooseExpressAndPostage;
    // Express company, postage and profit of the listed lines, or of the lines
    // the last collection run met (OrderPostage.cpp).
    void RunExpressChoice(bool collected);
    void bbPostageClick();

    // Linking lines to products (OrderProductLink.cpp): by title, by merchant
    // code, on `query`'s rows or (ownQuery) on the lines of the last collection run.
    void LinkOrderProducts(Query &query, bool ownQuery, bool skipVariant);
    void LinkProductsByCode(Query &query, bool ownQuery);
    // Adds the listed titles that have no product yet; true when one was added.
    bool InsertNewProducts();
    void bbInsertProductClick();
    void bbGetProductIDClick();
    void N10Click();

    // Test seams for the two dialogs of the bulk commands: return false for cancel.
    std::function<bool(QDate &)> chooseDate;
    std::function<bool(QString &)> chooseUser;
    // Test seams of the import and paste commands: the file dialog and the
    // modal run of a dialog (returns its result).
    std::function<QString(const QString &caption, const QString &filter)> chooseImportFile;
    std::function<int(QDialog &)> showModal;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildPopupMenu();
    void buildQueryPanel();
    QWidget *buildListPage();
    QWidget *buildDetailPage();
    void buildStatusBar();
    void buildWebShop();
    void wireProductLinks();
    void buildApiTab();
    QPointer<QWidget> m_accountForm;
    void wireDataSet();
    void run(const std::function<void()> &handler);
    QAction *command(QAction *action, const char *name, const QKeySequence &key = {});
    void later(QAction *action);   // a command whose work comes with a later version
    void prepareFields();
    void AdoItemAfterOpen();
    void DataSource1DataChange();
    void setSelectAll(bool checked);   // without running the select-all command
    void wireFieldHandlers();
    void composeAddress(const QString &typedField, const QString &typedText);
    void fillList(QComboBox *box, const QString &sql);
    bool dateRangeValid();
    void execInTransaction(const QStringList &statements);
    PrintRun::Outcome printRun(PrintRun::Kind kind, QAction *command);
    void showRunLines(const QString &printWhere);
    void checkTemplateItem(QMenu *menu, const QString &name);

    void governCommands();
    QString FRights;
    QHash<QAction *, OrderRight> m_rightOf;   // the right each governed command needs
    QString FListSQL, FListWhere, FExtraWhere;
    QString m_shownWhere;   // condition of the list shown, which select-all ticks
    QString TickedIds;
    bool FManyOrders = false;
    bool FInSelectAll = false;
    bool m_shown = false;
    ActivationWatch *m_activation;
    bool m_readOnlyForever = false;
    bool m_columnsArranged = false;
    QSet<QAction *> m_later;
    QList<FieldBinding *> m_bindings;
    QLineEdit *m_sellerEdit = nullptr, *m_buyerEdit = nullptr;
    QComboBox *m_stateBox = nullptr, *m_shengBox = nullptr, *m_shiBox = nullptr, *m_quBox = nullptr;
    QHash<QString, QComboBox *> m_pickLists;
};
