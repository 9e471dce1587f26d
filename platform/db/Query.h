#pragma once
#include "platform/db/DataSet.h"
#include <memory>

class Connection;

// A dataset filled by SQL on a Connection. Writes its changes back to one table
// (the first table after FROM unless set) by key.
//
// Write-back: only fields that are columns of the update table are written (on
// SQLite the driver tells which table a column of a join comes from; otherwise
// names are matched). The key is keyFields() if set, else the table's primary key,
// else its auto-number column, else an ID column, else every original non-NULL
// column value except memos and blobs. A new row gets its generated auto number back. An UPDATE or DELETE that
// does not hit exactly one row throws DbError, and the batch is rolled back.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setConnection(Connection *c) { m_connection = c; }
    Connection *connection() const { return m_connection; }
    const Dialect &dialect() const override;

    // The statement, as text; lines are joined with "\n". Changing it closes the query.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void addSql(const QString &line);
    void clearSql() { setSql(QString()); }
    // Closes the query and forgets the fields of its last statement, so that a
    // list bound to it shows no columns until the next statement opens.
    void closeAndClearFields();

    // Named values bound when the statement runs (":UserId" or "UserId"). Without
    // parameters the text goes to the database as it stands.
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }

    // Runs a statement that returns no rows; the number of affected rows. On SQLite
    // a text of several statements runs them all.
    int execSql();

    void setUpdateTable(const QString &table);
    QString updateTable() const;
    void setKeyFields(const QStringList &keys);
    QStringList keyFields() const;   // may ask the database for the primary key

    // Field type of a column's declared SQL type: bit/boolean -> Boolean, datetime/date
    // -> DateTime, int/integer -> Integer, float/real/double/money -> Float,
    // varchar(n)/text(n) -> String of size n, text/memo -> Memo, blob/image -> Blob.
    static Field::Type typeFromDeclared(const QString &declared, int *size = nullptr);
    // The table named first after FROM outside parentheses, without brackets and
    // owner ("dbo.[Order]" -> "Order"); empty when there is none.
    static QString firstTable(const QString &sql);

protected:
    void doOpen() override;
    void writeRow(Row &row) override;
    void beginWrite() override;
    void commitWrite() override;
    void rollbackWrite() override;
    QStringList identityFields() const override;

private:
    struct TableInfo;
    struct WriteMap;
    struct WriteState;

    void openSqlite(void *handle);
    void openGeneric();
    int execSqlite(void *handle);
    const TableInfo &tableInfo() const;
    WriteMap writeMap() const;

    Connection *m_connection;
    QString m_sql;
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyFields;
    mutable std::unique_ptr<TableInfo> m_table;
    std::unique_ptr<WriteState> m_write;
};
