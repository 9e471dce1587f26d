#include "platform/db/SqlRewriter.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace {

const auto CI = QRegularExpression::CaseInsensitiveOption;
const QChar LitOpen(0xE000), LitClose(0xE001);

[[noreturn]] void refuse(const QString &form, const QString &sql)
{
    throw DbError(QStringLiteral("内嵌数据库不能照原意执行这种 SQL 写法：%1，语句未执行。").arg(form), sql);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

// The statement with its string literals taken out, so that no rule sees their
// inside; Access's "..." strings and SQL Server's N'...' become plain literals.
// Comments are dropped: a limit appended after a "--" comment would vanish.
struct Masked {
    QString code;
    QStringList values;   // literal values, unquoted

    QString add(const QString &value)
    {
        values << value;
        return LitOpen + QString::number(values.size() - 1) + LitClose;
    }
    // The literal a text consists of (blanks aside), or -1.
    int literalIn(const QString &text) const
    {
        static const QRegularExpression re(QStringLiteral("^\\s*\\x{E000}(\\d+)\\x{E001}\\s*$"));
        const auto m = re.match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QString unmask(const QString &s) const
    {
        static const QRegularExpression re(QStringLiteral("\\x{E000}(\\d+)\\x{E001}"));
        QString out;
        int last = 0;
        for (auto it = re.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            out += s.mid(last, m.capturedStart() - last) + Sql::quote(values.value(m.captured(1).toInt()));
            last = m.capturedEnd();
        }
        return out + s.mid(last);
    }
};

Masked mask(const QString &sql)
{
    Masked m;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            for (++i; i < n; ++i) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        value += c;
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += sql.at(i);
            }
            const int len = int(m.code.size());
            if (c == QLatin1Char('\'') && len > 0 && m.code.at(len - 1).toUpper() == QLatin1Char('N')
                && (len == 1 || !isWordChar(m.code.at(len - 2))))
                m.code.chop(1);
            m.code += m.add(value);
        } else if (c == QLatin1Char('[')) {
            int j = int(sql.indexOf(QLatin1Char(']'), i));
            j = j < 0 ? n : j + 1;
            m.code += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const int j = int(sql.indexOf(QLatin1Char('\n'), i));
            m.code += QLatin1Char(' ');
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            m.code += QLatin1Char(' ');
            i = j < 0 ? n : j + 2;
        } else {
            m.code += c;
            ++i;
        }
    }
    return m;
}

// ---- tokens, for the rules that need to know operands ----

struct Token {
    enum Kind { Literal, Number, Name, Open, Close, Comma, Op } kind;
    int pos;
    int len;
    QString text;
};

QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const int start = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token::Kind kind = Token::Op;
        if (c == LitOpen) {
            i = int(s.indexOf(LitClose, i)) + 1;
            kind = Token::Literal;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            kind = Token::Number;
        } else if (c == QLatin1Char('[')) {
            const int j = int(s.indexOf(QLatin1Char(']'), i));
            i = j < 0 ? n : j + 1;
            kind = Token::Name;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            kind = Token::Name;
        } else if (c == QLatin1Char('(')) {
            ++i;
            kind = Token::Open;
        } else if (c == QLatin1Char(')')) {
            ++i;
            kind = Token::Close;
        } else if (c == QLatin1Char(',')) {
            ++i;
            kind = Token::Comma;
        } else {
            static const QStringList twoChar = {"||", "<=", ">=", "<>", "!=", "!<", "!>"};
            i += twoChar.contains(s.mid(i, 2)) ? 2 : 1;
        }
        out.append({kind, start, i - start, s.mid(start, i - start)});
    }
    return out;
}

// Words that end an operand of + or & (and the pattern after LIKE).
bool isClauseWord(const Token &t)
{
    static const QStringList words = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "INNER", "OUTER", "CROSS", "FULL",
        "GROUP", "ORDER", "BY", "HAVING", "UNION", "ALL", "DISTINCT", "CASE", "WHEN", "THEN", "ELSE", "END",
        "LIKE", "IN", "IS", "BETWEEN", "SET", "VALUES", "INTO", "ESCAPE", "ASC", "DESC", "LIMIT", "EXISTS"};
    return t.kind == Token::Name && words.contains(t.text, Qt::CaseInsensitive);
}

bool isComparison(const Token &t)
{
    static const QStringList ops = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>", ";", "|"};
    return t.kind == Token::Op && ops.contains(t.text);
}

