/*
 * Fills the combo from its source only on demand. setItemsSource and invalidate mark the items
 * stale, and fillNow refills them once, before a popup, a navigation key or a wheel step.
 */
#include "platform/widgets/DemandCombo.h"
#include <QKeyEvent>

void DemandCombo::setItemsSource(std::function<QStringList()> items)
{
    m_items = std::move(items);
    m_stale = true;
}

void DemandCombo::fillNow()
{
    if (!m_stale || !m_items)
        return;
    m_stale = false;
    const QString text = currentText();
    clear();
    addItems(m_items());
    // findText gives -1 when the old text is no longer an item, leaving nothing selected. An
    // editable box gets its text back.
    setCurrentIndex(findText(text));
    if (isEditable())
        setEditText(text);
}

void DemandCombo::showPopup()
{
    fillNow();
    QComboBox::showPopup();
}

void DemandCombo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        fillNow();
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void DemandCombo::wheelEvent(QWheelEvent *event)
{
    fillNow();
    QComboBox::wheelEvent(event);
}
