/*
 * Rewrites SQL Server or Access statements into SQLite. mask first replaces every quoted string
 * with a numbered private-use mark and drops comments. Because of this, the regex rewrites in
 * toSqlite never touch text inside strings. The rewrites then run in a fixed order on the masked
 * code. Any new string a rewrite needs is added through Masked::add. unmask finally puts every
 * literal back through Sql::quote. Edits found by scanning one text are gathered and applied
 * together by applyEdits, so their positions stay valid. A form that cannot be kept faithful goes
 * to refuse, which throws DbError with the original statement.
 */
#include "platform/db/SqlRewriter.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlRewriterPrivate.h"
#include <QDateTime>
#include <QSet>

namespace SqlRewriter::detail {

void refuse(const QString &form, const QString &sql)
{
    // This always throws, so callers never continue past a refused form.
    throw DbError(QStringLiteral("内嵌数据库不能照原意执行这种 SQL 写法：%1，语句未执行。").arg(form), sql);
}

bool isWordChar(QChar c)
{
    // '@' and '#' count as word characters, so a letter N joined to a variable or temp name is not
    // taken for a string prefix.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

QString Masked::add(const QString &value)
{
    values << value;
    // The mark holds the literal's index in values; for example, the third literal added gets
    // index 2.
    return LitOpen + QString::number(values.size() - 1) + LitClose;
}

int Masked::literalIn(const QString &text) const
{
    // Matches only when the whole argument is one mark, with surrounding whitespace allowed.
    // Returns its index, or -1 otherwise.
    static const QRegularExpression re(QStringLiteral("^\\s*\\x{E000}(\\d+)\\x{E001}\\s*$"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString Masked::unmask(const QString &s) const
{
    static const QRegularExpression re(QStringLiteral("\\x{E000}(\\d+)\\x{E001}"));
    QString out;
    int last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        // Each literal is quoted again, so inner single quotes are doubled. An index outside
        // values gives an empty string.
        out += s.mid(last, m.capturedStart() - last) + Sql::quote(values.value(m.captured(1).toInt()));
        last = m.capturedEnd();
    }
    return out + s.mid(last);
}

QString applyEdits(const QString &s, QList<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        // Edits are sorted by position. At the same position an insertion (len 0) goes before a
        // replacement, so both are kept.
        return a.pos != b.pos ? a.pos < b.pos : (a.len == 0 && b.len > 0);
    });
    QString out;
    int at = 0;
    for (const Edit &e : std::as_const(edits)) {
        // An edit that starts inside text already replaced is dropped, so among overlapping edits
        // the earlier one wins.
        if (e.pos < at)
            continue;
        out += QStringView(s).sliced(at, e.pos - at);
        out += e.text;
        at = e.pos + e.len;
    }
    out += QStringView(s).sliced(at);
    return out;
}

// The marks of the literals taken out can never be told from the statement's
// own: outside its strings and comments, a statement may not hold them.
void refuseMarks(QStringView code, const QString &sql)
{
    for (const QChar c : code)
        if (c == LitOpen || c == LitClose)
            refuse(QStringLiteral("字符串以外的字符 U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper(), sql);
}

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
            // A doubled quote character inside the literal stands for one, so 'It''s' holds It's.
            // An unclosed literal runs to the end of the statement. Double-quoted text is also
            // turned into a literal and comes back single-quoted.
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
            // The N prefix of N'...' is dropped only when the N stands alone. In xN'...' the N is
            // kept, because x is a word character.
            if (c == QLatin1Char('\'') && len > 0 && m.code.at(len - 1).toUpper() == QLatin1Char('N')
                && (len == 1 || !isWordChar(m.code.at(len - 2))))
                m.code.chop(1);
            m.code += m.add(value);
        } else if (c == QLatin1Char('[')) {
            // A bracketed name is copied with its brackets. An unclosed bracket runs to the end,
            // and marks inside it are refused.
            int j = int(sql.indexOf(QLatin1Char(']'), i));
            j = j < 0 ? n : j + 1;
            refuseMarks(QStringView(sql).sliced(i, j - i), sql);
            m.code += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const int j = int(sql.indexOf(QLatin1Char('\n'), i));
            // Each comment becomes one space so the tokens around it do not merge. The newline
            // that ends a line comment is kept.
            m.code += QLatin1Char(' ');
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            m.code += QLatin1Char(' ');
            i = j < 0 ? n : j + 2;
        } else {
            refuseMarks(QStringView(&c, 1), sql);
            m.code += c;
            ++i;
        }
    }
    return m;
}
} // namespace SqlRewriter::detail