struct Edit {
    int pos;
    int len;
    QString text;
};

QString applyEdits(QString s, QList<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.pos > b.pos; });
    for (const Edit &e : std::as_const(edits))
        s.replace(e.pos, e.len, e.text);
    return s;
}

// ---- #dates# ----

// Access reads #5/31/2024# as month/day/year (day/month when the first number
// cannot be a month), a two-digit year 00-29 as 20xx; a time may carry AM/PM.
QString accessDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,4})([/\\-.])(\\d{1,2})\\2(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AP]M)?)?$"), CI);
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    int y, mo, d;
    if (m.capturedLength(1) == 4) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
        if (m.capturedLength(4) > 2)
            return {};
    } else {
        mo = m.captured(1).toInt();
        d = m.captured(3).toInt();
        if (m.capturedLength(1) > 2 || (m.capturedLength(4) != 2 && m.capturedLength(4) != 4))
            return {};
        y = m.captured(4).toInt();
        if (m.capturedLength(4) == 2)
            y += y < 30 ? 2000 : 1900;
        if (mo > 12 && d <= 12)
            std::swap(mo, d);
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return {};
    if (m.captured(5).isEmpty())
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    int h = m.captured(5).toInt();
    const QString half = m.captured(8).toUpper();
    if (!half.isEmpty()) {
        if (h < 1 || h > 12)
            return {};
        h = (h % 12) + (half == QLatin1String("PM") ? 12 : 0);
    }
    const QTime time(h, m.captured(6).toInt(), m.captured(7).toInt());
    if (!time.isValid())
        return {};
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void rewriteDates(Masked &m, const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("#(\\s*\\d[\\d/\\-:. ]*(?:[AP]M)?\\s*)#"), CI);
    for (auto found = re.match(m.code); found.hasMatch(); found = re.match(m.code, found.capturedStart() + 1)) {
        const QString iso = accessDate(found.captured(1));
        if (iso.isEmpty())
            refuse(found.captured(0), sql);
        m.code.replace(found.capturedStart(), found.capturedLength(), m.add(iso));
    }
}

// ---- TOP n ----

// The limit of a subquery goes before the parenthesis that closes it; only a
// top-level TOP limits the whole statement. Returns the top-level limit.
QString rewriteTop(QString &s, const QString &sql)
{
    static const QRegularExpression reTop(
        QStringLiteral("\\bTOP\\s*(?:\\(\\s*(\\d+)\\s*\\)|(\\d+)\\b)(\\s+PERCENT\\b)?(\\s+WITH\\s+TIES\\b)?\\s*"), CI);
    static const QRegularExpression reUnion(QStringLiteral("\\b(UNION|EXCEPT|INTERSECT)\\b"), CI);
    QString pendingTop;
    QList<QRegularExpressionMatch> tops;
    for (auto it = reTop.globalMatch(s); it.hasNext();)
        tops.prepend(it.next());
    for (const auto &mt : std::as_const(tops)) {
        const QString n = mt.captured(1).isEmpty() ? mt.captured(2) : mt.captured(1);
        const bool percent = !mt.captured(3).isEmpty();
        if (!mt.captured(4).isEmpty() || (percent && n.toInt() != 100))
            refuse(mt.captured(0).trimmed(), sql);
        int depth = 0;
        for (int i = 0; i < mt.capturedStart(); ++i)
            depth += s.at(i) == QLatin1Char('(') ? 1 : s.at(i) == QLatin1Char(')') ? -1 : 0;
        int close = mt.capturedEnd();
        for (int level = 0; close < s.size(); ++close) {
            if (s.at(close) == QLatin1Char('('))
                ++level;
            else if (s.at(close) == QLatin1Char(')') && level-- == 0)
                break;
        }
        // TOP limits its own SELECT; LIMIT after a compound limits all of it.
        QString ownLevel;   // the rest of this SELECT, subqueries blanked
        for (int i = int(mt.capturedEnd()), level = 0; i < close; ++i) {
            const QChar c = s.at(i);
            level += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
            ownLevel += level == 0 && c != QLatin1Char(')') ? c : QLatin1Char(' ');
        }
        if (!percent && reUnion.match(ownLevel).hasMatch())
            refuse(mt.captured(0).trimmed() + QStringLiteral(" … UNION"), sql);
        if (!percent && depth > 0) {
            int end = close;
            while (end > mt.capturedEnd() && s.at(end - 1).isSpace())
                --end;
            s.insert(end, QStringLiteral(" LIMIT ") + n);
        } else if (!percent) {
            pendingTop = n;
        }
        s.remove(mt.capturedStart(), mt.capturedLength());
    }
    static const QRegularExpression reLeft(QStringLiteral("\\bTOP\\s*[(@]"), CI);
    if (const auto left = reLeft.match(s); left.hasMatch())
        refuse(s.mid(left.capturedStart(), 20).trimmed() + QStringLiteral("…"), sql);
    return pendingTop;
}

