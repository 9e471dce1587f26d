/*
 * Backup dialog on the shared server-backup frame. The path field starts with a proposed name on
 * drive E of the server, and the browse button can replace it through the maintenance file
 * chooser. OK confirms any overwrite, runs the backup through runShowing and reports the outcome.
 */
#include "shell/DataBak.h"
#include "foundation/DataModule.h"
#include "foundation/DatabaseMaintenance.h"
#include "platform/widgets/Dialogs.h"
#include "shell/MaintenanceFiles.h"
#include "shell/MakerInfo.h"
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

TfrmDataBak::TfrmDataBak(QWidget *owner)
    : ServerBackupDialog(owner, QStringLiteral("数据备份"),
                         QStringLiteral("数据备份是为了将数据生成另一个文件存放并保存，在当前数据遭受意外损坏时，可以将备份的数据恢复，备份数据可以将您的损失减到最小。建议每日备份数据一次。"),
                         QStringLiteral("备份路径："), QStringLiteral("开始备份(&O)"))
{
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmDataBak::SpeedButton1Click);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmDataBak::bbtnOkClick);
    FormShow();
}

QString TfrmDataBak::defaultFileName()
{
    // The database name and the date are joined with no separator, and a blank comes before the
    // version text.
    return DatabaseName + DatabaseMaintenance::dateText(QDate::currentDate()) + QLatin1Char(' ') + MakerInfo::version()
        + QStringLiteral(".dat");
}

void TfrmDataBak::FormShow()
{
    // The server writes the file: the path is one on the server's disks.
    edtPath->setText(QStringLiteral("E:\\") + defaultFileName());
}

void TfrmDataBak::SpeedButton1Click()
{
    MaintenanceFiles::Request r;
    r.save = true;
    r.caption = QStringLiteral("备份数据");
    r.folder = edtPath->text();
    r.fileName = defaultFileName();
    r.filter = QStringLiteral("备份文件(*.DAT)");
    QString chosen = MaintenanceFiles::choose(this, r);
    if (chosen.isEmpty())
        return;
    // A chosen name without any suffix gets ".DAT": "D:\bak\shop" becomes "D:\bak\shop.DAT", while
    // "shop.bak" stays as chosen.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".DAT");
    edtPath->setText(chosen);
}

void TfrmDataBak::bbtnOkClick()
{
    const QString path = edtPath->text();
    if (QFile::exists(path)) {
        // No is the default answer, so Enter keeps the existing file and starts nothing; only Yes
        // removes the file before the backup is written.
        if (Dialogs::message(QStringLiteral("文件已存在，是否覆盖原文件？"), Dialogs::defaultCaption(), Dialogs::Question,
                             Dialogs::Yes | Dialogs::No, Dialogs::No, this)
            != Dialogs::Yes)
            return;
        QFile::remove(path);
    }
    const bool ok = runShowing(QStringLiteral("正在进行数据库备份..."),
                               [&] { return DM->BackupDatabase(ADOQuery1, DatabaseName, path); });
    if (ok) {
        Dialogs::information(QStringLiteral("数据库备份成功！  "), QStringLiteral("系统信息"), this);
    } else {
        Dialogs::warning(QStringLiteral("数据库备份出错！  "), QStringLiteral("系统信息"), this);
        accept();
    }
}
