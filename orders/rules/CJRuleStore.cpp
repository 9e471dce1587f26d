/*
 * Keeps the rules in CJRule as a tree (ID, Name, FatherId, with roots under 0), and their field
 * settings in CJRuleConfig keyed by GroupID. tree lists the rules depth-first with their depths.
 * insertRule and rename check the name, and each change runs in its own transaction.
 * listRuleFields, excludedFields and tableColumns supply column lists. exportArchive saves both
 * tables to files and packs them into a password archive; importArchive unpacks one, reads both
 * files under a work budget and replaces both tables in one transaction.
 */
#include "orders/rules/CJRuleStore.h"
#include "foundation/DataModule.h"
#include "foundation/RarCompress.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/RecordsetFile.h"
#include "platform/db/Sql.h"
#include "platform/text/WorkBudget.h"
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>

namespace {

struct Row {
    qint64 id;
    qint64 father;
    QString name;
};

// A negative most reads every row; otherwise the dialect limits the statement to the first most
// rows by ID.
QList<Row> allRows(Connection &db, int most = -1)
{
    QString sql = QStringLiteral("SELECT ID, Name, FatherId FROM CJRule ORDER BY ID");
    if (most >= 0)
        sql = db.dialect().limit(sql, most);
    QList<Row> rows;
    // Columns are read by position as selected: ID, Name, FatherId.
    for (const QSqlRecord &r : db.rows(sql))
        rows.append({r.value(0).toLongLong(), r.value(2).toLongLong(), r.value(1).toString()});
    return rows;
}

// For example, {3, 7, 12} gives "3,7,12", ready for an IN list.
QString idList(const QList<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << Sql::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

CJRuleStore::Tree CJRuleStore::tree() const
{
    Tree tree;
    // rows counts the whole table while nodes stops at MaxNodes, so rows can exceed the number of
    // nodes listed.
    tree.rows = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CJRule")).toLongLong();
    const QList<Row> rows = allRows(m_db, MaxNodes);
    QMultiHash<qint64, const Row *> byFather;
    for (const Row &r : rows)
        byFather.insert(r.father, &r);
    // Walked without recursion: a chain of rules may be as deep as the table is long.
    struct Pending {
        const Row *row;
        int depth;
    };
    const auto childrenOf = [&](qint64 father) {
        QList<const Row *> children = byFather.values(father);
        // Last first, so the stack gives them back in table order.
        std::sort(children.begin(), children.end(), [](const Row *a, const Row *b) { return a->id > b->id; });
        return children;
    };
    std::vector<Pending> stack;
    // Roots are the rows with FatherId 0; a row whose father is not among the rows read is never
    // reached.
    for (const Row *r : childrenOf(0))
        stack.push_back({r, 0});
    QSet<qint64> seen;
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        // Each ID is listed once, even if the table holds it twice or its fathers loop.
        if (seen.contains(p.row->id))
            continue;
        seen.insert(p.row->id);
        // Worked order: with rows 1 and 3 under 0 and rows 2 and 4 under 1, the nodes come out as
        // 1 (depth 0), 2 (1), 4 (1), 3 (0).
        tree.nodes.append({p.row->id, p.row->name, p.depth});
        for (const Row *child : childrenOf(p.row->id))
            stack.push_back({child, p.depth + 1});
    }
    return tree;
}

qint64 CJRuleStore::idByName(const QString &name) const
{
    // When no row has that name, the scalar has no value and reads as 0.
    return m_db.scalar(QStringLiteral("SELECT ID FROM CJRule WHERE Name=:n"), {{QStringLiteral(":n"), name}}).toLongLong();
}

bool CJRuleStore::exists(qint64 id) const
{
    return m_db.scalar(QStringLiteral("SELECT ID FROM CJRule WHERE ID=") + Sql::number(id)).isValid();
}

void CJRuleStore::checkName(const QString &name, qint64 exceptId) const
{
    if (name.trimmed().isEmpty())
        throw CJRuleError(QStringLiteral("名称不能为空！"));
    // exceptId is the rule being renamed; insertRule passes 0, so every existing row counts.
    const QVariant other = m_db.scalar(QStringLiteral("SELECT ID FROM CJRule WHERE Name=:n AND ID<>:id"),
                                       {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), exceptId}});
    if (other.isValid())
        throw CJRuleError(QStringLiteral("名称“%1”已被使用，请换一个名称！").arg(name));
}

