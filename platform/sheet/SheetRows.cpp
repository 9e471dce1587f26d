#include "platform/sheet/SheetRows.h"
#include "platform/sheet/SheetError.h"

void SheetRows::grow(qint64 cells)
{
    m_laidOut += cells;
    if (m_laidOut > m_budget)
        throw SheetError(QStringLiteral("工作表太大，超过 %1 个单元格，无法读取").arg(MaxLaidOut));
}

void SheetRows::touchRow(int row)
{
    if (row < 0 || row >= MaxRows)
        throw SheetError(QStringLiteral("工作簿已损坏：第 %1 行超出工作表的范围").arg(qint64(row) + 1));
    if (row < m_rows.size())
        return;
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