// ---- auto-number columns ----

// The paren span of the CREATE TABLE body around pos.
std::pair<int, int> enclosingParens(const QString &s, int pos)
{
    int open = pos - 1;
    for (int depth = 0; open >= 0; --open) {
        if (s.at(open) == QLatin1Char(')'))
            ++depth;
        else if (s.at(open) == QLatin1Char('(') && depth-- == 0)
            break;
    }
    int close = pos;
    for (int depth = 0; open >= 0 && close < s.size(); ++close) {
        if (s.at(close) == QLatin1Char('('))
            ++depth;
        else if (s.at(close) == QLatin1Char(')') && depth-- == 0)
            break;
    }
    return {open, close};
}

// An auto number is the row id and so the primary key; a separate primary key
// on the same column goes, one on other columns cannot be kept.
void autoNumberColumns(QString &s, const QRegularExpression &re, const QString &sql)
{
    static const QRegularExpression reTablePk(
        QStringLiteral(",\\s*(?:CONSTRAINT\\s+(?:\\[[^\\]]*\\]|[^\\s,()]+)\\s+)?PRIMARY\\s+KEY(?:\\s+(?:NON)?CLUSTERED)?\\s*\\(([^)]*)\\)"), CI);
    const QString autoNumber = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    int from = 0;
    for (auto m = re.match(s); m.hasMatch(); m = re.match(s, from)) {
        const QString seed = m.captured(QStringLiteral("seed")), step = m.captured(QStringLiteral("step"));
        if ((!seed.isEmpty() && seed.toInt() != 1) || (!step.isEmpty() && step.toInt() != 1))
            refuse(m.captured(0).trimmed(), sql);
        const QString column = Sql::unbracket(m.captured(QStringLiteral("name")));
        s.replace(m.capturedStart(QStringLiteral("def")), m.capturedLength(QStringLiteral("def")), autoNumber);
        from = int(m.capturedStart(QStringLiteral("def")) + autoNumber.size());
        const auto [open, close] = enclosingParens(s, m.capturedStart());
        if (open < 0 || close >= s.size())
            continue;
        const QString body = s.mid(open, close - open);
        const auto pk = reTablePk.match(body);
        if (!pk.hasMatch())
            continue;
        const QStringList keys = pk.captured(1).split(QLatin1Char(','));
        if (keys.size() != 1 || Sql::unbracket(keys.first().trimmed()).compare(column, Qt::CaseInsensitive) != 0)
            refuse(m.captured(0).trimmed() + QLatin1Char(' ') + pk.captured(0).mid(1).trimmed(), sql);
        s.remove(open + pk.capturedStart(), pk.capturedLength());
        if (open + pk.capturedStart() < from)
            from -= int(pk.capturedLength());
    }
}

void rewriteAutoNumbers(QString &s, const QString &sql)
{
    static const QString name = QStringLiteral("(?<![^\\s,(])(?<name>\\[[^\\]]+\\]|[^\\s,()\\[\\]]+)\\s+");
    static const QString tail = QStringLiteral(
        "(?:\\s+(?:NOT\\s+NULL|(?:CONSTRAINT\\s+(?:\\[[^\\]]+\\]|[^\\s,()]+)\\s+)?PRIMARY\\s+KEY(?:\\s+(?:NON)?CLUSTERED)?))*");
    static const QRegularExpression reIdentity(
        name
            + QStringLiteral("(?<def>(?:(?:\\[?(?:big|small|tiny)?int(?:eger)?\\]?|\\[?(?:numeric|decimal)\\]?\\s*\\(\\s*\\d+\\s*(?:,\\s*0\\s*)?\\))\\s+)?"
                             "IDENTITY\\s*\\(\\s*(?<seed>\\d+)\\s*,\\s*(?<step>\\d+)\\s*\\)")
            + tail + QLatin1Char(')'),
        CI);
    // COUNTER is a type only after a column name in a table definition; elsewhere it
    // may be a column or an alias.
    static const QRegularExpression reCounter(
        QStringLiteral("(?!KEY\\s+AUTOINCREMENT)") + name + QStringLiteral("(?<def>(?:COUNTER|AUTOINCREMENT)(?:\\s*\\(\\s*(?<seed>\\d+)\\s*,\\s*(?<step>\\d+)\\s*\\))?")
            + tail + QStringLiteral(")(?=\\s*[,)]|\\s*$)"),
        CI);
    static const QRegularExpression reTableDdl(QStringLiteral("\\b(CREATE|ALTER)\\s+TABLE\\b"), CI);
    autoNumberColumns(s, reIdentity, sql);
    if (reTableDdl.match(s).hasMatch())
        autoNumberColumns(s, reCounter, sql);
}

