/*
 * Builds a titled box with one radio button per item. All the buttons sit in one exclusive
 * QButtonGroup, and each button's id is its item index, so the group's checked id and the clicked
 * signal both speak in item indexes. The grid fills each column from top to bottom before it
 * starts the next column.
 */
#include "platform/widgets/RadioGroup.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(title, parent)
    , m_group(new QButtonGroup(this))
    , m_items(items)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(2);
    // This is the number of rows per column, rounded up, with the column count taken as at least
    // 1. For example, 5 items in 2 columns give (5+2-1)/2 = 3 rows, so items 0–2 fill column 0 and
    // items 3–4 fill column 1.
    const int perColumn = (int(items.size()) + qMax(1, columns) - 1) / qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i));
        m_group->addButton(b, i);
        // Item i goes to row i % perColumn and column i / perColumn.
        grid->addWidget(b, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : i);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted for that one step. Afterwards no button is checked, and itemIndex returns -1.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

int RadioGroup::count() const
{
    return int(m_items.size());
}
