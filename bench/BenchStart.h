#pragma once
// The start every window benchmark shares: the application (offscreen unless a
// platform is chosen), message boxes answered, a fresh program folder connected
// and the administrator logged in.
#include "foundation/DataModule.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QStringList>

namespace BenchStart {

inline void useOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder's database connected and the administrator logged in.
inline bool logIn(ProgramFolder &pf)
{
    if (!pf.isValid() || !pf.connect())
        return false;
    CurrentUserId = QStringLiteral("system");
    UserConfigFile = pf.path() + QStringLiteral("UserConfig/system.qzv");
    return true;
}

// Holds the process for the whole run; `ok` is false when the folder could not
// be made or connected (the benchmark then exits with 2). The data module goes
// before the folder and the application.
class WindowBench {
public:
    WindowBench(int &argc, char **argv, const QStringList &settingLines = {})
        : m_offscreen((useOffscreen(), true)), app(argc, argv), folder(settingLines), ok(logIn(folder))
    {
    }
    ~WindowBench()
    {
        delete DM;
        DM = nullptr;
    }
    WindowBench(const WindowBench &) = delete;
    WindowBench &operator=(const WindowBench &) = delete;

private:
    bool m_offscreen;   // set before the application is made

public:
    QApplication app;
    ScriptedDialogs answers;
    ProgramFolder folder;
    const bool ok;
};

} // namespace BenchStart