// ---- functions ----

// Rewrites every call NAME(args) with `make`, splitting the arguments at the
// top-level commas so nested calls and parentheses survive.
template<typename Make>
QString rewriteCalls(const QString &code, const QString &name, Make make)
{
    const QRegularExpression re(QStringLiteral("(?<![\\w.\\]])%1\\s*\\(").arg(name), CI);
    QString s = code;
    int from = 0;
    for (;;) {
        const auto m = re.match(s, from);
        if (!m.hasMatch())
            break;
        int depth = 1, j = int(m.capturedEnd()), argStart = j;
        QStringList args;
        for (; j < s.size() && depth > 0; ++j) {
            const QChar c = s.at(j);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                args << s.mid(argStart, j - argStart).trimmed();
            else if (c == QLatin1Char(',') && depth == 1) {
                args << s.mid(argStart, j - argStart).trimmed();
                argStart = j + 1;
            }
        }
        from = int(m.capturedStart()) + 1;
        if (depth != 0)
            continue;
        const QString rep = make(args, s.mid(m.capturedStart(), j - m.capturedStart()));
        if (rep.isNull())
            continue;
        s.replace(m.capturedStart(), j - m.capturedStart(), rep);
    }
    return s;
}

// DATEDIFF counts the boundaries crossed between two moments, as SQL Server and
// Access do: days between calendar dates, weeks between Sundays, and so on.
QString dateDiff(const QString &part, const QString &a, const QString &b)
{
    const QString p = part.toLower();
    auto num = [](const QString &fmt, const QString &x) { return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(fmt, x); };
    auto span = [](const QString &fmt, const QString &x, const QString &y, int scale) {
        return QStringLiteral("CAST(round((julianday(strftime('%1', %3)) - julianday(strftime('%1', %2))) * %4) AS INTEGER)")
            .arg(fmt, x, y, QString::number(scale));
    };
    if (p == QLatin1String("year") || p == QLatin1String("yy") || p == QLatin1String("yyyy"))
        return QStringLiteral("(%1 - %2)").arg(num(QStringLiteral("%Y"), b), num(QStringLiteral("%Y"), a));
    if (p == QLatin1String("quarter") || p == QLatin1String("qq") || p == QLatin1String("q"))
        return QStringLiteral("((%1 * 4 + (%2 - 1) / 3) - (%3 * 4 + (%4 - 1) / 3))")
            .arg(num(QStringLiteral("%Y"), b), num(QStringLiteral("%m"), b), num(QStringLiteral("%Y"), a), num(QStringLiteral("%m"), a));
    if (p == QLatin1String("month") || p == QLatin1String("mm") || p == QLatin1String("m"))
        return QStringLiteral("((%1 * 12 + %2) - (%3 * 12 + %4))")
            .arg(num(QStringLiteral("%Y"), b), num(QStringLiteral("%m"), b), num(QStringLiteral("%Y"), a), num(QStringLiteral("%m"), a));
    if (QStringList{"day", "dd", "d", "dayofyear", "dy", "y"}.contains(p))
        return span(QStringLiteral("%Y-%m-%d"), a, b, 1);
    if (p == QLatin1String("week") || p == QLatin1String("wk") || p == QLatin1String("ww"))
        return QStringLiteral("(CAST(round((julianday(date(%2)) - %4) - (julianday(date(%1)) - %3)) AS INTEGER) / 7)")
            .arg(a, b, num(QStringLiteral("%w"), a), num(QStringLiteral("%w"), b));
    if (p == QLatin1String("hour") || p == QLatin1String("hh") || p == QLatin1String("h"))
        return span(QStringLiteral("%Y-%m-%d %H:00:00"), a, b, 24);
    if (p == QLatin1String("minute") || p == QLatin1String("mi") || p == QLatin1String("n"))
        return span(QStringLiteral("%Y-%m-%d %H:%M:00"), a, b, 1440);
    if (p == QLatin1String("second") || p == QLatin1String("ss") || p == QLatin1String("s"))
        return QStringLiteral("(%1 - %2)").arg(num(QStringLiteral("%s"), b), num(QStringLiteral("%s"), a));
    return {};
}

