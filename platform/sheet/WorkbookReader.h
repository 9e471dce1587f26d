#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class SheetRows;
class WorkBudget;

// Reads one sheet of an .xlsx workbook: texts (shared and inline), numbers and
// dates (numbers whose cell style has a date format come back as QDateTime);
// formulas as their cached results. Other styles and merged cells are ignored.
// The work of the reading counts against `budget` (the workbook's), and so do
// the cells the rows hold until their holder lets them go.
class WorkbookReader {
public:
    // Throws SheetError when the file is missing, is no workbook, or costs more
    // than its budget.
    explicit WorkbookReader(const QString &path, int sheetIndex = 0, WorkBudget *budget = nullptr);

    // The sheet of that part (as sheetsOf() gives it): the workbook part, which
    // may be large, is not read again for each sheet.
    WorkbookReader(const QString &path, const QString &sheetPart, WorkBudget *budget = nullptr);

    QStringList sheetNames() const { return m_sheetNames; }
    // Each sheet's name and part in workbook order, without reading a sheet;
    // throws as the constructor.
    static QList<std::pair<QString, QString>> sheetsOf(const QString &path, WorkBudget *budget = nullptr);
    // Rows of the chosen sheet from row 1; each row as long as its last used cell.
    // A cell is a QString, a double, or an invalid QVariant when empty.
    const QList<QVariantList> &rows() const { return m_rows; }
    // Cells the rows hold against the budget.
    qint64 laidOut() const { return m_laidOut; }
    QVariant cell(int row, int col) const;

    // "A1" style column letters to a 0-based index; -1 when there are none, and
    // SheetRows::MaxColumns when they name a column beyond the spreadsheet's limits.
    static int columnIndex(QStringView cellRef);
    // A 0-based column index to its letters: 0 "A", 26 "AA".
    static QString columnName(int col);
    // The 0-based index of a row from its "r" attribute; the one after `previous`
    // without it; -1 when it lies beyond the spreadsheet's limits.
    static int rowIndex(QStringView rAttribute, int previous);
    // A date serial number (days since 1899-12-30, fraction = time of day);
    // invalid outside the spreadsheet's calendar (years 1900 to 9999).
    static QDateTime dateFromSerial(double serial);

private:
    void take(SheetRows &rows, WorkBudget *own);

    QStringList m_sheetNames;
    QList<QVariantList> m_rows;
    qint64 m_laidOut = 0;
};
