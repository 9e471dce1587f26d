#include "reports/ReportRunner.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/db/Query.h"
#include "reports/ReportSql.h"
#include <QAtomicInt>
#include <QDateTime>
#include <algorithm>
#include <cmath>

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

namespace {

// The fewest decimals that write `v` as it was meant: a sum of amounts carries
// a binary fraction's error some fifteen digits in, far below what rounding to
// its cents moves it.
int decimalsHeld(double v)
{
    const double tolerance = std::max(std::abs(v), 1.0) * 1e-12;
    double scale = 1;
    for (int d = 0; d < ReportRunner::MostDecimals; ++d, scale *= 10)
        if (std::abs(std::round(v * scale) / scale - v) <= tolerance)
            return d;
    return ReportRunner::MostDecimals;
}

} // namespace

void ReportRunner::showAsHeld(DataSet &result)
{
    for (int i = 0; i < result.fieldCount(); ++i) {
        Field &f = result.field(i);
        if (!f.displayFormat.isEmpty())
            continue;
        if (f.type() == Field::Float) {
            int decimals = -1;
            for (int row = 0; row < result.recordCount(); ++row) {
                const QVariant v = result.valueAt(row, i);
                if (v.isValid() && !v.isNull())
                    decimals = std::max(decimals, decimalsHeld(FieldValue::toFloat(f.type(), v)));
            }
            if (decimals >= 0)
                f.displayFormat = decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
        } else if (f.type() == Field::DateTime) {
            bool anyTime = false;
            for (int row = 0; row < result.recordCount() && !anyTime; ++row) {
                const QVariant v = result.valueAt(row, i);
                anyTime = v.isValid() && !v.isNull() && FieldValue::toDateTime(f.type(), v).time() != QTime(0, 0);
            }
            f.displayFormat = anyTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
        }
    }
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
