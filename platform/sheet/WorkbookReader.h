#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Reads the first sheet of an .xlsx workbook: texts (shared and inline) and
// numbers. Dates come back as the serial numbers they are stored as; formulas
// as their cached results. Styles, merged cells and further sheets are ignored.
class WorkbookReader {
public:
    // Throws SheetError when the file is missing or is no workbook.
    explicit WorkbookReader(const QString &path);

    QStringList sheetNames() const { return m_sheetNames; }
    // Rows of the first sheet from row 1; each row as long as its last used cell.
    // A cell is a QString, a double, or an invalid QVariant when empty.
    const QList<QVariantList> &rows() const { return m_rows; }
    QVariant cell(int row, int col) const;

    // "A1" style column letters to a 0-based index; -1 when there are none.
    static int columnIndex(const QString &cellRef);

private:
    QStringList m_sheetNames;
    QList<QVariantList> m_rows;
};
