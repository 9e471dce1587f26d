#pragma once
#include "admin/AdminRights.h"
#include <QWidget>

class DataGrid;
class ListToolBar;
class QAction;
class QLabel;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

// What the role and the user-rights windows share: a tree on the left, the
// rights rows of the chosen tree node in a batch-edited grid, the commands
// save, cancel, refresh and exit, and the question on closing with changes.
// Every write of the rows is refused, and nothing written, when it would
// leave no administrator.
class RightsForm : public QWidget {
    Q_OBJECT
public:
    int Tag = 0;
    QString Caption() const { return windowTitle(); }

    ListToolBar *dxBarManager1;
    QAction *bbSave, *bbCancel, *bbRefresh, *bbExit;
    QTreeWidget *TreeView1;
    DataGrid *DBGrid1;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel0;
    AdminRights::CheckedQuery AdoListData;

    virtual void FormShow() = 0;
    virtual void bbRefreshClick() = 0;
    virtual void bbSaveClick();
    virtual void bbCancelClick();
    void bbExitClick() { close(); }
    // Dirty: rows changed and not written.
    virtual void UpdateButtons(bool dirty);
    void FormClose(QCloseEvent *event);

    ~RightsForm() override;

protected:
    RightsForm(int tag, QWidget *parent);
    // The grid reads the rows and the window's lookups while it lives: a
    // window's destructor lets it go before its own queries go.
    void releaseGrid();
    // The commands before save, cancel, refresh and exit.
    virtual void addCommands() {}
    // Writes the pending rows in one transaction (kept pending when refused).
    void writeRows();
    void showCount();
    bool isDirty() const;
    // Runs a handler of a widget signal: errors reach the user.
    void run(const std::function<void()> &handler);
    void setCentral(QWidget *right);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QTreeWidgetItem *m_root = nullptr;

private:
    bool m_shown = false;
};
