/*
 * Builds the WHERE clause of the combined-condition search from rows of field, operator and value.
 * The operator index is shared by the caption list and the SQL operator table, so index 6 means
 * "包含" in one and " Like " in the other, and findValueKind decides how the value is written.
 * buildFindCondition turns one row into a joining word and a comparison in parentheses, throwing
 * when no comparison can be formed. joinFindWhere strings the rows together and removes the first
 * joining word.
 */
#include "foundation/FindListSql.h"
#include "foundation/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

FindValueKind findValueKind(Field::Type type)
{
    switch (type) {
    case Field::String:
    case Field::Memo:
    case Field::Blob:   // searched as text, like any field that is neither number nor date
        return FindValueKind::Text;
    case Field::Integer:
    case Field::Float:
    case Field::Boolean:
    case Field::AutoInc:
        return FindValueKind::Numeric;
    case Field::Date:
    case Field::DateTime:
        return FindValueKind::Date;
    // Any other field type gets no comparison, so a search on it throws.
    default:
        return FindValueKind::Other;
    }
}

QStringList findOperatorCaptions(FindValueKind kind)
{
    QStringList ops{QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"),
                    QStringLiteral("大于等于"), QStringLiteral("小于等于"), QStringLiteral("不等于")};
    if (kind == FindValueKind::Text)
        ops << QStringLiteral("包含");
    return ops;
}

QString findOperatorText(int index)
{
    static const char *const ops[] = {"=", ">", "<", ">=", "<=", "<>", " Like "};
    // An index outside 0..6 gives an empty operator, which buildFindCondition turns into an error.
    return index >= 0 && index < 7 ? QString::fromLatin1(ops[index]) : QString();
}

namespace {

// The values follow the positions in the caption and operator lists, so operatorIndex compares
// directly with them.
enum Op { Equal, Greater, Less, GreaterEqual, LessEqual, NotEqual, Contains };

QString dateComparison(const QString &col, int op, const QDate &d, const Dialect &dialect)
{
    // The day's bounds run from 00:00:00 to 23:59:59, written as the dialect's date-time literal.
    const QString start = dialect.dateTimeLiteral(QDateTime(d, QTime(0, 0, 0)));
    const QString end = dialect.dateTimeLiteral(QDateTime(d, QTime(23, 59, 59)));
    switch (op) {
    case Equal:
        // Equal means anywhere within the day, not the exact midnight value.
        return col + QStringLiteral(">=") + start + QStringLiteral(" and ") + col + QStringLiteral("<=") + end;
    case Greater:
        return col + QStringLiteral(">") + end;
    case Less:
        return col + QStringLiteral("<") + start;
    case GreaterEqual:
        return col + QStringLiteral(">=") + start;
    case LessEqual:
        return col + QStringLiteral("<=") + end;
    case NotEqual:
        // Strictly outside the day: a value stored as the bare date (midnight)
        // belongs to the day and must not count as "not equal".
        return col + QStringLiteral("<") + start + QStringLiteral(" or ") + col + QStringLiteral(">") + end;
    default:
        return {};
    }
}

} // namespace

QString buildFindCondition(const FindConditionInput &in, const Dialect &dialect)
{
    if (in.fieldName.trimmed().isEmpty())
        return {};
    // Brackets are removed and put back, so "Name" and "[Name]" both become "[Name]".
    const QString name = Sql::unbracket(in.fieldName).trimmed();
    const QString col = QLatin1Char('[') + name + QLatin1Char(']');
    const QString op = findOperatorText(in.operatorIndex);
    QString comparison;
    // An empty operator sends every field type to the error path.
    switch (op.isEmpty() ? FindValueKind::Other : findValueKind(in.fieldType)) {
    case FindValueKind::Text:
        if (in.operatorIndex == Contains)
            comparison = col + op + Sql::quote(QLatin1Char('%') + in.text + QLatin1Char('%'));
        else
            comparison = col + op + Sql::quote(in.text);
        break;
    case FindValueKind::Numeric:
        // Contains has no meaning for numbers, so it leaves the comparison empty and throws.
        if (in.operatorIndex > NotEqual)
            break;
        if (in.text.trimmed().isEmpty())
            comparison = col + QStringLiteral(" like ") + Sql::quote(QStringLiteral("%%"));
        else
            comparison = col + op + Sql::number(in.text);
        break;
    case FindValueKind::Date:
        if (in.date.isValid())
            comparison = dateComparison(col, in.operatorIndex, in.date, dialect);
        break;
    case FindValueKind::Other:
        break;
    }
    // A condition the user asked for is never left out without a word: the
    // search would return rows he meant to exclude.
    if (comparison.isEmpty()) {
        // The caption is looked up in the text list, the only one with seven entries, so Contains
        // is named too; an index beyond it gives an empty caption.
        const QString opCaption = findOperatorCaptions(FindValueKind::Text).value(in.operatorIndex);
        throw DbError(QStringLiteral("字段 [%1] 不能按“%2”查询，请重新选择！").arg(name, opCaption));
    }
    // "Or  " is padded to the four characters of "And ", so joinFindWhere can remove either with
    // one fixed cut.
    return (in.useAnd ? QStringLiteral("And ") : QStringLiteral("Or  ")) + QLatin1Char('(') + comparison + QLatin1Char(')');
}

QString joinFindWhere(const QStringList &conditions)
{
    QString joined;
    for (const QString &c : conditions) {
        const QString t = c.trimmed();
        if (!t.isEmpty())
            joined += QLatin1Char(' ') + t;
    }
    if (joined.isEmpty())
        return {};
    // Drop the blank and the first joining word ("And" or "Or ").
    return QStringLiteral("Where ") + joined.mid(4);
}

TLastFind LastFind;
QString FindWhere;