qint64 CJRuleStore::insertRule(qint64 fatherId, const QString &name)
{
    Transaction t(m_db);
    // The name check runs inside the transaction, before the new ID is taken.
    checkName(name, 0);
    // The new ID is the highest ID plus one, read with the dialect's lock-for-update clause. On an
    // empty table MAX is null, reads as 0 and gives ID 1.
    const qint64 id = m_db.scalar(QStringLiteral("SELECT MAX(ID) AS ID FROM CJRule") + m_db.dialect().lockForUpdate())
                          .toLongLong() + 1;
    m_db.exec(QStringLiteral("INSERT INTO CJRule(ID,Name,FatherId) VALUES(:id,:n,:f)"),
              {{QStringLiteral(":id"), id}, {QStringLiteral(":n"), name}, {QStringLiteral(":f"), fatherId}});
    t.commit();
    return id;
}

void CJRuleStore::rename(qint64 id, const QString &name)
{
    Transaction t(m_db);
    checkName(name, id);
    m_db.exec(QStringLiteral("UPDATE CJRule SET Name=:n WHERE ID=:id"), {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), id}});
    t.commit();
}

void CJRuleStore::deleteSubtree(qint64 id)
{
    Transaction t(m_db);
    const QList<Row> rows = allRows(m_db);
    QMultiHash<qint64, qint64> byFather;
    for (const Row &r : rows)
        byFather.insert(r.father, r.id);
    // Breadth-first over children: doomed grows while it is being read, and seen stops a looping
    // chain from adding an ID twice. Deleting 1, with children 2 and 4 and with 5 under 2,
    // collects {1, 2, 4, 5}.
    QList<qint64> doomed{id};
    QSet<qint64> seen{id};
    for (qsizetype i = 0; i < doomed.size(); ++i)
        for (qint64 child : byFather.values(doomed.at(i)))
            if (!seen.contains(child)) {
                seen.insert(child);
                doomed.append(child);
            }
    const QString ids = idList(doomed);
    // Settings go first, by GroupID, then the rules, both inside the one transaction.
    m_db.exec(QStringLiteral("DELETE FROM CJRuleConfig WHERE GroupID IN (") + ids + QLatin1Char(')'));
    m_db.exec(QStringLiteral("DELETE FROM CJRule WHERE ID IN (") + ids + QLatin1Char(')'));
    t.commit();
}

QStringList CJRuleStore::listRuleFields(int tableType)
{
    // Table type 0 gets three fields and every other type gets two.
    return tableType == 0 ? QStringList{QStringLiteral("OrderNO"), QStringLiteral("SellTag"), QStringLiteral("Detail_URL")}
                          : QStringList{QStringLiteral("Num_iid"), QStringLiteral("Detail_URL")};
}

QString CJRuleStore::excludedFields(int tableType, bool master)
{
    // Each name sits between commas, and the list starts and ends with one, so a search for
    // ",Name," matches whole names only.
    if (tableType == 0)
        return QStringLiteral(",ProductID,Country,BigPic_ID,IsGet,RecNO,Money,PrintDate,isPrint,isOut,Sheng,Shi,Qu,Company,"
                              "ProductNO,SalesMan,isRepeat,Unit,EmployeeName,Mobile,Tel,Addr1,PostCode"
                              ",CostPrice,OrderStateNO,IsGet1,FH_Error,Weight,ExpressCost,Bank,isHK,UserID,BuyTimes,"
                              "ProductName,ProviderName,CjBatch,Profit,PrintBatch,MoneyText,ProductTextAll,");
    if (tableType == 1 && master)
        return QStringLiteral(",ProductID,TypeID,Create_Date,");
    // Type 1 details, and any other type, exclude nothing.
    return {};
}

QStringList CJRuleStore::tableColumns(const QString &tableName) const
{
    const QString name = tableName.trimmed();
    if (name.isEmpty())
        throw CJRuleError(QStringLiteral("数据表名不能为空，请先填入！"));
    bool known = false;
    // A lookup that fails is reported the same way as a missing table.
    try {
        known = m_db.tableExists(Sql::identifier(name));
    } catch (const DbError &) {
    }
    if (!known)
        throw CJRuleError(QStringLiteral("数据表“%1”不存在，请核对！").arg(name));
    Query q(&m_db);
    // At most one row is read, since only the fields' names are needed.
    q.setSql(m_db.dialect().limit(QStringLiteral("SELECT * FROM [") + Sql::identifier(name) + QLatin1Char(']'), 1));
    q.open();
    QStringList columns;
    for (Field *f : q.fields())
        if (!f->readOnly)
            columns << f->fieldName();
    return columns;
}

QString CJRuleStore::archiveName(const QString &chosen)
{
    // The check ignores case: "rules" becomes "rules.qzv", while "Rules.QZV" stays as chosen.
    return chosen.toUpper().contains(QStringLiteral(".QZV")) ? chosen : chosen + QStringLiteral(".qzv");
}

