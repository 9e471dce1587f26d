#include "tests/support/Bounded.h"
#include <QThread>
#include <QtTest>
#include <csignal>
#include <memory>
#include <cstdlib>
#include <sys/wait.h>
#include <ctime>
#include <vector>

namespace {

// Spins until this process has used `seconds` of CPU time.
void work(double seconds)
{
    volatile unsigned long spin = 0;
    while (double(std::clock()) / CLOCKS_PER_SEC < seconds)
        spin = spin + 1;
}

} // namespace

// The runner judges the CPU time a check takes, its own and that of the programs
// it starts, and the memory it adds; the clock only as a backstop far away.
class TestBounded : public QObject {
    Q_OBJECT
private slots:
    void boundsHit_data();
    void boundsHit();
    void programsInheritTheLimit();
};

void TestBounded::boundsHit_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("why");   // empty: passes
    // A busy machine stretches the clock, not the CPU time.
    QTest::newRow("waits longer than its CPU time") << "sleep" << "";
    QTest::newRow("works within its CPU time") << "brief" << "";
    QTest::newRow("works past its CPU time") << "work" << "used up its 1 s of CPU time";
    // Asks for the memory without touching it: how fast the machine hands out
    // pages must not decide which bound is met.
    QTest::newRow("swells past its memory") << "swell" << "ran out of memory";
    // Touches each page it holds, as a reader does, on a machine where that is
    // slow: the memory bound still comes first.
    QTest::newRow("fills past its memory") << "fill" << "ran out of memory";
}

void TestBounded::boundsHit()
{
    QFETCH(QString, check);
    QFETCH(QString, why);
    QString result;
    const bool passed = Bounded::passes(
        [&] {
            if (check == QLatin1String("sleep")) {
                QThread::msleep(2500);
            } else if (check == QLatin1String("brief")) {
                work(0.1);
            } else if (check == QLatin1String("work")) {
                work(3);
            } else if (check == QLatin1String("swell")) {
                std::vector<std::unique_ptr<char[]>> held;
                for (int i = 0; i < 64; ++i) {
                    held.emplace_back(new char[std::size_t(32) << 20]);
                    static_cast<volatile char *>(held.back().get())[0] = 1;
                }
            } else if (check == QLatin1String("fill")) {
                std::vector<std::vector<char>> held;
                for (int i = 0; i < 64; ++i)
                    held.emplace_back(std::size_t(32) << 20, 'x');
            }
        },
        &result, check == QLatin1String("fill") ? 60 : 1, 256);
    QVERIFY2(passed == why.isEmpty(), qPrintable(result));
    QVERIFY2(result.contains(why), qPrintable(result));
}

// A program the check starts has the same limit: one that spins is ended by it,
// and its time counts with the check's own. (The kernel ends it by a count of
// clock ticks, which a busy machine can put ahead of its CPU time: the run may
// come out just below the limit.)
void TestBounded::programsInheritTheLimit()
{
    QString why;
    const bool passed = Bounded::passes(
        [] {
            const int status = std::system("exec sh -c 'while :; do :; done'");
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU, qPrintable(QString::number(status)));
        },
        &why, 1);
    QVERIFY2(passed || why.startsWith(QStringLiteral("used up its 1 s of CPU time")), qPrintable(why));
}

QTEST_GUILESS_MAIN(TestBounded)
#include "tst_bounded.moc"
