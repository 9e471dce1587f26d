// Start-up to a shown main window on the embedded database, with automatic
// login: the target is at most 1 s. The splash's pauses are part of the figure.
#include "bench/BenchStart.h"
#include "foundation/Des.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Main.h"
#include "shell/ProgramStart.h"
#include "tests/support/ProgramFolder.h"
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    BenchStart::useOffscreen();
    QApplication app(argc, argv);
    ScriptedDialogs answers;
    const int rounds = 5;
    QList<qint64> ms;
    for (int i = 0; i < rounds; ++i) {
        ProgramFolder pf({QStringLiteral("UserPW=") + DesEncryptHex(QString(), DesUserKeyText())});
        if (!pf.isValid())
            return 2;
        QElapsedTimer t;
        t.start();
        ProgramStart start(pf.path());
        const bool ok = start.start() && start.mainWindow()->isVisible();
        QCoreApplication::processEvents();
        ms << t.elapsed();
        if (!ok) {
            std::printf("start failed: %s\n", qPrintable(answers.lastText()));
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start to shown main window: median %lld ms, best %lld ms, worst %lld ms (target <= 1000 ms)\n",
                static_cast<long long>(ms[rounds / 2]), static_cast<long long>(ms.first()), static_cast<long long>(ms.last()));
    return 0;
}
