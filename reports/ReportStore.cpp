#include "reports/ReportStore.h"
#include "foundation/DataModule.h"
#include "foundation/RarCompress.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/RecordsetFile.h"
#include "platform/db/Sql.h"
#include "platform/text/WorkBudget.h"
#include "reports/ReportSql.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace ReportStore {

namespace {

const QString kInfoFile = QStringLiteral("ReportInfo.qzv");
const QString kConfigFile = QStringLiteral("ReportConfig.qzv");
const QStringList kInfoColumns = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("FatherId"),
                                  QStringLiteral("frontSQL"), QStringLiteral("LastSQL")};
const QStringList kConfigColumns = {
    QStringLiteral("GroupID"), QStringLiteral("KindID"),   QStringLiteral("Number"), QStringLiteral("KJName"),
    QStringLiteral("KJLeft"),  QStringLiteral("KJTop"),    QStringLiteral("KJWidth"), QStringLiteral("KJHeight"),
    QStringLiteral("CS"),      QStringLiteral("IsNum"),    QStringLiteral("OperSign"), QStringLiteral("Default")};

QString selectOf(const QString &table, const QStringList &columns)
{
    QStringList cols;
    for (const QString &col : columns)
        cols.append(QLatin1Char('[') + col + QLatin1Char(']'));
    return QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), table);
}

QList<Node> nodes(Connection &c, const QString &sql)
{
    QList<Node> out;
    for (const QSqlRecord &r : c.rows(sql))
        out.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt()});
    return out;
}

QString rightsOf(const QString &userId)
{
    return QStringLiteral("SELECT ModuleNo FROM RolePopedomSet WHERE RoleID IN (SELECT Roleid FROM Popedom WHERE "
                          "userid = %1 AND IsHave <> 0) AND IsBrowse <> 0 AND MainID = %2")
        .arg(Sql::quote(userId))
        .arg(ReportRightsMainId);
}

// A temporary folder of its own for each run, so no file of an earlier run is taken.
std::unique_ptr<QTemporaryDir> freshFolder()
{
    QDir().mkpath(TempPath);
    auto dir = std::make_unique<QTemporaryDir>(TempPath + QStringLiteral("reports-XXXXXX"));
    if (!dir->isValid())
        throw DbError(QStringLiteral("无法创建临时文件夹：") + TempPath);
    return dir;
}

QVariant loadedValue(const DataSet &rows, const QString &column)
{
    const Field *f = rows.findField(column);
    return f ? f->value() : QVariant();
}

void insertRows(Connection &c, const QString &table, const QStringList &columns, DataSet &rows)
{
    QStringList cols, names;
    for (const QString &col : columns) {
        cols.append(QLatin1Char('[') + col + QLatin1Char(']'));
        names.append(QLatin1Char(':') + col);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, cols.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
    for (rows.first(); !rows.eof(); rows.next()) {
        QVariantMap values;
        for (const QString &col : columns)
            values.insert(QLatin1Char(':') + col, loadedValue(rows, col));
        c.exec(sql, values);
    }
}

// The first statement of the file that is not a query, named by its report.
std::optional<QString> hostileStatement(DataSet &info, DataSet &config)
{
    QHash<int, QString> names;
    for (info.first(); !info.eof(); info.next()) {
        const QString name = loadedValue(info, QStringLiteral("Name")).toString();
        names.insert(loadedValue(info, QStringLiteral("ID")).toInt(), name);
        const QString front = loadedValue(info, QStringLiteral("frontSQL")).toString();
        const QString last = loadedValue(info, QStringLiteral("LastSQL")).toString();
        if (!(front + last).trimmed().isEmpty() && !ReportSql::isQueryOnly(front + QLatin1Char(' ') + last))
            return name;
    }
    for (config.first(); !config.eof(); config.next()) {
        const QString def = loadedValue(config, QStringLiteral("Default")).toString().trimmed();
        if (loadedValue(config, QStringLiteral("KindID")).toInt() == 3 && !def.isEmpty()
            && !ReportSql::isQueryOnly(def))
            return names.value(loadedValue(config, QStringLiteral("GroupID")).toInt(),
                               loadedValue(config, QStringLiteral("GroupID")).toString());
    }
    return std::nullopt;
}

} // namespace

QList<Node> children(Connection &c, int fatherId)
{
    return nodes(c, QStringLiteral("select ID, Name, FatherId from ReportInfo where FatherId=%1").arg(fatherId));
}

QList<Node> runnableChildren(Connection &c, int fatherId, const QString &userId)
{
    const QString rights = rightsOf(userId);
    QString sql = QStringLiteral("select ID, Name, FatherId from ReportInfo where FatherId=%1").arg(fatherId);
    if (fatherId == 0)
        sql += QStringLiteral(" AND ID IN (SELECT FatherID FROM ReportInfo WHERE ID IN (%1))").arg(rights);
    else
        sql += QStringLiteral(" AND ID IN (%1)").arg(rights);
    return nodes(c, sql);
}

int addNode(Connection &c, int fatherId, const QString &name)
{
    Transaction t(c);
    const int id = c.scalar(QStringLiteral("SELECT MAX(ID) AS ID FROM ReportInfo") + c.dialect().lockForUpdate()).toInt() + 1;
    c.exec(QStringLiteral("insert into ReportInfo(ID,Name,FatherId) values(:id,:name,:father)"),
           {{QStringLiteral(":id"), id}, {QStringLiteral(":name"), name}, {QStringLiteral(":father"), fatherId}});
    t.commit();
    return id;
}

