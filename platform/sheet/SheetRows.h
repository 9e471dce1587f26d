#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// Rows of one sheet as the readers hand them out: each row as long as its last
// used cell. A cell may sit anywhere within the spreadsheet's limits, so a few
// cells far apart would lay out into more rows and empty cells than any memory
// holds; the laid-out size is bounded here, for every reader alike.
class SheetRows {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // Rows and cells laid out, empty ones included (100,000 rows of 100 columns).
    static constexpr qint64 MaxLaidOut = 10'000'000;

    // `budget`: what the sheet may lay out, less when sheets read together share it.
    explicit SheetRows(qint64 budget = MaxLaidOut) : m_budget(budget) {}
    qint64 laidOut() const { return m_laidOut; }

    // Throws SheetError when the cell lies beyond the limits or the sheet grows
    // past MaxLaidOut.
    void set(int row, int col, const QVariant &value);
    // A row from 0; the rows before it are laid out empty. Throws as set().
    void touchRow(int row);

    const QList<QVariantList> &rows() const { return m_rows; }
    QList<QVariantList> take() { return std::move(m_rows); }

private:
    void grow(qint64 cells);

    QList<QVariantList> m_rows;
    qint64 m_budget;
    qint64 m_laidOut = 0;
};
