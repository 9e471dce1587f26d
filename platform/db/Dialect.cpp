#include "platform/db/Dialect.h"
#include "platform/db/FieldValue.h"
#include "platform/db/Sql.h"
#include <QRegularExpression>

const Dialect &Dialect::sqlite()
{
    static const Dialect d(Sqlite);
    return d;
}

const Dialect &Dialect::sqlServer()
{
    static const Dialect d(SqlServer);
    return d;
}

const Dialect &Dialect::forDatabaseType(const QString &databaseType)
{
    return databaseType.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0 ? sqlServer() : sqlite();
}

QString Dialect::databaseType() const
{
    return isSqlite() ? QStringLiteral("ACCESS") : QStringLiteral("MSSQL");
}

QString Dialect::now() const
{
    return isSqlite() ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("GETDATE()");
}

QString Dialect::dateLiteral(const QDate &d) const
{
    return Sql::quote(d.toString(QStringLiteral("yyyy-MM-dd")));
}

QString Dialect::dateTimeLiteral(const QDateTime &dt) const
{
    return Sql::quote(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString Dialect::dayRange(const QString &column, const QDate &from, const QDate &to) const
{
    return QStringLiteral("%1 BETWEEN %2 AND %3")
        .arg(column,
             Sql::quote(from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")),
             Sql::quote(to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")));
}

QString Dialect::dateTimeText(const QString &column, bool dateOnly) const
{
    if (isSqlite())
        return (dateOnly ? QStringLiteral("date(%1)") : QStringLiteral("datetime(%1)")).arg(column);
    return QStringLiteral("CONVERT(char(%1), %2, 120)").arg(dateOnly ? 10 : 19).arg(column);
}

QString Dialect::limit(const QString &selectSql, int n) const
{
    if (isSqlite())
        return selectSql.trimmed() + QStringLiteral(" LIMIT ") + QString::number(n);
    static const QRegularExpression re(QStringLiteral("^\\s*SELECT(\\s+DISTINCT)?\\s+"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString s = selectSql;
    const auto m = re.match(s);
    if (!m.hasMatch())
        return s;
    return s.left(m.capturedEnd()) + QStringLiteral("TOP ") + QString::number(n) + QLatin1Char(' ')
        + s.mid(m.capturedEnd());
}

QString Dialect::truncate(const QString &table) const
{
    const QString t = Sql::unbracket(table);
    return isSqlite() ? QStringLiteral("DELETE FROM [%1]").arg(t) : QStringLiteral("TRUNCATE TABLE dbo.[%1]").arg(t);
}

QString Dialect::identityColumn() const
{
    return isSqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("int IDENTITY (1, 1) NOT NULL");
}

QString Dialect::left(const QString &expr, int n) const
{
    return isSqlite() ? QStringLiteral("substr(%1, 1, %2)").arg(expr).arg(n)
                      : QStringLiteral("LEFT(%1, %2)").arg(expr).arg(n);
}

QString Dialect::length(const QString &expr) const
{
    return (isSqlite() ? QStringLiteral("length(%1)") : QStringLiteral("LEN(%1)")).arg(expr);
}

QString Dialect::isNull(const QString &expr, const QString &fallback) const
{
    return (isSqlite() ? QStringLiteral("ifnull(%1, %2)") : QStringLiteral("ISNULL(%1, %2)")).arg(expr, fallback);
}

QString Dialect::tableExistsSql(const QString &name) const
{
    const QString q = Sql::quote(Sql::unbracket(name));
    return isSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = %1 COLLATE NOCASE").arg(q)
                      : QStringLiteral("SELECT [Name] FROM dbo.sysobjects WHERE [Name] = %1").arg(q);
}

QString Dialect::tableListSql() const
{
    return isSqlite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                      : QStringLiteral("SELECT [Name] FROM dbo.sysobjects WHERE xtype = 'U' ORDER BY [Name]");
}

QString Dialect::concat() const
{
    return isSqlite() ? QStringLiteral("||") : QStringLiteral("+");
}

QString Dialect::lockForUpdate() const
{
    return isSqlite() ? QString() : QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)");
}

QString Dialect::lastIdentitySql() const
{
    return isSqlite() ? QStringLiteral("SELECT last_insert_rowid()") : QStringLiteral("SELECT @@IDENTITY");
}

QString Dialect::updateOneRow(const QString &table, const QString &assignments, const QString &condition) const
{
    if (isSqlite())
        return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = (SELECT rowid FROM %1 WHERE %3 LIMIT 1)")
            .arg(table, assignments, condition);
    return QStringLiteral("UPDATE TOP (1) %1 SET %2 WHERE %3").arg(table, assignments, condition);
}

QString Dialect::deleteOneRow(const QString &table, const QString &condition) const
{
    if (isSqlite())
        return QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(table, condition);
    return QStringLiteral("DELETE TOP (1) FROM %1 WHERE %2").arg(table, condition);
}

QString Dialect::exactComparable(const QString &column, ValueKind kind) const
{
    if (isSqlite())
        return kind == TextValue || kind == LongTextValue ? column + QStringLiteral(" COLLATE BINARY") : column;
    if (kind == LongTextValue)
        return QStringLiteral("CAST(%1 AS nvarchar(max))").arg(column);
    if (kind == BinaryValue)
        return QStringLiteral("CAST(%1 AS varbinary(max))").arg(column);
    return column;
}

namespace {

// Splits SQL into alternating code and quoted-literal pieces so that rewrites
// never touch the inside of a string literal.
struct Piece {
    QString text;
    bool literal;
};

QList<Piece> splitLiterals(const QString &sql)
{
    QList<Piece> out;
    QString cur;
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            if (!cur.isEmpty())
                out.append({cur, false});
            cur.clear();
            QString lit(c);
            ++i;
            while (i < sql.size()) {
                lit += sql.at(i);
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                        lit += sql.at(i + 1);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.append({lit, true});
        } else {
            cur += c;
            ++i;
        }
    }
    if (!cur.isEmpty())
        out.append({cur, false});
    return out;
}

// Rewrites every call NAME(args) with `make`, splitting the arguments at the
// top-level commas so nested calls and parentheses survive.
template<typename Make>
QString rewriteCalls(const QString &code, const QString &name, Make make)
{
    const QRegularExpression re(QStringLiteral("\\b%1\\s*\\(").arg(name), QRegularExpression::CaseInsensitiveOption);
    QString s = code;
    int from = 0;
    for (;;) {
        const auto m = re.match(s, from);
        if (!m.hasMatch())
            break;
        int depth = 1, j = m.capturedEnd(), argStart = m.capturedEnd();
        QStringList args;
        for (; j < s.size() && depth > 0; ++j) {
            const QChar c = s.at(j);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                args << s.mid(argStart, j - argStart);
            else if (c == QLatin1Char(',') && depth == 1) {
                args << s.mid(argStart, j - argStart);
                argStart = j + 1;
            }
        }
        if (depth != 0) {
            from = m.capturedEnd();
            continue;
        }
        const QString rep = make(args);
        if (rep.isNull()) {
            from = m.capturedEnd();
            continue;
        }
        s.replace(m.capturedStart(), j - m.capturedStart(), rep);
        from = m.capturedStart() + rep.size();
    }
    return s;
}

QString rewriteFunctions(const QString &code)
{
    QString s = rewriteCalls(code, QStringLiteral("LEFT"), [](const QStringList &a) {
        return a.size() == 2 ? QStringLiteral("substr(%1, 1,%2)").arg(a[0], a[1]) : QString();
    });
    // ISNULL is an operator keyword in SQLite, so the call form must go.
    s = rewriteCalls(s, QStringLiteral("ISNULL"), [](const QStringList &a) {
        if (a.size() == 2)
            return QStringLiteral("ifnull(%1,%2)").arg(a[0], a[1]);
        if (a.size() == 1)
            return QStringLiteral("((%1) IS NULL)").arg(a[0]);
        return QString();
    });
    return s;
}

} // namespace

QString Dialect::rewrite(const QString &sql) const
{
    if (!isSqlite())
        return sql;
    auto pieces = splitLiterals(sql);
    QString out;
    QString pendingTop; // "TOP n" moved to the end of the statement
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression reDate(QStringLiteral("#([^#]*)#"));
    static const QRegularExpression reNow(QStringLiteral("\\bGETDATE\\s*\\(\\s*\\)|(?<![\\[.])\\bNow\\b(?!\\])(\\s*\\(\\s*\\))?"), ci);
    static const QRegularExpression reTop(QStringLiteral("\\bTOP\\s+(\\d+)(\\s+PERCENT)?\\s+"), ci);
    static const QRegularExpression reTrunc(QStringLiteral("\\bTRUNCATE\\s+TABLE\\s+(dbo\\.)?"), ci);
    static const QRegularExpression reDelStar(QStringLiteral("\\bDELETE\\s+\\*\\s+FROM\\b"), ci);
    static const QRegularExpression reIdentity(QStringLiteral("(\\bint\\s+|\\[int\\]\\s+)?\\bIDENTITY\\s*\\(\\s*\\d+\\s*,\\s*\\d+\\s*\\)(\\s+NOT\\s+NULL)?"), ci);
    // COUNTER is a type only after a column name in a table definition; elsewhere it
    // may be a column or an alias.
    static const QRegularExpression reTableDdl(QStringLiteral("\\b(CREATE|ALTER)\\s+TABLE\\b"), ci);
    static const QRegularExpression reCounter(QStringLiteral("(?<=[^\\s(,])(\\s+)COUNTER(\\s+NOT\\s+NULL)?(?=\\s*[,)]|\\s*$|\\s+(PRIMARY|CONSTRAINT)\\b)"), ci);
    static const QRegularExpression reSysobjects(QStringLiteral("\\bdbo\\.sysobjects\\b"), ci);
    static const QRegularExpression reDbo(QStringLiteral("\\[dbo\\]\\.|\\bdbo\\."), ci);
    static const QRegularExpression reOnPrimary(QStringLiteral("\\)\\s*ON\\s+\\[PRIMARY\\]"), ci);
    // Literals are masked while rewriting so that no rule sees their inside, and a
    // call whose arguments hold literals is still rewritten whole.
    QStringList literals;
    for (const Piece &p : pieces) {
        if (p.literal) {
            out += QChar(0xE000) + QString::number(literals.size()) + QChar(0xE001);
            literals << p.text;
        } else {
            out += p.text;
        }
    }
    QString s = out;
    // Dates are stored as "yyyy-MM-dd HH:mm:ss" text and compare as text, so a date
    // written the Windows way (#2024/5/1#) or the Access way (#5/1/2024#) is spelled so.
    for (auto m = reDate.match(s); m.hasMatch(); m = reDate.match(s, m.capturedStart() + 1)) {
        const QString text = m.captured(1).trimmed();
        QDateTime dt = FieldValue::parseDateTime(text);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, QStringLiteral("M/d/yyyy")), QTime(0, 0));
        const QString lit = !dt.isValid() ? m.captured(1)
            : text.contains(QLatin1Char(':')) ? FieldValue::dateTimeText(dt) : FieldValue::dateText(dt.date());
        s.replace(m.capturedStart(), m.capturedLength(), QLatin1Char('\'') + lit + QLatin1Char('\''));
    }
    s.replace(reNow, QStringLiteral("datetime('now','localtime')"));
    // The limit of a subquery goes before the parenthesis that closes it; only a
    // top-level TOP limits the whole statement. TOP 100 PERCENT limits nothing.
    QList<QRegularExpressionMatch> tops;
    for (auto it = reTop.globalMatch(s); it.hasNext();)
        tops.prepend(it.next());
    for (const auto &mt : std::as_const(tops)) {
        const bool percent = !mt.captured(2).isEmpty();
        if (percent && mt.captured(1).toInt() != 100)
            continue;
        int depth = 0;
        for (int i = 0; i < mt.capturedStart(); ++i)
            depth += s.at(i) == QLatin1Char('(') ? 1 : s.at(i) == QLatin1Char(')') ? -1 : 0;
        if (!percent && depth > 0) {
            int level = 0, close = mt.capturedEnd();
            for (; close < s.size(); ++close) {
                if (s.at(close) == QLatin1Char('('))
                    ++level;
                else if (s.at(close) == QLatin1Char(')') && level-- == 0)
                    break;
            }
            int end = close;
            while (end > mt.capturedEnd() && s.at(end - 1).isSpace())
                --end;
            s.insert(end, QStringLiteral(" LIMIT ") + mt.captured(1));
        } else if (!percent) {
            pendingTop = mt.captured(1);
        }
        s.remove(mt.capturedStart(), mt.capturedLength());
    }
    s.replace(reTrunc, QStringLiteral("DELETE FROM "));
    s.replace(reDelStar, QStringLiteral("DELETE FROM"));
    s.replace(reIdentity, QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    if (reTableDdl.match(s).hasMatch())
        s.replace(reCounter, QStringLiteral("\\1INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(reSysobjects, QStringLiteral("(SELECT name AS Name, type AS xtype FROM sqlite_master)"));
    s.replace(reOnPrimary, QStringLiteral(")"));
    s.replace(reDbo, QString());
    s = rewriteFunctions(s);
    static const QRegularExpression reMask(QStringLiteral("\\x{E000}(\\d+)\\x{E001}"));
    out.clear();
    int last = 0;
    for (auto it = reMask.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last) + literals.value(m.captured(1).toInt());
        last = m.capturedEnd();
    }
    out += s.mid(last);
    if (!pendingTop.isEmpty()) {
        QString t = out.trimmed();
        if (t.endsWith(QLatin1Char(';')))
            t.chop(1);
        out = t + QStringLiteral(" LIMIT ") + pendingTop;
    }
    return out;
}
