#include "masterdata/BaseInfo.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>

namespace {
const QString RootCaption = QStringLiteral("设置基础资料");
const QString ListOfLists = QStringLiteral("基础类型");
} // namespace

TfrmBaseInfo::TfrmBaseInfo(QWidget *parent)
    : TfrmBase1(parent)
{
    Tag = 501;
    setWindowTitle(QStringLiteral("基础资料设定"));

    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    Splitter1->insertWidget(0, TreeView1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 600});

    AdoItem->setSql(QStringLiteral("SELECT *\nFROM T_System\nOrder by SystemNO"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("SystemNO"), QStringLiteral("项目编号"), 12);
    setFieldDisplay(QStringLiteral("SystemName"), QStringLiteral("项目名称"), 30);
    setFieldDisplay(QStringLiteral("SystemType"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 20);

    // New and changed entries belong to the list selected when they are posted.
    AdoItem->beforePost = [this](DataSet &ds) {
        if (TreeView1->currentItem())
            ds.fieldByName(QStringLiteral("SystemType")).setValue(selectedText());
    };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
}

QString TfrmBaseInfo::selectedText() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    return item ? item->text(0) : QString();
}

bool TfrmBaseInfo::listSelected() const
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    return item && item->parent();
}

void TfrmBaseInfo::fillTree()
{
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {RootCaption});
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    ADOQuery1->close();
    ADOQuery1->setSql(QStringLiteral("SELECT SystemName FROM T_System WHERE SystemType =") + Sql::quote(ListOfLists)
                      + QStringLiteral(" Order by SystemName"));
    ADOQuery1->open();
    for (ADOQuery1->first(); !ADOQuery1->eof(); ADOQuery1->next()) {
        auto *item = new QTreeWidgetItem(root, {ADOQuery1->fieldByName(QStringLiteral("SystemName")).asString()});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    ADOQuery1->close();
    TreeView1->expandAll();
    // Without any list the root stays selected: nothing to show, nothing to add.
    TreeView1->setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
}

void TfrmBaseInfo::FormShow()
{
    fillTree();
    TfrmBase1::FormShow();
}

void TfrmBaseInfo::applyListFilter()
{
    const QString list = selectedText();
    DBGrid1->setBaseFilter([list](const DataSet &ds) {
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
    if (listSelected()) {
        // Only as far as the user's rights reach.
        const bool mayAdd = RightGranted(FRights, 1);
        bbAdd->setEnabled(mayAdd);
        DBGrid1->setReadOnly(!mayAdd);
        DBGrid1->setAppendAllowed(mayAdd);
        applyListFilter();
    } else {
        bbAdd->setEnabled(false);
        DBGrid1->setReadOnly(true);
        DBGrid1->setAppendAllowed(false);
    }
    DataSource1DataChange();
}
