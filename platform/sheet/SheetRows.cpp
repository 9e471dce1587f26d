/*
 * Lays out one sheet's cells as rows that grow to fit each cell set. Every new row and empty cell
 * is charged to a WorkBudget and to the sheet's own MaxLaidOut cap. The cells go back to the
 * budget when the rows are destroyed, unless take() has handed them to a caller.
 */
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/SheetError.h"
#include "platform/text/WorkBudget.h"

// With no budget given, the rows own one. m_ownBudget is declared before m_budget, so it already
// exists when m_budget is set from it.
SheetRows::SheetRows(WorkBudget *budget)
    : m_ownBudget(budget ? nullptr : std::make_unique<WorkBudget>()), m_budget(budget ? budget : m_ownBudget.get())
{
}

SheetRows::~SheetRows()
{
    // Taken rows carry their cells to the taker, who releases laidOut() cells itself.
    if (!m_taken)
        m_budget->release(WorkBudget::Cells, m_laidOut);
}

void SheetRows::checkSheetCount(qsizetype sheets)
{
    if (sheets > MaxSheets)
        throw SheetError(QStringLiteral("工作簿有 %1 个工作表，超过 %2 个，无法读取").arg(sheets).arg(MaxSheets));
}

void SheetRows::grow(qint64 cells)
{
    m_laidOut += cells;
    if (m_laidOut > MaxLaidOut)
        throw SheetError(QStringLiteral("工作表太大，超过 %1 个单元格，无法读取").arg(MaxLaidOut));
    // A cell is both held for as long as the rows live and spent as work done.
    if (!m_budget->hold(WorkBudget::Cells, cells) || !m_budget->spend(WorkBudget::Cells, cells))
        throw SheetError(m_budget->refusal());
}

void SheetRows::touchRow(int row)
{
    if (row < 0 || row >= MaxRows)
        throw SheetError(QStringLiteral("工作簿已损坏：第 %1 行超出工作表的范围").arg(qint64(row) + 1));
    if (row < m_rows.size())
        return;
    // Example: touching row 4 when 2 rows exist lays out rows 2, 3 and 4, charging 3 empty rows.
    grow(row + 1 - m_rows.size());
    m_rows.resize(row + 1);
}

void SheetRows::set(int row, int col, const QVariant &value)
{
    if (col < 0 || col >= MaxColumns)
        throw SheetError(QStringLiteral("工作簿已损坏：第 %1 列超出工作表的范围").arg(qint64(col) + 1));
    touchRow(row);
    QVariantList &cells = m_rows[row];
    if (cells.size() <= col) {
        grow(col + 1 - cells.size());
        cells.resize(col + 1);
    }
    cells[col] = value;
}
