#pragma once
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportExpression.h"
#include <QVector>

// One object placed on a prepared page: where, and the text it shows.
struct PreparedItem {
    const ReportObject *object = nullptr;   // owned by the design
    Mm left, top;                           // on the page
    QString text;
};

struct PreparedPage {
    QVector<PreparedItem> items;
    QVector<int> rows;   // record numbers (1-based) of the master-data rows on this page
};

struct PreparedReport {
    ReportPage page;
    QVector<PreparedPage> pages;
    QStringList errors;   // expression errors, each once
};

// Lays a design out on pages. The master-data band runs over its data set from
// the first record; the data set is put back on its record afterwards. Aggregates
// printed in the column header, column footer or page header/footer total the
// rows of their page, elsewhere the rows of the whole report. Two passes, so
// that [TotalPages#] is known.
class ReportEngine {
public:
    explicit ReportEngine(const ReportDesign &design) : m_design(design) {}

    void addDataSet(const QString &userName, DataSet *dataSet) { m_context.addDataSet(userName, dataSet); }
    void addFunction(const QString &name, ReportFunction function) { m_context.addFunction(name, std::move(function)); }

    PreparedReport prepare();

private:
    class Pass;
    const ReportDesign &m_design;
    ExpressionContext m_context;
};
