#include "platform/widgets/EnterMovesFocus.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

EnterMovesFocus::EnterMovesFocus(QWidget *container)
    : QObject(container), m_container(container)
{
    container->installEventFilter(this);
}

EnterMovesFocus *EnterMovesFocus::install(QWidget *container)
{
    return new EnterMovesFocus(container);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    // A control that ignores Enter passes the key on to its parents; the container
    // sees it here.
    if (watched != m_container || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == m_container || !m_container->isAncestorOf(focus))
        return false;
    for (QWidget *w = focus; w && w != m_container; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(w))
            return false;   // a grid or list decides about its own Enter
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(focus, &tab);
    return true;
}
