#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

class DataSet;
class Field;

// One cell of the grid's filter row: what the user typed under a column, read as
// a condition on that column's field. Text matches what contains it (ignoring
// case); numbers, dates and Booleans match equal values. A leading "=", "<>",
// ">", "<", ">=" or "<=" compares instead. A date typed without an operator
// matches the display text that contains it, so "2024-05" finds the month.
class DataGridFilter {
public:
    enum Op { Contains, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    DataGridFilter(const QString &fieldName, const QString &typed);

    QString fieldName() const { return m_fieldName; }
    Op op() const { return m_op; }
    QString operand() const { return m_operand; }

    bool matches(const Field &field) const;

    // All conditions hold on the dataset's candidate record; a condition whose
    // field is gone holds.
    static bool matchAll(const QList<DataGridFilter> &filters, const DataSet &dataSet);

private:
    bool compare(int order) const;   // order of value against operand: <0, 0, >0
    bool matchNumber(const Field &field) const;
    bool matchBoolean(const Field &field) const;
    bool matchDate(const Field &field) const;
    bool matchText(const Field &field) const;

    QString m_fieldName;
    Op m_op = Contains;
    bool m_explicitOp = false;
    QString m_operand;
    double m_number = 0;
    bool m_numberOk = false;
    QDateTime m_dateTime;
    bool m_dateOnly = false;
};
