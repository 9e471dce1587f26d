/*
 * Retries database work while another writer holds the lock, and words the message shown when the
 * wait runs out. run rethrows any error that isLocked does not recognise; heldText is for the
 * caller once it has caught Held.
 */
#include "foundation/WriteLockWait.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/os/ProgramDatabase.h"
#include "platform/os/Processes.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

bool WriteLockWait::isLocked(const DbError &e)
{
    // Decided on the message text alone, by either of two substrings.
    return e.message().contains(QLatin1String("database is locked")) || e.message().contains(QLatin1String("database table is locked"));
}

void WriteLockWait::run(const std::function<void()> &work, int waitMs, const std::function<bool(const QString &doing)> &waiting)
{
    // A wait for another program, not a measure of our own work: the wall clock.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            work();
            return;
        } catch (const DbError &e) {
            if (!isLocked(e))
                throw;
            // Time is checked only after a locked failure, so with waitMs 0 the first such failure
            // throws Held, and a try that is already running is never cut short.
            if (waited.elapsed() >= waitMs)
                throw Held{waitMs};
        }
        if (waiting && !waiting(QStringLiteral("数据库正被其他程序写入，正在等待...")))
            throw Stopped{};
        QCoreApplication::processEvents();
        // processEvents keeps the window answering; tries are about 200 ms apart, plus however
        // long each one takes.
        QThread::msleep(200);
    }
}

QString WriteLockWait::heldText(int waitedMs)
{
    const QString database = ProgramDatabase::file(AppPath);
    const QStringList holders = Processes::holding(database);
    // Seconds are whole: a waitedMs of 1500 shows as 1.
    return QStringLiteral("数据库 %1 正被%2写入，等了 %3 秒仍未写完")
        .arg(QDir::toNativeSeparators(database),
             holders.isEmpty() ? QStringLiteral("其他程序（可能在另一台电脑上）") : QStringLiteral("其他程序 ") + holders.join(QStringLiteral("、")))
        .arg(waitedMs / 1000);
}
