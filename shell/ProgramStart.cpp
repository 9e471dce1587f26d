#include "shell/ProgramStart.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/PostUpdate.h"
#include "foundation/WriteLockWait.h"
#include "foundation/forms/WidgetPrompt.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/os/Processes.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/SingleInstance.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ExceptionTranslator.h"
#include "shell/Login.h"
#include "shell/Main.h"
#include "shell/MakerInfo.h"
#include "shell/PostUpdateWindow.h"
#include "shell/ProgramIcon.h"
#include "shell/Shadow.h"
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Message number with which a second start wakes the first.
constexpr int kSecondInstanceMessage = 1124;

QString managerPath()
{
    return AppPath + QStringLiteral("MSSQL/SQLManager.exe");
}

const QString kUpgradeSection = QStringLiteral("Upgrade");
const QString kReportedDropsKey = QStringLiteral("ReportedDrops");

} // namespace

ProgramStart::ProgramStart(const QString &appPath) : m_appPath(appPath)
{
    isServerDateSame = [] { return DM->IsServerDateSame(); };
    runLoginDialog = [](TfrmLogin &dialog) { return dialog.exec(); };
}

ProgramStart::~ProgramStart()
{
    delete m_shadow;
    m_main.reset();
    delete DM;
}

bool ProgramStart::connect()
{
    if (DM->ConnectDatabase())
        return true;
    if (QFile::exists(managerPath()) && !DM->SettingsUnreadable()) {
        Dialogs::information(QStringLiteral("请先在屏幕右下角找到SQL Server服务管理并将其启动。\r待数据库服务启动后再重新打开本系统！  "),
                             QStringLiteral("未开启SQL server服务"));
    } else {
        Dialogs::warning(DM->ConnectFailureText());
    }
    DM->ADOConnection1.close();
    return false;
}

void ProgramStart::reportRefusedDrops(const QStringList &refused)
{
    // Each refused drop is told once; the workstation remembers which it told.
    IniFile ini(SettingFilePath());
    QStringList reported = ini.readString(kUpgradeSection, kReportedDropsKey).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList fresh;
    for (const QString &r : refused) {
        const QString column = r.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!reported.contains(column, Qt::CaseInsensitive)) {
            fresh << r;
            reported << column;
        }
    }
    if (fresh.isEmpty())
        return;
    Dialogs::warning(QStringLiteral("数据库升级时，以下字段无法删除，已忽略：\n") + fresh.join(QLatin1Char('\n')));
    ini.writeString(kUpgradeSection, kReportedDropsKey, reported.join(QLatin1Char(';')));
}

QStringList ProgramStart::upgradeSchema()
{
    QStringList refused;
    WriteLockWait::run([&] { refused = DM->UpgradeSchema(); }, lockWaitMs, [this](const QString &doing) {
        m_shadow->ShowProgress(doing, 3, 100);
        return true;
    });
    return refused;
}

bool ProgramStart::upgrade()
{
    try {
        reportRefusedDrops(upgradeSchema());
        // What the update may not do, or could not (an archive refused, a file
        // that would replace the shop's data) was left out; the rest of the
        // update is in, and the start goes on.
        const QStringList skipped = runPostUpdate();
        if (!skipped.isEmpty())
            Dialogs::warning(skipped.join(QLatin1Char('\n')));
    } catch (const PostUpdateFailure &e) {
        // The package changed nothing and is set aside: the program starts as it was.
        if (e.stopped())
            Dialogs::warning(e.text({}));
        else
            Dialogs::error(e.text(e.engineText().isEmpty() ? QString() : DatabaseTextInWords(e.engineText())));
    } catch (const WriteLockWait::Held &held) {
        Dialogs::error(WriteLockWait::heldText(held.waitedMs) + QStringLiteral("，程序不能启动。\n请等它写完或将其关闭后，再重新打开本系统。"));
        return false;
    } catch (const PostUpdateHeld &held) {
        Dialogs::error(held.text());
        return false;
    } catch (const DbError &e) {
        Dialogs::error(QStringLiteral("数据库升级失败：\n") + e.message());
        return false;
    }
    return true;
}

QStringList ProgramStart::runPostUpdate()
{
    if (!PostUpdateWaiting())
        return {};
    PostUpdateWindow window;
    return RunPostUpdateSteps(*DM, [&window](const QString &doing) { return window.watch(doing); }, lockWaitMs);
}

bool ProgramStart::login()
{
    if (DM->AutoLogin())
        return true;
    m_shadow->hide();
    TfrmLogin dialog;
    m_login = &dialog;
    const bool ok = runLoginDialog(dialog) == QDialog::Accepted;
    m_login = nullptr;
    return ok;
}

