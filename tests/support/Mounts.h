#pragma once
#include "platform/os/FileReplace.h"
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Folders that behave as a full disk or a read-only medium, for one test.
//
// A mount is made in a mount namespace of the test thread's own, so nothing
// else on the machine sees it and it goes with the test process. It needs the
// right to mount (root in CI); where that is missing, `why` says so and the
// test skips its row. A read-only folder of a normal user is simply chmod'ed.
class TestMount {
public:
    TestMount() = default;
    TestMount(const TestMount &) = delete;
    TestMount &operator=(const TestMount &) = delete;
    ~TestMount() { release(); }

    // A file system of `bytes` bytes on `dir` (created when missing), empty.
    bool smallDisk(const QString &dir, qint64 bytes)
    {
        QDir().mkpath(dir);
        if (!enterOwnNamespace())
            return false;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) != 0)
            return failed("mount tmpfs");
        m_mounted = dir;
        return true;
    }

    // `dir` made read-only for this process, whoever it runs as.
    bool readOnly(const QString &dir)
    {
        if (geteuid() != 0) {
            m_chmodded = dir;
            m_permissions = QFile::permissions(dir);
            return QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner) || failed("chmod");
        }
        if (!enterOwnNamespace())
            return false;
        const QByteArray path = QFile::encodeName(dir);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return failed("bind mount");
        m_mounted = dir;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return failed("read-only remount");
        return true;
    }

    void release()
    {
        if (!m_mounted.isEmpty())
            ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
        m_mounted.clear();
        if (!m_chmodded.isEmpty())
            QFile::setPermissions(m_chmodded, m_permissions);
        m_chmodded.clear();
    }

    QString why() const { return m_why; }

private:
    bool enterOwnNamespace()
    {
        static int entered = 0;   // 1 yes, -1 refused
        if (entered == 0) {
            // Only this thread moves; mounts below stay private to it.
            entered = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 1 : -1;
            if (entered < 0)
                m_why = QStringLiteral("no mount namespace of its own (%1): this test needs the right to mount")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (entered < 0 && m_why.isEmpty())
            m_why = QStringLiteral("no mount namespace of its own: this test needs the right to mount");
        return entered > 0;
    }
    bool failed(const char *what)
    {
        m_why = QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    QString m_mounted;
    QString m_chmodded;
    QFile::Permissions m_permissions;
    QString m_why;
};

// A folder on a file system of its own (Temp/ of a program folder), so that a
// move out of it into the folder cannot be a rename: it copies. Where the test
// may not mount (not root), every move is made as across file systems instead
// (FileReplace::pretendCrossDevice), and the test's output says so.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const QString &dir)
    {
        if (m_mount.smallDisk(dir, 256LL << 20))
            return;
        qInfo().noquote() << "no second file system (" + m_mount.why() + "): moves are made as across file systems";
        m_pretended = true;
        FileReplace::pretendCrossDevice(true);
    }
    ~OtherFileSystem()
    {
        if (m_pretended)
            FileReplace::pretendCrossDevice(false);
    }
    OtherFileSystem(const OtherFileSystem &) = delete;
    OtherFileSystem &operator=(const OtherFileSystem &) = delete;

private:
    TestMount m_mount;
    bool m_pretended = false;
};

// A part of a test run as a clerk, not as the superuser: for root the effective
// user becomes "nobody" while a Clerk::As lives, over a folder given to it
// first; for anyone else nothing changes.
class Clerk {
public:
    static constexpr uid_t Nobody = 65534;

    // `folder` and everything in it becomes the clerk's.
    bool takeOver(const QString &folder)
    {
        if (geteuid() != 0)
            return true;
        if (::lchown(QFile::encodeName(folder).constData(), Nobody, Nobody) != 0)
            return false;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (::lchown(QFile::encodeName(it.next()).constData(), Nobody, Nobody) != 0)
                return false;
        return true;
    }
    // `file` as another user (root) leaves it: the clerk cannot write it.
    static bool keepFromClerk(const QString &file)
    {
        const QByteArray path = QFile::encodeName(file);
        if (geteuid() != 0)
            return ::chmod(path.constData(), 0444) == 0;
        return ::lchown(path.constData(), 0, 0) == 0 && ::chmod(path.constData(), 0644) == 0;
    }

    // While it lives, this process acts as the clerk.
    class As {
    public:
        As() : m_root(geteuid() == 0)
        {
            if (m_root && (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0))
                qFatal("cannot act as the clerk");
        }
        ~As()
        {
            if (m_root && (::seteuid(0) != 0 || ::setegid(0) != 0))
                qFatal("cannot act as root again");
        }
        As(const As &) = delete;
        As &operator=(const As &) = delete;

    private:
        bool m_root;
    };
};
