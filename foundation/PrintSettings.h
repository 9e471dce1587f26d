#pragma once
#include "platform/report/ReportDesign.h"
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

// A list report's print settings file, PrintSet/<report>.dat: one section named
// after the report. The print engine and the print-setup dialog read it with
// different defaults; both are here.
struct PrintLineSettings {
    QStringList lines;   // markup lines of the list print engine
    int height = 20;     // report units
    QString fontName = QStringLiteral("宋体");
    int fontSize = 11;
    QString fontColor = QStringLiteral("clWindowText");
};

struct PrintColumnSettings {
    QString dispName;
    int width = 0;         // report units
    bool isPrint = true;
    QString align;         // "左对齐", "居中", "右对齐"; other texts mean left
    QString wrap = QStringLiteral("不换行");
    QString expr;          // total expression "SUM/2", "[合计]", ...
    QString fieldName;
    int kind = 0;          // 0 text, 1 number, 2 date/time, 3 Boolean
};

struct PrintSettings {
    bool useDefaultPaper = true;
    QString paperName = QStringLiteral("自定义纸张");
    int pageLength = 2970, pageWidth = 2100;   // 0.1 mm
    int topMargin = 5, bottomMargin = 5, leftMargin = 8, rightMargin = 8;   // mm
    int orientation = 0;       // non-zero: landscape
    bool printExpr = false;    // grand totals
    bool columnFooter = false; // page totals
    int printByField = -1;     // -1: not in the file
    PrintLineSettings title, subtitle, header, footer;
    // Columns as stored; the file's ColCount is their number.
    QList<PrintColumnSettings> columns;
    // The fields the list held when the columns were stored (DataFields, "|"
    // between them): a field not among them is one the list gained since.
    // Empty in a file stored before it was kept.
    QStringList dataFields;

    enum Reader { ForPrint, ForDialog };
    // Reads section `report` of `file`; a missing file or key gives the
    // reader's default. `companyName` fills the print engine's title default.
    // A column's IsPrint that is no Boolean text is an error, in `error`.
    static PrintSettings read(const IniFile &file, const QString &report, Reader reader,
                              const QString &companyName = {}, QString *error = nullptr);
    void write(IniFile &file, const QString &report) const;
    // The page these settings give a report: the stored paper (to the nearest
    // millimetre) where the printer's default is not kept, else A4; turned
    // for landscape; the margins.
    ReportPage page() const;
};

// Colours as the settings files name them ("clWindowText", "clRed", a decimal
// or "$00BBGGRR" number); unknown names read as black.
QColor colorFromName(const QString &name);
QString colorName(const QColor &color);
