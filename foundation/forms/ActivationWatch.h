#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Runs a window's activation handler whenever it becomes the active child of
// the main window's MDI area or, standing alone, the active window. The frame
// is found when the window is first shown; it is maximised there, since these
// windows fill the main window. A child of the window, it goes with it.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget *window, std::function<void()> activate);
    // From the window's showEvent, after its own first-show work: the activation
    // it already has runs at once.
    void watchFrame();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    std::function<void()> m_activate;
    QPointer<QWidget> m_frame;
};
