#pragma once
#include <QString>
#include <functional>
#include <memory>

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

    // The date check asks this; tests put a different clock in.
    std::function<bool()> isServerDateSame;
    // Shows the login dialog modally and returns its result; tests drive it.
    std::function<int(TfrmLogin &)> runLoginDialog;

private:
    bool connect();
    bool upgrade();
    bool login();
    void AfterLogin();
    void reportRefusedDrops(const QStringList &refused);

    QString m_appPath;
    std::unique_ptr<TfrmMain> m_main;
    TfrmShadow *m_shadow = nullptr;
};

// The main routine: one instance per user, then the start and the message loop.
// Returns the process's exit code.
int RunProgram(int argc, char *argv[]);