// Access's Format with a date or number pattern. Date letters follow VBA: m after
// an hour or before seconds is minutes; number patterns round half away from zero.
QString formatDate(Masked &m, const QString &pattern, const QString &x)
{
    static const QRegularExpression token(QStringLiteral("yyyy|yy|mm|m|dd|d|hh|h|nn|n|ss|s|[a-z]"), CI);
    struct Piece {
        QString tok;   // lower-case token, empty for text
        QString text;
    };
    QList<Piece> pieces;
    int last = 0;
    for (auto it = token.globalMatch(pattern); it.hasNext();) {
        const auto t = it.next();
        if (t.capturedStart() > last)
            pieces.append({QString(), pattern.mid(last, t.capturedStart() - last)});
        pieces.append({t.captured(0).toLower(), QString()});
        last = int(t.capturedEnd());
    }
    if (last < pattern.size())
        pieces.append({QString(), pattern.mid(last)});
    QStringList parts;
    QString prevTok;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString tok = pieces[i].tok;
        if (tok.isEmpty()) {
            parts << m.add(pieces[i].text);
            continue;
        }
        QString nextTok;
        for (int j = i + 1; j < pieces.size() && nextTok.isEmpty(); ++j)
            nextTok = pieces[j].tok;
        QString fmt;
        bool padded = true;
        if (tok == QLatin1String("yyyy"))
            fmt = QStringLiteral("%Y");
        else if (tok == QLatin1String("yy"))
            parts << QStringLiteral("substr(strftime('%Y', %1), 3)").arg(x);
        else if (tok == QLatin1String("mm") || tok == QLatin1String("m")) {
            const bool minute = prevTok.startsWith(QLatin1Char('h')) || nextTok.startsWith(QLatin1Char('s'));
            fmt = minute ? QStringLiteral("%M") : QStringLiteral("%m");
            padded = tok.size() == 2;
        } else if (tok == QLatin1String("dd") || tok == QLatin1String("d")) {
            fmt = QStringLiteral("%d");
            padded = tok.size() == 2;
        } else if (tok == QLatin1String("hh") || tok == QLatin1String("h")) {
            fmt = QStringLiteral("%H");
            padded = tok.size() == 2;
        } else if (tok == QLatin1String("nn") || tok == QLatin1String("n")) {
            fmt = QStringLiteral("%M");
            padded = tok.size() == 2;
        } else if (tok == QLatin1String("ss") || tok == QLatin1String("s")) {
            fmt = QStringLiteral("%S");
            padded = tok.size() == 2;
        } else {
            return {};
        }
        if (!fmt.isEmpty())
            parts << (padded ? QStringLiteral("strftime('%1', %2)") : QStringLiteral("CAST(CAST(strftime('%1', %2) AS INTEGER) AS TEXT)")).arg(fmt, x);
        prevTok = tok;
    }
    if (prevTok.isEmpty())
        return {};
    return QStringLiteral("(CASE WHEN strftime('%s', %1) IS NULL THEN NULL ELSE %2 END)").arg(x, parts.join(QStringLiteral(" || ")));
}

