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
    QString fieldName() const { return m_name; }
    Type type() const { return m_type; }
    Kind kind() const { return m_kind; }
    int size() const { return m_size; }
    bool isNumeric() const { return m_type == Integer || m_type == Float || m_type == AutoInc; }

    // Value of the current record.
    QVariant value() const;
    void setValue(const QVariant &v);   // dataset must be in edit or insert state
    bool isNull() const;
    void clear() { setValue(QVariant()); }
    QVariant oldValue() const;           // value as last read from or written to the store

    // Typed access as the forms use it: NULL reads as "", 0, 0.0, false, invalid date.
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;             // any non-zero number, "True"/"-1" read as true
    QDateTime asDateTime() const;
    void setAsString(const QString &s) { setValue(s); }

    // Display text: the getText hook when set, else asString with displayFormat.
    QString displayText() const;
    // Parses and stores typed text: the setText hook when set, else the text converted to the type.
    void setText(const QString &text);

    // Presentation and behaviour settings read by grids, editors, print and export.
    QString displayLabel;
    QString displayFormat;   // "0.00", "yyyy-MM-dd" and the like
    int displayWidth = 0;    // characters
    bool visible = true;
    bool readOnly = false;
    bool required = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;

    // Lookup fields: value of lookupResultField in lookupDataSet where lookupKeyFields = keyFields.
    DataSet *lookupDataSet = nullptr;
    QString keyFields, lookupKeyFields, lookupResultField;

    std::function<QString(const Field &)> onGetText;
    std::function<void(Field &, const QString &)> onSetText;
    std::function<void(Field &)> onChange;   // after the value of the current record changed

private:
    DataSet *m_owner;
    int m_index;
    QString m_name;
    Type m_type;
    int m_size;
    Kind m_kind;
};
