/*
 * Runs the startup sequence and enters the event loop only if it succeeds, otherwise exits with 1.
 */
#include "shell/ProgramStart.h"
#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ProgramStart start(QCoreApplication::applicationDirPath());
    if (!start.start())
        return 1;
    return app.exec();
}
