#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>

// Another program working on an embedded database at the same time as the
// test: the sqlite3 shell in a process of its own, fed a line at a time.
class SqliteShell {
public:
    ~SqliteShell()
    {
        if (m_shell.state() != QProcess::NotRunning) {
            m_shell.kill();
            m_shell.waitForFinished(3000);
        }
    }

    bool start(const QString &database)
    {
        m_shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
        return m_shell.waitForStarted(5000) && run(".timeout 5000");
    }
    // Runs the statements and returns once they are done; the shell keeps the
    // database open, and a transaction begun here stays open.
    bool run(const QByteArray &sql)
    {
        m_shell.write(sql + "\nSELECT 'done';\n");
        QByteArray out;
        while (!out.contains("done\n")) {
            if (!m_shell.waitForReadyRead(10000))
                return false;
            out += m_shell.readAllStandardOutput();
        }
        return true;
    }
    // Ends the shell; true when it ran every statement without an error.
    bool quit()
    {
        m_shell.write(".quit\n");
        m_shell.closeWriteChannel();
        return m_shell.waitForFinished(10000) && m_shell.exitCode() == 0 && m_shell.readAllStandardError().isEmpty();
    }

private:
    QProcess m_shell;
};
