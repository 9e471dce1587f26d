#pragma once
#include "platform/db/Connection.h"
#include <QString>
#include <QStringList>

class DataSet;
class Query;

// Runs the SQL of user reports (composed statements, combo item lists) on a
// connection of its own that can only read: read-only on the embedded database,
// and a transaction rolled back after reading on a server. Every statement is
// carried over to the dialect first and must then pass ReportSql::isQueryOnly.
class ReportRunner {
public:
    explicit ReportRunner(const Connection &main);
    ~ReportRunner();
    ReportRunner(const ReportRunner &) = delete;
    ReportRunner &operator=(const ReportRunner &) = delete;

    // Opens `query` on the statement. Throws DbError: ReportSql::refusedText()
    // for anything but one query, else the database's own failure.
    void open(Query &query, const QString &sql);
    // The first `columns` columns of every row as text (combo item lists).
    QList<QStringList> rows(const QString &sql, int columns);

    // A statement gives its columns no display format: each is shown, and
    // printed, as what it holds. A number column to the most decimals its
    // values have (a sum of amounts to the cent, not a binary fraction's last
    // digits), at most MostDecimals; a date-time column with its times, midnight
    // too, when any of its values has one, else as dates.
    static constexpr int MostDecimals = 6;
    static void showAsHeld(DataSet &result);

    // The statement as it will run, or a DbError as open() would throw it.
    QString prepared(const QString &sql) const;
    Connection &connection();   // opened on first use; throws DbError when it cannot

private:
    Connection::Params m_params;
    Connection m_connection;
};
