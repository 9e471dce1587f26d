#include "tests/support/Bounded.h"
#include <QThreadPool>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Verdict : char { Passed = 'P', Failed = 'F', Threw = 'T', OutOfMemory = 'M' };

// The address space (field 0) or resident memory (field 1) this process holds
// now: the test's own libraries and data are not the reader's.
rlim_t memoryNow(int field)
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return rlim_t(statm.readAll().split(' ').value(field).toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void runChild(int fd, const std::function<void()> &check, int seconds, int megabytes)
{
    // A group of its own: a program it starts is ended with it.
    setpgid(0, 0);
    const rlim_t limit = memoryNow(0) + (rlim_t(megabytes) << 20);
    const rlimit memory{limit, limit};
    // Past the soft limit the kernel sends SIGXCPU, a second later it kills.
    const rlimit cpu{rlim_t(seconds), rlim_t(seconds) + 1};
    const rlimit core{0, 0};
    setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &core);
    QByteArray report(1, Passed);
    try {
        check();
        if (QTest::currentTestFailed())
            report[0] = Failed;
    } catch (const std::bad_alloc &) {
        report[0] = OutOfMemory;
    } catch (const std::exception &e) {
        report = QByteArray(1, Threw) + e.what();
    } catch (...) {
        report = QByteArray(1, Threw) + "an exception of an unknown type";
    }
    std::fflush(stdout);
    std::fflush(stderr);
    for (qsizetype done = 0; done < report.size();) {
        const ssize_t n = ::write(fd, report.constData() + done, size_t(report.size() - done));
        if (n <= 0 && errno != EINTR)
            break;
        done += n > 0 ? n : 0;
    }
    _exit(0);
}

double secondsOf(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

} // namespace

bool Bounded::passes(const std::function<void()> &check, QString *why, int seconds, int megabytes)
{
    *why = run(check, seconds, megabytes).why;
    return why->isEmpty();
}

Bounded::Outcome Bounded::run(const std::function<void()> &check, int seconds, int megabytes)
{
    Outcome outcome;
    QString *why = &outcome.why;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("no pipe");
        return outcome;
    }
    // The child starts with what the test holds resident; only what it adds is its own.
    const double residentBefore = double(memoryNow(1)) / (1 << 20);
    // What the test printed so far must not be printed again by the child.
    std::fflush(nullptr);
    // Painting hands large fills to the pool's threads, which the child does not
    // inherit: it would wait for them for good unless the pool starts empty.
    QThreadPool::globalInstance()->waitForDone();
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *why = QStringLiteral("cannot fork");
        return outcome;
    }
    if (pid == 0) {
        ::close(fds[0]);
        runChild(fds[1], check, seconds, megabytes);
    }
    ::close(fds[1]);

    QByteArray report;
    QElapsedTimer clock;
    clock.start();
    bool waitedTooLong = false;
    for (;;) {
        const qint64 left = qint64(WaitSeconds) * 1000 - clock.elapsed();
        pollfd p{fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            waitedTooLong = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        report.append(buffer, got);
    }
    ::close(fds[0]);
    if (waitedTooLong)
        ::kill(pid, SIGKILL);
    // The child stays unreaped until what it started is ended: its group cannot
    // be taken by another meanwhile.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    int status = 0;
    rusage usage{};
    // The child's CPU time with that of the programs it started and waited for.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double cpu = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    outcome.cpuSeconds = cpu;
    outcome.peakMegaBytes = qMax(0.0, double(usage.ru_maxrss) / 1024 - residentBefore);
    const QString used = QString::number(cpu, 'f', 1);

    if (waitedTooLong) {
        *why = QStringLiteral("still running after %1 s of waiting (wall clock), having used %2 s of CPU time")
                   .arg(WaitSeconds)
                   .arg(used);
        return outcome;
    }
    if (cpu >= seconds || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
        // The kernel ends a run by clock ticks, which may come out just below the bound.
        *why = QStringLiteral("used up its %1 s of CPU time (%2 s counted)").arg(seconds).arg(used);
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        // A reader that meets the memory limit where it cannot throw crashes there.
        *why = QStringLiteral("ended by signal %1 (%2), at most %3 MB resident")
                   .arg(WTERMSIG(status))
                   .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))))
                   .arg(usage.ru_maxrss >> 10);
        return outcome;
    }
    // A program the check started may have met a limit of its own: what it used says so.
    const QString usedNote = QStringLiteral(" (%1 s of CPU time used)").arg(used);
    switch (report.isEmpty() ? 0 : report.at(0)) {
    case Passed:
        return outcome;
    case Failed:
        *why = QStringLiteral("a check failed in the bounded run (its message is above)") + usedNote;
        return outcome;
    case OutOfMemory:
        *why = QStringLiteral("ran out of memory (%1 MB more than the test had)").arg(megabytes);
        return outcome;
    case Threw:
        *why = QStringLiteral("threw: ") + QString::fromUtf8(report.mid(1)) + usedNote;
        return outcome;
    default:
        *why = QStringLiteral("ended without a word, exit code %1").arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + usedNote;
        return outcome;
    }
}
