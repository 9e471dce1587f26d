#pragma once
#include "shell/ServerBackupDialog.h"

// "数据备份": the SQL Server database backed up by the server into a file of its own.
class TfrmDataBak : public ServerBackupDialog {
    Q_OBJECT
public:
    explicit TfrmDataBak(QWidget *owner = nullptr);
    void FormShow();
    void SpeedButton1Click();
    void bbtnOkClick();
    // The proposed file name: database name, "YYYY-M-D", " V3.22.dat".
    static QString defaultFileName();
};