QString formatNumber(Masked &m, QString pattern, const QString &x)
{
    static const QMap<QString, QString> named = {
        {"fixed", "0.00"}, {"standard", "#,##0.00"}, {"percent", "0.00%"}};
    pattern = named.value(pattern.toLower(), pattern);
    static const QRegularExpression re(QStringLiteral("^([#,]*)(0+)(?:\\.(0+))?(%)?$"));
    const auto p = re.match(pattern);
    if (!p.hasMatch())
        return {};
    const bool grouped = p.captured(1).contains(QLatin1Char(','));
    const int whole = int(p.capturedLength(2)), decimals = int(p.capturedLength(3));
    const QString v = p.captured(4).isEmpty() ? QStringLiteral("(%1)").arg(x) : QStringLiteral("((%1) * 100)").arg(x);
    QString body;
    if (!grouped) {
        const int width = whole + (decimals > 0 ? decimals + 1 : 0);
        const QString format = QStringLiteral("%0") + QString::number(width) + QLatin1Char('.') + QString::number(decimals) + QLatin1Char('f');
        body = QStringLiteral("printf(%1, %2)").arg(m.add(format), v);
    } else {
        // printf groups whole numbers only: the sign, the grouped whole part and
        // the decimals are put together from the rounded absolute value.
        const QString r = QStringLiteral("round(abs(%1), %2)").arg(v, QString::number(decimals));
        const QString group = QStringLiteral("%,0") + QString::number(whole) + QLatin1Char('d');
        body = QStringLiteral("(CASE WHEN %1 < 0 AND %2 > 0 THEN '-' ELSE '' END) || printf(%3, CAST(%2 AS INTEGER))").arg(v, r, m.add(group));
        if (decimals > 0) {
            const QString fraction = QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f');
            body += QStringLiteral(" || substr(printf(%1, %2), %3)").arg(m.add(fraction), r, QString::number(-(decimals + 1)));
        }
    }
    if (!p.captured(4).isEmpty())
        body += QStringLiteral(" || '%'");
    return QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL ELSE %2 END)").arg(v, body);
}

void rewriteFunctions(Masked &m, const QString &sql)
{
    QString &s = m.code;
    s = rewriteCalls(s, QStringLiteral("LEFT"), [](const QStringList &a, const QString &) {
        return a.size() == 2 ? QStringLiteral("substr(%1, 1, %2)").arg(a[0], a[1]) : QString();
    });
    // RIGHT is a join keyword to SQLite and cannot be called.
    s = rewriteCalls(s, QStringLiteral("RIGHT"), [](const QStringList &a, const QString &) {
        return a.size() == 2 ? QStringLiteral("substr(%1, -(%2), %2)").arg(a[0], a[1]) : QString();
    });
    // ISNULL is an operator keyword in SQLite, so the call form must go.
    s = rewriteCalls(s, QStringLiteral("ISNULL"), [](const QStringList &a, const QString &) {
        if (a.size() == 2)
            return QStringLiteral("ifnull(%1, %2)").arg(a[0], a[1]);
        if (a.size() == 1)
            return QStringLiteral("((%1) IS NULL)").arg(a[0]);
        return QString();
    });
    s = rewriteCalls(s, QStringLiteral("DATEDIFF"), [&](const QStringList &a, const QString &call) {
        QString rep;
        if (a.size() == 3) {
            const int lit = m.literalIn(a[0]);
            rep = dateDiff(lit >= 0 ? m.values[lit] : a[0], a[1], a[2]);
        }
        if (rep.isEmpty())
            refuse(m.unmask(call), sql);
        return rep;
    });
    s = rewriteCalls(s, QStringLiteral("FORMAT"), [&](const QStringList &a, const QString &call) {
        const int lit = a.size() == 2 ? m.literalIn(a[1]) : -1;
        QString rep;
        if (lit >= 0) {
            rep = formatNumber(m, m.values[lit], a[0]);
            if (rep.isEmpty())
                rep = formatDate(m, m.values[lit], a[0]);
        }
        if (rep.isEmpty())
            refuse(m.unmask(call), sql);
        return rep;
    });
}

// ---- LIKE patterns ----

// A LIKE pattern of SQL Server (% _ [x]) or Access (* ? [x]) in SQLite's terms,
// with \ as the escape character when `escape` is set. Empty when the pattern
// needs what SQLite's LIKE lacks: character ranges, Access's # for a digit.
QString likePattern(const QString &v, bool access, bool escape, bool *needsEscape)
{
    QString out;
    auto literal = [&](QChar c) {
        const bool special = c == QLatin1Char('%') || c == QLatin1Char('_') || (escape && c == QLatin1Char('\\'));
        *needsEscape = *needsEscape || special;
        if (special && escape)
            out += QLatin1Char('\\');
        out += c;
    };
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == QLatin1Char('[')) {
            // A class of one character is that character; anything else has no match.
            if (i + 2 >= v.size() || v.at(i + 2) != QLatin1Char(']') || v.at(i + 1) == QLatin1Char('^'))
                return {};
            literal(v.at(i + 1));
            i += 2;
        } else if (access && c == QLatin1Char('*')) {
            out += QLatin1Char('%');
        } else if (access && c == QLatin1Char('?')) {
            out += QLatin1Char('_');
        } else if (access && c == QLatin1Char('#')) {
            return {};
        } else if (access && (c == QLatin1Char('%') || c == QLatin1Char('_'))) {
            literal(c);
        } else if (escape && c == QLatin1Char('\\')) {
            literal(c);
        } else {
            out += c;
        }
    }
    return out;
}

