#pragma once
#include "shell/ServerBackupDialog.h"

// "数据恢复": the SQL Server database restored by the server from a backup file.
class TfrmDataResume : public ServerBackupDialog {
    Q_OBJECT
public:
    explicit TfrmDataResume(QWidget *owner = nullptr);
    void FormShow();
    void SpeedButton1Click();
    void bbtnOkClick();
};
