#pragma once
#include <QString>
#include <functional>

// Runs a reader on a file that once broke it in a child process of its own, with
// a limit on the CPU time it may take and on the memory it may add, so that a
// reader that hangs or swells again fails its test instead of taking the machine.
// The checks run in the child (QtTest's macros work there and print their
// failure); the test checks what became of them:
//
//     QVERIFY2(Bounded::passes([&] { QCOMPARE(read(file), expected); }, &why), qPrintable(why));
//
// Time is CPU time, not the clock: a busy machine slows a reader down, it does not
// make it spend more. Nor is CPU time steady: on some machines the first touch of
// a page of memory costs tens of microseconds, so memory-heavy work takes seconds
// more there. The bound catches a runaway (minutes), never a slower second: it sits
// at least ten times above what a check takes on a quiet machine, and how fast a
// reader is belongs to bench/bench_readers. A program the check starts inherits
// both limits, and its CPU time counts with the check's own.
namespace Bounded {

constexpr int Seconds = 60;
// What catches a file that swells: it does not depend on the machine's speed.
constexpr int MegaBytes = 512;
// The clock only stops a check that waits (on a pipe, a lock, a peer) instead of
// working; a check that works is stopped by its CPU time long before.
constexpr int WaitSeconds = 600;

// What became of a bounded run: `why` is empty when it passed; the CPU time is
// the check's with the programs it started, the memory the most it held resident
// beyond what the test held when it began.
struct Outcome {
    QString why;
    double cpuSeconds = 0;
    double peakMegaBytes = 0;
    bool passed() const { return why.isEmpty(); }
};
Outcome run(const std::function<void()> &check, int seconds = Seconds, int megabytes = MegaBytes);

// True when `check` ended having used at most `seconds` of CPU time (with the
// programs it started) and at most `megabytes` of address space more than the
// test had, and none of its checks failed; otherwise `why` says which bound it
// hit or what else became of it (crashed, a check failed).
bool passes(const std::function<void()> &check, QString *why, int seconds = Seconds, int megabytes = MegaBytes);

} // namespace Bounded
