#pragma once
#include "platform/report/ReportDesign.h"
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>

class DataSet;

using ReportFunction = std::function<QVariant(const QVariantList &args)>;

// An aggregate as written in a text: SUM(<frxDBDetail."Qty">), COUNT(MasterData1).
struct AggregateCall {
    QString function;   // upper case: SUM, MAX, MIN, AVG, COUNT
    QString argument;   // expression text, or a band name for COUNT
    QString key() const { return function + QLatin1Char('(') + argument + QLatin1Char(')'); }
};

// Result of one expression: a value, or an error text shown in its place.
struct ExprValue {
    QVariant value;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// What the expressions of a report read: data sets by their user names
// ("frxDBMaster", "frxDBDetail"), user functions, page numbers and aggregates.
class ExpressionContext {
public:
    void addDataSet(const QString &userName, DataSet *dataSet);
    DataSet *dataSet(const QString &userName) const;
    void addFunction(const QString &name, ReportFunction function);

    int page = 0;
    int totalPages = 0;
    // Gives the value of an aggregate where the text is printed; unset, an
    // aggregate is an error.
    std::function<QVariant(const AggregateCall &)> aggregateValue;

    // The text between "[" and "]".
    ExprValue evaluate(const QString &expression) const;
    // A whole object text: each [...] replaced by its value shown with `format`.
    // An expression that fails leaves its place empty (error text never goes
    // on paper) and its error is added to `errors`.
    QString expand(const QString &text, const DisplayFormat &format, QStringList *errors = nullptr) const;
    // The [...] parts of a text, in order.
    static QStringList expressionsIn(const QString &text);

private:
    friend class ExpressionParser;
    QHash<QString, DataSet *> m_dataSets;          // by lower-case user name
    QHash<QString, ReportFunction> m_functions;    // by upper-case name
};

// A value as a text object shows it.
QString formatReportValue(const QVariant &value, const DisplayFormat &format);
// Date patterns of the designs: yyyy yy m mm mmm mmmm d dd ddd dddd h hh n nn s ss,
// with m after h meaning minutes; quoted text is copied.
QString formatReportDate(const QDateTime &value, const QString &pattern);
