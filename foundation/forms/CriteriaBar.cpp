/*
 * Builds a wrapping row of criteria controls. Each helper creates a control with its usual set-up
 * and passes it to the add template, which places it with its label in one cell of the flow layout
 * and returns it typed.
 */
#include "foundation/forms/CriteriaBar.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FlowLayout.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

CriteriaBar::CriteriaBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new FlowLayout(this))
{
    EnterMovesFocus::install(this);
}

void CriteriaBar::addLabelled(const QString &label, QWidget *control)
{
    // A label and its control stay together when the row wraps.
    auto *cell = new QWidget;
    auto *pair = new QHBoxLayout(cell);
    pair->setContentsMargins(0, 0, 0, 0);
    // An empty label adds no QLabel, so the control stands alone in its cell.
    if (!label.isEmpty())
        pair->addWidget(new QLabel(label));
    pair->addWidget(control);
    m_row->addWidget(cell);
}

QDateEdit *CriteriaBar::addDate(const QString &label)
{
    auto *d = new DateEdit;
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return add(label, d);
}

DemandCombo *CriteriaBar::addCombo(const QString &label, bool editable)
{
    auto *box = new DemandCombo;
    box->setEditable(editable);
    // The box is at least 120 pixels wide, even before it has any items.
    box->setMinimumWidth(120);
    return add(label, box);
}

QLineEdit *CriteriaBar::addEdit(const QString &label)
{
    return add(label, new QLineEdit);
}