using namespace SqlRewriter::detail;

namespace {

// ---- #dates# ----

// Access reads #5/31/2024# as month/day/year (day/month when the first number
// cannot be a month), a two-digit year 00-29 as 20xx; a time may carry AM/PM.
QString accessDate(const QString &text)
{
    // The backreference \2 requires both date separators to be the same character.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,4})([/\\-.])(\\d{1,2})\\2(\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AP]M)?)?$"), CI);
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    int y, mo, d;
    // A four-digit first number means year/month/day order, and then the day may have at most two
    // digits.
    if (m.capturedLength(1) == 4) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
        if (m.capturedLength(4) > 2)
            return {};
    } else {
        mo = m.captured(1).toInt();
        d = m.captured(3).toInt();
        // In month/day/year order the last number must be a two-digit or four-digit year.
        if (m.capturedLength(1) > 2 || (m.capturedLength(4) != 2 && m.capturedLength(4) != 4))
            return {};
        y = m.captured(4).toInt();
        if (m.capturedLength(4) == 2)
            y += y < 30 ? 2000 : 1900;
        // For example, 31/5/2024 first reads month 31 and day 5, and the swap turns it into May
        // 31.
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
        // For example, 12 AM gives hour 0, 12 PM gives 12 and 1 PM gives 13.
        h = (h % 12) + (half == QLatin1String("PM") ? 12 : 0);
    }
    const QTime time(h, m.captured(6).toInt(), m.captured(7).toInt());
    if (!time.isValid())
        return {};
    return QDateTime(date, time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void rewriteDates(Masked &m, const QString &sql)
{
    // The pattern is searched in masked code, so '#' inside strings is ignored. Any candidate that
    // does not parse is refused. The date becomes a new literal, so #5/31/2024# comes out as
    // '2024-05-31'.
    static const QRegularExpression re(QStringLiteral("#(\\s*\\d[\\d/\\-:. ]*(?:[AP]M)?\\s*)#"), CI);
    QList<Edit> edits;
    for (auto it = re.globalMatch(m.code); it.hasNext();) {
        const auto found = it.next();
        const QString iso = accessDate(found.captured(1));
        if (iso.isEmpty())
            refuse(found.captured(0), sql);
        edits.append({int(found.capturedStart()), int(found.capturedLength()), m.add(iso)});
    }
    m.code = applyEdits(m.code, edits);
}

// ---- TOP n ----

// TOP n becomes LIMIT n at the end of its own SELECT: before the parenthesis
// that closes a subquery, or the end of its statement.
void rewriteTop(QString &s, const QString &sql)
{
    static const QRegularExpression reTop(
        QStringLiteral("\\bTOP\\s*(?:\\(\\s*(\\d+)\\s*\\)|(\\d+)\\b)(\\s+PERCENT\\b)?(\\s+WITH\\s+TIES\\b)?\\s*"), CI);
    static const QRegularExpression reUnion(QStringLiteral("\\b(UNION|EXCEPT|INTERSECT)\\b"), CI);
    QList<QRegularExpressionMatch> tops;
    for (auto it = reTop.globalMatch(s); it.hasNext();)
        tops.prepend(it.next());
    for (const auto &mt : std::as_const(tops)) {
        const QString n = mt.captured(1).isEmpty() ? mt.captured(2) : mt.captured(1);
        const bool percent = !mt.captured(3).isEmpty();
        // WITH TIES is refused. PERCENT is accepted only as 100, which simply drops the TOP
        // without adding a LIMIT.
        if (!mt.captured(4).isEmpty() || (percent && n.toInt() != 100))
            refuse(mt.captured(0).trimmed(), sql);
        int close = int(mt.capturedEnd());
        // The scan ends at the ')' that closes the enclosing subquery, at a ';' outside
        // parentheses, or at the end of the statement. level-- == 0 tests the depth before
        // decrementing it.
        for (int level = 0; close < s.size(); ++close) {
            const QChar c = s.at(close);
            if (c == QLatin1Char('('))
                ++level;
            else if ((c == QLatin1Char(')') && level-- == 0) || (c == QLatin1Char(';') && level == 0))
                break;
        }
        // TOP limits its own SELECT; LIMIT after a compound limits all of it.
        QString ownLevel;   // the rest of this SELECT, subqueries blanked
        for (int i = int(mt.capturedEnd()), level = 0; i < close; ++i) {
            const QChar c = s.at(i);
            level += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
            // Text inside nested parentheses is blanked, so a UNION inside a subquery does not
            // count as this SELECT's compound.
            ownLevel += level == 0 && c != QLatin1Char(')') ? c : QLatin1Char(' ');
        }
        if (!percent && reUnion.match(ownLevel).hasMatch())
            refuse(mt.captured(0).trimmed() + QStringLiteral(" … UNION"), sql);
        if (!percent) {
            int end = close;
            // For example, "SELECT TOP 5 a FROM t " becomes "SELECT a FROM t LIMIT 5 ". The
            // insertion lies after the match, so removing the TOP afterwards still uses valid
            // offsets.
            while (end > mt.capturedEnd() && s.at(end - 1).isSpace())
                --end;
            s.insert(end, QStringLiteral(" LIMIT ") + n);
        }
        s.remove(mt.capturedStart(), mt.capturedLength());
    }
    static const QRegularExpression reLeft(QStringLiteral("\\bTOP\\s*[(@]"), CI);
    // Any TOP still left with '(' or '@', meaning an expression or variable count, is refused.
    if (const auto left = reLeft.match(s); left.hasMatch())
        refuse(s.mid(left.capturedStart(), 20).trimmed() + QStringLiteral("…"), sql);
}

// ---- auto-number columns ----

// The paren span of the CREATE TABLE body around pos.
std::pair<int, int> enclosingParens(const QString &s, int pos)
{
    // Walks back to the unmatched '(' before pos; open becomes -1 when there is none. The forward
    // walk then finds its matching ')', or reaches s.size() when it never closes.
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
// on the same column goes, one on other columns cannot be kept. A table has one
// auto number at most, on SQL Server and Access alike.
void autoNumberColumns(QString &s, const QRegularExpression &re, const QString &sql)
{
    static const QRegularExpression reTablePk(
        QStringLiteral(",\\s*(?:CONSTRAINT\\s+(?:\\[[^\\]]*\\]|[^\\s,()]+)\\s+)?PRIMARY\\s+KEY(?:\\s+(?:NON)?CLUSTERED)?\\s*\\(([^)]*)\\)"), CI);
    const QString autoNumber = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    QList<Edit> edits;
    QSet<int> tables;   // the opening parenthesis of each table with an auto number
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const QString seed = m.captured(QStringLiteral("seed")), step = m.captured(QStringLiteral("step"));
        // A seed or step other than 1 is refused; leaving them out is accepted.
        if ((!seed.isEmpty() && seed.toInt() != 1) || (!step.isEmpty() && step.toInt() != 1))
            refuse(m.captured(0).trimmed(), sql);
        const QString column = Sql::unbracket(m.captured(QStringLiteral("name")));
        // Only the type, the IDENTITY or COUNTER part and the column's own NOT NULL and PRIMARY
        // KEY (the def group) are replaced. The column name stays.
        edits.append({int(m.capturedStart(QStringLiteral("def"))), int(m.capturedLength(QStringLiteral("def"))), autoNumber});
        const auto [open, close] = enclosingParens(s, int(m.capturedStart()));
        // Tables are told apart by the position of their opening parenthesis. A second auto number
        // in the same table is refused. Auto-number columns found outside any parentheses all
        // share the position -1.
        if (tables.contains(open))
            refuse(m.captured(0).trimmed(), sql);
        tables.insert(open);
        if (open < 0 || close >= s.size())
            continue;
        const QString body = s.mid(open, close - open);
        const auto pk = reTablePk.match(body);
        if (!pk.hasMatch())
            continue;
        const QStringList keys = pk.captured(1).split(QLatin1Char(','));
        // The table's key must be exactly this one column, compared without brackets and ignoring
        // case. Then the whole clause, with its leading comma, is removed.
        if (keys.size() != 1 || Sql::unbracket(keys.first().trimmed()).compare(column, Qt::CaseInsensitive) != 0)
            refuse(m.captured(0).trimmed() + QLatin1Char(' ') + pk.captured(0).mid(1).trimmed(), sql);
        // The match was made in body, so its offset is moved by open to refer to s.
        edits.append({open + int(pk.capturedStart()), int(pk.capturedLength()), QString()});
    }
    s = applyEdits(s, edits);
}

void rewriteAutoNumbers(QString &s, const QString &sql)
{
    // A name is bracketed or bare, and must follow the start of the text, whitespace, a comma or
    // '('.
    static const QString name = QStringLiteral("(?<![^\\s,(])(?<name>\\[[^\\]]+\\]|[^\\s,()\\[\\]]+)\\s+");
    static const QString tail = QStringLiteral(
        "(?:\\s+(?:NOT\\s+NULL|(?:CONSTRAINT\\s+(?:\\[[^\\]]+\\]|[^\\s,()]+)\\s+)?PRIMARY\\s+KEY(?:\\s+(?:NON)?CLUSTERED)?))*");
    // The tail is inside def, so the column's own NOT NULL or PRIMARY KEY is replaced along with
    // the type. Only an integer type, or numeric/decimal with scale 0, is accepted before
    // IDENTITY.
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
    // IDENTITY is rewritten first. The counter pattern's lookahead skips the "KEY AUTOINCREMENT"
    // this pass writes, so it is not taken for a column named KEY.
    autoNumberColumns(s, reIdentity, sql);
    if (reTableDdl.match(s).hasMatch())
        autoNumberColumns(s, reCounter, sql);
}

} // namespace

namespace {

// Names in brackets and the literals are no part of the nesting.
void refuseDeepNesting(const QString &code, const QString &sql)
{
    // Mark characters hold no parentheses, so parentheses inside strings never count. A ')' with
    // no open partner is ignored, so depth never goes negative.
    int depth = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('(') && ++depth > MaxNesting) {
            refuse(QStringLiteral("括号嵌套超过 %1 层").arg(MaxNesting), sql);
        } else if (c == QLatin1Char(')') && depth > 0) {
            --depth;
        }
    }
}

} // namespace