bool CJRuleStore::exportArchive(const QString &archive, const QString &password, QString *error)
{
    QDir().mkpath(TempPath);
    // Work files go to a new folder under TempPath, which is removed when work goes out of scope.
    QTemporaryDir work(TempPath + QStringLiteral("CJRuleXXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = work.errorString();
        return false;
    }
    const QString rules = work.filePath(ruleFileName());
    const QString fields = work.filePath(fieldFileName());
    // Each table is saved whole, ordered by ID, to its own file.
    for (const auto &[sql, path] : {std::pair{QStringLiteral("SELECT * FROM CJRule ORDER BY ID"), rules},
                                    std::pair{QStringLiteral("SELECT * FROM CJRuleConfig ORDER BY ID"), fields}}) {
        Query q(&m_db);
        q.setSql(sql);
        q.open();
        q.saveToFile(path);
    }
    QFile::remove(archive);
    TOBRARCompress rar;
    rar.RARFileName = archive;
    rar.SourceFiles = {rules, fields};
    rar.Password = password;
    rar.CompressLevel = 3;
    const bool packed = rar.Compress();
    // error is optional; the packer's text is written there only on failure.
    if (!packed && error)
        *error = rar.errorText();
    return packed;
}

bool CJRuleStore::importArchive(const QString &archive, const QString &password, QString *error)
{
    QDir().mkpath(TempPath);
    // A folder of its own: stale files of an earlier run are never read as this archive's.
    QTemporaryDir work(TempPath + QStringLiteral("CJRuleXXXXXX"));
    if (!work.isValid()) {
        if (error)
            *error = work.errorString();
        return false;
    }
    TOBRARCompress rar;
    rar.RARFileName = archive;
    rar.UnPath = work.path() + QLatin1Char('/');
    rar.Password = password;
    if (!rar.Extract()) {
        if (error)
            *error = rar.errorText();
        return false;
    }
    const QString rules = work.filePath(ruleFileName());
    const QString fields = work.filePath(fieldFileName());
    // Read whole before anything is written, both files against the archive's
    // one budget, with the rows they would write: a file refused stores nothing.
    WorkBudget budget(QFileInfo(archive).fileName());
    RecordsetFile::Content ruleRows, fieldRows;
    try {
        // Both files must be present before anything is counted; a declared row count below 0
        // counts as 0.
        for (const QString &f : {rules, fields})
            if (!QFileInfo(f).isFile())
                throw DbError(QStringLiteral("规则文件中缺少 %1").arg(QFileInfo(f).fileName()));
        // The rows they would write count first: they cost more than reading them.
        if (!budget.spend(WorkBudget::Rows, qMax<qint64>(RecordsetFile::declaredRows(rules), 0)
                                                + qMax<qint64>(RecordsetFile::declaredRows(fields), 0)))
            throw DbError(budget.refusal());
        ruleRows = RecordsetFile::read(rules, &budget);
        fieldRows = RecordsetFile::read(fields, &budget);
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // Both tables are emptied and refilled in one transaction, and only after every read above has
    // succeeded.
    Transaction t(m_db);
    m_db.exec(QStringLiteral("DELETE FROM CJRule"));
    m_db.exec(QStringLiteral("DELETE FROM CJRuleConfig"));
    copyRows(ruleRows, rules, QStringLiteral("CJRule"));
    copyRows(fieldRows, fields, QStringLiteral("CJRuleConfig"));
    t.commit();
    return true;
}

void CJRuleStore::copyRows(const RecordsetFile::Content &content, const QString &path, const QString &table)
{
    // Only the columns both the file and the table have; the table's spelling goes into the SQL.
    const QStringList tableColumns = m_db.columns(table);
    QList<int> from;
    QStringList names, params;
    for (int i = 0; i < content.columns.size(); ++i) {
        for (const QString &c : tableColumns)
            if (c.compare(content.columns.at(i).name, Qt::CaseInsensitive) == 0) {
                from << i;
                names << QLatin1Char('[') + Sql::identifier(c) + QLatin1Char(']');
                // Parameters are numbered by match, not by file column, so they stay in step with
                // names.
                params << QStringLiteral(":v%1").arg(from.size() - 1);
                break;
            }
    }
    // A file that shares no column with the table stops the import.
    if (from.isEmpty())
        throw DbError(QStringLiteral("规则文件 %1 中没有 %2 表的列").arg(QFileInfo(path).fileName(), table));
    const QString sql = QStringLiteral("INSERT INTO ") + table + QLatin1Char('(') + names.join(QLatin1Char(','))
        + QStringLiteral(") VALUES(") + params.join(QLatin1Char(',')) + QLatin1Char(')');
    QVariantMap values;
    for (const RecordsetFile::Record &r : content.records) {
        // Rows that the file marks deleted are not copied.
        if (r.status == DataSet::Deleted)
            continue;
        // The same map is reused, with every key overwritten for each record.
        for (int k = 0; k < from.size(); ++k)
            values.insert(params.at(k), r.values.value(from.at(k)));
        m_db.exec(sql, values);
    }
}
