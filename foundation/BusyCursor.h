#pragma once
#include <QApplication>

// The hourglass for the length of a scope, also when the scope ends by an
// exception. Does nothing without a widget application (tools, tests without GUI).
class BusyCursor {
public:
    BusyCursor()
        : m_on(qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_on;
};
