#include "reports/ReportSql.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include <QDateTime>
#include <QSet>

namespace ReportSql {

QString refusedText()
{
    return QStringLiteral("报表只能执行查询语句，已拒绝！");
}

QString notNumberText()
{
    return QStringLiteral("查询值必须是数字，请重新输入！");
}

QString badDateDefaultText(const QString &control, const QString &def)
{
    return QStringLiteral("组件 %1 的默认值“%2”不是整数天数，已不用。").arg(control, def);
}

QString comboFailedText(const QString &control, const QString &error)
{
    return QStringLiteral("组件 %1 的下拉列表SQL执行失败：\r\n%2").arg(control, error);
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
           || c == QLatin1Char('$');
}

const QSet<QString> &forbiddenWords()
{
    static const QSet<QString> words = {
        QStringLiteral("INSERT"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),    QStringLiteral("INTO"),     QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),  QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
        QStringLiteral("DROP"),     QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),   QStringLiteral("DENY"),     QStringLiteral("USE"),
        QStringLiteral("SET"),      QStringLiteral("DECLARE"),  QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),   QStringLiteral("PRAGMA"),   QStringLiteral("VACUUM"),
        QStringLiteral("REINDEX"),  QStringLiteral("BACKUP"),   QStringLiteral("RESTORE"),
        QStringLiteral("DBCC"),     QStringLiteral("KILL"),     QStringLiteral("SHUTDOWN"),
        QStringLiteral("WAITFOR"),  QStringLiteral("BULK"),     QStringLiteral("OPENROWSET"),
        QStringLiteral("OPENQUERY"), QStringLiteral("OPENDATASOURCE"), QStringLiteral("LOAD_EXTENSION"),
        QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"),
    };
    return words;
}

// The statement's words outside literals, comments and quoted names, upper-cased,
// and whether a ';' is followed by anything but blanks. False when a literal,
// name or comment is left open.
bool scanWords(const QString &sql, QStringList &words, bool &secondStatement)
{
    secondStatement = false;
    bool afterSemicolon = false;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (afterSemicolon && c != QLatin1Char(';')) {
            secondStatement = true;
            return true;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar close = c;
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (sql.at(i) == close) {
                    if (i + 1 < n && sql.at(i + 1) == close) {   // doubled quote
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('[')) {
            const int end = int(sql.indexOf(QLatin1Char(']'), i + 1));
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int end = int(sql.indexOf(QLatin1Char('\n'), i));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return false;
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char(';')) {
            afterSemicolon = true;
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            words.append(sql.mid(i, j - i).toUpper());
            i = j;
            continue;
        }
        ++i;
    }
    return true;
}

} // namespace

bool isQueryOnly(const QString &sql)
{
    QStringList words;
    bool second = false;
    if (!scanWords(sql, words, second) || second || words.isEmpty())
        return false;
    if (words.first() != QLatin1String("SELECT") && words.first() != QLatin1String("WITH"))
        return false;
    for (const QString &w : std::as_const(words))
        if (forbiddenWords().contains(w) || w.startsWith(QLatin1String("XP_")) || w.startsWith(QLatin1String("SP_")))
            return false;
    return true;
}

namespace {

// The checked numbers of an IsNum edit, joined again; empty when one is not a number.
QString numberList(const QString &text)
{
    QStringList out;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (!Sql::isNumber(t))
            return {};
        out.append(t);
    }
    return out.join(QLatin1Char(','));
}

QString textCondition(const QString &c, const QString &v)
{
    if (c.endsWith(QLatin1Char('=')))
        return c + Sql::quote(v);
    return c + QStringLiteral(" like ") + Sql::quote(QLatin1Char('%') + v + QLatin1Char('%'));
}

} // namespace

std::pair<int, int> reversedRange(const QList<Condition> &conditions)
{
    const auto bound = [](const Condition &c, bool lower) {
        const QString op = c.operSign.trimmed();
        return c.kind == Condition::Date && c.date.isValid() && !c.cs.trimmed().isEmpty()
            && (lower ? (op == QLatin1String(">") || op == QLatin1String(">="))
                      : (op == QLatin1String("<") || op == QLatin1String("<=")));
    };
    for (int i = 0; i < conditions.size(); ++i) {
        if (!bound(conditions.at(i), true))
            continue;
        for (int j = 0; j < conditions.size(); ++j)
            if (bound(conditions.at(j), false)
                && conditions.at(j).cs.trimmed().compare(conditions.at(i).cs.trimmed(), Qt::CaseInsensitive) == 0
                && conditions.at(j).date < conditions.at(i).date)
                return {i, j};
    }
    return {-1, -1};
}

Composed compose(const QString &frontSql, const QString &lastSql, const QList<Condition> &conditions,
                 const Dialect &dialect)
{
    QString sql = frontSql;
    QString connector = frontSql.toUpper().contains(QLatin1String("WHERE")) ? QStringLiteral(" AND ")
                                                                            : QStringLiteral(" WHERE ");
    const QTime dayStart(0, 0, 0);
    const QTime dayEnd(23, 59, 59);
    for (const Condition &cond : conditions) {
        const QString c = cond.cs.trimmed();
        if (c.isEmpty())
            continue;
        switch (cond.kind) {
        case Condition::Edit:
        case Condition::Combo: {
            const QString v = cond.text.trimmed();
            if (v.isEmpty())
                continue;
            if (cond.kind == Condition::Edit && cond.isNum) {
                const QString list = numberList(v);
                if (list.isEmpty())
                    return {QString(), notNumberText()};
                sql += connector + c + QStringLiteral(" in(") + list + QLatin1Char(')');
            } else {
                sql += connector + textCondition(c, v);
            }
            break;
        }
        case Condition::Date: {
            QString op = cond.operSign.trimmed();
            if (op.isEmpty() || !cond.date.isValid())
                continue;
            // A row stamped at midnight belongs to its day: ranges start at 00:00:00.
            if (op == QLatin1String("=")) {
                sql += connector + c + QStringLiteral(">=")
                       + dialect.dateTimeLiteral(QDateTime(cond.date, dayStart));
                connector = QStringLiteral(" AND ");
                op = QStringLiteral("<=");
            }
            const bool endOfDay = op == QLatin1String("<=") || op == QLatin1String(">");
            sql += connector + c + op + dialect.dateTimeLiteral(QDateTime(cond.date, endOfDay ? dayEnd : dayStart));
            break;
        }
        default:
            continue;
        }
        connector = QStringLiteral(" AND ");
    }
    return {sql + QLatin1Char(' ') + lastSql, QString()};
}

QString editDefault(const QString &def, const QDate &today)
{
    const QString t = def.trimmed();
    if (t.compare(QLatin1String("YEAR"), Qt::CaseInsensitive) == 0)
        return QString::number(today.year());
    if (t.compare(QLatin1String("MONTH"), Qt::CaseInsensitive) == 0)
        return QString::number(today.month());
    return t;
}

QDate dateDefault(const QString &def, const QDate &today, bool *ok)
{
    const QString t = def.trimmed();
    *ok = true;
    if (t.isEmpty())
        return today;
    if (t == QLatin1String("0"))
        return QDate(today.year(), today.month(), 1);
    const int days = t.toInt(ok);
    return *ok ? today.addDays(days) : QDate();
}

} // namespace ReportSql
