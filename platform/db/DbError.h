#pragma once
#include <QString>
#include <stdexcept>

// Every database failure of our data layer surfaces as this exception, with the
// driver's own text kept so the exception translator can recognise the case.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql) {}
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};