QString SqlRewriter::toSqlite(const QString &sql)
{
    Masked m = mask(sql);
    QString &s = m.code;
    // Nesting is checked on the masked code before any rewriting.
    refuseDeepNesting(s, sql);
    static const QRegularExpression reNow(
        QStringLiteral("\\bGETDATE\\s*\\(\\s*\\)|(?<![\\[.])\\bNow\\b(?!\\])(\\s*\\(\\s*\\))?"), CI);
    static const QRegularExpression reTrunc(QStringLiteral("\\bTRUNCATE\\s+TABLE\\s+(dbo\\.)?"), CI);
    static const QRegularExpression reDelStar(QStringLiteral("\\bDELETE\\s+\\*\\s+FROM\\b"), CI);
    static const QRegularExpression reSysobjects(QStringLiteral("\\bdbo\\.sysobjects\\b"), CI);
    static const QRegularExpression reDbo(QStringLiteral("\\[dbo\\]\\.|\\bdbo\\."), CI);
    static const QRegularExpression reOnPrimary(QStringLiteral("\\)\\s*ON\\s+\\[PRIMARY\\]"), CI);

    rewriteDates(m, sql);
    s.replace(reNow, QStringLiteral("datetime('now','localtime')"));
    rewriteTop(s, sql);
    s.replace(reTrunc, QStringLiteral("DELETE FROM "));
    s.replace(reDelStar, QStringLiteral("DELETE FROM"));
    rewriteAutoNumbers(s, sql);
    // This must run before the dbo prefixes are removed below, because its pattern needs "dbo.".
    s.replace(reSysobjects, QStringLiteral("(SELECT name AS Name, type AS xtype FROM sqlite_master)"));
    // Drops the filegroup clause that follows a table definition's closing parenthesis.
    s.replace(reOnPrimary, QStringLiteral(")"));
    s.replace(reDbo, QString());
    rewriteLikePatterns(m, sql);
    rewriteConcatenation(m, sql);
    rewriteFunctions(m, sql);

    // Every literal goes back in quoted, both the user's own and those added by the rewrites.
    return m.unmask(s);
}
