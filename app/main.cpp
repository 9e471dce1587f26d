#include "app/AppModules.h"
#include "shell/ProgramStart.h"

int main(int argc, char *argv[])
{
    // The windows of the subsystems register their menu commands before the program starts.
    registerAllModules();
    return RunProgram(argc, argv);
}
