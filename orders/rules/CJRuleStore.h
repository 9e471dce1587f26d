#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Connection;
class WorkBudget;
namespace RecordsetFile {
struct Content;
}

// The collection rules as the designer keeps them: a tree of groups and rules in
// CJRule (any depth, linked by FatherId) and each rule's field rows in
// CJRuleConfig. Names identify nodes, so they are unique over the table.
// Statements that fail throw DbError; a refused request throws CJRuleError
// with the text to show.
class CJRuleError : public std::runtime_error {
public:
    explicit CJRuleError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

class CJRuleStore {
public:
    explicit CJRuleStore(Connection &connection) : m_db(connection) {}

    struct Node {
        qint64 id = 0;
        QString name;
        int depth = 0;   // 0: a top-level node
    };
    // The tree below FatherId 0 in tree order, each node followed by the nodes
    // below it; a row whose parent chain loops is left out. Whatever the table
    // holds, only its first MaxNodes rows (by ID) are looked at: `rows` says how
    // many it holds.
    struct Tree {
        QList<Node> nodes;
        qint64 rows = 0;
        bool cut() const { return rows > MaxNodes; }
    };
    static constexpr int MaxNodes = 5000;
    Tree tree() const;
    qint64 idByName(const QString &name) const;   // 0 when there is none
    bool exists(qint64 id) const;

    // Both refuse an empty name or one another node carries; the new ID is taken
    // in the transaction that writes it.
    qint64 insertRule(qint64 fatherId, const QString &name);
    void rename(qint64 id, const QString &name);
    // The node, everything below it and their field rows, in one transaction.
    void deleteSubtree(qint64 id);

    // "刷新字段": the list rule's own columns (TableType 0 or 1), the table's
    // columns a rule never collects, and the table's columns in order without
    // auto numbers. tableColumns refuses a blank or unknown table.
    static QStringList listRuleFields(int tableType);
    static QString excludedFields(int tableType, bool master);
    QStringList tableColumns(const QString &tableName) const;

    // The archive of both tables, every column. exportArchive returns false when
    // packing fails. importArchive replaces both tables in one transaction and
    // returns false when the archive does not unpack or its files are missing,
    // damaged or beyond the archive's budget (WorkBudget: what they hold and the
    // rows they would write); a row that does not copy throws. Either way both
    // tables stay as they were.
    bool exportArchive(const QString &archive, const QString &password, QString *error = nullptr);
    bool importArchive(const QString &archive, const QString &password, QString *error = nullptr);
    // The save dialog's name with ".qzv" appended when it has none.
    static QString archiveName(const QString &chosen);

    static QString ruleFileName() { return QStringLiteral("CJRule.qzv"); }
    static QString fieldFileName() { return QStringLiteral("CJRuleConfig.qzv"); }

private:
    void checkName(const QString &name, qint64 exceptId) const;
    void copyRows(const RecordsetFile::Content &content, const QString &path, const QString &table);
    Connection &m_db;
};
