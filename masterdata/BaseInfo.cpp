#include "masterdata/BaseInfo.h"
#include "platform/widgets/DataGrid.h"
#include <QSplitter>
#include <QStyle>

TfrmBaseInfo::TfrmBaseInfo(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("基础资料设定"));
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    Splitter1->insertWidget(0, TreeView1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setSizes({180, 600});

    AdoItem->setSql(QStringLiteral("SELECT *\nFROM T_System\nOrder by SystemNO"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("SystemNO"), QStringLiteral("项目编号"), 12);
    setFieldDisplay(QStringLiteral("SystemName"), QStringLiteral("项目名称"), 30);
    setFieldDisplay(QStringLiteral("SystemType"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 20);

    // New and changed entries belong to the list selected when they are posted;
    // a change made while the root is selected leaves the entry in its list.
    AdoItem->beforePost = [this](DataSet &ds) {
        if (listSelected())
            ds.fieldByName(QStringLiteral("SystemType")).setValue(selectedText());
    };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
}

void TfrmBaseInfo::FormShow()
{
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("设置基础资料")});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    for (const QString &list : lookupNames(QStringLiteral("基础类型"), QStringLiteral("SystemName")))
        (new QTreeWidgetItem(root, {list}))->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    TreeView1->expandAll();
    // Without any list the root stays selected: nothing to show, nothing to add.
    TreeView1->setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
    TfrmBase1::FormShow();
}

void TfrmBaseInfo::applyListFilter()
{
    DBGrid1->setBaseFilter([list = selectedText()](const DataSet &ds) {
        return ds.fieldByName(QStringLiteral("SystemType")).asString().compare(list, Qt::CaseInsensitive) == 0;
    });
}

void TfrmBaseInfo::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    applyListFilter();
    DataSource1DataChange();
}

void TfrmBaseInfo::TreeView1Change()
{
    if (!AdoItem->isActive() || selectedText().isEmpty())
        return;
    // A list node: as far as the user's rights reach; the root: for reading.
    const bool mayAdd = listSelected() && RightGranted(FRights, 1);
    bbAdd->setEnabled(mayAdd);
    DBGrid1->setReadOnly(!mayAdd);
    DBGrid1->setAppendAllowed(mayAdd);
    if (listSelected())
        applyListFilter();
    DataSource1DataChange();
}