void ProgramStart::AfterLogin()
{
    m_shadow->ShowProgress(QStringLiteral("正在获取操作员权限..."), 2, 50);
    DM->LoadSysParams();
    m_main->setWindowTitle(MakerInfo::productName());
    m_main->setWindowState(Qt::WindowNoState);
    m_main->resize(990, 730);
    const bool maximized = IniFile(SettingFilePath()).readInteger(SettingKeys::UserSection, QStringLiteral("WindowState"), 1) != 0;
    // Rights are applied before the window is seen, so an unfiltered menu never shows.
    m_main->FormShow();
    if (maximized)
        m_main->showMaximized();
    else
        m_main->show();
    // A script that cannot be written is told, and the program runs on without it.
    try {
        TDM::InstallShortcuts();
    } catch (const std::exception &) {
        AppException(std::current_exception());
    }
}

bool ProgramStart::start()
{
    AppPath = QDir::cleanPath(m_appPath) + QLatin1Char('/');
    TempPath = AppPath + QStringLiteral("Temp/");
    // What an update could not replace last time is replaced now, before any of
    // it is used; what cannot be is told this once and given up.
    if (const QStringList refused = PendingMoves::apply(AppPath).refused; !refused.isEmpty())
        Dialogs::warning(QStringLiteral("上次升级的以下项目未能完成，已放弃：\n") + refused.join(QLatin1Char('\n')));
    QFile::remove(QDir::current().filePath(QStringLiteral("MainMenu.ini")));
    // The product name is the main window's caption; set as the application's
    // display name it would be appended to every dialog's caption as well.
    // The key text of the user passwords is a setting with the old text as default.
    DesSetUserKeyText(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("CipherKeyText"),
                                                            DesUserKeyText()));

    delete DM;
    DM = new TDM;
    m_main = std::make_unique<TfrmMain>();
    m_shadow = new TfrmShadow;
    m_shadow->ShowProgress(QStringLiteral("正在连接数据库..."), 3, 100);

    bool ok = false;
    try {
        ok = [this] {
            if (QFile::exists(managerPath()) && !DM->IsProcessRunning(QStringLiteral("SQLManager.exe"))) {
                Processes::startDetached(managerPath());
                Dialogs::information(QStringLiteral("正在开启SQL Server数据库，稍后请重新打开本软件！  "), QStringLiteral("正在开启数据库..."));
                return false;
            }
            DM->SetJetMaxLocks();
            if (!connect())
                return false;
            if (!isServerDateSame()) {
                Dialogs::warning(QStringLiteral("本机日期是\"%1\"，与服务器上的日期不一致，请改正！")
                                     .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
                return false;
            }
            if (!upgrade() || !login())
                return false;
            AfterLogin();
            return true;
        }();
    } catch (...) {
        // Whatever failed, the user is told and the start ends in order.
        AppException(std::current_exception());
        ok = false;
    }
    delete m_shadow;
    m_shadow = nullptr;
    if (!ok)
        m_main.reset();
    return ok;
}

void ProgramStart::listenTo(SingleInstance &instance)
{
    QObject::connect(&instance, &SingleInstance::messageReceived, &instance, [this](int message) {
        if (message == kSecondInstanceMessage)
            secondInstance();
    });
}

void ProgramStart::secondInstance()
{
    // A page handed over on the clipboard meanwhile is read when the main window shows.
    if (m_main && m_main->isVisible()) {
        m_main->WMSecondInstance();
        return;
    }
    QWidget *front = m_login ? static_cast<QWidget *>(m_login) : static_cast<QWidget *>(m_shadow);
    if (!front || !front->isVisible())
        return;
    if (front->isMinimized())
        front->showNormal();
    front->raise();
    front->activateWindow();
}

bool installProgramLook()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QApplication::setWindowIcon(ProgramIcon::icon());
    bool loaded = false;
    for (const char *name : {"qt_zh_CN", "qtbase_zh_CN"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(QLatin1String(name), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            loaded = true;
            break;
        }
        delete translator;
    }
    return loaded;
}

int RunProgram(int argc, char *argv[])
{
    SingleInstance instance(SingleInstance::programKey());
    if (!instance.claim()) {
        instance.sendMessage(kSecondInstanceMessage);
        return 0;
    }
    // The embedded browsers render through contexts shared with the program's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QuillonApplication app(argc, argv);
    installProgramLook();
    installWidgetPrompt();
    int result = 1;
    {
        ProgramStart start(QCoreApplication::applicationDirPath());
        start.listenTo(instance);
        instance.listen();
        if (start.start())
            result = app.exec();
    }
    // The windows and their browsers are gone: a login made last is written out.
    Browser::closeSharedProfile();
    return result;
}
