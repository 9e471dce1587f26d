// LIKE patterns and string concatenation, which need to know operands.
#include "platform/db/Sql.h"
#include "platform/db/SqlRewriterPrivate.h"
#include <algorithm>

using namespace SqlRewriter::detail;

namespace {

// A piece of the masked code: its kind, its start and length in that code, and its text; a Literal
// is a whole placeholder from LitOpen to LitClose, so its text is what literalIn takes.
struct Token {
    enum Kind { Literal, Number, Name, Open, Close, Comma, Op } kind;
    int pos;
    int len;
    QString text;
};

} // namespace

Q_DECLARE_TYPEINFO(Token, Q_RELOCATABLE_TYPE);

namespace {

// Scans left to right and skips blanks. A placeholder or a [name] runs to its closing mark, or to
// the end when that mark is missing. A character that starts no other kind becomes an Op of one
// character, or two for the listed pairs: "a<=b" gives Name a, Op "<=", Name b.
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
            const int close = int(s.indexOf(LitClose, i));
            i = close < 0 ? n : close + 1;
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
    // Only Name tokens match, so a bracketed [FROM] keeps its brackets in its text and is no
    // clause word.
    return t.kind == Token::Name && words.contains(t.text, Qt::CaseInsensitive);
}

bool isComparison(const Token &t)
{
    // ";" and a lone "|" also end an operand; "||" is a token of its own and is not in this list.
    static const QStringList ops = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>", ";", "|"};
    return t.kind == Token::Op && ops.contains(t.text);
}

// ---- LIKE patterns ----

// A LIKE pattern of SQL Server (% _ [x]) or Access (* ? [x]) in SQLite's terms,
// with \ as the escape character when `escape` is set. Empty when the pattern
// needs what SQLite's LIKE lacks: character ranges, Access's # for a digit.
QString likePattern(const QString &v, bool access, bool escape, bool *needsEscape)
{
    // A refusal returns {}, a null string, and callers test isNull, so this must start non-null.
    QString out(QLatin1String(""));   // an empty pattern is one, not a refusal
    auto literal = [&](QChar c) {
        // % and _ count as special in every call, the backslash only when escape is set; with
        // escape off the flag is still recorded but no backslash is written, which lets a first
        // pass learn whether escaping is needed.
        const bool special = c == QLatin1Char('%') || c == QLatin1Char('_') || (escape && c == QLatin1Char('\\'));
        *needsEscape = *needsEscape || special;
        if (special && escape)
            out += QLatin1Char('\\');
        out += c;
    };
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        // "[a]" gives a and "[%]" a literal % that needs escaping; "[^a]", "[a-z]" or a "[" near
        // the end refuses the pattern.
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

} // namespace

// Access's wildcards * and ? become % and _, one-character classes become the
// character; a pattern SQLite's LIKE cannot express is refused.
void SqlRewriter::detail::rewriteLikePatterns(Masked &m, const QString &sql)
{
    const QList<Token> toks = tokenize(m.code);
    QList<Edit> edits;
    for (int i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Token::Name || toks[i].text.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) != 0)
            continue;
        QList<int> lits;
        // depth counts parentheses opened inside the pattern; a ")" seen at depth 0 closes an
        // enclosing one and ends the pattern.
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
        // ESCAPE is a clause word, so the scan stops right on it when the statement has one.
        const bool hasEscape = j < toks.size() && toks[j].text.compare(QLatin1String("ESCAPE"), Qt::CaseInsensitive) == 0;
        bool star = false, percent = false;
        for (int lit : std::as_const(lits)) {
            const QString &v = m.values[lit];
            star = star || v.contains(QLatin1Char('*')) || v.contains(QLatin1Char('?'));
            percent = percent || v.contains(QLatin1Char('%'));
        }
        // Access mode needs some * or ? and no %: 'ab*' becomes 'ab%', but in 'a%*' the * stays a
        // literal star.
        const bool access = star && !percent;
        bool needsEscape = false;
        // First pass, without escaping: refuse never returns, so an unexpressible pattern stops
        // the rewrite, and needsEscape learns whether any literal % or _ occurs.
        for (int lit : std::as_const(lits))
            if (likePattern(m.values[lit], access, false, &needsEscape).isNull())
                refuse(QStringLiteral("LIKE ") + Sql::quote(m.values[lit]), sql);
        if (needsEscape && hasEscape)
            refuse(QStringLiteral("LIKE … ESCAPE"), sql);
        // A SQL Server pattern without brackets is already SQLite's, so it is left as it is.
        if (!access && !needsEscape && !std::any_of(lits.cbegin(), lits.cend(), [&](int lit) { return m.values[lit].contains(QLatin1Char('[')); }))
            continue;
        for (int lit : std::as_const(lits))
            m.values[lit] = likePattern(m.values[lit], access, needsEscape, &needsEscape);
        if (needsEscape) {
            const Token &lastTok = toks[j - 1];
            // The ESCAPE clause goes right after the pattern's last token, with the backslash
            // added as a new literal.
            edits.append({lastTok.pos + lastTok.len, 0, QStringLiteral(" ESCAPE ") + m.add(QStringLiteral("\\"))});
        }
        // Scanning resumes at the token that ended the pattern.
        i = j - 1;
    }
    m.code = applyEdits(m.code, edits);
}

// ---- string concatenation ----

