#pragma once
#include "platform/db/Field.h"
#include <QDate>
#include <QDateTime>
#include <QVariant>

// How a dataset's rows hold values, one stored form per field type, and the
// conversions in and out of it. Internal to the data layer.
//
// Stored forms: String/Memo QString, Integer/AutoInc qlonglong, Float double,
// Boolean bool, Blob QByteArray, DateTime text "yyyy-MM-dd HH:mm:ss", Date text
// "yyyy-MM-dd". Dates stay text because that is how the database holds them:
// loading 100,000 rows parses nothing, and the text sorts in date order.
namespace FieldValue {

// Whole-number meta types (int, long, char and their unsigned forms).
bool isIntegerMetaType(int typeId);

// The stored form of `v`; throws DbError for text that is no value of the type,
// worded as the original class library did ("'abc' is not a valid integer value")
// because the exception translator recognises those texts.
QVariant store(Field::Type type, const QVariant &v);
// Like store, but an invalid QVariant where the value does not convert.
QVariant tryStore(Field::Type type, const QVariant &v);

// The stored form as callers see it: dates become QDateTime / QDate.
QVariant external(Field::Type type, const QVariant &stored);

// Typed reads; NULL gives "", 0, false, an invalid date.
QString toText(Field::Type type, const QVariant &stored);
qint64 toInteger(Field::Type type, const QVariant &stored);
double toFloat(Field::Type type, const QVariant &stored);
bool toBoolean(Field::Type type, const QVariant &stored);
QDateTime toDateTime(Field::Type type, const QVariant &stored);

// Display text without a getText hook: displayFormat applied, a date-time at
// midnight shown as its date only.
QString display(Field::Type type, const QVariant &stored, const QString &format);

// Sort order: NULL first, numbers by value, text ignoring case.
int compare(Field::Type type, const QVariant &a, const QVariant &b);
bool equal(Field::Type type, const QVariant &a, const QVariant &b);

// Accepted date-time texts: "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]", '/' or '.' between the
// date parts, ISO "T". Invalid when none fits.
QDateTime parseDateTime(const QString &text);
QString dateTimeText(const QDateTime &dt);
QString dateText(const QDate &d);

// A number in plain digits with up to 15 significant digits, never with an
// exponent: 1e23 is "100000000000000000000000", 1e-7 is "0.0000001".
QString numberText(double value);

// A number with a picture like "0.00", "#,##0.##", "0.0;-0.0;零": '0' a digit
// always shown, '#' one shown when significant, ',' thousands groups, other
// characters (or text in quotes) kept; sections for positive;negative;zero.
QString formatNumber(double value, const QString &format);

} // namespace FieldValue
