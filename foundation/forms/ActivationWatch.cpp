/*
 * Runs the activation handler for a window in either of two places: inside an MDI frame through
 * the area's subWindowActivated signal, or as a top-level window through an event filter that
 * reacts to ActivationChange.
 */
#include "foundation/forms/ActivationWatch.h"
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

ActivationWatch::ActivationWatch(QWidget *window, std::function<void()> activate)
    : QObject(window), m_window(window), m_activate(std::move(activate))
{
    window->installEventFilter(this);
}

void ActivationWatch::watchFrame()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
    // A later show with the same frame returns here, so the signal is connected only once per
    // frame.
    if (!frame || !frame->mdiArea() || m_frame == frame)
        return;
    m_frame = frame;
    frame->showMaximized();
    connect(frame->mdiArea(), &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow *active) {
        if (active == frame)
            m_activate();
    });
    if (frame->mdiArea()->activeSubWindow() == frame)
        m_activate();
}

bool ActivationWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::ActivationChange && m_window->isWindow()
        && m_window->isActiveWindow())
        m_activate();
    return QObject::eventFilter(watched, event);
}
