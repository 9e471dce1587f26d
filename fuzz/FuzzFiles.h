#pragma once
#include "platform/text/WorkBudget.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Readers that take a file get the input as one, in a scratch folder of the
// fuzzing process.
namespace FuzzFiles {

inline QString folder()
{
    static const QString path = [] {
        const QString p = QDir::tempPath() + QStringLiteral("/qn-fuzz-") + QString::number(getpid());
        QDir(p).removeRecursively();
        QDir().mkpath(p);
        return p;
    }();
    return path;
}

inline QString write(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzFiles

// The work a reader did for one input, as a signal the fuzzer follows. Each
// power of two of the units of each kind of work (WorkBudget) is a counter of its
// own; libFuzzer keeps an input that sets a new one as it keeps one that reaches
// new code, so a run climbs towards files that cost more and more. An input that
// spends the whole budget, or more steps than FUZZ_WORK_LIMIT, is a finding: a
// file of a few kilobytes that costs that much is a trick to look at, whether or
// not the reader refused it in time (doneTimed: where a refusal comes before the
// work, what the reading really took).
namespace FuzzWork {

constexpr int Powers = 48;
__attribute__((used, section("__libfuzzer_extra_counters"))) inline uint8_t counters[WorkBudget::Kinds * Powers];

inline qint64 limit()
{
    static const qint64 steps = [] {
        bool ok = false;
        const qint64 v = qEnvironmentVariable("FUZZ_WORK_LIMIT").toLongLong(&ok);
        return ok && v > 0 ? v : WorkBudget::Steps;
    }();
    return steps;
}

// The counters of the work a reading was charged.
inline void follow(const WorkBudget &budget)
{
    for (int k = 0; k < WorkBudget::Kinds; ++k) {
        const qint64 units = budget.spent(WorkBudget::Work(k));
        const int power = units > 0 ? 64 - __builtin_clzll(quint64(units)) : 0;
        counters[k * Powers + qMin(power, Powers - 1)] = 1;
    }
}

// The CPU time this thread has taken, in nanoseconds.
inline qint64 threadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// For readers that charge what a file declares before doing the work (the
// rows and columns of a recordset, a picture's pixels): a file refused so cost
// nothing and is no finding; one whose reading really took more time than the
// budget is worth (a step a nanosecond), or than FUZZ_WORK_LIMIT, is.
inline void doneTimed(const WorkBudget &budget, qint64 nanoseconds)
{
    follow(budget);
    if (nanoseconds > limit()) {
        std::fprintf(stderr, "took %lld ns (charged %lld steps%s%s)\n", qlonglong(nanoseconds), qlonglong(budget.spent()),
                     budget.exceeded() ? ", refused: " : "", qPrintable(budget.refusal()));
        std::abort();
    }
}

inline void done(const WorkBudget &budget)
{
    follow(budget);
    if (budget.exceeded() || budget.spent() > limit()) {
        std::fprintf(stderr, "costs too much: %lld steps of work%s%s\n", qlonglong(budget.spent()),
                     budget.exceeded() ? ", refused: " : "", qPrintable(budget.refusal()));
        std::abort();
    }
}

} // namespace FuzzWork