// Access's wildcards * and ? become % and _, one-character classes become the
// character; a pattern SQLite's LIKE cannot express is refused.
void rewriteLikePatterns(Masked &m, const QString &sql)
{
    const QList<Token> toks = tokenize(m.code);
    QList<Edit> edits;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Token::Name || toks[i].text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            continue;
        QList<int> lits;
        int j = i + 1, depth = 0;
        for (; j < toks.size(); ++j) {
            const Token &t = toks[j];
            if (t.kind == Token::Open)
                ++depth;
            else if (t.kind == Token::Close && depth-- == 0)
                break;
            else if (depth == 0 && (t.kind == Token::Comma || isClauseWord(t) || isComparison(t)))
                break;
            else if (t.kind == Token::Literal)
                lits << m.literalIn(t.text);
        }
        const bool hasEscape = j < toks.size() && toks[j].text.compare(QLatin1String("ESCAPE"), Qt::CaseInsensitive) == 0;
        bool star = false, percent = false;
        for (int lit : std::as_const(lits)) {
            const QString &v = m.values[lit];
            star = star || v.contains(QLatin1Char('*')) || v.contains(QLatin1Char('?'));
            percent = percent || v.contains(QLatin1Char('%'));
        }
        const bool access = star && !percent;
        bool needsEscape = false;
        for (int lit : std::as_const(lits))
            if (likePattern(m.values[lit], access, false, &needsEscape).isNull())
                refuse(QStringLiteral("LIKE ") + Sql::quote(m.values[lit]), sql);
        if (needsEscape && hasEscape)
            refuse(QStringLiteral("LIKE … ESCAPE"), sql);
        if (!access && !needsEscape && !std::any_of(lits.cbegin(), lits.cend(), [&](int lit) { return m.values[lit].contains(QLatin1Char('[')); }))
            continue;
        for (int lit : std::as_const(lits))
            m.values[lit] = likePattern(m.values[lit], access, needsEscape, &needsEscape);
        if (needsEscape) {
            const Token &lastTok = toks[j - 1];
            edits.append({lastTok.pos + lastTok.len, 0, QStringLiteral(" ESCAPE ") + m.add(QStringLiteral("\\"))});
        }
        i = j - 1;
    }
    m.code = applyEdits(m.code, edits);
}

// ---- string concatenation ----

