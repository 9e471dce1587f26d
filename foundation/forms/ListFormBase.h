#pragma once
#include "foundation/GridLayout.h"
#include "foundation/ListRights.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/SaveOnClose.h"
#include "platform/db/Query.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class DataGrid;
class CriteriaBar;
class ActivationWatch;
class QCheckBox;
class QDateEdit;
class QAction;
class QLabel;
class QMenu;
class ListToolBar;
class QSplitter;
class QStatusBar;
class QVBoxLayout;
class TfrmFindRecord;

// The query of a list window. Applies the window's field presentation as soon
// as the fields exist, so the grid builds its columns with the labels, widths
// and hidden fields the window asked for.
class ListQuery : public Query {
    Q_OBJECT
public:
    using Query::Query;
    std::function<void()> onFieldsDefined;
    // What else changes with a row as it is written, in the same transaction (a
    // deleted user's role rows): its status, and the values it was read with
    // (data-field order) and holds now.
    std::function<void(UpdateStatus status, const QVector<QVariant> &original, const QVector<QVariant> &values)> alsoWrite;

protected:
    void doOpen() override;
    void writeRow(Row &row) override;
};

// What the three list windows share: toolbar, grid, status bar, the grid's
// pop-up menu with the per-user layout, record search, export, printing, the
// print-preview flag, showing, activation and the one reopen of the list. A
// window states its differences by overriding the handlers below (a handler
// that wants the base behaviour calls it, e.g. TfrmBase1::FormShow()) and the
// listSql() hook; the components carry the names the windows use.
class ListFormBase : public QWidget {
    Q_OBJECT
public:
    ~ListFormBase() override;

    int Tag = 0;                          // module number: the rights are looked up with it
    bool RowSelect = false;               // the grid works by rows, not cells (freezing asks for a count)
    QString Caption() const { return windowTitle(); }   // module name, report name, layout key
    QString Rights() const { return FRights; }

    // Components
    ListToolBar *dxBarManager1 = nullptr;
    QAction *bbAdd = nullptr, *bbEdit = nullptr, *bbDel = nullptr, *bbSave = nullptr, *bbCancel = nullptr;
    QAction *bbRefresh = nullptr, *bbFind = nullptr, *bbFirst = nullptr, *bbPrior = nullptr, *bbNext = nullptr,
            *bbLast = nullptr, *bbSaveAs = nullptr, *bbPrints = nullptr, *bbExit = nullptr;
    QMenu *PrintMenu = nullptr;
    QAction *bbIsPrintPreview = nullptr, *bbPrintSetup = nullptr, *bbPrint = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;       // record count
    QLabel *StatusPanel1 = nullptr;       // shortcut hints
    QWidget *Panel1 = nullptr;            // room for a window's own controls
    QSplitter *Splitter1 = nullptr;
    DataGrid *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr, *miSetField = nullptr;
    QAction *save = nullptr, *reset = nullptr, *N3 = nullptr, *miFrozenCols = nullptr, *miFilter = nullptr;
    ListQuery *AdoItem = nullptr;
    Query *ADOQuery1 = nullptr;           // spare query for a window's lookups
    TfrmFindRecord *frmFindRecord = nullptr;

    // Field presentation stated once by a window; applied whenever the query opens.
    void setFieldDisplay(const QString &field, const QString &label, int displayWidth = 0, bool visible = true,
                         const QString &displayFormat = {});

    // The window's SQL built from its criteria, asked at showing and by "查询"
    // (which then rereads the list instead of opening the record search). Empty:
    // the query keeps its SQL, and "查询" searches the records.
    virtual QString listSql() const { return {}; }

    // Methods
    // Reruns the query: with the window's global SQL override (Base1SQL, FBase1SQL,
    // Base1PageSQL) when one is set, else with the query's current SQL.
    virtual void RefreshData();
    virtual void UpdateButtons(bool editing);
    void LoadGridLayout();
    void SaveGridLayout();
    void EraseGridLayout();
    void BuildColumnMenu();
    // The column menu showed or hid a column (the grid has already done it).
    virtual void ColumnMenuItemClick(int column, bool shown);

