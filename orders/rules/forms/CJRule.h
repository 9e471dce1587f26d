#pragma once
#include "orders/rules/CJRuleStore.h"
#include "platform/db/Query.h"
#include <QWidget>
#include <functional>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// "采集规则设计": the collection rules as a tree of groups and rules, the
// settings of the rule opened by double click, and its field rows, written
// together on "保存". Also exports and imports both rule tables as an archive.
class TfrmCJRule : public QWidget {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 212;
    explicit TfrmCJRule(QWidget *parent = nullptr);

    QString FCurrentNodeId;   // ID of the node last selected
    qint64 FRuleId = 0;       // the rule opened by double click: target of saving and new field rows

    QToolBar *dxBarManager1;
    QAction *dxBarLargeButton5, *dxBarLargeButton4;   // 设计导入, 设计导出
    QAction *NewR, *ReR, *DelR, *AddRec, *DelRec, *Save, *Undel, *Exit;
    QTreeWidget *TreeView1;
    QMenu *PopupMenu1;
    QAction *NewReport, *DelReport, *RenameReport, *AddGroup1, *DelGroup1, *RenameGroup1;
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5, *RzEdit6, *RzEdit7, *RzEdit8, *RzEdit9,
        *RzEdit10, *RzEdit11, *RzEdit12;
    QComboBox *RzComboBox1;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QLabel *Panel1;
    DataGrid *DBGridEh1;
    Query ADOQuery1;

    void LoadRuleTree();
    void InsertRule(const QString &fatherId, const QString &prompt);
    void AddGroup1Click();
    void NewRExecute();
    void ReRExecute();
    void TreeView1Edited(QTreeWidgetItem *item, const QString &text);
    void DelRExecute();
    void TreeView1DblClick(QTreeWidgetItem *item);
    void UndelBtnExecute();
    void SaveExecute();
    void AddRecExecute();
    void DelRecExecute();
    void dxBarLargeButton4Click();   // export
    void dxBarLargeButton5Click();   // import
    // The context menu's entries for the node under the mouse (nullptr: no menu).
    bool prepareContextMenu(QTreeWidgetItem *item);
    QTreeWidgetItem *findNode(const QString &name) const;

    // Test seams: the open and save dialogs (empty for Cancel).
    std::function<QString(const QString &filter)> askOpenFile;
    std::function<QString(const QString &filter)> askSaveFile;

private:
    void buildToolBar();
    void buildTree();
    QWidget *buildSettings();
    void LoadRuleFields();
    // Without an opened rule the settings and the field grid take no input and show nothing.
    void setRuleOpen(bool open);
    void showSaveMarkerColumn();
    void writeFieldRows();
    void appendFieldRow(int orderId, const QString &name, bool saveM);
    QLineEdit *settingEdit(const char *column) const;
    CJRuleStore store() const;
    QString settingsText() const;
    bool hasPendingChanges() const;
    bool m_loading = false;
    bool m_toldCut = false;   // the clerk was told the tree shows part of the table
    QWidget *m_settingsBox = nullptr;
    QString m_savedSettings;   // the opened rule's settings as last read or written
    QList<std::pair<const char *, QLineEdit *>> m_textSettings;
};
