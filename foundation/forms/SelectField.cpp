/*
 * A dialog of two lists that moves field names between the source list and the chosen list: the
 * selection, everything, or a double-clicked selection. Every change to the lists goes through
 * setFieldNames, moveSelected or moveAll, each ending in updateButtons, so an arrow is enabled
 * only while its source list has items. result() joins the chosen names in their list order.
 */
#include "foundation/forms/SelectField.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelectField::TfrmSelectField(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("选取打印字段"));
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    SrcList = new QListWidget(this);
    DstList = new QListWidget(this);
    // Extended selection lets several fields move in one click.
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *moves = new QVBoxLayout;
    IncludeBtn = new QPushButton(QStringLiteral(">"), this);
    IncAllBtn = new QPushButton(QStringLiteral(">>"), this);
    ExcludeBtn = new QPushButton(QStringLiteral("<"), this);
    ExAllBtn = new QPushButton(QStringLiteral("<<"), this);
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    lists->addWidget(SrcList);
    lists->addLayout(moves);
    lists->addWidget(DstList);
    layout->addLayout(lists);
    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(IncludeBtn, &QPushButton::clicked, this, [this] { moveSelected(SrcList, DstList); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { moveSelected(DstList, SrcList); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { moveAll(SrcList, DstList); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { moveAll(DstList, SrcList); });
    // A double-click moves the whole current selection, not just the clicked item.
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(SrcList, DstList); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(DstList, SrcList); });
    updateButtons();
}

void TfrmSelectField::setFieldNames(const QStringList &names)
{
    // Both lists are emptied, so a new set of names starts with nothing chosen.
    SrcList->clear();
    DstList->clear();
    SrcList->addItems(names);
    updateButtons();
}

QString TfrmSelectField::result() const
{
    QStringList names;
    for (int i = 0; i < DstList->count(); ++i)
        names.append(DstList->item(i)->text());
    // Example: chosen A then B gives "A+Space(50)+B"; a single name comes back alone, and none
    // gives an empty string.
    return names.join(QStringLiteral("+Space(50)+"));
}

void TfrmSelectField::moveSelected(QListWidget *from, QListWidget *to)
{
    if (from->count() == 0)
        return;
    // The row of the first selected item, kept so the selection stays near the same place after
    // the move; -1 when nothing is selected.
    int position = -1;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected()) {
            position = i;
            break;
        }
    // Taken from the last to the first, as the old dialog did.
    for (int i = from->count() - 1; i >= 0; --i)
        if (from->item(i)->isSelected())
            to->addItem(from->takeItem(i));
    from->setFocus();
    from->clearSelection();
    if (from->count() > 0) {
        // Example: five items with rows 3 and 4 selected leave three, so position 3 is clamped to
        // row 2; with nothing selected, position -1 gives row 0.
        const int select = position < 0 ? 0 : qMin(position, from->count() - 1);
        from->setCurrentRow(select);
        from->item(select)->setSelected(true);
    }
    updateButtons();
}

void TfrmSelectField::moveAll(QListWidget *from, QListWidget *to)
{
    // Always taking row 0 keeps the items' order, appended after what the target list already
    // holds.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    updateButtons();
}

void TfrmSelectField::updateButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}
