#include "shell/ProgramStart.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>

namespace {
const char *const kAppTitle = "Tollan网店管理系统";
}

ProgramStart::ProgramStart(const QString &appPath) : m_appPath(appPath) {}

ProgramStart::~ProgramStart()
{
    delete m_mainWindow;
    delete DM;
}

bool ProgramStart::connect()
{
    if (DM->ConnectDatabase())
        return true;
    QString text = QStringLiteral("连接数据库失败，请检查网络是否连通！");
    if (!DM->ConnectError().isEmpty())
        text += QStringLiteral("\n\n") + DM->ConnectError();
    Dialogs::warning(text);
    return false;
}

bool ProgramStart::start()
{
    AppPath = QDir::cleanPath(m_appPath) + QLatin1Char('/');
    TempPath = AppPath + QStringLiteral("Temp/");
    QFile::remove(QDir::current().filePath(QStringLiteral("MainMenu.ini")));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    DesSetUserKeyText(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("CipherKeyText"),
                                                            DesUserKeyText()));

    DM = new TDM;
    DM->SetJetMaxLocks();
    if (!connect())
        return false;
    try {
        if (!DM->IsServerDateSame()) {
            Dialogs::warning(QStringLiteral("本机日期是\"%1\"，与服务器上的日期不一致，请改正！")
                                 .arg(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
            return false;
        }
        const QStringList refused = DM->UpgradeSchema();
        if (!refused.isEmpty())
            Dialogs::warning(QStringLiteral("数据库升级时，以下字段无法删除，已忽略：\n") + refused.join(QLatin1Char('\n')));
        DM->LoadSysParams();
    } catch (const DbError &e) {
        Dialogs::error(QStringLiteral("数据库升级失败：\n") + e.message());
        return false;
    }

    auto *w = new QMainWindow;
    w->setWindowTitle(QString::fromUtf8(kAppTitle));
    w->resize(990, 730);
    m_mainWindow = w;
    if (IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), 1) != 0)
        w->showMaximized();
    else
        w->show();
    return true;
}
