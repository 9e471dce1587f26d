#pragma once
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Database files whose trick is the work they cause, made by the tests and the
// readers' benchmark rather than kept.
namespace MadeDatabases {

// A backup of the database `from` at `to` with one table more: `rows` rows whose
// CHECK constraint costs about 5 ms a row (a text of 700,000 characters made and
// rewritten; it names the row's column, or the engine would check it once), so
// that checking the file (about 2 MB) takes some 19 minutes. The rows went in
// with the constraints unchecked.
inline bool slowCheckBackup(const QString &from, const QString &to, int rows = 200'000)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("slowCheckBackup"));
        db.setDatabaseName(to);
        if (db.open()) {
            QSqlQuery q(db);
            done = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.exec(QStringLiteral("PRAGMA ignore_check_constraints=ON"))
                   && q.exec(QStringLiteral("CREATE TABLE Slow (n INTEGER CHECK (length(replace(hex(zeroblob(350000 + n - n)), '0', '00')) > 0))"))
                   && q.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) "
                                            "INSERT INTO Slow SELECT i FROM c")
                                 .arg(rows));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("slowCheckBackup"));
    return done;
}

} // namespace MadeDatabases
