#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Writes an .xlsx workbook. Cells are written by position (row and column from 0)
// on the sheet added last; columns the caller leaves alone get a width that
// fits their longest text. Nothing reaches the disk before close().
class WorkbookWriter {
public:
    explicit WorkbookWriter(const QString &path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // Adds a sheet; the title is made acceptable to spreadsheet programs first.
    void addSheet(const QString &title);

    // A text longer than a cell holds is cut (cellText); the rest of the sheet is written.
    void writeText(int row, int col, const QString &text);
    void writeNumber(int row, int col, double value);
    void writeDateTime(int row, int col, const QDateTime &value);
    // By the value's type: numbers as numbers, dates as dates, null as an empty
    // cell, everything else as text.
    void write(int row, int col, const QVariant &value);
    void setColumnWidth(int col, double characters);
    // A picture (file contents) with its top left corner in the cell, scaled.
    void insertPicture(int row, int col, const QByteArray &image, double xScale, double yScale);
    // The width of a column in pixels as spreadsheet programs draw it.
    static int columnPixels(double characters) { return int(characters * 7 + 5.5); }

    // Writes the file; throws SheetError when it cannot be written.
    void close();

    // A sheet title as spreadsheet programs accept it: at most 31 characters,
    // none of []:*?/\ and not empty.
    static QString sheetTitle(const QString &name);
    // A text as one cell holds it: cut to 32,767 UTF-16 units, at a whole character.
    static QString cellText(const QString &text);
    // Display width of a text in character cells (a CJK character takes two).
    static int displayWidth(const QString &text);

private:
    void noteWidth(int col, int width);
    void applyWidths();

    QString m_path;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_dateTimeFormat = nullptr;
    QVector<int> m_widths;          // longest text per column of the current sheet
    QVector<double> m_fixedWidths;  // widths set by the caller (negative: none)
};
