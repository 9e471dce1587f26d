/*
 * Moves field values between three forms: what callers pass in, the one stored form per field type
 * that rows hold, and the typed reads, display text and sort order built on that stored form.
 * store normalises input: text is parsed, doubles are rounded into integer fields, and dates
 * become fixed-format text. It throws DbError when text is no value of the type, and tryStore
 * turns that error into NULL. Every read, display and compare path assumes its input already came
 * through store, so Date and DateTime values are parsed back from their text on each read.
 * numberText and formatNumber produce the plain and picture-formatted number text that store,
 * toText and display share.
 */
#include "platform/db/FieldValue.h"
#include "platform/db/DbError.h"
#include <QStringList>
#include <cmath>
#include <optional>

namespace FieldValue {

namespace {

// An invalid QVariant and a typed null both count as SQL NULL, so every conversion below treats
// them the same way.
bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Bool is not counted as a number here; callers that accept it test for it separately.
bool isNumberType(const QVariant &v)
{
    const int id = v.typeId();
    return FieldValue::isIntegerMetaType(id) || id == QMetaType::Double || id == QMetaType::Float;
}

// Float to integer as the original class library rounded: halves to the even number.
qint64 roundHalfEven(double d)
{
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    return qint64(std::nearbyint(d));   // the default rounding mode is to nearest, ties to even
}

// Typed numbers from here on have more digits before the point than are kept.
constexpr double MaxTypedFloat = 1e15;

// Within what a 64-bit integer holds (2^63 is the first double beyond it).
bool fitsInteger(double d)
{
    // -2^63 is itself a valid qint64, so the lower bound is inclusive. isfinite rejects NaN and
    // infinities before either comparison runs.
    return std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
}

bool isTextType(Field::Type t)
{
    return t == Field::String || t == Field::Memo;
}

// The texts of the original class library: the exception translator recognises them.
[[noreturn]] void invalid(const QString &text, const char *what)
{
    throw DbError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

// Reads n digits at pos (n = -1: one or two digits).
bool readNumber(const QString &s, int &pos, int minDigits, int maxDigits, int *out)
{
    // Digits are taken greedily up to maxDigits. For "12345" with 4 and 4, this reads 1234 and
    // leaves pos on '5' for the caller to reject as a separator.
    int v = 0, n = 0;
    while (pos < s.size() && n < maxDigits && s.at(pos).isDigit()) {
        v = v * 10 + s.at(pos).digitValue();
        ++pos;
        ++n;
    }
    *out = v;
    // The value is written out even when too few digits were read. Callers return as soon as this
    // is false.
    return n >= minDigits;
}

std::optional<bool> parseBool(const QString &text)
{
    // Trimmed and lower-cased first, so "YES" and " t " both count as true.
    const QString t = text.trimmed().toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("t"), QStringLiteral("yes"), QStringLiteral("y"),
                                    QStringLiteral("是")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("f"), QStringLiteral("no"), QStringLiteral("n"),
                                   QStringLiteral("否")};
    if (yes.contains(t))
        return true;
    if (no.contains(t))
        return false;
    // Any text that parses as a number is true unless it is zero: "0.0" is false, "2" is true.
    // "abc" gives nullopt, and the caller decides between an error and false.
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    return std::nullopt;
}

} // namespace

QDateTime parseDateTime(const QString &raw)
{
    const QString s = raw.trimmed();
    int pos = 0, y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // The year must be exactly four digits, and something must follow it.
    if (!readNumber(s, pos, 4, 4, &y) || pos >= s.size())
        return {};
    // The separator after the year must appear again between month and day, so '-' and '/' cannot
    // be mixed.
    const QChar sep = s.at(pos);
    if (sep != QLatin1Char('-') && sep != QLatin1Char('/') && sep != QLatin1Char('.'))
        return {};
    ++pos;
    if (!readNumber(s, pos, 1, 2, &mo) || pos >= s.size() || s.at(pos) != sep)
        return {};
    ++pos;
    if (!readNumber(s, pos, 1, 2, &d))
        return {};
    // When nothing follows the day, the result is that date at midnight, because h, mi, sec and ms
    // stay 0.
    if (pos < s.size()) {
        if (s.at(pos) != QLatin1Char(' ') && s.at(pos) != QLatin1Char('T'))
            return {};
        // Any run of spaces and 'T' characters is skipped, so both the ISO form and the space form
        // reach the hour.
        while (pos < s.size() && (s.at(pos) == QLatin1Char(' ') || s.at(pos) == QLatin1Char('T')))
            ++pos;
        // The hour takes one or two digits, the minutes exactly two. Seconds and fraction are
        // optional.
        if (!readNumber(s, pos, 1, 2, &h) || pos >= s.size() || s.at(pos) != QLatin1Char(':'))
            return {};
        ++pos;
        if (!readNumber(s, pos, 2, 2, &mi))
            return {};
        if (pos < s.size() && s.at(pos) == QLatin1Char(':')) {
            ++pos;
            if (!readNumber(s, pos, 2, 2, &sec))
                return {};
            if (pos < s.size() && s.at(pos) == QLatin1Char('.')) {
                ++pos;
                const int start = pos;
                if (!readNumber(s, pos, 1, 3, &ms))
                    return {};
                // The fraction is scaled to milliseconds: ".5" reads 5 and is multiplied by 10
                // twice, giving 500. ".25" gives 250.
                for (int n = pos - start; n < 3; ++n)
                    ms *= 10;
                // Digits past the third are skipped, so ".12345" becomes 123 ms, truncated rather
                // than rounded.
                while (pos < s.size() && s.at(pos).isDigit())
                    ++pos;
            }
        }
        // Anything left after the time, such as a zone suffix, rejects the whole text.
        if (pos != s.size())
            return {};
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    // QDate and QTime check ranges, so month 13, day 31 of a 30-day month or hour 24 gives an
    // invalid result instead of one rolled over.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString dateTimeText(const QDateTime &dt)
{
    // Same pattern as the stored DateTime text. Milliseconds are dropped.
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QVariant store(Field::Type type, const QVariant &v)
{
    // NULL input stays NULL for every field type.
    if (isEmpty(v))
        return {};
    const int id = v.typeId();
    switch (type) {
    case Field::String:
    case Field::Memo:
        // Text fields take any type. Dates and bools get fixed text, so they read back through
        // parseDateTime and parseBool.
        switch (id) {
        case QMetaType::QDateTime:
            return dateTimeText(v.toDateTime());
        case QMetaType::QDate:
            return dateText(v.toDate());
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            // numberText keeps large and tiny doubles out of exponent form.
            return numberText(v.toDouble());
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return v.toString();
        }
    case Field::Integer:
    case Field::AutoInc: {
        // A double is rounded half to even (2.5 gives 2, 3.5 gives 4). One outside the qint64
        // range throws instead.
        if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = v.toDouble();
            if (!fitsInteger(d))
                invalid(numberText(d), "integer value");
            return qlonglong(roundHalfEven(d));
        }
        // Other integer types and bool pass through; true becomes 1.
        if (isNumberType(v) || id == QMetaType::Bool)
            return v.toLongLong();
        // Text that is empty after trimming becomes NULL rather than an error.
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
        // "1e3" is a whole number; "1e23" is more than the field holds.
        const double d = t.toDouble(&ok);
        // Text such as "2.5" is rejected by the floor test, while a double value 2.5 is rounded
        // above. "1e3" passes and gives 1000.
        if (ok && fitsInteger(d) && d == std::floor(d))
            return qlonglong(d);
        // invalid is noreturn, so this case never falls into Float.
        invalid(t, "integer value");
    }
    case Field::Float: {
        // Numbers and bools convert without the digit limit that applies to text; true gives 1.0.
        if (isNumberType(v) || id == QMetaType::Bool)
            return v.toDouble();
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return {};
        bool ok = false;
        const double d = t.toDouble(&ok);
        // Beyond 15 digits before the point the typed digits could not be kept.
        if (!ok || !std::isfinite(d) || std::fabs(d) >= MaxTypedFloat)
            invalid(t, "floating point value");
        // "999999999999999" (15 digits) is accepted, while "1e15" and anything larger in magnitude
        // throw.
        return d;
    }
    case Field::Boolean: {
        // A bool is kept as is; any non-zero number is true.
        if (id == QMetaType::Bool)
            return v.toBool();
        if (isNumberType(v))
            return v.toDouble() != 0;
        // The untrimmed text goes to parseBool, which trims it itself. The error message therefore
        // shows the text as given.
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return {};
        const auto b = parseBool(t);
        if (!b)
            invalid(t, "boolean value");
        return *b;
    }
    case Field::DateTime:
    case Field::Date: {
        // Date and DateTime share one path. A QDate value is given midnight, and the Date case
        // drops the time again when writing the text.
        QDateTime dt;
        if (id == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (id == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else {
            const QString t = v.toString().trimmed();
            if (t.isEmpty())
                return {};
            dt = parseDateTime(t);
            if (!dt.isValid())
                invalid(t, type == Field::Date ? "date" : "date and time");
        }
        // An invalid QDateTime or QDate value becomes NULL. Only unparsable text throws.
        if (!dt.isValid())
            return {};
        // For a Date field, any time in the input is dropped.
        return type == Field::Date ? dateText(dt.date()) : dateTimeText(dt);
    }
    case Field::Blob:
        // Text is encoded as UTF-8; other types use QVariant's byte-array conversion.
        if (id == QMetaType::QString)
            return v.toString().toUtf8();
        return v.toByteArray();
    }
    // A type not handled in the switch keeps the value unchanged.
    return v;
}

QVariant tryStore(Field::Type type, const QVariant &v)
{
    // Only DbError is caught. The invalid QVariant returned looks the same as NULL, so callers
    // cannot tell a failed conversion from an empty value.
    try {
        return store(type, v);
    } catch (const DbError &) {
        return {};
    }
}

QVariant external(Field::Type type, const QVariant &stored)
{
    if (isEmpty(stored))
        return {};
    // The stored text is parsed on every call. Text that does not parse gives NULL.
    if (type == Field::DateTime) {
        const QDateTime dt = parseDateTime(stored.toString());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    if (type == Field::Date) {
        const QDateTime dt = parseDateTime(stored.toString());
        return dt.isValid() ? QVariant(dt.date()) : QVariant();
    }
    return stored;
}

QString toText(Field::Type type, const QVariant &stored)
{
    if (isEmpty(stored))
        return {};
    switch (type) {
    case Field::Float:
        // Float text comes without an exponent and with at most 15 significant digits.
        return numberText(stored.toDouble());
    case Field::Boolean:
        return stored.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Field::Blob:
        // Blob bytes are decoded as UTF-8.
        return QString::fromUtf8(stored.toByteArray());
    default:
        return stored.toString();
    }
}

qint64 toInteger(Field::Type type, const QVariant &stored)
{
    if (isEmpty(stored))
        return 0;
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        return stored.toLongLong();
    case Field::Float:
        // Rounded half to even: 2.5 gives 2, 3.5 gives 4.
        return roundHalfEven(stored.toDouble());
    case Field::Boolean:
        return stored.toBool() ? 1 : 0;
    case Field::String:
    case Field::Memo: {
        bool ok = false;
        // Text is tried as an integer first, then as a rounded double: "3.5" gives 4, "abc" gives
        // 0.
        const QString t = stored.toString().trimmed();
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return n;
        const double d = t.toDouble(&ok);
        return ok && std::isfinite(d) ? roundHalfEven(d) : 0;
    }
    default:
        return 0;
    }
}

double toFloat(Field::Type type, const QVariant &stored)
{
    if (isEmpty(stored))
        return 0;
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
    case Field::Float:
        return stored.toDouble();
    case Field::Boolean:
        return stored.toBool() ? 1 : 0;
    case Field::String:
    case Field::Memo: {
        bool ok = false;
        const double d = stored.toString().trimmed().toDouble(&ok);
        // Text that is not a number reads as 0.
        return ok ? d : 0;
    }
    default:
        return 0;
    }
}

bool toBoolean(Field::Type type, const QVariant &stored)
{
    if (isEmpty(stored))
        return false;
    switch (type) {
    case Field::Boolean:
        return stored.toBool();
    case Field::Integer:
    case Field::AutoInc:
    case Field::Float:
        return stored.toDouble() != 0;
    case Field::String:
    case Field::Memo:
        // Text parseBool does not recognise reads as false.
        return parseBool(stored.toString()).value_or(false);
    default:
        return false;
    }
}

QDateTime toDateTime(Field::Type type, const QVariant &stored)
{
    // Only text-held types are parsed. Numeric, boolean and blob fields always give an invalid
    // date.
    if (isEmpty(stored) || type == Field::Blob || type == Field::Boolean || type == Field::Integer
        || type == Field::Float || type == Field::AutoInc)
        return {};
    return parseDateTime(stored.toString());
}

QString display(Field::Type type, const QVariant &stored, const QString &format)
{
    if (isEmpty(stored))
        return {};
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        // Without a format, integers show as their plain digits. With one, they go through double
        // into formatNumber.
        return format.isEmpty() ? stored.toString() : formatNumber(stored.toDouble(), format);
    case Field::Float:
        return format.isEmpty() ? toText(type, stored) : formatNumber(stored.toDouble(), format);
    case Field::Boolean:
        if (!format.isEmpty()) {
            // "是;否": the text for true, then for false.
            const QStringList parts = format.split(QLatin1Char(';'));
            // Without a ';' in the format, parts.value(1) is empty, so false shows as an empty
            // string.
            return stored.toBool() ? parts.value(0) : parts.value(1);
        }
        return toText(type, stored);
    case Field::DateTime:
    case Field::Date: {
        // Stored text that does not parse is shown as it is. This is how unparsable dates kept by
        // the loading path appear.
        const QDateTime dt = parseDateTime(stored.toString());
        if (!dt.isValid())
            return stored.toString();
        if (!format.isEmpty())
            return dt.toString(format);
        // A DateTime at exactly midnight shows as its date alone.
        if (type == Field::Date || dt.time() == QTime(0, 0))
            return dateText(dt.date());
        return dateTimeText(dt);
    }
    case Field::Blob:
        // Blob content is never shown.
        return QStringLiteral("(BLOB)");
    default:
        return stored.toString();
    }
}

namespace {

// The text of a variant without copying it when it already holds one (sorting
// 100,000 rows compares millions of times).
int compareText(const QVariant &a, const QVariant &b, Qt::CaseSensitivity cs)
{
    // constData points at the held QString only when both hold a QString; otherwise toString makes
    // copies.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(*static_cast<const QString *>(a.constData()), *static_cast<const QString *>(b.constData()), cs);
    return QString::compare(a.toString(), b.toString(), cs);
}

} // namespace

int compare(Field::Type type, const QVariant &a, const QVariant &b)
{
    // NULL sorts before every value, and two NULLs compare equal.
    const bool na = isEmpty(a), nb = isEmpty(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (type) {
    case Field::Integer:
    case Field::AutoInc:
        // Two LongLong values are compared exactly. Mixed types fall through to the double
        // comparison.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        [[fallthrough]];
    case Field::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case Field::Boolean:
        // false sorts before true.
        return int(a.toBool()) - int(b.toBool());
    case Field::DateTime:
    case Field::Date:
        // Date and DateTime text is compared as text, since "yyyy-MM-dd HH:mm:ss" sorts in time
        // order.
        return compareText(a, b, Qt::CaseSensitive);
    case Field::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        // Byte arrays are compared byte by byte, in lexicographic order.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    default:
        // String, Memo and any other type are compared ignoring case.
        return compareText(a, b, Qt::CaseInsensitive);
    }
}

bool equal(Field::Type type, const QVariant &a, const QVariant &b)
{
    // For text, equality respects case, unlike compare: "abc" and "ABC" compare as 0 but are not
    // equal. If either side is NULL, compare decides.
    if (isTextType(type) && !isEmpty(a) && !isEmpty(b))
        return a.toString() == b.toString();
    return compare(type, a, b) == 0;
}

namespace {

// intZeros is the minimum number of integer digits, fracDigits the number of positions after the
// point, and fracZeros the minimum number of fraction digits shown.
struct Picture {
    QString prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracDigits = 0;
    bool thousands = false, hasDigits = false;
};

Picture parsePicture(const QString &section)
{
    Picture p;
    // Literal text goes to prefix until a digit or the point is seen, then to suffix: for
    // "$#,##0.00 kg" the prefix is "$" and the suffix " kg".
    bool afterPoint = false, seenDigit = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        QString literal;
        // A quoted literal runs to the matching quote, or to the end if none. The quote characters
        // themselves are dropped.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = section.indexOf(c, i + 1);
            literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = p.hasDigits = true;
            if (afterPoint) {
                ++p.fracDigits;
                // fracZeros is the position of the last '0' after the point, so in "0.0#"
                // fracDigits is 2 and fracZeros is 1.
                if (c == QLatin1Char('0'))
                    p.fracZeros = p.fracDigits;
            } else if (c == QLatin1Char('0')) {
                ++p.intZeros;
            }
            continue;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = seenDigit = true;
            continue;
        } else if (c == QLatin1Char(',')) {
            p.thousands = true;
            continue;
        } else {
            literal = c;
        }
        (seenDigit ? p.suffix : p.prefix) += literal;
    }
    return p;
}

QString applyPicture(double value, const Picture &p)
{
    // A picture with no digit positions shows only its literal text.
    if (!p.hasDigits)
        return p.prefix + p.suffix;
    // The absolute value is rounded to fracDigits places; the caller adds any sign. Example:
    // 1234.5 with "#,##0.##" first gives "1234.50".
    const QString fixed = QString::number(std::fabs(value), 'f', p.fracDigits);
    const int point = fixed.indexOf(QLatin1Char('.'));
    QString intPart = point < 0 ? fixed : fixed.left(point);
    QString frac = point < 0 ? QString() : fixed.mid(point + 1);
    // Trailing zeros are trimmed down to fracZeros, so "50" becomes "5" and the example above ends
    // as "1,234.5".
    while (frac.size() > p.fracZeros && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // When the integer part is all '#', a lone zero disappears: 0.5 with "#.##" gives ".5".
    if (intPart == QLatin1String("0") && p.intZeros == 0)
        intPart.clear();
    while (intPart.size() < p.intZeros)
        intPart.prepend(QLatin1Char('0'));
    // Commas go in from the right every three digits: "1234567" becomes "1,234,567".
    if (p.thousands)
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    return p.prefix + intPart + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac) + p.suffix;
}

} // namespace

QString numberText(double value)
{
    // With 15 significant digits, 'g' switches to exponent form only for exponents below -4 or
    // from 15 up.
    const QString g = QString::number(value, 'g', 15);
    const int e = g.indexOf(QLatin1Char('e'));
    if (e < 0 || !std::isfinite(value))
        return g;
    // d.ddd e±x: the digits without the point, placed by the exponent.
    const int exponent = g.mid(e + 1).toInt();
    QString digits = g.left(e);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    digits.remove(QLatin1Char('.'));
    QString plain;
    if (exponent >= 0) {
        plain = digits.left(exponent + 1);
        plain += QString(qMax(0, exponent + 1 - int(digits.size())), QLatin1Char('0'));
        if (digits.size() > exponent + 1)
            plain += QLatin1Char('.') + digits.mid(exponent + 1);
    } else {
        plain = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return negative ? QLatin1Char('-') + plain : plain;
}

QString formatNumber(double value, const QString &format)
{
    if (format.isEmpty())
        return numberText(value);
    QStringList sections;
    QString cur;
    QChar quote;
    // The text is split on ';' outside quotes. Quote characters stay in each section so that
    // parsePicture still sees them.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    // The zero section is used only when it exists and is non-empty; otherwise zero goes through
    // the positive section.
    if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        return applyPicture(0, parsePicture(sections.at(2)));
    // The negative section receives no minus, because applyPicture uses the absolute value:
    // "0.0;(0.0)" shows -1.5 as "(1.5)".
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        return applyPicture(value, parsePicture(sections.at(1)));
    const Picture p = parsePicture(sections.at(0));
    const QString text = applyPicture(value, p);
    // A minus only when something non-zero is shown.
    const bool shownZero = QString::number(std::fabs(value), 'f', p.fracDigits).toDouble() == 0;
    return value < 0 && !shownZero ? QLatin1Char('-') + text : text;
}

} // namespace FieldValue

// Bool is not in this list, so boolean columns and values are never taken for integers.
bool FieldValue::isIntegerMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}