// An operand known to be text: a literal, a call of a text function, or a
// fallback or conversion to text, such as ISNULL(Name, '') or CAST(n AS varchar).
bool textValued(const QList<Token> &toks, int from, int to)
{
    // A lone token counts only when it is a literal; a lone name could be a column of any type.
    if (to - from == 1)
        return toks[from].kind == Token::Literal;
    if (to - from < 3 || toks[from].kind != Token::Name || toks[from + 1].kind != Token::Open || toks[to - 1].kind != Token::Close)
        return false;
    // The call's parenthesis must close only at the last token: in f(a) * g(b) depth returns to
    // zero after f(a), so it fails.
    for (int k = from + 1, depth = 0; k < to; ++k) {
        depth += toks[k].kind == Token::Open ? 1 : toks[k].kind == Token::Close ? -1 : 0;
        if (depth == 0 && k != to - 1)
            return false;   // a call followed by more, as in f(a) * 2
    }
    static const QStringList textFunctions = {"LEFT", "RIGHT", "SUBSTRING", "SUBSTR", "MID", "LTRIM", "RTRIM", "TRIM",
                                              "UPPER", "LOWER", "UCASE", "LCASE", "REPLACE", "STR", "CHAR", "NCHAR",
                                              "SPACE", "REPLICATE", "FORMAT", "CSTR"};
    static const QStringList fallbacks = {"ISNULL", "IFNULL", "COALESCE", "NZ"};
    static const QRegularExpression textType(QStringLiteral("^\\[?n?(var)?char\\]?$|^\\[?n?text\\]?$"), CI);
    const QString f = toks[from].text.toUpper();
    if (textFunctions.contains(f))
        return true;
    // A fallback counts when a literal is one of its own arguments at depth 1: ISNULL(x, '') yes,
    // ISNULL(f('a'), 0) no. CAST and CONVERT count on any char or text type name, bracketed or
    // not.
    for (int k = from + 2, depth = 1; k < to - 1; ++k) {
        depth += toks[k].kind == Token::Open ? 1 : toks[k].kind == Token::Close ? -1 : 0;
        if (fallbacks.contains(f) && depth == 1 && toks[k].kind == Token::Literal)
            return true;
        if ((f == QLatin1String("CAST") || f == QLatin1String("CONVERT")) && toks[k].kind == Token::Name
            && textType.match(toks[k].text).hasMatch())
            return true;
    }
    return false;
}

// SQL Server and Access join strings with + (Access also with &); SQLite adds
// them as numbers. A chain of + or & with a text literal among its operands is
// a concatenation; one whose text literal reads as a number is ambiguous (a
// number column would add it) and is refused.
void SqlRewriter::detail::rewriteConcatenation(Masked &m, const QString &sql)
{
    const QList<Token> toks = tokenize(m.code);
    // One chain per parenthesis level: + and & split it into operands, and a comma, comparison or
    // clause word ends it.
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
                const bool lit = textValued(toks, from, to);
                // A numeric operand is a bare number or a minus sign and a number; either one
                // keeps the chain as addition.
                const bool num = (to - from == 1 && toks[from].kind == Token::Number)
                    || (to - from == 2 && toks[from].text == QLatin1String("-") && toks[from + 1].kind == Token::Number);
                text = text || lit;
                number = number || num;
                allText = allText && lit;
            }
            // Only a chain with a text operand and no number is rewritten: 'a' + 1 stays as it is.
            if (text && !number) {
                for (const auto &[from, to] : std::as_const(c.operands)) {
                    if (to - from != 1 || toks[from].kind != Token::Literal)
                        continue;
                    bool isNum = false;
                    m.values[m.literalIn(toks[from].text)].trimmed().toDouble(&isNum);
                    // Name + '5' is refused, as a number column would add it, but '1' + 'a' passes
                    // because every operand is text.
                    if (isNum && !allText)
                        refuse(QStringLiteral("+ ") + Sql::quote(m.values[m.literalIn(toks[from].text)]), sql);
                }
                // One & anywhere makes the whole chain take Access's NULL-as-empty reading.
                const bool ampersand = std::any_of(c.ops.cbegin(), c.ops.cend(), [&](int op) { return toks[op].text == QLatin1String("&"); });
                for (int op : std::as_const(c.ops))
                    edits.append({toks[op].pos, toks[op].len, QStringLiteral("||")});
                for (const auto &[from, to] : std::as_const(c.operands)) {
                    // Longer operands are wrapped because || binds tighter: 'x' + n * 2 becomes
                    // 'x' || (n * 2).
                    if (to <= from || (to - from == 1 && toks[from].kind != Token::Open))
                        continue;
                    const int p0 = toks[from].pos, p1 = toks[to - 1].pos + toks[to - 1].len;
                    // || binds tighter than arithmetic; Access's & reads NULL as empty.
                    edits.append({p0, 0, ampersand ? QStringLiteral("ifnull((") : QStringLiteral("(")});
                    edits.append({p1, 0, ampersand ? QStringLiteral("), '')") : QStringLiteral(")")});
                }
                // Bare columns get ifnull too: 'Mr ' & Name becomes 'Mr ' || ifnull(Name, '');
                // literals are never NULL and stay bare.
                if (ampersand)
                    for (const auto &[from, to] : std::as_const(c.operands))
                        if (to - from == 1 && toks[from].kind == Token::Name) {
                            edits.append({toks[from].pos, 0, QStringLiteral("ifnull(")});
                            edits.append({toks[from].pos + toks[from].len, 0, QStringLiteral(", '')")});
                        }
            }
        }
        c = Chain();
        // The next operand starts after the token that ended this chain.
        c.start = end + 1;
    };
    // The bottom chain is the top level; the size check at ")" keeps it when a close has no match.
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
    // The end of the statement finishes every chain still open, unclosed parentheses included.
    while (!stack.isEmpty()) {
        finish(stack.last(), int(toks.size()));
        stack.removeLast();
    }
    // All edits from every chain are applied in one pass.
    m.code = applyEdits(m.code, edits);
}
