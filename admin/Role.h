#pragma once
#include "admin/RightsForm.h"
#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabBar;

// "编辑角色": the name of a new or renamed role.
class TfrmEditRole : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditRole(DataSet *roles, QWidget *parent = nullptr);
    QLineEdit *DBEdit1;
    QPushButton *Btn_Apply;
    QPushButton *btnCancel;
    void Btn_ApplyClick();
};

// "角色管理": the roles and, per role, the modules it enables and the
// operations it allows, main module by main module (tabs), report rights on
// the tab "报表查询".
class TfrmRole : public RightsForm {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 102;
    explicit TfrmRole(QWidget *parent = nullptr);
    ~TfrmRole() override { releaseGrid(); }

    QAction *bbAdd, *bbEdit, *bbDel;
    QTabBar *TabSet1;
    QListWidget *CheckListBox1;
    QMenu *PopupMenu1;
    QAction *SelectAll, *DeleteAll;
    QMenu *PopupMenu2;
    QAction *N1, *N2;
    Query ADORole, ADOModule, ADOReport, ADORoleSign;
    int FMainID = 0;
    QString FRights;

    // Shows the role dialog modally; tests answer it.
    std::function<int(TfrmEditRole &)> runEditDialog;

    void FormShow() override;
    void bbAddClick();
    void bbEditClick();
    void bbDelClick();
    void bbSaveClick() override;
    void bbCancelClick() override;
    void bbRefreshClick() override;
    void TreeView1Change();
    void TabSet1Change(int index);
    // Both tree menu items: grant (1) or revoke (0) every right of the role.
    void SelectAllClick(int tag);
    // Both grid menu items: enable (1) or disable (0) the shown modules.
    void N1Click(int tag);
    void CheckListBox1ClickCheck(int index);
    void AdoListDataIsBrowseChange();
    void UpdateButtons(bool dirty) override;

    void RefreshData();
    void FillModuleTabs();
    void FillRoleTree();
    void FillOperationList(const QString &operation, const QString &popedom);
    void SyncRoleModules();
    int GetModuleNO(const QString &moduleName);
    int NextRoleID();
    // The main module of a tab: 88 for the report tab.
    int MainIDOfTab(int index);
    int currentRoleID() const { return m_roleId; }

protected:
    void addCommands() override;

private:
    void setRowFilter();
    void refreshList();   // the operation list of the current row
    void setBrowseOfShownRows(bool browse);
    QTreeWidgetItem *selectedRoleNode() const;
    int m_roleId = 0;
    bool m_listClick = false;
    bool m_filling = false;
};
