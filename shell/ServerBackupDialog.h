#pragma once
#include "platform/db/Query.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The common face of the SQL Server backup and restore dialogs: an explanation,
// a path with a browse button, start and exit buttons and a status line shown
// while the server works.
class ServerBackupDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *edtPath;
    QToolButton *SpeedButton1;
    QPushButton *bbtnOk;
    QPushButton *bbtnExit;
    QLabel *ShowPanel;
    Query ADOQuery1;

protected:
    ServerBackupDialog(QWidget *owner, const QString &caption, const QString &explanation, const QString &pathLabel,
                       const QString &okText);
    // Shows the status line, runs `work` with the SQL-wait cursor, hides the line.
    bool runShowing(const QString &status, const std::function<bool()> &work);
};
