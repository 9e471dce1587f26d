#pragma once
#include "platform/db/MemTable.h"
#include "foundation/ListRights.h"
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"
#include "reports/ReportSql.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class ActivationWatch;
class DataGrid;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// "报表": runs the reports the user's roles grant through their condition panel,
// then sorts, narrows, prints and exports the result.
class TfrmReport : public QWidget {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 301;
    explicit TfrmReport(QWidget *parent = nullptr);
    ~TfrmReport() override;

    void LoadReportTree(int parentId, int depth, QTreeWidgetItem *parentNode);
    void TreeView1Change();
    void BuildConditionPanel();
    // The statement of the current panel; empty with the reason shown when it cannot be made.
    QString BuildReportSQL();
    void bbFindClick();
    // The tree read again: reports added, or granted, since the window opened.
    void bbRefreshClick();
    void bbPrintClick();
    void bbPrintSetupClick();
    void bbSaveAsClick();
    void bbIsPrintPreviewClick();
    void FormActivate();

    // The condition control named by a KJName, nullptr when none.
    QWidget *conditionControl(const QString &name) const;
    QString statusText(int panel) const;

    QTreeWidget *TreeView1 = nullptr;
    QGroupBox *Panel2 = nullptr;
    QWidget *Panel100 = nullptr;
    QLabel *Panel8 = nullptr;
    DataGrid *DBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *bbFind = nullptr;
    QAction *bbSaveAs = nullptr;
    QAction *bbPrints = nullptr;   // the tool bar's "打印" with its drop-down
    QAction *bbPrint = nullptr;
    QAction *bbPrintSetup = nullptr;
    QAction *bbIsPrintPreview = nullptr;
    Query ADOQuery;
    std::unique_ptr<MemTable> FConditionData;
    int FReportId = 0;
    QString FReportName, FFrontSQL, FLastSQL, FReportSQL;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct ConditionRow {
        int kind = 0;
        QString name, cs, operSign;
        bool isNum = false;
        QPointer<QWidget> control;
    };
    void syncConditionData();
    // The conditions as the panel holds them, each with its control in `controls`.
    QList<ReportSql::Condition> conditions(QList<QWidget *> *controls = nullptr) const;
    // A range of two date conditions ending before it starts: told, the focus
    // on its end. True when it was.
    bool dateRangeReversed();
    // The chosen report as it is stored now: its statements and, when its
    // conditions changed, its condition panel (values typed into conditions
    // that remain are kept). False, with the tree read again, when it is gone.
    bool readStoredReport();
    QString selectedName() const;
    void selectSecondNode();
    // The chosen report's rights on the commands; none while no report is chosen.
    void applyRights();
    // The print sources and the report name are the chosen report's result and
    // conditions, for the commands on it.
    void takePrintSources();

    ReportCommands m_commands;
    ReportRunner m_runner;
    QList<ConditionRow> m_rows;
    QString m_conditionsRead;   // the condition rows the panel was built from
    QLabel *m_status[4] = {};
    ActivationWatch *m_activation;
};
