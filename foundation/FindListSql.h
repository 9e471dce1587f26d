#pragma once
#include "platform/db/Field.h"
#include <QDate>
#include <QString>
#include <QStringList>

class Dialect;

// The SQL behind the combined-condition search: one condition per row of the
// dialog, joined into the WHERE clause its callers run against their table.

// How a field's value is asked for and written.
enum class FindValueKind { Text, Numeric, Date, Other };
FindValueKind findValueKind(Field::Type type);

// Operator captions in list order; "包含" is offered for text fields only.
QStringList findOperatorCaptions(FindValueKind kind);
// SQL operator of the operator at `index` ("=", ">", ..., " Like ").
QString findOperatorText(int index);

struct FindConditionInput {
    bool useAnd = true;            // "并且" (And) or "或者" (Or)
    QString fieldName;
    Field::Type fieldType = Field::String;
    int operatorIndex = 0;
    QString text;                  // value for text and numeric fields
    QDate date;                    // value for date fields
};

// One condition: the joining word, then the comparison in parentheses, so that
// a range on a date never mixes with the neighbouring conditions. Empty when no
// field is named. Throws DbError when a numeric field's value is not a number,
// and when the operator cannot apply to the field (no condition is ever left out).
QString buildFindCondition(const FindConditionInput &in, const Dialect &dialect);

// The WHERE clause of the conditions in order (the first one's joining word is
// dropped); empty when there is no condition.
QString joinFindWhere(const QStringList &conditions);
