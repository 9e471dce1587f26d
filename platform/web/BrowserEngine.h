#pragma once
#include <QString>
#include <functional>

// How the browser engine starts. The engine ends the whole program, without a
// word, when it cannot start: run as root with its sandbox, it refuses; its
// helper process missing, it aborts. So before the first page: as root the
// sandbox is switched off (the engine's documented switch), and an engine that
// cannot start is told in Chinese and never started.
namespace BrowserEngine {

// Before the engine's first start, once. Root: QTWEBENGINE_DISABLE_SANDBOX, said once in the log.
void prepare();
// Whether the engine can start here; the first call that finds it cannot tells the user.
bool available();
// Why the engine cannot start on this machine, in Chinese; empty when it can.
QString startProblem();
// How the user is told (default: a warning box, after the current event).
void setProblemHandler(std::function<void(const QString &)> handler);
// The user the program runs as is root, the engine's own test.
bool runsAsRoot();

}