    // The print sources and the report name are this window's list. Activation
    // sets them, and so does every command on the list (print, print setup,
    // save as): a window opened from this one's button and closed again leaves
    // them set to its own list.
    void TakePrintSources();

    // Handlers
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormClose(QCloseEvent *event) = 0;
    virtual void AdoItemAfterOpen();
    virtual void bbRefreshClick();
    virtual void bbFindClick();
    virtual void bbFirstClick();
    virtual void bbPriorClick();
    virtual void bbNextClick();
    virtual void bbLastClick();
    virtual void bbSaveAsClick();
    virtual void bbPrintClick();
    virtual void bbPrintSetupClick();
    virtual void bbIsPrintPreviewClick();
    virtual void bbExitClick();
    virtual void DataSource1DataChange();
    virtual void DBGrid1TitleClick(int column);
    virtual void resetClick();
    virtual void saveClick();
    virtual void miFrozenColsClick();
    virtual void miFilterClick();

protected:
    // `sqlOverride` is the global SQL override of the window's kind; `moduleNO` its Tag.
    ListFormBase(ListKind kind, QString &sqlOverride, int moduleNO, QWidget *parent);
    ListFormBase(ListKind kind, QWidget *parent);   // an override of its own

    // Criteria across the top of the window, above the grid area.
    CriteriaBar *addCriteriaBar();
    // The footer "合计" under `captionField`, and sums under the amount columns
    // (drawn in money green with their footers) and the quantity columns.
    void showFooterSums(const QString &captionField, const QStringList &moneyFields,
                        const QStringList &quantityFields = {});
    // The names of a lookup-dictionary list in T_System, in the order given.
    QStringList lookupNames(const QString &listName, const QString &orderBy = QStringLiteral("SystemNO"));
    // Typed into a cell with a pick list: a whole number n from 1 to the number
    // of entries means the n-th entry; anything else stands as typed.
    static QString pickListEntry(const QString &typed, const QStringList &items);

    // The date range among the criteria: 查询 refuses it when it ends before it
    // starts. `use` (may be null) says whether the range counts.
    void setDateRange(QDateEdit *from, QDateEdit *to, const QString &name = {}, QCheckBox *use = nullptr);
    // True when the range was refused (the clerk has been told).
    bool dateRangeRefused();

    // A window's own panel across the top (criteria), above the grid area.
    void addTopPanel(QWidget *panel);
    // Replaces the grid area (the splitter with the grid and Panel1).
    void setCentralArea(QWidget *area);
    // Runs a handler from a widget signal: errors go to the error display.
    void run(const std::function<void()> &handler);

    ListCommands commands() const;
    void applyCommands(const ListCommands &c);
    GridColumns gridColumns() const;
    void applyGridColumns(const GridColumns &columns);
    void setFrozen(int count);
    void writeLog(const QString &operation);
    void cancelRow();   // the row being typed, if any

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QString FRights;
    ListKind m_kind;
    QString *m_sqlOverride;

private:
    struct FieldDisplay {
        QString field, label, format;
        int width = 0;
        bool visible = true;
    };
    void buildToolBar();
    void buildGridMenu();
    void applyFieldDisplays();

    QVBoxLayout *m_layout;
    QWidget *m_central = nullptr;
    QList<FieldDisplay> m_fieldDisplays;
    QPoint m_menuPoint;                   // where the grid menu was last opened
    bool m_menuByUser = false;
    ActivationWatch *m_activation;
    QString m_ownSqlOverride;
    QPointer<QDateEdit> m_rangeFrom, m_rangeTo;
    QPointer<QCheckBox> m_rangeUse;
    QString m_rangeName;
};

// Registers a list window behind its menu command under the module number that
// the window states once, as `static constexpr int ModuleNO = 501;` handed to its
// base's constructor:
//   registerListWindow<TfrmBaseInfo>();
// A window whose rights number differs from its menu item's names the item:
//   registerListWindow<TfrmProviders>(512);
template <class Window> void registerListWindow(int menuTag = Window::ModuleNO)
{
    ModuleRegistry::registerMdiChild(menuTag, [] { return new Window; }, Window::ModuleNO);
}
