#include "shell/Maintenance.h"
#include "platform/text/MessageText.h"
#include "foundation/DataModule.h"
#include "foundation/DatabaseMaintenance.h"
#include "foundation/RarCompress.h"
#include "foundation/ReportDesigns.h"
#include "platform/ini/IniFile.h"
#include "platform/os/UpdateGuard.h"
#include "platform/db/DataSet.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ClearData.h"
#include "shell/DataBak.h"
#include "shell/DataResume.h"
#include "shell/Main.h"
#include "shell/MaintenanceFiles.h"
#include "shell/MakerInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QTemporaryDir>

namespace Maintenance {

namespace {

// A progress bar over the window for the length of a long run.
class ProgressBox {
public:
    ProgressBox(QWidget *owner, const QString &text) : m_dialog(text, QString(), 0, 100, owner)
    {
        m_dialog.setWindowTitle(Dialogs::defaultCaption());
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~ProgressBox() { QApplication::restoreOverrideCursor(); }
    void set(int percent)
    {
        m_dialog.setValue(qBound(0, percent, 100));
        QCoreApplication::processEvents();
    }
    std::function<void(int)> callback()
    {
        return [this](int p) { set(p); };
    }
    // A part the clerk may stop: its text, no percentage, and "停止" until the
    // next percentage comes. The function answers whether he stopped it.
    std::function<bool()> stoppable(const QString &text, const QString &then)
    {
        m_then = then;
        m_dialog.setLabelText(text);
        m_dialog.setRange(0, 0);
        m_dialog.setCancelButtonText(QStringLiteral("停止"));
        return [this] {
            QCoreApplication::processEvents();
            return m_dialog.wasCanceled();
        };
    }
    std::function<void(int)> afterStoppable()
    {
        return [this](int p) {
            if (!m_then.isEmpty()) {
                m_dialog.setCancelButton(nullptr);
                m_dialog.setLabelText(m_then);
                m_dialog.setRange(0, 100);
                m_then.clear();
            }
            set(p);
        };
    }

private:
    QProgressDialog m_dialog;
    QString m_then;
};

// Where the last database backup was written: [USER SETTING] LastBackupFile.
const QString kLastBackupKey = QStringLiteral("LastBackupFile");

QString lastBackupFile()
{
    return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, kLastBackupKey).trimmed();
}

// A backup and a restore open where the last backup went, while that folder is there.
void placeAtLastBackup(MaintenanceFiles::Request &r, bool withName)
{
    const QFileInfo last(lastBackupFile());
    if (!last.fileName().isEmpty() && last.dir().exists()) {
        r.folder = last.absolutePath();
        if (withName && last.isFile())
            r.fileName = last.fileName();
    }
}

bool isEmbedded()
{
    return DM->dialect().isSqlite();
}

QString today()
{
    return DatabaseMaintenance::dateText(QDate::currentDate());
}

void withReason(QString &text, const QString &reason)
{
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
}

} // namespace

QString printFolder()
{
    return AppPath + QStringLiteral("PrintSet/");
}

void BackupDatabase(QWidget *owner)
{
    if (!isEmbedded()) {
        TfrmDataBak dialog(owner);
        dialog.exec();
        return;
    }
    MaintenanceFiles::Request r;
    r.save = true;
    r.caption = QStringLiteral("数据库备份");
    r.folder = MaintenanceFiles::documentsFolder();
    r.fileName = QStringLiteral("Tollan网店数据备份") + today() + QLatin1Char(' ') + MakerInfo::version();
    r.filter = QStringLiteral("备份文件(*.bak)");
    placeAtLastBackup(r, false);
    QString chosen = MaintenanceFiles::choose(owner, r);
    // Blanks at the end of a name are no part of it, as on the shop's desktop.
    while (chosen.endsWith(QLatin1Char(' ')))
        chosen.chop(1);
    if (chosen.isEmpty())
        return;
    // A name typed with its ".bak" (any letter case) keeps it once.
    const QString target = chosen.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".bak");
    if (QFileInfo::exists(target)
        && Dialogs::message(QStringLiteral("文件已存在，是否覆盖原文件？"), Dialogs::defaultCaption(), Dialogs::Question,
                            Dialogs::Yes | Dialogs::No, Dialogs::No, owner)
               != Dialogs::Yes)
        return;
    QString error;
    {
        ProgressBox progress(owner, QStringLiteral("正在进行数据库备份..."));
        error = DatabaseMaintenance::backupFile(AccessFilePath, target, progress.callback());
    }
    if (error.isEmpty()) {
        IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, kLastBackupKey, QFileInfo(target).absoluteFilePath());
        Dialogs::information(QStringLiteral("数据库备份成功！"), QStringLiteral("提示"), owner);
    } else {
        QString text = QStringLiteral("备份失败，请重试！");
        withReason(text, error);
        Dialogs::error(text, QStringLiteral("错误"), owner);
    }
}

