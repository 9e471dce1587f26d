/*
 * Shows a stay-on-top dialog with the current post-update step and a stop button, kept answering
 * while the steps run on the same thread. watch() sets the step text, shows the window on its
 * first call and processes pending events so a click on the stop button is seen. Once stop() runs,
 * m_stopped stays set and every later watch() returns false.
 */
#include "shell/PostUpdateWindow.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PostUpdateWindow::PostUpdateWindow(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("升级后的步骤"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("程序升级后正在更新数据，请稍候。"), this));
    Doing = new QLabel(this);
    Doing->setWordWrap(true);
    Doing->setMinimumWidth(380);
    layout->addWidget(Doing);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    StopButton = new QPushButton(QStringLiteral("停止(&S)"), this);
    StopButton->setAutoDefault(false);
    buttons->addWidget(StopButton);
    layout->addLayout(buttons);
    connect(StopButton, &QPushButton::clicked, this, &PostUpdateWindow::stop);
}

bool PostUpdateWindow::watch(const QString &doing)
{
    // After a stop the label keeps its stopping notice, so later step names do not overwrite it.
    if (!m_stopped && Doing->text() != doing)
        Doing->setText(doing);
    if (!isVisible()) {
        show();
        raise();
    }
    QCoreApplication::processEvents();
    return !m_stopped;
}

void PostUpdateWindow::stop()
{
    m_stopped = true;
    StopButton->setEnabled(false);
    Doing->setText(QStringLiteral("正在停止..."));
}

void PostUpdateWindow::closeEvent(QCloseEvent *event)
{
    // Closed while a step runs: the run is stopped, never left running unseen.
    stop();
    // Ignoring the event keeps the window open until the run ends.
    event->ignore();
}

void PostUpdateWindow::reject()
{
    stop();
}
