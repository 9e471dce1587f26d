#pragma once
#include <QSqlError>
#include <QString>
#include <stdexcept>

// Every database failure of our data layer surfaces as this exception, with the
// driver's own text kept so the exception translator can recognise the case.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql) {}
    // The driver's own words for a failure, as the exception translator expects them.
    static QString textOf(const QSqlError &e)
    {
        QString t = e.databaseText();
        if (t.isEmpty())
            t = e.text();
        if (!e.driverText().isEmpty() && !t.contains(e.driverText()))
            t += QLatin1Char(' ') + e.driverText();
        return t.trimmed();
    }

    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};