// SQL Server and Access join strings with + (Access also with &); SQLite adds
// them as numbers. A chain of + or & with a text literal among its operands is
// a concatenation; one whose text literal reads as a number is ambiguous (a
// number column would add it) and is refused.
void rewriteConcatenation(Masked &m, const QString &sql)
{
    const QList<Token> toks = tokenize(m.code);
    struct Chain {
        int start = 0;          // first token of the current operand
        QList<int> ops;         // + and & tokens
        QList<std::pair<int, int>> operands;   // token ranges [from, to)
    };
    QList<Edit> edits;
    auto finish = [&](Chain &c, int end) {
        c.operands.append({c.start, end});
        if (!c.ops.isEmpty()) {
            bool text = false, number = false, allText = true;
            for (const auto &[from, to] : std::as_const(c.operands)) {
                const bool lit = to - from == 1 && toks[from].kind == Token::Literal;
                const bool num = (to - from == 1 && toks[from].kind == Token::Number)
                    || (to - from == 2 && toks[from].text == QLatin1String("-") && toks[from + 1].kind == Token::Number);
                text = text || lit;
                number = number || num;
                allText = allText && lit;
            }
            if (text && !number) {
                for (const auto &[from, to] : std::as_const(c.operands)) {
                    if (to - from != 1 || toks[from].kind != Token::Literal)
                        continue;
                    bool isNum = false;
                    m.values[m.literalIn(toks[from].text)].trimmed().toDouble(&isNum);
                    if (isNum && !allText)
                        refuse(QStringLiteral("+ ") + Sql::quote(m.values[m.literalIn(toks[from].text)]), sql);
                }
                const bool ampersand = std::any_of(c.ops.cbegin(), c.ops.cend(), [&](int op) { return toks[op].text == QLatin1String("&"); });
                for (int op : std::as_const(c.ops))
                    edits.append({toks[op].pos, toks[op].len, QStringLiteral("||")});
                for (const auto &[from, to] : std::as_const(c.operands)) {
                    if (to <= from || (to - from == 1 && toks[from].kind != Token::Open))
                        continue;
                    const int p0 = toks[from].pos, p1 = toks[to - 1].pos + toks[to - 1].len;
                    // || binds tighter than arithmetic; Access's & reads NULL as empty.
                    edits.append({p0, 0, ampersand ? QStringLiteral("ifnull((") : QStringLiteral("(")});
                    edits.append({p1, 0, ampersand ? QStringLiteral("), '')") : QStringLiteral(")")});
                }
                if (ampersand)
                    for (const auto &[from, to] : std::as_const(c.operands))
                        if (to - from == 1 && toks[from].kind == Token::Name) {
                            edits.append({toks[from].pos, 0, QStringLiteral("ifnull(")});
                            edits.append({toks[from].pos + toks[from].len, 0, QStringLiteral(", '')")});
                        }
            }
        }
        c = Chain();
        c.start = end + 1;
    };
    QList<Chain> stack{Chain()};
    for (int i = 0; i < toks.size(); ++i) {
        const Token &t = toks[i];
        if (t.kind == Token::Open) {
            stack.append(Chain());
            stack.last().start = i + 1;
        } else if (t.kind == Token::Close) {
            if (stack.size() > 1) {
                finish(stack.last(), i);
                stack.removeLast();
            }
        } else if (t.kind == Token::Op && (t.text == QLatin1String("+") || t.text == QLatin1String("&"))) {
            Chain &c = stack.last();
            c.operands.append({c.start, i});
            c.ops << i;
            c.start = i + 1;
        } else if (t.kind == Token::Comma || isComparison(t) || isClauseWord(t)) {
            finish(stack.last(), i);
        }
    }
    while (!stack.isEmpty()) {
        finish(stack.last(), int(toks.size()));
        stack.removeLast();
    }
    m.code = applyEdits(m.code, edits);
}

} // namespace

QString SqlRewriter::toSqlite(const QString &sql)
{
    Masked m = mask(sql);
    QString &s = m.code;
    static const QRegularExpression reNow(
        QStringLiteral("\\bGETDATE\\s*\\(\\s*\\)|(?<![\\[.])\\bNow\\b(?!\\])(\\s*\\(\\s*\\))?"), CI);
    static const QRegularExpression reTrunc(QStringLiteral("\\bTRUNCATE\\s+TABLE\\s+(dbo\\.)?"), CI);
    static const QRegularExpression reDelStar(QStringLiteral("\\bDELETE\\s+\\*\\s+FROM\\b"), CI);
    static const QRegularExpression reSysobjects(QStringLiteral("\\bdbo\\.sysobjects\\b"), CI);
    static const QRegularExpression reDbo(QStringLiteral("\\[dbo\\]\\.|\\bdbo\\."), CI);
    static const QRegularExpression reOnPrimary(QStringLiteral("\\)\\s*ON\\s+\\[PRIMARY\\]"), CI);

    rewriteDates(m, sql);
    s.replace(reNow, QStringLiteral("datetime('now','localtime')"));
    const QString pendingTop = rewriteTop(s, sql);
    s.replace(reTrunc, QStringLiteral("DELETE FROM "));
    s.replace(reDelStar, QStringLiteral("DELETE FROM"));
    rewriteAutoNumbers(s, sql);
    s.replace(reSysobjects, QStringLiteral("(SELECT name AS Name, type AS xtype FROM sqlite_master)"));
    s.replace(reOnPrimary, QStringLiteral(")"));
    s.replace(reDbo, QString());
    rewriteLikePatterns(m, sql);
    rewriteConcatenation(m, sql);
    rewriteFunctions(m, sql);

    QString out = m.unmask(s);
    if (!pendingTop.isEmpty()) {
        out = out.trimmed();
        if (out.endsWith(QLatin1Char(';')))
            out.chop(1);
        out += QStringLiteral(" LIMIT ") + pendingTop;
    }
    return out;
}
