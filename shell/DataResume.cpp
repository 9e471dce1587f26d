/*
 * Restore dialog on the shared server-backup frame. The browse button fills the file field. OK
 * checks that the file exists, asks before the current data are overwritten, then runs the restore
 * through runShowing and reports the outcome.
 */
#include "shell/DataResume.h"
#include "foundation/DataModule.h"
#include "platform/widgets/Dialogs.h"
#include "shell/MaintenanceFiles.h"
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TfrmDataResume::TfrmDataResume(QWidget *owner)
    : ServerBackupDialog(owner, QStringLiteral("数据恢复"),
                         QStringLiteral("数据恢复是：当前数据遭受意外损坏时，可以将备份的数据恢复，将您的损失减到最小。建议每日备份数据一次，以备数据恢复时用。"),
                         QStringLiteral("恢复文件："), QStringLiteral("开始恢复(&O)"))
{
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmDataResume::SpeedButton1Click);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmDataResume::bbtnOkClick);
    FormShow();
}

void TfrmDataResume::FormShow()
{
    // The application folder is where the field starts, and SpeedButton1Click opens the chooser
    // there because it passes the field's text as the folder.
    edtPath->setText(AppPath);
}

void TfrmDataResume::SpeedButton1Click()
{
    MaintenanceFiles::Request r;
    r.caption = QStringLiteral("数据恢复");
    r.folder = edtPath->text();
    r.filter = QStringLiteral("SQL Backup File(*.dat);;All File(*.*)");
    const QString chosen = MaintenanceFiles::choose(this, r);
    // A cancelled chooser returns empty and leaves the field as it was.
    if (!chosen.isEmpty())
        edtPath->setText(chosen);
}

void TfrmDataResume::bbtnOkClick()
{
    const QString path = edtPath->text();
    if (!QFile::exists(path)) {
        Dialogs::warning(QStringLiteral("文件不存在，请选择正确的备份文件   "), Dialogs::defaultCaption(), this);
        return;
    }
    // The existence check comes first, so the destructive question is asked only about a real
    // file; No is the default answer.
    if (Dialogs::message(QStringLiteral("当前数据将会删除且不可恢复，是否继续恢复数据？"), Dialogs::defaultCaption(),
                         Dialogs::Question, Dialogs::Yes | Dialogs::No, Dialogs::No, this)
        != Dialogs::Yes)
        return;
    const bool ok = runShowing(QStringLiteral("正在进行数据库还原..."),
                               [&] { return DM->RestoreDatabase(ADOQuery1, DatabaseName, path); });
    if (ok) {
        Dialogs::information(QStringLiteral("数据库还原成功！  "), QStringLiteral("系统信息"), this);
    } else {
        Dialogs::warning(QStringLiteral("数据库还原出错！  "), QStringLiteral("系统信息"), this);
        accept();
    }
}