void RestoreDatabase(QWidget *owner)
{
    if (!isEmbedded()) {
        TfrmDataResume dialog(owner);
        dialog.exec();
        return;
    }
    MaintenanceFiles::Request r;
    r.caption = QStringLiteral("数据库还原");
    r.folder = MaintenanceFiles::documentsFolder();
    r.filter = QStringLiteral("备份文件(*.bak);;All File(*.*)");
    placeAtLastBackup(r, true);
    const QString chosen = MaintenanceFiles::choose(owner, r);
    if (chosen.isEmpty())
        return;
    QString error;
    {
        ProgressBox progress(owner, QStringLiteral("正在进行数据库还原..."));
        DM->ADOTemp.close();
        DM->qryShare.close();
        DM->ADOConnection1.close();
        // The check may take long, and may be stopped; the copy after it is quick.
        const auto stopped = progress.stoppable(QStringLiteral("正在检查所选的备份文件..."), QStringLiteral("正在进行数据库还原..."));
        error = DatabaseMaintenance::restoreFile(chosen, AccessFilePath, progress.afterStoppable(), stopped);
    }
    if (error.isEmpty()) {
        Dialogs::information(QStringLiteral("数据库还原成功，请重新打开本系统。"), QStringLiteral("提示"), owner);
        MaintenanceFiles::endProgram();
        return;
    }
    // The program goes on with the database it had.
    DM->ConnectDatabase();
    QString text = QStringLiteral("还原失败，请重试！");
    withReason(text, error);
    Dialogs::error(text, QStringLiteral("错误"), owner);
}

void CompactDatabase(QWidget *owner)
{
    if (auto *main = qobject_cast<TfrmMain *>(owner)) {
        // Each child offers to save its changes; one that stays open (Cancel)
        // stops the compaction, and the clerk is told so.
        QString stays;
        if (!main->closeChildren(&stays)) {
            Dialogs::information(QStringLiteral("窗口[%1]没有关闭，数据库压缩没有进行。").arg(MessageText::value(stays)),
                                 QStringLiteral("提示信息"), owner);
            return;
        }
    }
    QString error;
    bool connected;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        DM->ADOTemp.close();
        DM->qryShare.close();
        DM->ADOConnection1.close();
        error = DatabaseMaintenance::compactFile(AccessFilePath);
        // Compacted or not, the program works on with its database.
        connected = DM->ConnectDatabase();
    }
    if (!error.isEmpty()) {
        QString text = QStringLiteral("数据库压缩失败！");
        withReason(text, error);
        Dialogs::error(text, QStringLiteral("提示信息"), owner);
    } else {
        Dialogs::information(QStringLiteral("数据库压缩完毕！"), QStringLiteral("提示信息"), owner);
    }
    if (!connected) {
        Dialogs::warning(DM->ConnectFailureText(), Dialogs::defaultCaption(), owner);
        return;
    }
    if (!error.isEmpty())
        return;
    if (auto *main = qobject_cast<TfrmMain *>(owner))
        if (QAction *orders = main->itemByCaption(QStringLiteral("网店订单")))
            main->RunItem(orders);
}

void InitialiseSystem(QWidget *owner)
{
    TfrmClearData dialog(owner);
    if (dialog.exec() != TfrmClearData::InitialiseResult)
        return;
    if (Dialogs::message(QStringLiteral("真的要进行系统初始化吗？"), QStringLiteral("提示"), Dialogs::Question,
                         Dialogs::Yes | Dialogs::No, Dialogs::No, &dialog)
        != Dialogs::Yes)
        return;
    DatabaseMaintenance::clearData(dialog.CheckBox1->isChecked());
    Dialogs::information(QStringLiteral("系统初始化完毕！"), QStringLiteral("提示"), owner);
}

namespace {

// Runs the archiver with a progress bar; false also when the program is missing
// (its own message has been shown then).
bool runArchiver(QWidget *owner, TOBRARCompress &rar, bool compress)
{
    ProgressBox progress(owner, compress ? QStringLiteral("正在备份模板...") : QStringLiteral("正在导入模板..."));
    rar.OnCompressing = [&](TRedirectedConsole &, int percent) { progress.set(percent); };
    rar.OnIdle = [] { QCoreApplication::processEvents(); };
    try {
        return compress ? rar.Compress() : rar.Extract();
    } catch (const AbortOperation &) {
        return false;
    }
}

// An unpacked template archive under the names the program finds templates by
// (TemplateNameKey): a folder or file whose name differs from one in the print
// folder, or from its template folders, only by letter case or Unicode form is
// that one, as it is on the shop's Windows ("express/" is "Express/"); the others keep their names,
// composed. Files of the archive that come to one name are one template: the
// first is taken, the others named. Moved from `unpacked` into `settled`.
QStringList settleTemplateNames(const QString &unpacked, const QString &settled)
{
    QStringList files;
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(unpacked).relativeFilePath(it.next());
    files.sort();
    // Per folder (its settled path): the names in it by their keys, on disk first.
    QHash<QString, QHash<QString, QString>> names;
    const auto namesIn = [&](const QString &folder) -> QHash<QString, QString> & {
        auto found = names.find(folder);
        if (found == names.end()) {
            QHash<QString, QString> there;
            const QDir onDisk(printFolder() + folder);
            for (const QString &n : onDisk.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
                there.insert(TemplateNameKey(n), n);
            // The template folders are where the program looks, there or not yet.
            if (folder.isEmpty())
                for (const QString &own : {QStringLiteral("Express"), QStringLiteral("Invoice")})
                    there.insert(TemplateNameKey(own), own);
            found = names.insert(folder, there);
        }
        return *found;
    };
    QHash<QString, QString> takenBy;   // settled path -> the archive's file that took it
    QStringList clashes;
    for (const QString &file : std::as_const(files)) {
        QString folder;
        const QStringList parts = file.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QHash<QString, QString> &in = namesIn(folder);
            const QString key = TemplateNameKey(parts.at(i));
            if (!in.contains(key))
                in.insert(key, parts.at(i).normalized(QString::NormalizationForm_C));
            folder += (folder.isEmpty() ? QString() : QStringLiteral("/")) + in.value(key);
        }
        if (const QString first = takenBy.value(folder); !first.isEmpty()) {
            clashes << QStringLiteral("%1 与 %2 的名称只有大小写或写法不同，是同一个模板，只导入了 %2").arg(file, first);
            continue;
        }
        takenBy.insert(folder, file);
        const QString to = settled + QLatin1Char('/') + folder;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::rename(unpacked + QLatin1Char('/') + file, to))
            clashes << QStringLiteral("无法写入 %1").arg(to);
    }
    return clashes;
}

} // namespace

