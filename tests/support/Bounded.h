#pragma once
#include <QString>
#include <functional>

// Runs a reader on a file that once broke it in a child process of its own, with
// a limit on the memory it may add and on its time, so that a reader that hangs
// or swells again fails its test instead of taking the machine. The checks run
// in the child (QtTest's macros work there and print their failure); the test
// checks what became of them:
//
//     QVERIFY2(Bounded::passes([&] { QCOMPARE(read(file), expected); }, &why), qPrintable(why));
//
// A program the check starts inherits the limit.
namespace Bounded {

constexpr int Seconds = 5;
constexpr int MegaBytes = 512;

// True when `check` ended within `seconds`, using at most `megabytes` of address
// space more than the test had, and none of its checks failed; otherwise `why`
// says what became of it (timed out, ran out of memory, crashed, a check failed).
bool passes(const std::function<void()> &check, QString *why, int seconds = Seconds, int megabytes = MegaBytes);

} // namespace Bounded
