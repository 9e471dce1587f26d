#pragma once
#include "platform/archiver/ConsoleProcess.h"

// The console runner of the archive helpers: a child program with its output
// read as it comes (platform/archiver/ConsoleProcess.h).
using TRedirectedConsole = ConsoleProcess;
