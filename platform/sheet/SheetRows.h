#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class WorkBudget;

// A cell that holds something no value can be made of: a date beyond the
// calendar, a formula whose result the workbook never saved. It stays in its
// place with why, so that whoever takes the cell names it with its row, and the
// rest of the workbook is read.
struct UnreadableCell {
    QString shown;   // what the cell holds, as a text ("-1", "=SUM(A1:A3)")
    QString why;
};
Q_DECLARE_METATYPE(UnreadableCell)

// Rows of one sheet as the readers hand them out: each row as long as its last
// used cell. A cell may sit anywhere within the spreadsheet's limits, so a few
// cells far apart would lay out into more rows and empty cells than any memory
// holds; the laid-out size is bounded here, for every reader alike: a sheet lays
// out at most MaxLaidOut cells, and the sheets of one workbook held at once share
// the workbook's budget.
class SheetRows {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // Rows and cells laid out, empty ones included (100,000 rows of 100 columns).
    static constexpr qint64 MaxLaidOut = 10'000'000;
    // Sheets a workbook may have: far more than any shop's workbook, few enough
    // that their tabs are built in a moment.
    static constexpr int MaxSheets = 256;
    // Characters of a sheet's name kept: Excel allows 31, a tab shows about as many.
    static constexpr int MaxSheetName = 255;

    // Cells are held against `budget`, the workbook's (one of the rows' own when
    // there is none), and let go with the rows; rows taken are let go by their
    // taker (laidOut() says how many cells they hold).
    explicit SheetRows(WorkBudget *budget = nullptr);
    ~SheetRows();
    SheetRows(const SheetRows &) = delete;
    SheetRows &operator=(const SheetRows &) = delete;
    qint64 laidOut() const { return m_laidOut; }

    // Throws SheetError when the cell lies beyond the limits or the sheet grows
    // past MaxLaidOut or its budget.
    void set(int row, int col, const QVariant &value);
    // A row from 0; the rows before it are laid out empty. Throws as set().
    void touchRow(int row);

    const QList<QVariantList> &rows() const { return m_rows; }
    QList<QVariantList> take()
    {
        m_taken = true;
        return std::move(m_rows);
    }

    // A workbook of more than MaxSheets sheets; throws SheetError.
    static void checkSheetCount(qsizetype sheets);

private:
    void grow(qint64 cells);

    QList<QVariantList> m_rows;
    std::unique_ptr<WorkBudget> m_ownBudget;
    WorkBudget *m_budget;
    qint64 m_laidOut = 0;
    bool m_taken = false;
};
