#pragma once
#include <QHash>
#include "platform/db/Query.h"
#include "reports/ReportRunner.h"
#include <QWidget>
#include <functional>
#include <memory>

class DataGrid;
class QAction;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomClass;

// "编辑报表": the tree of report groups and reports, the front and last SQL of
// the open report, its condition controls placed with the mouse, and the
// export and import of all designs.
class TfrmReportEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 201;
    explicit TfrmReportEdit(QWidget *parent = nullptr);
    ~TfrmReportEdit() override;

    // Asked of the user; tests answer in their place.
    std::function<QString(const QString &prompt)> askName;   // empty: nothing
    std::function<bool()> chooseKind;                         // sets ChosenKind
    std::function<QString()> chooseExportFile;
    std::function<QString()> chooseImportFile;

    void LoadReportTree(int parentId, int depth, QTreeWidgetItem *parentNode);
    // The new node's ID (selected in the tree), 0 when nothing was added.
    int AddTreeItem(int fatherId, const QString &prompt);
    void BuildDesignSurface();
    void RecreateScrollBox();
    void LocateControlRow(QWidget *sender);
    void OpenReport(int id);

    void TreeView1Change();
    void TreeView1DblClick(QTreeWidgetItem *item);
    void TreeView1Edited(QTreeWidgetItem *item);
    void AddGroup1Click();
    void NewRExecute();
    void ReRExecute();
    void DelRExecute();
    void AddCExecute();
    void RemoveCExecute();
    void SaveExecute();
    void UndelBtnExecute();
    void dxBarLargeButton4Click();   // export
    void dxBarLargeButton5Click();   // import

    QTreeWidget *TreeView1 = nullptr;
    DataGrid *DBGridEh1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPlainTextEdit *Memo2 = nullptr;
    QWidget *Panel1 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *surface() const { return m_surface; }
    TCustomClass *customClass() const { return FCustom.get(); }
    Query ADOQuery1;
    int FCurrentReportId = 0;
    int FSelectedNodeId = 0;
    QMenu *PopupMenu1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static QString placeText(const QWidget *control);
    // Places, attributes and statements of the open report, written together.
    void saveReport();
    // What 保存 tells: what was saved and who may run the report.
    QString savedText() const;
    void rememberSaved();
    bool hasPendingChanges() const;
    QString m_savedFrontSql, m_savedLastSql;
    QHash<QString, QString> m_savedPlaces;   // control name -> place as last read or written
    void reloadTree();
    void closeReport();
    // The open report's changes saved or dropped as the user answers; false
    // when he keeps them (Cancel).
    bool leaveOpenReport();
    void selectNode(int id);
    // The group a new report goes into: the selected group, or the selected report's.
    int selectedGroupId() const;
    QString m_openName;   // the open report's name
    void setUpGrid();
    QTreeWidgetItem *selectedNode() const;
    void TreeView1ContextPopup(const QPoint &pos);

    ReportRunner m_runner;
    std::unique_ptr<TCustomClass> FCustom;
    QWidget *m_surface = nullptr;
    bool m_loading = false;
    QAction *m_newReport = nullptr, *m_delReport = nullptr, *m_renameReport = nullptr;
    QAction *m_addGroup = nullptr, *m_delGroup = nullptr, *m_renameGroup = nullptr;
};
