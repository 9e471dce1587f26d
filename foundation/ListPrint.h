#pragma once
#include "foundation/PrintSettings.h"
#include "platform/report/ReportDesign.h"
#include <QColor>
#include <functional>
#include <stdexcept>

class DataSet;
class Field;
class ReportEngine;

// The print run's state, shared by the list windows, the print-setup dialog and
// the callers that print templates.
extern QString PrintDir;               // "PrintSet/", or a template folder under it
extern bool PrintUseTempSettings;      // build from <report>.tmp (the setup dialog's preview)
extern bool PrintedOnce;               // a print went out in this run
extern QString PrintFieldsReportName;  // report the print column list was filled for
extern QStringList PrintFieldsShown;   // fields its list showed then (its grid's shown columns)

// A report's name as the name of its files in PrintDir (.dat, .tmp, .fr3, ...):
// a report may be named 收入/支出, a file cannot, so its "/" stands as "／".
QString printFileName(const QString &reportName);
// AppPath + PrintDir + the report's file name: the base of its files.
QString printBasePath(const QString &reportName);

// A print run that cannot go on (a malformed number in a title line, a column's
// print switch that is no Boolean); what() is the message for the user.
class ListPrintError : public std::runtime_error {
public:
    explicit ListPrintError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Alignment text and display-format kind a field gets when columns come from fields.
struct FieldPrintRule {
    QString align;
    int kind = 0;
};
FieldPrintRule fieldPrintRule(const Field &field);
int fieldPrintWidth(const Field &field);   // display width × 7, report units
// How a printed text shows a field's values as the list shows them: a number
// or a date in the field's display format ("0.00", "yyyy-MM-dd"); nothing for
// other fields.
DisplayFormat listDisplayFormat(const Field &field);
// The display-format kind of a print column for a field: 0 text, 1 number,
// 2 date/time, 3 Boolean.
int fieldPrintKind(const Field &field);

// One printed column, as the print column list and the settings file give it.
struct ListColumn {
    QString title, fieldName, align, wrap, expr;
    int width = 0;   // report units
    int kind = 0;
    DisplayFormat listFormat;   // how the list shows the column's values
};

// A column's total expression (统计公式, "SUM/2", "[合计]", "MAX/yyyy-m-d")
// read for the kind of its values. It says what the total cells hold; the
// column's values print as the list shows them (a Boolean column's ticks
// excepted, which the list shows as boxes: the format gives their texts).
// A part that does not fit the column is left out and named in `refusal`:
// a function that is none of SUM, MAX, MIN, AVG and COUNT, a sum, average,
// maximum or minimum of text, a sum or average of dates, decimals on a date or
// text column, more decimals than a price or a quantity has, a format that
// is none of the column's kind.
struct TotalFormula {
    static constexpr int MostDecimals = 4;
    QString function;      // the aggregate as typed (SUM, Count, ...); empty for none or a text
    QString text;          // what "[...]" shows
    bool isText = false;
    DisplayFormat format;  // of the total cells, when the expression gives one
    bool hasFormat = false;
    QString refusal;

    static TotalFormula read(const QString &expr, int kind, const QString &columnTitle = {});
};

// Builds the banded list report of a print run in code. Positions are report
// units (1/96 inch) as the settings give them.
class ListReportBuilder {
public:
    struct Fonts {
        QFont title = font(QStringLiteral("黑体"), 11);
        QFont data = font(QStringLiteral("黑体"), 10);
        QFont sum = font(QStringLiteral("黑体"), 10);
        int addHeight = 0;
        static QFont font(const QString &name, int size);
    };
    // Reads the optional tuning file "<base>_特殊.txt".
    static Fonts readTuning(const QString &basePath);

    ListReportBuilder(ReportDesign &design, const Fonts &fonts, const QString &companyName)
        : m_design(design), m_fonts(fonts), m_company(companyName) {}

    static constexpr int ColumnsLeft = 5;   // where the first built column starts

    int titleHeight() const { return m_fonts.addHeight + 22; }
    int dataHeight() const { return m_fonts.addHeight + 20; }
    int summaryHeight() const { return m_fonts.addHeight + 21; }

    // One title, header or footer line in the markup language at height y of
    // `band`; returns the height the line takes. Throws ListPrintError.
    int addTitleLine(ReportBand &band, const QString &line, int y, int height, const QFont &font, const QColor &color);
    // One column at x in the given bands (the footers may be missing); returns its width.
    int addColumn(int x, const ListColumn &column, ReportBand *titles, ReportBand &data, ReportBand *pageTotals,
                  ReportBand *grandTotals);

    // The whole report from the settings; columns as the caller chose them
    // (the print column list, the stored ones or the data set's fields), as
    // wide as the values of `detail` need where the page has room.
    void build(const QString &reportName, const PrintSettings &settings, const QList<ListColumn> &columns,
               DataSet *detail = nullptr);
    // The columns from x on in the given bands, fitted to `room`; a band whose
    // texts may wrap stretches.
    void placeColumns(QList<ListColumn> &columns, int room, DataSet *detail, ReportBand *titles, ReportBand &data,
                      ReportBand *pageTotals, ReportBand *grandTotals, int x);

