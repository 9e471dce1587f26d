#include "foundation/forms/CriteriaBar.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/EnterMovesFocus.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

CriteriaBar::CriteriaBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->addStretch();
    EnterMovesFocus::install(this);
}

void CriteriaBar::addLabelled(const QString &label, QWidget *control)
{
    // Before the closing stretch: the controls keep to the left.
    const int at = m_row->count() - 1;
    if (!label.isEmpty())
        m_row->insertWidget(at, new QLabel(label));
    m_row->insertWidget(m_row->count() - 1, control);
}

QDateEdit *CriteriaBar::addDate(const QString &label)
{
    auto *d = new QDateEdit;
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return add(label, d);
}

DemandCombo *CriteriaBar::addCombo(const QString &label, bool editable)
{
    auto *box = new DemandCombo;
    box->setEditable(editable);
    box->setMinimumWidth(120);
    return add(label, box);
}

QLineEdit *CriteriaBar::addEdit(const QString &label)
{
    return add(label, new QLineEdit);
}
