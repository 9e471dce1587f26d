/*
 * Turns amounts and dates into the capital numerals written on cheques. AmountToCapitals builds
 * the whole part from the right, putting each digit's capital and place unit in front of what is
 * already built. It then tidies the runs of 零 and the 亿 place, and ends with 元 and the jiao/fen
 * ending. AmountText gives a double as the plain decimal text that AmountToCapitals reads, and the
 * date functions share the same digit table.
 */
#include "foundation/CapitalNumerals.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QChar Zero = Digits.at(0);
const QChar Ten = QChar(u'拾');

// Precondition: digit is '0' to '9'; it indexes the ten-character table directly.
QChar capital(QChar digit)
{
    return Digits.at(digit.unicode() - '0');
}

// An empty text counts as all digits, so a missing whole part or missing decimals pass.
bool allDigits(const QString &s)
{
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The unit of a non-zero digit at place k from the right (1 = units).
QString placeUnit(int k)
{
    // Place 1 and place 9 get no unit here (the caller inserts 亿 itself), and neither does any
    // place past 13.
    switch (k) {
    case 2: case 6: case 10: return QStringLiteral("拾");
    case 3: case 7: case 11: return QStringLiteral("佰");
    case 4: case 8: case 12: return QStringLiteral("仟");
    case 5: case 13: return QStringLiteral("万");
    default: return {};
    }
}

// Month and day: a two-digit number is tens digit, 拾, units digit; a trailing 零
// moves to the front (10 -> 零壹拾), and a one-digit number gets 零 in front.
QString twoDigitCapitals(int n)
{
    const QString digits = QString::number(n);
    QString r;
    if (digits.size() == 1)
        r = QString(Zero) + capital(digits.at(0));
    else
        r = QString(capital(digits.at(0))) + Ten + capital(digits.at(1));
    // Example 20: 贰拾零 holds 零 after its first two characters and becomes 零贰拾; 12 stays 壹拾贰.
    if (r.size() > 2 && r.mid(2).contains(Zero))
        r = QString(Zero) + r.left(2);
    return r;
}

} // namespace

QString AmountToCapitals(const QString &amountText)
{
    QString text = amountText.trimmed();
    // Only one leading 0 goes, so "0.5" has an empty whole part and gives 伍角整 without 元.
    if (text.startsWith(QLatin1Char('0')))
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    // Decimals past the second are cut, not rounded: "1.239" reads as 1.23.
    const QString decimals = dot < 0 ? QString() : text.mid(dot + 1).left(2);
    if (!allDigits(whole) || !allDigits(decimals))
        return {};

    QString r;
    const int places = int(whole.size());
    for (int k = 1; k <= places; ++k) {
        const QChar d = whole.at(places - k);
        QString unit;
        if (d != QLatin1Char('0')) {
            unit = placeUnit(k);
            // 拾万, 佰万, 仟万: the 万 is written once, with the highest of them.
            if (k >= 6 && k <= 8 && !r.contains(QChar(u'万')))
                unit += QChar(u'万');
        }
        // A zero becomes 零 without a unit; 1234 builds 肆, 叁拾肆, 贰佰叁拾肆, 壹仟贰佰叁拾肆.
        r = capital(d) + unit + r;
        // Place 9 got no unit, so 亿 goes right after its digit, which is r's first character now.
        if (k == 9)
            r.insert(1, QChar(u'亿'));
    }
    // Example 100000000: 壹亿 and eight 零 collapse to 壹亿零, and the trailing 零 is dropped below.
    while (r.contains(QStringLiteral("零零")))
        r.replace(QStringLiteral("零零"), QStringLiteral("零"));
    if (r.endsWith(Zero))
        r.chop(1);
    // A zero at place 9 under higher digits, as in 1000000000, leaves 壹拾零亿 after the collapse;
    // this makes it 壹拾亿.
    const qsizetype zy = r.indexOf(QStringLiteral("零亿"));
    if (zy >= 0)
        r.replace(zy, 2, QStringLiteral("亿"));
    if (!r.isEmpty())
        r += QChar(u'元');

    const QString jiao = decimals.size() >= 1 ? QString(capital(decimals.at(0))) : QString();
    const QString fen = decimals.size() >= 2 ? QString(capital(decimals.at(1))) : QString();
    const bool jiaoZero = decimals.size() < 1 || decimals.at(0) == QLatin1Char('0');
    const bool fenZero = decimals.size() < 2 || decimals.at(1) == QLatin1Char('0');
    // Example "1.05": jiao zero and fen 5 give 壹元零伍分; "1.5" gives 壹元伍角整.
    if (jiaoZero && fenZero)
        r += QChar(u'整');
    else if (fenZero)
        r += jiao + QStringLiteral("角整");
    else if (jiaoZero)
        r += QString(Zero) + fen + QChar(u'分');
    else
        r += jiao + QChar(u'角') + fen + QChar(u'分');
    return r;
}

QString AmountText(double amount)
{
    if (!std::isfinite(amount))
        return {};
    if (amount == 0)
        return QStringLiteral("0");
    // intDigits counts the digits before the point: 0.29 gives 0, so 15 decimals
    // ("0.290000000000000", trimmed to "0.29"); 1234.5 gives 4 and 11 decimals.
    const int intDigits = int(std::floor(std::log10(std::fabs(amount)))) + 1;
    // From 15 integer digits on, no decimals are asked for; the upper bound caps very small
    // amounts (1e-300 would ask for 314).
    const int decimals = std::clamp(15 - intDigits, 0, 340);
    QString s = QString::number(amount, 'f', decimals);
    // Rounding may carry into a new digit (9.99999999999999999 -> 10.000...).
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative amount can round to "-0" once trimmed; it is shown as "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString YearToCapitals(const QDate &date)
{
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return {};
    QString r;
    for (QChar c : QString::number(date.year()).rightJustified(4, QLatin1Char('0')))
        r += capital(c);
    return r;
}

QString MonthToCapitals(const QDate &date)
{
    return date.isValid() ? twoDigitCapitals(date.month()) : QString();
}

QString DayToCapitals(const QDate &date)
{
    return date.isValid() ? twoDigitCapitals(date.day()) : QString();
}
