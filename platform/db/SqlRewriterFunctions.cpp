// Calls of SQL Server and Access functions that SQLite lacks or cannot call.
#include "platform/db/Sql.h"
#include "platform/db/SqlRewriterPrivate.h"
#include <QHash>
#include <algorithm>

using namespace SqlRewriter::detail;

namespace {

// Rewrites every call NAME(args) with `make` (arguments split at the top-level
// commas, trimmed; the call's own text for messages). A null result keeps the call.
// The calls inside an argument are rewritten before the call around them, and the
// statement is put together once instead of being edited in place, so the work
// follows the statement's length: parentheses and commas are matched in one pass.
// A rewriting that would swell the statement beyond any use (nested calls that
// repeat their arguments double it at each level) is refused.
template<typename Make>
QString rewriteCalls(Masked &m, const QString &sql, const QString &code, const QString &name, Make make)
{
    const QRegularExpression re(QStringLiteral("(?<![\\w.\\]])%1\\s*\\(").arg(name), CI);
    struct Call {
        qsizetype start, open, close;
        QList<qsizetype> children;   // calls directly inside, left to right
    };
    QList<Call> calls;
    for (auto it = re.globalMatch(code); it.hasNext();) {
        const auto found = it.next();
        calls.append({found.capturedStart(), found.capturedEnd() - 1, -1, {}});
    }
    if (calls.isEmpty())
        return code;

    QHash<qsizetype, qsizetype> closeOf;
    QHash<qsizetype, QList<qsizetype>> commasOf;   // top-level commas inside each parenthesis
    QList<qsizetype> open;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('('))
            open.append(i);
        else if (c == QLatin1Char(')') && !open.isEmpty())
            closeOf.insert(open.takeLast(), i);
        else if (c == QLatin1Char(',') && !open.isEmpty())
            commasOf[open.last()].append(i);
    }
    // Calls whose parenthesis never closes stay as they are; what is inside them still counts.
    QList<qsizetype> top, ancestors;
    for (qsizetype k = 0; k < calls.size(); ++k) {
        Call &c = calls[k];
        c.close = closeOf.value(c.open, -1);
        if (c.close < 0)
            continue;
        while (!ancestors.isEmpty() && calls.at(ancestors.last()).close < c.start)
            ancestors.removeLast();
        (ancestors.isEmpty() ? top : calls[ancestors.last()].children).append(k);
        ancestors.append(k);
    }

    const qsizetype limit = qMax<qsizetype>(qsizetype(1) << 20, 64 * sql.size());
    QHash<qsizetype, QString> done;   // rewritten calls not yet taken into the one around them
    // The text of [from, to) with the given calls (inside it, left to right) rewritten.
    const auto spliced = [&](qsizetype from, qsizetype to, const QList<qsizetype> &inner, qsizetype &next) {
        QString out;
        qsizetype at = from;
        for (; next < inner.size() && calls.at(inner.at(next)).start < to; ++next) {
            const Call &c = calls.at(inner.at(next));
            out += QStringView(code).sliced(at, c.start - at);
            out += done.take(inner.at(next));
            at = c.close + 1;
        }
        out += QStringView(code).sliced(at, to - at);
        return out;
    };
    // Children close before their parents: rewriting in the order of the closing
    // parentheses has every argument ready when its call comes.
    QList<qsizetype> order;
    for (qsizetype k = 0; k < calls.size(); ++k)
        if (calls.at(k).close >= 0)
            order.append(k);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return calls.at(a).close < calls.at(b).close; });
    for (const qsizetype k : std::as_const(order)) {
        const Call &c = calls.at(k);
        const QStringView callText = QStringView(code).sliced(c.start, c.close + 1 - c.start);
        QStringList args;
        QString inside;
        qsizetype next = 0, from = c.open + 1;
        for (const qsizetype comma : commasOf.value(c.open)) {
            args << spliced(from, comma, c.children, next);
            inside += args.last() + QLatin1Char(',');
            from = comma + 1;
        }
        args << spliced(from, c.close, c.children, next);
        inside += args.last();
        for (QString &a : args)
            a = a.trimmed();
        QString rep = make(args, callText);
        if (rep.isNull())
            rep = code.mid(c.start, c.open + 1 - c.start) + inside + QLatin1Char(')');
        if (rep.size() > limit)
            refuse(m.unmask(callText.left(200).toString()) + QStringLiteral("…"), sql);
        done.insert(k, rep);
    }
    qsizetype next = 0;
    return spliced(0, code.size(), top, next);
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

} // namespace

void SqlRewriter::detail::rewriteFunctions(Masked &m, const QString &sql)
{
    QString &s = m.code;
    s = rewriteCalls(m, sql, s, QStringLiteral("LEFT"), [](const QStringList &a, QStringView) {
        return a.size() == 2 ? QStringLiteral("substr(%1, 1, %2)").arg(a[0], a[1]) : QString();
    });
    // RIGHT is a join keyword to SQLite and cannot be called: the connection's
    // qn_right stands in (substr would give "" where SQL Server refuses a
    // negative length).
    s = rewriteCalls(m, sql, s, QStringLiteral("RIGHT"), [](const QStringList &a, QStringView) {
        return a.size() == 2 ? QStringLiteral("qn_right(%1, %2)").arg(a[0], a[1]) : QString();
    });
    // ISNULL is an operator keyword in SQLite, so the call form must go.
    s = rewriteCalls(m, sql, s, QStringLiteral("ISNULL"), [](const QStringList &a, QStringView) {
        if (a.size() == 2)
            return QStringLiteral("ifnull(%1, %2)").arg(a[0], a[1]);
        if (a.size() == 1)
            return QStringLiteral("((%1) IS NULL)").arg(a[0]);
        return QString();
    });
    s = rewriteCalls(m, sql, s, QStringLiteral("DATEDIFF"), [&](const QStringList &a, QStringView call) {
        QString rep;
        if (a.size() == 3) {
            const int lit = m.literalIn(a[0]);
            rep = dateDiff(lit >= 0 ? m.values[lit] : a[0], a[1], a[2]);
        }
        if (rep.isEmpty())
            refuse(m.unmask(call.toString()), sql);
        return rep;
    });
    s = rewriteCalls(m, sql, s, QStringLiteral("FORMAT"), [&](const QStringList &a, QStringView call) {
        const int lit = a.size() == 2 ? m.literalIn(a[1]) : -1;
        QString rep;
        if (lit >= 0) {
            rep = formatNumber(m, m.values[lit], a[0]);
            if (rep.isEmpty())
                rep = formatDate(m, m.values[lit], a[0]);
        }
        if (rep.isEmpty())
            refuse(m.unmask(call.toString()), sql);
        return rep;
    });
}
