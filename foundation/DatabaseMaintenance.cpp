/*
 * Implements the maintenance commands. For SQL Server it writes the BACKUP and RESTORE statements,
 * and TDM's BackupDatabase and RestoreDatabase run them, reporting any DbError as false. For the
 * embedded file, backup, restore and vacuum go to SqliteFile, each backup or restore first
 * clearing what an interrupted run left behind. restoreFile works through a chain of checks and
 * returns a reason at the first one that refuses, reaching SqliteFile::restore only when all pass.
 * clearData empties the data tables in one transaction on the data module's connection.
 */
#include "foundation/DatabaseMaintenance.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqliteFile.h"
#include "platform/db/Sql.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DatabaseMaintenance {

namespace {

// Doubling "]" keeps the name one identifier: a]b becomes [a]]b].
QString bracketed(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

// What a run ended half way (the program killed) left behind: a restore's whole
// copy beside the database, a backup's partial file in the backup folder.
void removeLeftovers(const QString &database, const QString &backupFolder)
{
    // An interrupted restore's copy lives at the database path plus ".restore" and is removed with
    // its side files.
    SqliteFile::removeWithSideFiles(database + QStringLiteral(".restore"));
    const QDir folder(backupFolder);
    // QDir::Hidden makes dot-named leftovers count too; only names matching *.bak.part are
    // touched.
    for (const QString &name : folder.entryList({QStringLiteral("*.bak.part")}, QDir::Files | QDir::Hidden))
        SqliteFile::removeWithSideFiles(folder.filePath(name));
}

} // namespace

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-M-d"));
}

QString backupSql(const QString &databaseName, const QString &fileName)
{
    // WITH init makes the server overwrite the backup sets already in the target file.
    return QStringLiteral("BACKUP DATABASE %1\nTO DISK=%2\nWITH init").arg(bracketed(databaseName), Sql::quote(fileName));
}

QString restoreSql(const QString &databaseName, const QString &fileName, const QString &currentDatabase)
{
    // The session moves to master because a database in use by this session cannot be restored,
    // then returns to the current database.
    return QStringLiteral("use master restore database %1 from disk=%2 use %3")
        .arg(bracketed(databaseName), Sql::quote(fileName), bracketed(currentDatabase));
}

QString backupFile(const QString &database, const QString &target, const Progress &progress)
{
    // Leftovers are looked for in the folder of the target, which is where an interrupted backup's
    // partial file would be.
    removeLeftovers(database, QFileInfo(target).absolutePath());
    return SqliteFile::backup(database, target, progress);
}

QString restoreFile(const QString &source, const QString &database, const Progress &progress, const Stop &stopped)
{
    if (!QFileInfo(source).isFile())
        return QStringLiteral("文件不存在：%1").arg(source);
    // A good backup the clerk may not read is still a backup: named for what
    // stops it, as a backup names a folder it may not write.
    if (const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC); fd >= 0)
        ::close(fd);
    else if (errno == EACCES || errno == EPERM)
        return QStringLiteral("文件没有读取权限，无法读取 %1").arg(QDir::toNativeSeparators(source));
    // Canonical paths resolve links and relative parts, so the database is recognised under
    // another spelling of its path.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        return QStringLiteral("不能用数据库文件本身还原");
    removeLeftovers(database, QFileInfo(source).absolutePath());
    bool wasStopped = false;
    // The lambda records whether the callback answered yes, so a stop can be told apart from a
    // refusal after checkApart returns. With no callback it never stops.
    const QString refused = SqliteFile::checkApart(source, [&] { return wasStopped = stopped && stopped(); });
    // A stop is reported before any refusal, because an unfinished check says nothing about the
    // file.
    if (wasStopped)
        return QStringLiteral("数据库还原已停止：所选文件还没有检查完，数据库没有还原，当前数据没有改变。");
    if (!refused.isEmpty())
        return QStringLiteral("所选文件不是有效的数据库备份（%1）").arg(refused);
    return SqliteFile::restore(source, database, progress);
}

QString compactFile(const QString &database)
{
    return SqliteFile::vacuum(database);
}

QStringList clearDataTables(bool keepBaseData)
{
    // These tables are emptied in every case.
    QStringList t{QStringLiteral("Address"), QStringLiteral("Check"), QStringLiteral("Order"),
                  QStringLiteral("OperationLog"), QStringLiteral("Fee"), QStringLiteral("SaleMemo")};
    if (!keepBaseData)
        t << QStringLiteral("Account") << QStringLiteral("Product") << QStringLiteral("Product_Pic")
          << QStringLiteral("Providers");
    return t;
}

QStringList clearDataStatements(const Dialect &dialect, bool keepBaseData)
{
    QStringList out;
    for (const QString &t : clearDataTables(keepBaseData))
        out << dialect.truncate(t);
    return out;
}

void clearData(bool keepBaseData)
{
    DM->ADOTemp.close();
    {
        // All tables or none: a failure half way must not leave orders without addresses.
        Transaction tx(DM->ADOConnection1);
        for (const QString &s : clearDataStatements(DM->dialect(), keepBaseData))
            DM->ADOConnection1.exec(s);
        // The commit is reached only when every statement ran; an exception from exec skips it.
        tx.commit();
    }
    // The log entry is written after the commit, so it records only a completed initialisation.
    DM->WriteOperationLog(QStringLiteral("系统初始化"), QStringLiteral("[") + CurrentUserName + QStringLiteral("]进行系统初始化完毕"));
}

} // namespace DatabaseMaintenance

bool TDM::BackupDatabase(Query &query, const QString &databaseName, const QString &fileName)
{
    query.close();
    query.setSql(DatabaseMaintenance::backupSql(databaseName, fileName));
    try {
        // Any DbError makes the result false; its message is not passed on.
        query.execSql();
    } catch (const DbError &) {
        return false;
    }
    return true;
}

bool TDM::RestoreDatabase(Query &query, const QString &databaseName, const QString &fileName)
{
    query.close();
    // DatabaseName is the name the restore statement switches back to after restoring.
    query.setSql(DatabaseMaintenance::restoreSql(databaseName, fileName, DatabaseName));
    try {
        query.execSql();
    } catch (const DbError &) {
        return false;
    }
    return true;
}
