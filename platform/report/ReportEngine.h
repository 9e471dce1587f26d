#pragma once
#include <QFont>
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportExpression.h"
#include <QVector>
#include <memory>

// One object placed on a prepared page: where, and what it shows.
struct PreparedItem {
    const ReportObject *object = nullptr;   // owned by the design (or the report's copy of it)
    Mm left, top;                           // on the page
    Mm width;                               // the object's, or more for a self-sizing text
    Mm height;                              // the object's, or more in a stretched band
    QString text;
    QImage picture;                         // pictures: what the before-print event left
};

struct PreparedPage {
    QVector<PreparedItem> items;
    QVector<int> rows;   // record numbers (1-based) of the master-data rows on this page
};

struct PreparedReport {
    ReportPage page;
    QVector<PreparedPage> pages;
    QStringList errors;   // expression errors, each once; their places are left empty
    bool stopped = false; // the layout was stopped: the pages laid out until then
    // The copy the preview event adjusted; the items point into it.
    std::shared_ptr<const ReportDesign> adjustedDesign;
};

// What the program hooks into a run.
struct ReportEvents {
    // Before each object is placed: may change its text or picture.
    std::function<void(PreparedItem &item)> beforePrint;
    // Before a preview: adjusts a copy of the design, never the design itself.
    std::function<void(ReportDesign &copy)> preview;
    // Before a print job starts; false cancels it.
    std::function<bool()> print;
};

// How wide a one-line text of this font is in a framed cell, as the engine
// measures it when it lays the cell out.
Mm oneLineTextWidth(const QFont &font, const QString &text);

// Lays a design out on pages. The master-data band runs over its data set from
// the first record, a detail band under it over its own data set for each
// master row; the data sets are put back on their records afterwards.
// Aggregates printed in the column header, column footer or page header/footer
// total the rows of their page, elsewhere the rows of the whole report. Two
// passes when a text asks for [TotalPages#].
class ReportEngine {
public:
    explicit ReportEngine(const ReportDesign &design) : m_design(&design) {}

    void addDataSet(const QString &userName, DataSet *dataSet) { m_context.addDataSet(userName, dataSet); }
    void addFunction(const QString &name, ReportFunction function) { m_context.addFunction(name, std::move(function)); }

    const ReportDesign &design() const { return *m_design; }
    // Lays out another design (the preview's page setup or edit) with the same data and events.
    void setDesign(const ReportDesign &design) { m_design = &design; }

    ReportEvents events;
    // Called as each page of the final layout is complete, so that a preview can
    // show the first page while the rest is laid out.
    std::function<void(const PreparedReport &report, int pageIndex)> pageReady;
    // Asked after each page; true ends the layout there (PreparedReport::stopped).
    std::function<bool()> stopRequested;

    // For a preview: runs the preview event on a copy of the design and lays out that copy.
    PreparedReport preparePreview();
    PreparedReport prepare();

private:
    class Pass;
    PreparedReport prepareDesign(const ReportDesign &design);
    const ReportDesign *m_design;
    ExpressionContext m_context;
};
