#pragma once
#include "platform/db/DataSet.h"

class Connection;

// A dataset filled by SQL on a Connection. Writes its changes back to one table
// (the first table after FROM unless set) by key.
class Query : public DataSet {
    Q_OBJECT
public:
    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);

    void setConnection(Connection *c) { m_connection = c; }
    Connection *connection() const { return m_connection; }

    // The statement, as text; lines are joined with "\n".
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void addSql(const QString &line);
    void clearSql() { setSql(QString()); }

    // Named values bound when the statement runs (":UserId" or "UserId").
    void setParam(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }

    // Runs a statement that returns no rows; the number of affected rows.
    int execSql();

    void setUpdateTable(const QString &table) { m_updateTable = table; }
    QString updateTable() const;
    void setKeyFields(const QStringList &keys) { m_keyFields = keys; }
    QStringList keyFields() const;

protected:
    void doOpen() override;
    void writeRow(Row &row) override;
    void beginWrite() override;
    void commitWrite() override;
    void rollbackWrite() override;

private:
    Connection *m_connection;
    QString m_sql;
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyFields;
};
