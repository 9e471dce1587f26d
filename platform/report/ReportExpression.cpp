/*
 * Evaluates the bracketed expressions in report texts and turns their values into printed text.
 * expand and expressionsIn use forEachExpression to split a text into literal parts and [...]
 * parts. Each part goes to evaluate, which runs a fresh ExpressionParser against the context's
 * data sets, functions, page numbers and aggregate callback. A parse error is thrown as Failure
 * deep in the recursion, caught in evaluate and returned as ExprValue::error. formatReportValue
 * then shows a value by its DisplayFormat kind, using formatNumber and formatReportDate for
 * patterns.
 */
#include "platform/report/ReportExpression.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Compares the name as given, so the caller must pass it upper-cased, as call does.
bool isAggregate(const QString &upperName)
{
    static const QStringList names{"SUM", "MAX", "MIN", "AVG", "COUNT"};
    return names.contains(upperName);
}

bool isNameChar(QChar c)
{
    // "#" counts as a name character so that PAGE# and TOTALPAGES# read as one name.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

// Carries an error text from any depth of the parser up to the catch in evaluate.
struct Failure {
    QString text;
};

// Position of the first `close` (or `alsoStop`) from `from` that is neither in
// quotes nor inside a nested open/close pair; -1 when there is none.
qsizetype findAtTopLevel(const QString &s, qsizetype from, QChar open, QChar close, QChar alsoStop = QChar())
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < s.size(); ++i) {
        const QChar c = s[i];
        // Inside quotes only the same quote character ends them, so brackets, commas and the other
        // quote character in there are skipped.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == open) {
            ++depth;
        } else if (c == close || c == alsoStop) {
            // alsoStop ends the search only at depth 0; for "a(b,c),d" from 0 the comma inside the
            // parentheses is passed and 6 is returned.
            if (depth == 0)
                return i;
            if (c == close)
                --depth;
        }
    }
    return -1;
}

double toNumber(const QVariant &v)
{
    // Text is trimmed and parsed, so " 12.5 " gives 12.5; text that is no number counts as 0
    // rather than failing.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return v.toDouble();
}

bool isText(const QVariant &v)
{
    // Only a QString counts as text, so a number in quotes stays text and '1' + 2 joins to "12".
    return v.typeId() == QMetaType::QString;
}

} // namespace

// Recursive descent over one expression: + - * / on numbers (+ joins texts),
// literals, data fields, page numbers, aggregates and user functions.
class ExpressionParser {
public:
    // Holds a reference to the context, so it must not outlive the evaluate call that makes it.
    ExpressionParser(const ExpressionContext &ctx, const QString &text) : m_ctx(ctx), m_s(text) {}

    QVariant parseAll()
    {
        // One additive expression is the whole grammar; anything left after it, as in "1 2", is an
        // error rather than being ignored.
        QVariant v = additive();
        skipSpace();
        if (m_pos < m_s.size())
            fail(QStringLiteral("表达式错误：%1").arg(m_s));
        return v;
    }

private:
    const ExpressionContext &m_ctx;
    const QString m_s;
    qsizetype m_pos = 0;

    // Being noreturn lets quoted and fieldOrName end on fail without a return value.
    [[noreturn]] void fail(const QString &text) { throw Failure{text}; }

