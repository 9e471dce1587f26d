#pragma once
#include "foundation/forms/Base1.h"

class QTreeWidget;

// "基础资料设定": the lookup dictionary T_System. The tree lists the lists
// (the entries of "基础类型"); the grid shows and edits the entries of the
// selected list. An entry lands in the list selected when it is posted.
class TfrmBaseInfo : public TfrmBase1 {
    Q_OBJECT
public:
    explicit TfrmBaseInfo(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;

    void FormShow() override;
    void AdoItemAfterOpen() override;
    void TreeView1Change();

    // Text of the selected node: a list name, or the root's caption.
    QString selectedText() const;
    bool listSelected() const;   // a list node, not the root

private:
    void fillTree();
    void applyListFilter();
};
