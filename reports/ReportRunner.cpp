#include "reports/ReportRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "reports/ReportSql.h"
#include <QAtomicInt>
#include <algorithm>

namespace {
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("userreports-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
} // namespace

ReportRunner::ReportRunner(const Connection &main)
    : m_params(main.params()), m_connection(nextConnectionName())
{
    // The engine itself refuses every write on this connection.
    if (!m_params.options.isEmpty())
        m_params.options += QLatin1Char(';');
    m_params.options += m_params.dialect->isSqlite() ? QStringLiteral("QSQLITE_OPEN_READONLY")
                                                     : QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
}

ReportRunner::~ReportRunner() = default;

Connection &ReportRunner::connection()
{
    if (!m_connection.isOpen() && !m_connection.open(m_params))
        throw DbError(m_connection.lastError());
    return m_connection;
}

QString ReportRunner::prepared(const QString &sql) const
{
    // Checked as written and as it will run: the rewriter must not be handed a second statement either.
    if (!ReportSql::isQueryOnly(sql))
        throw DbError(ReportSql::refusedText(), sql);
    const QString run = m_params.dialect->rewrite(sql);
    if (!ReportSql::isQueryOnly(run))
        throw DbError(ReportSql::refusedText(), sql);
    return run;
}

void ReportRunner::open(Query &query, const QString &sql)
{
    const QString run = prepared(sql);
    Connection &c = connection();
    query.close();
    query.clearParams();
    query.setConnection(&c);
    query.setSql(run);
    // Whatever slips past the check is undone with the transaction.
    c.beginTransaction();
    try {
        query.open();
    } catch (...) {
        c.rollback();
        throw;
    }
    c.rollback();
}

QList<QStringList> ReportRunner::rows(const QString &sql, int columns)
{
    Query q;
    open(q, sql);
    QList<QStringList> out;
    const int n = std::min(columns, q.fieldCount());
    for (q.first(); !q.eof(); q.next()) {
        QStringList row;
        for (int i = 0; i < n; ++i)
            row.append(q.field(i).asString());
        out.append(row);
    }
    return out;
}
