#pragma once
#include "foundation/WriteLockWait.h"
#include <QString>
#include <functional>
#include <memory>

class SingleInstance;
class TfrmLogin;
class TfrmMain;
class TfrmShadow;

// The start of the main program up to the shown main window: connection, date
// check, schema upgrade, login and the post-login step. Each failure shows its
// message and makes start() return false; the caller then ends the program.
class ProgramStart {
public:
    // appPath: the program folder (with or without a trailing "/").
    explicit ProgramStart(const QString &appPath);
    ~ProgramStart();

    bool start();
    TfrmMain *mainWindow() const { return m_main.get(); }

    // Later starts wake this one from the moment it holds the lock: during the
    // start the splash or the login dialog comes to the front, then the main window.
    void listenTo(SingleInstance &instance);
    void secondInstance();

    // The date check asks this; tests put a different clock in.
    std::function<bool()> isServerDateSame;
    // Shows the login dialog modally and returns its result; tests drive it.
    std::function<int(TfrmLogin &)> runLoginDialog;
    // How long the start (its schema upgrade, an update's packages) waits for
    // another program's write to the database to end.
    int lockWaitMs = WriteLockWait::DefaultWaitMs;

private:
    bool connect();
    bool upgrade();
    // The schema brought up to date, waiting up to lockWaitMs while another
    // program writes to the database; throws WriteLockWait::Held when it writes on.
    QStringList upgradeSchema();
    bool login();
    // The steps an update left, under a window that shows them and can stop them.
    QStringList runPostUpdate();
    void AfterLogin();
    void reportRefusedDrops(const QStringList &refused);

    QString m_appPath;
    std::unique_ptr<TfrmMain> m_main;
    TfrmShadow *m_shadow = nullptr;
    TfrmLogin *m_login = nullptr;
};

// The look every window of the program shares, whatever the machine's locale:
// Chinese (China) formats, Qt's own Chinese texts and the program's icon.
// False when Qt's translations could not be loaded.
bool installProgramLook();

// The main routine: one instance per user, then the start and the message loop.
// Returns the process's exit code.
int RunProgram(int argc, char *argv[]);