    void skipSpace()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }

    // Skips blanks first and consumes `c` only when it comes next, so a failed take leaves m_pos
    // past the blanks only.
    bool take(QChar c)
    {
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Left-associative; "+" joins when either side is text, "-" is always numeric: 'a' + 1 - 1
    // gives "a1", then 0 - 1 = -1.
    QVariant additive()
    {
        QVariant v = term();
        for (;;) {
            if (take(QLatin1Char('+'))) {
                const QVariant r = term();
                v = (isText(v) || isText(r)) ? QVariant(v.toString() + r.toString()) : QVariant(toNumber(v) + toNumber(r));
            } else if (take(QLatin1Char('-'))) {
                v = toNumber(v) - toNumber(term());
            } else {
                return v;
            }
        }
    }

    // Binds tighter than + and - because additive reads each of its operands through term.
    QVariant term()
    {
        QVariant v = unary();
        for (;;) {
            if (take(QLatin1Char('*'))) {
                v = toNumber(v) * toNumber(unary());
            } else if (take(QLatin1Char('/'))) {
                const double d = toNumber(unary());
                v = d == 0 ? 0.0 : toNumber(v) / d;   // a report shows 0 rather than inf
            } else {
                return v;
            }
        }
    }

    // Recursion allows "--3" (3); the result is always a number, so -'5' gives -5.
    QVariant unary()
    {
        if (take(QLatin1Char('-')))
            return -toNumber(unary());
        return primary();
    }

    QString quoted(QChar quote)
    {
        // At the opening quote; a doubled quote stands for itself.
        QString out;
        // The caller has m_pos on the opening quote; with doubled quotes 'it''s' gives it's, and
        // an unclosed quote is an error.
        ++m_pos;
        while (m_pos < m_s.size()) {
            if (m_s[m_pos] == quote) {
                if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == quote) {
                    out += quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return out;
            }
            out += m_s[m_pos++];
        }
        fail(QStringLiteral("表达式错误：%1").arg(m_s));
    }

    // May return an empty string when no name character follows; callers check for that.
    QString name()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && isNameChar(m_s[m_pos]))
            ++m_pos;
        return m_s.mid(start, m_pos - start);
    }

    QVariant primary()
    {
        skipSpace();
        if (m_pos >= m_s.size())
            fail(QStringLiteral("表达式错误：%1").arg(m_s));
        const QChar c = m_s[m_pos];
        // A parenthesised expression restarts at the lowest precedence and must be closed.
        if (c == QLatin1Char('(')) {
            ++m_pos;
            QVariant v = additive();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("表达式错误：%1").arg(m_s));
            return v;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return quoted(c);
        // The bracketed form, as in <frxDBDetail."Qty">, holds a field, page variable or call and
        // must end in ">".
        if (c == QLatin1Char('<')) {
            ++m_pos;
            QVariant v = fieldOrName();
            if (!take(QLatin1Char('>')))
                fail(QStringLiteral("表达式错误：%1").arg(m_s));
            return v;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            const qsizetype start = m_pos;
            while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == QLatin1Char('.')))
                ++m_pos;
            bool ok = false;
            const double d = m_s.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("表达式错误：%1").arg(m_s));
            return d;
        }
        // Anything else is read as a bare name without angle brackets.
        return fieldOrName();
    }

    QVariant fieldOrName()
    {
        // The order decides the meaning: a dot makes a field, "(" a call, and otherwise only the
        // page variables are known.
        const QString id = name();
        if (id.isEmpty())
            fail(QStringLiteral("表达式错误：%1").arg(m_s));
        skipSpace();
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('.')) {
            ++m_pos;
            QString fieldName;
            // A double-quoted field name may hold characters that name() would stop at, such as
            // blanks.
            if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('"'))
                fieldName = quoted(QLatin1Char('"'));
            else
                fieldName = name();
            return fieldValue(id, fieldName);
        }
        if (m_pos < m_s.size() && m_s[m_pos] == QLatin1Char('('))
            return call(id);
        const QString upper = id.toUpper();
        // Page variables match in any case, with or without "#".
        if (upper == QLatin1String("PAGE#") || upper == QLatin1String("PAGE"))
            return m_ctx.page;
        if (upper == QLatin1String("TOTALPAGES#") || upper == QLatin1String("TOTALPAGES"))
            return m_ctx.totalPages;
        fail(QStringLiteral("未知变量：%1").arg(id));
    }

    QVariant fieldValue(const QString &source, const QString &fieldName)
    {
        DataSet *ds = m_ctx.dataSet(source);
        if (!ds)
            fail(QStringLiteral("未知数据源：%1").arg(source));
        // A data set that is not active is reported as an unknown field.
        Field *f = ds->isActive() ? ds->findField(fieldName) : nullptr;
        if (!f)
            fail(QStringLiteral("未知字段：%1.%2").arg(source, fieldName));
        // An empty data set or a secret field gives an invalid QVariant, which formatReportValue
        // prints as empty text.
        return ds->isEmpty() || f->secret ? QVariant() : f->value();
    }

    // The raw text of one argument, up to "," or ")" outside quotes and parentheses.
    QString rawArgument()
    {
        skipSpace();
        const qsizetype start = m_pos;
        const qsizetype end = findAtTopLevel(m_s, m_pos, QLatin1Char('('), QLatin1Char(')'), QLatin1Char(','));
        // With no "," or ")" left the rest of the text is taken, and the take of ")" in call then
        // fails.
        m_pos = end < 0 ? m_s.size() : end;
        return m_s.mid(start, m_pos - start).trimmed();
    }

    QVariant call(const QString &id)
    {
        const QString upper = id.toUpper();
        // Always succeeds, since fieldOrName calls here only when "(" is next.
        take(QLatin1Char('('));
        if (isAggregate(upper)) {
            // The aggregate's argument stays raw text for the callback to evaluate;
            // SUM(<frxDBDetail."Qty">) gives function "SUM" and that text as argument.
            AggregateCall agg{upper, rawArgument()};
            while (take(QLatin1Char(',')))
                rawArgument();   // the band and flags: totals follow where the text prints
            if (!take(QLatin1Char(')')) || agg.argument.isEmpty())
                fail(QStringLiteral("表达式错误：%1").arg(m_s));
            // Without a callback an aggregate is an error naming its key.
            if (!m_ctx.aggregateValue)
                fail(QStringLiteral("此处不能使用合计：%1").arg(agg.key()));
            return m_ctx.aggregateValue(agg);
        }
        // Names are matched in upper case, as addFunction stores them.
        const auto fn = m_ctx.m_functions.constFind(upper);
        if (fn == m_ctx.m_functions.cend())
            fail(QStringLiteral("未知函数：%1").arg(id));
        QVariantList args;
        if (!take(QLatin1Char(')'))) {
            // Arguments are evaluated left to right as full expressions before the call; "F()"
            // passes an empty list.
            do
                args << additive();
            while (take(QLatin1Char(',')));
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("表达式错误：%1").arg(m_s));
        }
        return (*fn)(args);
    }
};

