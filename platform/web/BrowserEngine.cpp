#include "platform/web/BrowserEngine.h"
#include "platform/widgets/Dialogs.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>
#include <unistd.h>

namespace {

const char *const kProcessName = "QtWebEngineProcess";

std::function<void(const QString &)> &problemHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// Where the engine looks for its helper process, in its own order: the
// variable alone when it is set, else Qt's program folder, then ours.
QString helperProcess()
{
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty())
        return QFileInfo::exists(fromEnv) ? fromEnv : QString();
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                  QCoreApplication::applicationDirPath()}) {
        const QString candidate = folder + QLatin1Char('/') + QLatin1String(kProcessName);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace

namespace BrowserEngine {

bool runsAsRoot()
{
    // The engine refuses its sandbox for a real or an effective root alike.
    return geteuid() == 0 || getuid() == 0;
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!runsAsRoot())
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qInfo("Running as root: the browser engine is started without its sandbox.");
}

QString startProblem()
{
    if (helperProcess().isEmpty())
        return QStringLiteral("网页浏览组件无法启动：找不到程序 %1（Debian 软件包 libqt6webenginecore6-bin）。\n"
                              "网店页面、页面采集和网页发货暂时不能使用，其他功能不受影响。")
            .arg(QLatin1String(kProcessName));
    return {};
}

bool available()
{
    static const QString problem = startProblem();
    if (problem.isEmpty())
        return true;
    static bool told = false;
    if (!told) {
        told = true;
        // Told after the event that wanted a page, not inside it.
        QTimer::singleShot(0, qApp, [] {
            if (problemHandler())
                problemHandler()(problem);
            else
                Dialogs::warning(problem);
        });
    }
    return false;
}

void setProblemHandler(std::function<void(const QString &)> handler)
{
    problemHandler() = std::move(handler);
}

} // namespace BrowserEngine