void renameNode(Connection &c, int id, const QString &name)
{
    c.exec(QStringLiteral("UPDATE ReportInfo SET Name=%1 WHERE ID=%2").arg(Sql::quote(name)).arg(id));
}

void deleteNode(Connection &c, int id)
{
    const QString members = QStringLiteral("SELECT ID FROM ReportInfo WHERE ID=%1 OR FatherId=%1").arg(id);
    Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM ReportConfig WHERE GroupID IN (%1)").arg(members));
    // A later report may be given this ID again: it must not inherit who may run it.
    c.exec(QStringLiteral("DELETE FROM RolePopedomSet WHERE MainID=%1 AND ModuleNO IN (%2)")
               .arg(ReportRightsMainId)
               .arg(members));
    c.exec(QStringLiteral("DELETE FROM ReportInfo WHERE ID=%1 OR FatherId=%1").arg(id));
    t.commit();
}

bool loadReport(Connection &c, int id, Report &report)
{
    const QList<QSqlRecord> rows =
        c.rows(QStringLiteral("select ID, Name, FatherId, frontSQL, lastSQL from ReportInfo where ID=%1").arg(id));
    if (rows.isEmpty())
        return false;
    const QSqlRecord &r = rows.first();
    report = {r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt(), r.value(3).toString(),
              r.value(4).toString()};
    return true;
}

void saveSql(Connection &c, int id, const QString &frontSql, const QString &lastSql)
{
    c.exec(QStringLiteral("update ReportInfo set frontSQL=%1, lastSQL=%2 where ID=%3")
               .arg(Sql::quote(frontSql), Sql::quote(lastSql))
               .arg(id));
}

QStringList runnerRoles(Connection &c, int id)
{
    return c.column(QStringLiteral("SELECT RoleName FROM Role WHERE RoleID IN (SELECT RoleID FROM RolePopedomSet "
                                   "WHERE MainID=%1 AND ModuleNO=%2 AND IsBrowse<>0) ORDER BY RoleID")
                        .arg(ReportRightsMainId)
                        .arg(id));
}

bool exportDesigns(Connection &c, const QString &archive, QString *error)
{
    const auto dir = freshFolder();
    const QString info = dir->filePath(kInfoFile);
    const QString config = dir->filePath(kConfigFile);
    Query q(&c);
    q.setSql(selectOf(QStringLiteral("ReportInfo"), kInfoColumns));
    q.open();
    q.saveToFile(info);
    q.close();
    q.setSql(selectOf(QStringLiteral("ReportConfig"), kConfigColumns));
    q.open();
    q.saveToFile(config);
    q.close();
    TOBRARCompress rar;
    rar.SourceFiles = {info, config};
    rar.RARFileName = archive;
    rar.Password = DesignArchivePassword();
    rar.CompressLevel = 3;
    if (!rar.Compress() || !QFileInfo(archive).isFile()) {
        *error = rar.errorText();
        return false;
    }
    return true;
}

bool importDesigns(Connection &c, const QString &archive, QString *error)
{
    const auto dir = freshFolder();
    TOBRARCompress rar;
    rar.RARFileName = archive;
    rar.UnPath = dir->path() + QLatin1Char('/');
    rar.Password = DesignArchivePassword();
    if (!rar.Extract()) {
        *error = rar.errorText();
        return false;
    }
    MemTable info, config;
    // Both files against the archive's one budget, with the rows they would write.
    WorkBudget budget(QFileInfo(archive).fileName());
    try {
        // The rows they would write count first: they cost more than reading them.
        if (!budget.spend(WorkBudget::Rows, qMax<qint64>(RecordsetFile::declaredRows(dir->filePath(kInfoFile)), 0)
                                                + qMax<qint64>(RecordsetFile::declaredRows(dir->filePath(kConfigFile)), 0)))
            throw DbError(budget.refusal());
        info.loadFromFile(dir->filePath(kInfoFile), &budget);
        config.loadFromFile(dir->filePath(kConfigFile), &budget);
    } catch (const DbError &e) {
        *error = e.message();
        return false;
    }
    if (!info.findField(QStringLiteral("ID")) || !config.findField(QStringLiteral("GroupID"))) {
        *error = QStringLiteral("文件中没有报表设计信息。");
        return false;
    }
    if (const auto hostile = hostileStatement(info, config)) {
        *error = ReportSql::refusedText() + QStringLiteral("\r\n报表：") + *hostile;
        return false;
    }

    QHash<int, QString> oldNames;
    for (const Node &n : nodes(c, QStringLiteral("select ID, Name, FatherId from ReportInfo")))
        oldNames.insert(n.id, n.name);
    Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM ReportInfo"));
    c.exec(QStringLiteral("DELETE FROM ReportConfig"));
    insertRows(c, QStringLiteral("ReportInfo"), kInfoColumns, info);
    insertRows(c, QStringLiteral("ReportConfig"), kConfigColumns, config);
    // Rights belong to a report: they stay only where the ID still names it.
    QStringList kept;
    for (info.first(); !info.eof(); info.next()) {
        const int id = loadedValue(info, QStringLiteral("ID")).toInt();
        if (oldNames.contains(id) && oldNames.value(id) == loadedValue(info, QStringLiteral("Name")).toString())
            kept.append(QString::number(id));
    }
    QString drop = QStringLiteral("DELETE FROM RolePopedomSet WHERE MainID=%1").arg(ReportRightsMainId);
    if (!kept.isEmpty())
        drop += QStringLiteral(" AND ModuleNO NOT IN (%1)").arg(kept.join(QLatin1Char(',')));
    c.exec(drop);
    t.commit();
    return true;
}

} // namespace ReportStore
