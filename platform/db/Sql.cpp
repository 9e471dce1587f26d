/*
 * Turns user text into SQL fragments. Numbers, integer lists and names are checked, and DbError is
 * thrown when they fail. Text is quoted by doubling its single quotes. contains and matches build
 * optional " AND (...)" conditions, quoting the text.
 */
#include "platform/db/Sql.h"
#include "platform/db/DbError.h"
#include <QRegularExpression>

namespace Sql {

QString quote(const QString &text)
{
    QString out = text;
    // For example, O'Neil becomes 'O''Neil'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

bool isNumber(const QString &text)
{
    // This accepts "12", "-3.", ".5" and " +4.0 ". It rejects "1e5", "1,000" and the empty string.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return re.match(text).hasMatch();
}

QString number(const QString &text)
{
    if (!isNumber(text))
        throw DbError(QStringLiteral("\"%1\" 不是有效的数字").arg(text));
    // Only the surrounding whitespace is dropped; the digits stay exactly as typed.
    return text.trimmed();
}

QString number(qint64 value) { return QString::number(value); }

// The 'g' format uses 15 significant digits and may give an exponent form, for example 1e+20.
QString number(double value) { return QString::number(value, 'g', 15); }

QString integerList(const QString &commaSeparated)
{
    QStringList parts;
    // Empty parts are skipped, so "1,,2" gives "1,2" and an empty input gives an empty string.
    // Each number is written back from its parsed value, so " 07" becomes "7".
    for (const QString &p : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 v = p.trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("\"%1\" 不是有效的整数").arg(p));
        parts << QString::number(v);
    }
    return parts.join(QLatin1Char(','));
}

QString unbracket(QString name)
{
    // Brackets are removed wherever they occur, not only at the ends.
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return name;
}

QString contains(const QString &column, const QString &text)
{
    const QString t = text.trimmed();
    // The text is wrapped in '%' on both sides. matches trims it again and does the quoting.
    return t.isEmpty() ? QString() : matches(column, QLatin1Char('%') + t + QLatin1Char('%'));
}

QString matches(const QString &column, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The column text is inserted as given and is not checked here.
    return QStringLiteral(" AND (") + column + QStringLiteral(" like ") + quote(t) + QLatin1Char(')');
}

QString identifier(const QString &name)
{
    const QString bare = unbracket(name).trimmed();
    // \x{4e00}-\x{9fff} is the main CJK ideograph block. A name may not begin with a digit.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_\\x{4e00}-\\x{9fff}][A-Za-z0-9_\\x{4e00}-\\x{9fff}]*$"));
    if (!re.match(bare).hasMatch())
        throw DbError(QStringLiteral("无效的名称: %1").arg(name));
    return bare;
}

} // namespace Sql