void ExpressionContext::addDataSet(const QString &userName, DataSet *dataSet)
{
    // Keys are lower-cased so lookups ignore case; a second data set under the same name replaces
    // the first.
    m_dataSets.insert(userName.toLower(), dataSet);
}

DataSet *ExpressionContext::dataSet(const QString &userName) const
{
    // An unknown name gives nullptr, which fieldValue reports as an unknown data source.
    return m_dataSets.value(userName.toLower());
}

void ExpressionContext::addFunction(const QString &name, ReportFunction function)
{
    // Upper-cased key; registering a name again replaces the earlier function.
    m_functions.insert(name.toUpper(), std::move(function));
}

ExprValue ExpressionContext::evaluate(const QString &expression) const
{
    try {
        // A fresh parser per call, so no position carries over between expressions; success leaves
        // the error text empty.
        return {ExpressionParser(*this, expression).parseAll(), {}};
    } catch (const Failure &f) {
        return {{}, f.text};
    }
}

namespace {

// Calls `each` with every [...] of `text` (without the brackets) and the literal
// text before it; returns the text after the last one. Brackets inside quotes or
// nested brackets do not end an expression; an unclosed "[" is literal text.
template <typename F>
QString forEachExpression(const QString &text, F each)
{
    qsizetype pos = 0;
    for (;;) {
        // For "Total: [SUM(x)] pcs" `each` gets "Total: " and "SUM(x)", and " pcs" is returned.
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0)
            return text.mid(pos);
        // The search starts after "[" at depth 0, so a nested "[" has to be closed before the
        // outer "]" counts.
        const qsizetype close = findAtTopLevel(text, open + 1, QLatin1Char('['), QLatin1Char(']'));
        // In "a [x b [y]" the first "[" never closes, so all of the text from pos on, later
        // brackets included, is returned as literal.
        if (close < 0)
            return text.mid(pos);
        each(text.mid(pos, open - pos), text.mid(open + 1, close - open - 1));
        pos = close + 1;
    }
}

} // namespace

