#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

class DataSet;

// One column of a dataset, bound to the dataset's current record.
class Field {
public:
    enum Type { String, Integer, Float, Boolean, DateTime, Date, Memo, Blob, AutoInc };
    enum Kind { Data, Calculated, Lookup };

    Field(DataSet *owner, int index, const QString &name, Type type, int size = 0, Kind kind = Data);

    DataSet *dataSet() const { return m_owner; }
    int index() const { return m_index; }
    const QString &fieldName() const { return m_name; }
    Type type() const { return m_type; }
    Kind kind() const { return m_kind; }
    int size() const { return m_size; }
    bool isNumeric() const { return m_type == Integer || m_type == Float || m_type == AutoInc; }

    // Value of the current record; NULL is an invalid QVariant. Date-times come as
    // QDateTime, dates as QDate.
    QVariant value() const;
    // Dataset must be in edit or insert state; the value is converted to the field's
    // type (text is parsed; invalid text throws DbError).
    void setValue(const QVariant &v);
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    QVariant oldValue() const;           // value as last read from or written to the store
    // Whether the value differs from oldValue() as a clerk reads them: an
    // empty text is no value, and numbers compare as numbers (2 is 2.00, an
    // empty amount is 0).
    bool changed() const;
    static bool isEmptyValue(const QVariant &v);   // NULL, or a text of blanks only

    // Typed access as the forms use it: NULL reads as "", 0, 0.0, false, invalid date.
    // Text that is no number reads as 0. asString gives a date-time as
    // "yyyy-MM-dd HH:mm:ss", a float with up to 15 significant digits.
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;             // any non-zero number, "True"/"-1" read as true
    QDateTime asDateTime() const;
    void setAsString(const QString &s) { setValue(s); }

    // Display text: the getText hook when set, else the value with displayFormat
    // (a number picture "#,##0.00", a Qt date format, "是;否" for a Boolean); without a
    // format a date-time at midnight shows as its date.
    QString displayText() const;
    // Parses and stores typed text: the setText hook when set, else the text converted to the type.
    void setText(const QString &text);
    // `text` cut to what the field's column holds, counted as its database
    // counts; whole for a field without a width.
    QString fitText(const QString &text) const;

    // Presentation and behaviour settings read by grids, editors, print and export.
    QString displayLabel;
    QString displayFormat;   // "0.00", "yyyy-MM-dd" and the like
    int displayWidth = 0;    // characters
    bool visible = true;
    bool readOnly = false;
    bool required = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;   // numbers default to the right
    int tag = 0;             // 8: technical field, left out of saved grid layouts
    bool secret = false;     // a password's hash: exports and prints leave it out, a report reads it empty

    // Lookup fields: value of lookupResultField in lookupDataSet where lookupKeyFields = keyFields.
    DataSet *lookupDataSet = nullptr;
    QString keyFields, lookupKeyFields, lookupResultField;

    // Where the values of a data field come from, when the driver tells (a query's
    // write-back uses it); unknown for fields defined in code or read from a file.
    bool hasOrigin() const { return m_originKnown; }
    const QString &originTable() const { return m_originTable; }    // empty: an expression
    const QString &originColumn() const { return m_originColumn; }
    void setOrigin(const QString &table, const QString &column);

    std::function<QString(const Field &)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;
    std::function<void(Field &)> onChange;   // after the value of the current record changed

private:
    friend class DataSet;
    DataSet *m_owner;
    int m_index;
    QString m_name;
    Type m_type;
    int m_size;
    Kind m_kind;
    bool m_originKnown = false;
    QString m_originTable, m_originColumn;
};
