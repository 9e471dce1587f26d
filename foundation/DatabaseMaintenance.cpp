#include "foundation/DatabaseMaintenance.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqliteFile.h"
#include "platform/db/Sql.h"
#include <QFile>
#include <QFileInfo>

namespace DatabaseMaintenance {

namespace {

QString bracketed(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

// Copies in blocks with progress; the target is removed again on failure.
QString copyWithProgress(const QString &from, const QString &to, const Progress &progress)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray block;
    while (!(block = in.read(4 * 1024 * 1024)).isEmpty()) {
        if (out.write(block) != block.size()) {
            const QString e = out.errorString();
            out.close();
            QFile::remove(to);
            return e;
        }
        done += block.size();
        if (progress && total > 0)
            progress(int(done * 100 / total));
    }
    if (in.error() != QFile::NoError || !out.flush()) {
        out.close();
        QFile::remove(to);
        return in.error() != QFile::NoError ? in.errorString() : out.errorString();
    }
    return {};
}

// Moves a database file and its log files to a new name.
bool moveWithSideFiles(const QString &from, const QString &to)
{
    SqliteFile::removeWithSideFiles(to);
    if (!QFile::rename(from, to))
        return false;
    const QStringList a = SqliteFile::sideFiles(from), b = SqliteFile::sideFiles(to);
    for (int i = 0; i < a.size(); ++i)
        if (QFileInfo::exists(a.at(i)))
            QFile::rename(a.at(i), b.at(i));
    return true;
}

} // namespace

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-M-d"));
}

QString backupSql(const QString &databaseName, const QString &fileName)
{
    return QStringLiteral("BACKUP DATABASE %1\nTO DISK=%2\nWITH init").arg(bracketed(databaseName), Sql::quote(fileName));
}

QString restoreSql(const QString &databaseName, const QString &fileName, const QString &currentDatabase)
{
    return QStringLiteral("use master restore database %1 from disk=%2 use %3")
        .arg(bracketed(databaseName), Sql::quote(fileName), bracketed(currentDatabase));
}

QString backupFile(const QString &database, const QString &target, const Progress &progress)
{
    return SqliteFile::backup(database, target, progress);
}

QString restoreFile(const QString &source, const QString &database, const Progress &progress)
{
    if (!QFileInfo(source).isFile())
        return QStringLiteral("文件不存在：%1").arg(source);
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(database).canonicalFilePath())
        return QStringLiteral("不能用数据库文件本身还原");
    const QString incoming = database + QStringLiteral(".restore");
    const QString replaced = database + QStringLiteral(".replaced");
    SqliteFile::removeWithSideFiles(incoming);
    if (const QString e = copyWithProgress(source, incoming, progress); !e.isEmpty())
        return e;
    if (const QString e = SqliteFile::check(incoming); !e.isEmpty()) {
        SqliteFile::removeWithSideFiles(incoming);
        return QStringLiteral("所选文件不是有效的数据库备份（%1）").arg(e);
    }
    // Whatever the log still holds belongs to the file being replaced.
    SqliteFile::checkpoint(database);
    if (!moveWithSideFiles(database, replaced)) {
        SqliteFile::removeWithSideFiles(incoming);
        return QStringLiteral("无法替换数据库文件 %1").arg(database);
    }
    if (!moveWithSideFiles(incoming, database)) {
        moveWithSideFiles(replaced, database);
        SqliteFile::removeWithSideFiles(incoming);
        return QStringLiteral("无法替换数据库文件 %1").arg(database);
    }
    SqliteFile::removeWithSideFiles(replaced);
    return {};
}

QString compactFile(const QString &database)
{
    return SqliteFile::vacuum(database);
}

QStringList clearDataTables(bool keepBaseData)
{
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
        tx.commit();
    }
    DM->WriteOperationLog(QStringLiteral("系统初始化"), QStringLiteral("[") + CurrentUserName + QStringLiteral("]进行系统初始化完毕"));
}

} // namespace DatabaseMaintenance

bool TDM::BackupDatabase(Query &query, const QString &databaseName, const QString &fileName)
{
    query.close();
    query.setSql(DatabaseMaintenance::backupSql(databaseName, fileName));
    try {
        query.execSql();
    } catch (const DbError &) {
        return false;
    }
    return true;
}

bool TDM::RestoreDatabase(Query &query, const QString &databaseName, const QString &fileName)
{
    query.close();
    query.setSql(DatabaseMaintenance::restoreSql(databaseName, fileName, DatabaseName));
    try {
        query.execSql();
    } catch (const DbError &) {
        return false;
    }
    return true;
}