QString ExpressionContext::expand(const QString &text, const DisplayFormat &format, QStringList *errors) const
{
    // Literal parts are copied as they are; a failed expression adds nothing to `out`, and each
    // error text is recorded once.
    QString out;
    const QString tail = forEachExpression(text, [&](const QString &literal, const QString &expr) {
        out += literal;
        const ExprValue v = evaluate(expr);
        if (v.ok())
            out += formatReportValue(v.value, format);
        else if (errors && !errors->contains(v.error))
            errors->append(v.error);
    });
    return out + tail;
}

QStringList ExpressionContext::expressionsIn(const QString &text)
{
    QStringList out;
    // Collects the raw expression texts without evaluating them.
    forEachExpression(text, [&](const QString &, const QString &expr) { out << expr; });
    return out;
}

namespace {

QString plainText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldValue::numberText(v.toDouble());   // as a list shows it
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight shows as a date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return v.toString();
    }
}

// "%[-][width][.precision](d|f|e|g|n|m)" with text around it, read by us: the
// pattern comes from a design and never reaches printf. A pattern without "%"
// is a list's own display format ("0.00", "#,##0.00"), shown as the list shows it.
QString formatNumber(double d, const QString &pattern)
{
    if (!pattern.contains(QLatin1Char('%')))
        return FieldValue::formatNumber(d, pattern);
    // Only the first conversion in the pattern is replaced; for 3.14159 with "%8.2f kg" the body
    // "3.14" is padded to 8 and gives "    3.14 kg".
    static const QRegularExpression spec(QStringLiteral("%(-?)(\\d*)(?:\\.(\\d+))?([dfegnmDFEGNM])"));
    const QRegularExpressionMatch m = spec.match(pattern);
    // A "%" without a valid conversion falls back to the plain display of the number.
    if (!m.hasMatch())
        return plainText(d);
    // -1 means no precision was given, and each conversion picks its own default below.
    const int precision = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
    const QChar conv = m.captured(4).at(0).toLower();
    QString body;
    if (conv == QLatin1Char('d')) {
        // "d" rounds to the nearest integer, and precision sets the least number of digits: 42.6
        // with "%.4d" gives "0043".
        body = QString::number(qint64(std::llround(d)));
        if (precision > body.size())
            body = body.rightJustified(precision, QLatin1Char('0'));
    } else if (conv == QLatin1Char('n') || conv == QLatin1Char('m')) {
        // "n" and "m" group thousands the English way, with 2 decimals by default: 1234.5 gives
        // "1,234.50".
        QLocale grouped(QLocale::English);
        body = grouped.toString(d, 'f', precision < 0 ? 2 : precision);
    } else if (conv == QLatin1Char('e')) {
        body = QString::number(d, 'e', precision < 0 ? 6 : precision);
    } else if (conv == QLatin1Char('g')) {
        // "g" uses 15 significant digits by default, and a precision of 0 counts as 1.
        body = QString::number(d, 'g', precision < 0 ? 15 : qMax(precision, 1));
    } else {
        body = QString::number(d, 'f', precision < 0 ? 6 : precision);
    }
    // Width is capped at 64; a "-" flag pads on the right, otherwise the padding goes on the left.
    const int width = qMin(m.captured(2).toInt(), 64);
    if (body.size() < width)
        body = m.captured(1).isEmpty() ? body.rightJustified(width) : body.leftJustified(width);
    return pattern.left(m.capturedStart()) + body + pattern.mid(m.capturedEnd());
}

} // namespace

