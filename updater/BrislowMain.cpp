/*
 * Hands the process's arguments to the updater and returns its exit code as the process's.
 */
#include "updater/UpdaterWindow.h"

int main(int argc, char *argv[])
{
    return Brislow::RunUpdater(argc, argv);
}
