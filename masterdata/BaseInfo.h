#pragma once
#include "foundation/forms/Base1.h"
#include <QTreeWidget>

// "基础资料设定": the lookup dictionary T_System. The tree lists the lists
// (the entries of "基础类型"); the grid shows and edits the entries of the
// selected list. An entry lands in the list selected when it is posted.
class TfrmBaseInfo : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 501;
    explicit TfrmBaseInfo(QWidget *parent = nullptr);

    QTreeWidget *TreeView1;

    void FormShow() override;
    void AdoItemAfterOpen() override;
    void TreeView1Change();

    // Text of the selected node: a list name, or the root's caption.
    QString selectedText() const { return TreeView1->currentItem() ? TreeView1->currentItem()->text(0) : QString(); }
    // A list node, not the root.
    bool listSelected() const { return TreeView1->currentItem() && TreeView1->currentItem()->parent(); }

private:
    void applyListFilter();
};