QString formatReportDate(const QDateTime &value, const QString &pattern)
{
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool afterHour = false;   // "m" right after an hour means minutes
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes, and an unclosed quote copies the rest of
            // the pattern.
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        qsizetype n = 1;
        // n counts the run of one letter in any case, so "YYyy" is read as one four-letter run.
        while (i + n < pattern.size() && pattern[i + n].toLower() == lc)
            ++n;
        // A run of two or more pads to two digits, so with a month of 3 "m" gives "3" and "mm"
        // gives "03".
        auto two = [](int v, qsizetype count) { return count >= 2 ? QString::asprintf("%02d", v) : QString::number(v); };
        bool isHour = false;
        switch (lc.unicode()) {
        case 'y':
            // Up to two y's give the last two digits of the year; three or more give the full
            // year.
            out += n <= 2 ? QString::asprintf("%02d", date.year() % 100) : QString::number(date.year());
            break;
        case 'm':
            // Only a run of one or two m's can mean minutes; three or four always give the month's
            // short or full name in the Chinese locale.
            if (afterHour && n <= 2)
                out += two(time.minute(), n);
            else if (n >= 4)
                out += chinese.monthName(date.month());
            else if (n == 3)
                out += chinese.monthName(date.month(), QLocale::ShortFormat);
            else
                out += two(date.month(), n);
            break;
        case 'd':
            if (n >= 4)
                out += chinese.dayName(date.dayOfWeek());
            else if (n == 3)
                out += chinese.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += two(date.day(), n);
            break;
        case 'h':
            // Hours are 24-hour, and this run sets the hour context for a following "m".
            out += two(time.hour(), n);
            isHour = true;
            break;
        case 'n':
            out += two(time.minute(), n);
            break;
        case 's':
            out += two(time.second(), n);
            break;
        default:
            out += pattern.mid(i, n);
            i += n;
            continue;   // separators keep the hour context
        }
        // Any letter run sets the context anew, so in "hh dd mm" the "mm" is a month again.
        afterHour = isHour;
        i += n;
    }
    return out;
}

QString formatReportValue(const QVariant &value, const DisplayFormat &format)
{
    // Invalid and null values print as empty text for every format.
    if (!value.isValid() || value.isNull())
        return {};
    switch (format.kind) {
    case DisplayFormat::Number:
        if (format.format.isEmpty())
            return plainText(value);
        // Text that parses as a number gets the numeric pattern; other text is shown unchanged.
        if (isText(value)) {
            bool ok = false;
            value.toString().trimmed().toDouble(&ok);
            if (!ok)   // a text that is no number is shown as it is
                return plainText(value);
        }
        return formatNumber(toNumber(value), format.format);
    case DisplayFormat::DateTime: {
        if (format.format.isEmpty())
            return plainText(value);
        // Text or other values are tried as a date-time first, then as a date taken at the start
        // of its day; failing both, the value is shown plainly.
        QDateTime dt = value.toDateTime();
        if (!dt.isValid() && value.canConvert<QDate>())
            dt = value.toDate().startOfDay();
        return dt.isValid() ? formatReportDate(dt, format.format) : plainText(value);
    }
    case DisplayFormat::Boolean: {
        // The pattern is "false text,true text": with "No,Yes" a true value prints "Yes".
        const qsizetype comma = format.format.indexOf(QLatin1Char(','));
        if (comma < 0)
            return plainText(value);
        // Text counts as true only when it equals "true" in any case, so the text "1" shows the
        // false part.
        const bool on = isText(value) ? value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                      : value.toBool();
        return on ? format.format.mid(comma + 1) : format.format.left(comma);
    }
    case DisplayFormat::Text:
        break;
    }
    return plainText(value);
}
