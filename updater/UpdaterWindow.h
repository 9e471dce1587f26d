#pragma once
#include "updater/engine/LiveUpdate.h"
#include <QDialog>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace Brislow {

inline const QString Title = QStringLiteral("软件升级精灵");
inline const QString MutexName = QStringLiteral("WBQ_LiveUpdate");

// The updater's window: the list of newer files, the download progress and the
// three buttons. The work itself is LiveUpdate's.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(const QString &appPath, QWidget *parent = nullptr);
    ~TfrmMain() override;

    LiveUpdate &engine() { return m_engine; }

    void FormShow();
    void CheckNewFiles();
    void Button2Click();
    void Button3Click();
    bool closed() const { return m_closed; }

    QLabel *Label1;
    QTreeWidget *ListView1;
    QLabel *Label2;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowNewFiles();
    void KillMainProgram();
    void showRow(int row);
    void fitColumns();
    void reportRefused(const QStringList &refused);
    QString refusedText(const QStringList &refused);
    void finish();

    LiveUpdate m_engine;
    bool m_shown = false;
    bool m_busy = false;
    bool m_closeRequested = false;
    bool m_closed = false;
};

// The name one updater of the program folder `appPath` runs under, per user.
QString instanceKey(const QString &appPath);

// The program's entry: one updater per user and program folder; a second start
// from that folder brings the first window to the front and ends.
int RunUpdater(int argc, char *argv[]);

} // namespace Brislow