    // What a column needs on the page (report units).
    struct ColumnNeed {
        int full = 0;     // its title and every value on one line, at their fonts
        int kept = 0;     // numbers, codes and dates whole at their font, and the words and
                          // numbers inside text; text and the title wrapped
        int least = 0;    // numbers, codes and dates on one line no smaller than readable (a date
                          // and time may break at its blank instead), the words and numbers
                          // inside text too; text and the title wrapped
        int narrowest = 0;   // past that, text down to a character a line, numbers, codes,
                             // dates and words still whole
        int smallest = 0;    // past that, text and the title a character a line no smaller
                             // than readable, numbers, codes, dates and words still whole
        int broken = 0;   // past that, numbers, codes and words broken across lines too
        int unsplit = 0;  // narrower than this, a number, code, date or word is split inside
        bool wraps = true;   // its widest values are text, which wraps between words
    };
    // What each column needs: its title, its widest values in `detail` as
    // printed, its total, a date's text.
    static QList<ColumnNeed> neededWidths(const QList<ListColumn> &columns, const Fonts &fonts, DataSet *detail);
    // The columns as they are printed within `room` (report units). Where the
    // needs fit, each gets its set width but at least its need, the room left
    // shared by those set wider. Where they do not, text wraps first, over a
    // few lines, while numbers, codes and dates keep their size; then these
    // shrink down to a readable size while text wraps further, down to a
    // character a line; past that they break too. The room left at each step
    // goes to the columns that gave way, at one level. Returns whether the set
    // widths had to be narrowed.
    static bool fitColumns(QList<ListColumn> &columns, int room, const QList<ColumnNeed> &needs);
    // Values print as the list shows them (`detail`'s display formats), each
    // column of the kind its field is.
    static void takeListFormats(QList<ListColumn> &columns, DataSet *detail);
    // The titles of the fitted columns that split a number, code, date or word inside.
    static QStringList splitColumns(const QList<ListColumn> &columns, const QList<ColumnNeed> &needs);
    // A column's data cell text, the display format of its data and of its
    // total cells.
    static QString cellText(const ListColumn &column);
    static DisplayFormat cellFormat(const ListColumn &column);
    static DisplayFormat totalFormat(const ListColumn &column);
    // The width the columns have on a page: the paper less its margins and the
    // columns' left offset, in report units.
    static int columnRoom(const ReportPage &page);

private:
    ReportDesign &m_design;
    Fonts m_fonts;
    QString m_company;
    bool m_pageTotalTitleUsed = false;
    int m_objectNumber = 0;

    QString nextName(const char *prefix);
};

// The columns of a list: from the print column list (a MemTable with FieldName,
// DispName, Width, Kind, Align, Wrap, Expr), from stored settings or from the
// visible fields of the data set.
QList<ListColumn> columnsFromPrintFields(DataSet &printFields);
QList<ListColumn> columnsFromSettings(const PrintSettings &settings);
QList<ListColumn> columnsFromSettings(const QList<PrintColumnSettings> &stored);
QList<ListColumn> columnsFromFields(const DataSet &dataSet);

// A field's column as the print setup lists it: its label, width, alignment
// and kind by the field-type rules, printed when `print` says so.
PrintColumnSettings printColumnOf(const Field &field, bool print);
// The fields of a data set a column may show: the plain ones, not its secrets.
QStringList plainFieldNames(const DataSet &data);
// Stored columns matched to the data set as it is now. A column whose field the
// data set no longer has is left out and named in `dropped`; a plain field the
// list has gained since (not among `known`, the fields it held then; without
// them, one no column names) is added after them, printed when `shown` says
// the list shows it; a kept column keeps its title, formula and place.
struct MatchedColumns {
    QList<PrintColumnSettings> columns;
    QStringList dropped;
};
MatchedColumns matchColumns(const QList<PrintColumnSettings> &stored, const QStringList &known, const DataSet &data,
                            const std::function<bool(const Field &)> &shown);

// Where a print run takes its design from. A stored design (designs table or
// design files) comes through the loader that the design store installs;
// without one only built reports print.
struct ListPrintSource {
    ReportDesign design;
    bool stored = false;        // a stored design was loaded
    QStringList droppedColumns; // stored columns whose fields the list no longer has
};
using StoredDesignLoader = std::function<bool(const QString &reportName, const QString &basePath, ReportDesign &design)>;
void setStoredDesignLoader(StoredDesignLoader loader);
// Sets up the engine of every print run: the program's report functions and
// the before-print, preview and print events.
using ReportEngineSetup = std::function<void(ReportEngine &engine)>;
void setReportEngineSetup(ReportEngineSetup setup);
void setUpReportEngine(ReportEngine &engine);

// Steps of a print run up to the finished design: tuning, source, settings,
// columns (the print column list `printFields` when it was filled for this
// report). Throws ListPrintError.
ListPrintSource prepareListReport(const QString &reportName, DataSet *detail, DataSet *printFields);
// Adds the print column list's columns to a stored design with a band
// "MasterDataYM", and puts the company name into its object "COMPANY".
void completeStoredDesign(ReportDesign &design, DataSet *printFields, const QString &companyName,
                          DataSet *detail = nullptr);
