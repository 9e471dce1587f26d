/*
 * Parses the text typed into one filter-row cell into an operator and an operand, then tests a
 * field of the current record against it. The test depends on the field type: numbers, Booleans,
 * dates and text each have their own matcher, all reducing to an ordering checked by compare().
 * matchAll applies every filter of the row to one record and passes it only if all of them match.
 */
#include "platform/widgets/DataGridFilter.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"

DataGridFilter::DataGridFilter(const QString &fieldName, const QString &typed)
    : m_fieldName(fieldName)
{
    QString text = typed.trimmed();
    // Longest operators first, so "<=" is not read as "<" followed by "=".
    static const struct {
        const char *text;
        Op op;
    } ops[] = {{"<>", NotEqual}, {">=", GreaterEqual}, {"<=", LessEqual},
               {"=", Equal},     {">", Greater},       {"<", Less}};
    for (const auto &o : ops) {
        const QString t = QString::fromLatin1(o.text);
        if (text.startsWith(t)) {
            m_op = o.op;
            m_explicitOp = true;
            // Example: " >= 100 " sets GreaterEqual and leaves the operand "100", parsed as the
            // number 100.
            text = text.mid(t.size()).trimmed();
            break;
        }
    }
    m_operand = text;
    m_number = text.toDouble(&m_numberOk);
    m_dateTime = FieldValue::parseDateTime(text);
    // An operand with no colon carries no time, so dates are compared by day alone.
    m_dateOnly = !text.contains(QLatin1Char(':'));
}

bool DataGridFilter::compare(int order) const
{
    switch (m_op) {
    case Contains:
    // Contains is the state when no operator was typed; for non-text fields it means equality.
    case Equal: return order == 0;
    case NotEqual: return order != 0;
    case Less: return order < 0;
    case LessEqual: return order <= 0;
    case Greater: return order > 0;
    case GreaterEqual: return order >= 0;
    }
    return false;
}

bool DataGridFilter::matches(const Field &field) const
{
    switch (field.type()) {
    case Field::Integer:
    case Field::Float:
    case Field::AutoInc: return matchNumber(field);
    case Field::Boolean: return matchBoolean(field);
    case Field::Date:
    case Field::DateTime: return matchDate(field);
    default: return matchText(field);
    }
}

bool DataGridFilter::matchNumber(const Field &field) const
{
    // A null value matches only "<>", whatever the operand.
    if (field.isNull())
        return m_op == NotEqual;
    // An operand that is not a number matches no record.
    if (!m_numberOk)
        return false;
    const double v = field.asFloat();
    return compare(v < m_number ? -1 : (v > m_number ? 1 : 0));
}

bool DataGridFilter::matchBoolean(const Field &field) const
{
    static const QStringList yes = {"1", "true", "yes", "y", "t", "是", "√"};
    static const QStringList no = {"0", "false", "no", "n", "f", "否"};
    bool wanted;
    if (yes.contains(m_operand, Qt::CaseInsensitive))
        wanted = true;
    else if (no.contains(m_operand, Qt::CaseInsensitive))
        wanted = false;
    else
        return false;
    const bool v = field.asBoolean();
    // Any operator other than "<>" is treated as equality here: ">1" selects the true values.
    return m_op == NotEqual ? v != wanted : v == wanted;
}

bool DataGridFilter::matchDate(const Field &field) const
{
    if (!m_explicitOp)
        return field.displayText().contains(m_operand, Qt::CaseInsensitive);
    if (field.isNull())
        return m_op == NotEqual;
    if (!m_dateTime.isValid())
        return false;
    const QDateTime v = field.asDateTime();
    if (m_dateOnly) {
        const QDate d = v.date(), o = m_dateTime.date();
        return compare(d < o ? -1 : (d > o ? 1 : 0));
    }
    return compare(v < m_dateTime ? -1 : (v > m_dateTime ? 1 : 0));
}

bool DataGridFilter::matchText(const Field &field) const
{
    const QString v = field.asString();
    if (m_op == Contains)
        return v.contains(m_operand, Qt::CaseInsensitive);
    // Case-insensitive ordering: "<b" matches "Apple" but not "banana".
    return compare(QString::compare(v, m_operand, Qt::CaseInsensitive));
}

bool DataGridFilter::matchAll(const QList<DataGridFilter> &filters, const DataSet &dataSet)
{
    for (const DataGridFilter &f : filters) {
        // By name, not index: the filter outlives a reopen that changes the fields.
        const Field *field = dataSet.findField(f.fieldName());
        // A filter whose field the dataset no longer has is skipped, and an empty list passes
        // every record.
        if (field && !f.matches(*field))
            return false;
    }
    return true;
}
