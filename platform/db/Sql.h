#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

// The one way values enter SQL text. Everything typed, collected or read from a
// file goes through here before it is glued into a statement.
namespace Sql {

// 'text' with inner single quotes doubled.
QString quote(const QString &text);

// A number as SQL text; throws DbError when the text is not a plain number, so a
// pasted "0) OR 1=1" can never reach a statement.
QString number(const QString &text);
QString number(qint64 value);
QString number(double value);

// True when text is a plain decimal number (optional sign, digits, one point).
bool isNumber(const QString &text);

// A comma-separated list of integers ("1,2,3"), each checked as a number.
QString integerList(const QString &commaSeparated);

// A value as bound into a statement: date-times become our stored text form
// "yyyy-MM-dd HH:mm:ss" (Qt would write an ISO "T"), Booleans 1/0.
QVariant bindable(const QVariant &value);

// Table or column name from data: only letters, digits, '_' and CJK; brackets
// around it are accepted and kept off. Throws DbError otherwise.
QString identifier(const QString &name);

// Name with brackets removed ("[Order]" -> "Order").
QString unbracket(QString name);

// Criteria of a search panel: a condition starting with " AND ", or nothing when
// the box was left blank. The user's own "%" and "_" stay wildcards.
// `column` holds the trimmed text anywhere: " AND (column like '%text%')".
QString contains(const QString &column, const QString &text);
// The trimmed text as a pattern: " AND (column like 'text')".
QString matches(const QString &column, const QString &text);

} // namespace Sql
