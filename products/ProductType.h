#pragma once
#include <QWidget>

class ActivationWatch;
class DataSet;
class ListToolBar;
class Query;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// "产品类别": the tree of product types; one type at a time is added under the
// selected node, renamed or deleted (its products and direct sub-types move to
// a type the user picks).
class TfrmProductType : public QWidget {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 521;
    explicit TfrmProductType(QWidget *parent = nullptr);
    ~TfrmProductType() override;

    int Tag = ModuleNO;
    QString FTypeId = QStringLiteral("0");
    QString FRights;
    ListToolBar *dxBarManager1;
    QAction *bbAdd, *bbEdit, *bbDel, *bbSave, *bbCancel, *bbRefresh, *bbExit;
    QTreeWidget *TreeView1;
    QLineEdit *edTypeNO, *edTypeName;
    QPlainTextEdit *edMemo;
    Query *AdoItem;

    QString Caption() const { return windowTitle(); }
    void BuildTree();
    void TreeView1Change(QTreeWidgetItem *node);
    void UpdateButtons(bool editing);
    void FormShow();
    void FormActivate();
    void bbAddClick();
    void bbEditClick();
    void bbDelClick();
    void bbSaveClick();
    void bbCancelClick();
    void bbRefreshClick();

    // True when a type number holds only ASCII letters and digits.
    static bool IsTypeNumber(const QString &text);
    // The rights string takes away the operation at `position` (1 新增/修改,
    // 2 删除): here only a "0" takes away, a missing character grants.
    bool Denied(int position) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refuse(const QString &text, QWidget *focus);
    void commitEdits();
    void saveRow();
    QTreeWidgetItem *m_root = nullptr;
    bool m_shown = false;
    ActivationWatch *m_activation;
};
