#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The window the steps after an update run under at start: what is being done,
// and a button that stops it. The steps run on the program's own thread; the
// window is kept answering through watch().
class PostUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit PostUpdateWindow(QWidget *parent = nullptr);

    // For the post-update steps (PostUpdateWatch): shows `doing`, lets the window
    // answer, and returns false once the clerk stopped the run.
    bool watch(const QString &doing);

    QLabel *Doing;
    QPushButton *StopButton;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void stop();
    bool m_stopped = false;
};