void ImportTemplates(QWidget *owner)
{
    MaintenanceFiles::Request r;
    r.caption = QStringLiteral("导入模板");
    r.folder = MaintenanceFiles::documentsFolder();
    r.filter = QStringLiteral("模板安装包(*.Rar *.rar);;All File(*.*)");
    const QString chosen = MaintenanceFiles::choose(owner, r);
    if (chosen.isEmpty())
        return;
    // Unpacked aside and placed through the update guard: a shop whose database
    // lies under the print folder must not have it replaced by a template archive.
    QDir().mkpath(TempPath);
    QTemporaryDir staging(TempPath + QStringLiteral("templates-XXXXXX"));
    TOBRARCompress rar;
    rar.UnPath = staging.path() + QStringLiteral("/unpacked/");
    rar.RARFileName = chosen;
    QString reason;
    bool ok = staging.isValid() && runArchiver(owner, rar, false);
    if (!staging.isValid())
        reason = QStringLiteral("无法创建临时目录 %1").arg(TempPath);
    else if (!ok)
        reason = rar.errorText();
    QStringList placed;
    if (ok) {
        const QString settled = staging.path() + QStringLiteral("/settled");
        QStringList refused = settleTemplateNames(staging.path() + QStringLiteral("/unpacked"), settled);
        refused += UpdateGuard(AppPath).placeUnpacked(settled, printFolder(), &placed);
        placed.sort();
        ok = refused.isEmpty() && !placed.isEmpty();
        reason = placed.isEmpty() && refused.isEmpty()
            ? QStringLiteral("压缩文件 %1 中没有文件，没有导入任何模板。").arg(QFileInfo(chosen).fileName())
            : refused.join(QLatin1Char('\n'));
        if (!refused.isEmpty() && !placed.isEmpty()) {
            // Some came in: the clerk learns which, and which did not.
            Dialogs::warning(QStringLiteral("模板已部分导入。已导入：\n%1\n\n以下文件未导入：\n%2").arg(placed.join(QLatin1Char('\n')), reason),
                             QStringLiteral("系统信息"), owner);
            return;
        }
    }
    if (ok) {
        // What came in is named: a success says what it was.
        Dialogs::information(QStringLiteral("模板导入成功！  \n\n已导入：\n%1").arg(placed.join(QLatin1Char('\n'))),
                             QStringLiteral("系统信息"), owner);
    } else {
        QString text = QStringLiteral("模板导入失败！  ");
        withReason(text, reason);
        Dialogs::warning(text, QStringLiteral("系统信息"), owner);
    }
}

void BackUpTemplates(QWidget *owner)
{
    MaintenanceFiles::Request r;
    r.save = true;
    r.caption = QStringLiteral("模板备份");
    r.folder = MaintenanceFiles::documentsFolder();
    r.fileName = QStringLiteral("Tollan软件_模板备份_") + today();
    r.filter = QStringLiteral("模板备份文件(*.Rar *.rar)");
    const QString chosen = MaintenanceFiles::choose(owner, r);
    if (chosen.isEmpty())
        return;
    QFile::remove(chosen);
    TOBRARCompress rar;
    rar.SourceFiles = {printFolder() + QStringLiteral("Express"), printFolder() + QStringLiteral("Invoice")};
    rar.RARFileName = chosen;
    if (runArchiver(owner, rar, true)) {
        Dialogs::information(QStringLiteral("模板备份成功！  "), QStringLiteral("系统信息"), owner);
    } else {
        QString text = QStringLiteral("模板备份失败！  ");
        withReason(text, rar.errorText());
        Dialogs::warning(text, QStringLiteral("系统信息"), owner);
    }
}

} // namespace Maintenance
