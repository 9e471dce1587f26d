/*
 * Checks for newer program files by downloading the server's version list into TempPath and
 * comparing it with the local list, then starts the updater program detached or tells the user why
 * not. OnlineUpdate is the single entry for both the timed check and the menu command; it drives
 * CheckNewFiles and reads the m_files and m_unreached it leaves behind.
 */
#include "shell/UpdateCheck.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/ini/IniFile.h"
#include "platform/net/HttpClient.h"
#include "platform/os/Processes.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ExceptionTranslator.h"
#include "shell/MakerInfo.h"
#include "updater/versionlist/UpdateSettings.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

const QString kUpdaterName = QStringLiteral("在线升级程序");

} // namespace

UpdateCheck::UpdateCheck(QWidget *owner, QAction *item)
    : QObject(owner), m_owner(owner), m_item(item)
{
    // 300000 ms is five minutes; single-shot, so there is one timed check per start().
    Timer2 = new QTimer(this);
    Timer2->setInterval(300000);
    Timer2->setSingleShot(true);
    // The timed check is non-interactive: it shows nothing, and only launches the updater when
    // newer files exist.
    connect(Timer2, &QTimer::timeout, this, [this] { OnlineUpdate(false); });
}

QString UpdateCheck::updaterPath()
{
    return AppPath + QStringLiteral("Brislow");
}

void UpdateCheck::start()
{
    Timer2->start();
}

bool UpdateCheck::CheckNewFiles()
{
    Prompt::Busy busy;
    QDir().mkpath(TempPath);
    const QString serverList = TempPath + VersionList::UpdateInfoFile;
    HttpClient http;
    // The check comes by itself while the clerk works: his clicks and keys go on.
    http.setUserInputWhileWaiting(true);
    // The list is emptied first, so a failed download or an unread list yields false rather than
    // the previous check's files.
    m_files.clear();
    bool written = false;
    m_unreached = FetchServerList(http, UpdateSettings::read(AppPath), serverList, &written);
    // Only a list read and compared says whether the program is current.
    if (written && m_unreached.isEmpty())
        m_files = VersionList::Compare(IniFile(AppPath + VersionList::UpdateInfoFile), IniFile(serverList));
    return !m_files.isEmpty();
}

void UpdateCheck::OnlineUpdate(bool interactive)
{
    // The running version is written into the local list before comparing, so the comparison
    // starts from what is actually running.
    IniFile(AppPath + VersionList::UpdateInfoFile).writeString(VersionList::ConfigSection, QStringLiteral("Ver"), MakerInfo::version());
    // Whichever check comes first is the only automatic one of this run.
    if (m_item)
        m_item->setEnabled(false);
    Timer2->stop();
    try {
        if (CheckNewFiles()) {
            if (QFile::exists(updaterPath())) {
                Processes::startDetached(updaterPath());
            } else if (interactive) {
                Dialogs::warning(QLatin1Char('"') + kUpdaterName + QStringLiteral("\"丢失！"), QStringLiteral("提示"), m_owner);
                if (Dialogs::message(QStringLiteral("是否下载安装\"") + kUpdaterName + QStringLiteral("\"？\n(下载后请将其解压到主程序的根目录中)"),
                                     QStringLiteral("询问"), Dialogs::Question, Dialogs::Yes | Dialogs::No, Dialogs::Yes, m_owner)
                    == Dialogs::Yes)
                    Prompt::openDocument(UpdateSettings::read(AppPath).url + QLatin1Char('/') + VersionList::UpdateFolder
                                         + QStringLiteral("/Brislow.rar"));
            }
        } else if (interactive && !m_unreached.isEmpty()) {
            // No answer is no news: the clerk learns which server failed and why.
            Dialogs::warning(m_unreached, QStringLiteral("提示"), m_owner);
        } else if (interactive) {
            Dialogs::information(QStringLiteral("没有发现新的版本，您目前已经是最新版本。"), QStringLiteral("提示"), m_owner);
        }
    } catch (const VersionConversionError &e) {
        // Conversion errors are shown only for a manual check; the timed check drops them.
        if (interactive)
            AppException(e.english, m_owner);
    }
    if (m_item)
        m_item->setEnabled(true);
}
