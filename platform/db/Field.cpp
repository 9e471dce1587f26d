/*
 * A Field reads and writes its owner's current record through the dataset's private read, readOld
 * and write. FieldValue turns the stored value into the typed or external form each accessor
 * returns. The onGetText and onSetText hooks take precedence over the default text conversions.
 */
#include "platform/db/Field.h"
#include "platform/db/Dialect.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/FieldValue.h"

// Numeric fields default to right alignment.
Field::Field(DataSet *owner, int index, const QString &name, Type type, int size, Kind kind)
    : m_owner(owner), m_index(index), m_name(name), m_type(type), m_size(size), m_kind(kind)
{
    if (isNumeric())
        alignment = Qt::AlignRight | Qt::AlignVCenter;
}

QVariant Field::value() const
{
    return FieldValue::external(m_type, m_owner->d->read(*this));
}

void Field::setValue(const QVariant &v)
{
    m_owner->d->write(*this, v);
}

bool Field::isNull() const
{
    const QVariant v = m_owner->d->read(*this);
    return !v.isValid() || v.isNull();
}

QVariant Field::oldValue() const
{
    return FieldValue::external(m_type, m_owner->d->readOld(*this));
}

bool Field::isEmptyValue(const QVariant &v)
{
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Numbers compare as amounts with an empty value read as 0, so "" against 0, or 2 against 2.00, is
// no change; adding 1.0 lets qFuzzyCompare work near zero. Otherwise two empty values are equal,
// one empty value differs, and the rest compare as QVariants.
bool Field::changed() const
{
    const QVariant now = value(), before = oldValue();
    // A 折扣 of 0 that a page no longer shows is no change.
    if (isNumeric()) {
        const auto amount = [](const QVariant &v) { return isEmptyValue(v) ? 0.0 : v.toDouble(); };
        return !qFuzzyCompare(1.0 + amount(now), 1.0 + amount(before));
    }
    if (isEmptyValue(now) || isEmptyValue(before))
        return isEmptyValue(now) != isEmptyValue(before);
    return now != before;
}

QString Field::asString() const
{
    return FieldValue::toText(m_type, m_owner->d->read(*this));
}

qint64 Field::asInteger() const
{
    return FieldValue::toInteger(m_type, m_owner->d->read(*this));
}

double Field::asFloat() const
{
    return FieldValue::toFloat(m_type, m_owner->d->read(*this));
}

bool Field::asBoolean() const
{
    return FieldValue::toBoolean(m_type, m_owner->d->read(*this));
}

QDateTime Field::asDateTime() const
{
    return FieldValue::toDateTime(m_type, m_owner->d->read(*this));
}

QString Field::displayText() const
{
    if (onGetText)
        return onGetText(*this);
    return FieldValue::display(m_type, m_owner->d->read(*this), displayFormat);
}

void Field::setText(const QString &text)
{
    if (onSetText)
        onSetText(*this, text);
    else
        setValue(text);
}

// Only String fields with a positive size and an owner are cut; Memo and other types come back
// whole.
QString Field::fitText(const QString &text) const
{
    if (m_type != String || m_size <= 0 || !m_owner)
        return text;
    return m_owner->dialect().fitText(text, m_size);
}

void Field::setOrigin(const QString &table, const QString &column)
{
    m_originKnown = true;
    m_originTable = table;
    m_originColumn = column;
}
