#pragma once
// Internal to the data layer: how a dataset keeps the values of its rows.
#include "platform/db/Field.h"
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

// The rows of a dataset column by column, in the stored forms of FieldValue.h:
// whole numbers, floats and flags in typed arrays, text (dates too) as UTF-16 in
// one buffer per column, NULL as a bit. A 100,000-line order list takes a third
// of what a QVariant per cell took, and loading allocates nothing per value.
//
// Text buffers only grow: a changed value is appended and the old one left, and
// equal short texts of a column may share one place (province, unit, state).
class RowStore {
public:
    // Columns in data-field order; a type < 0 holds any QVariant until retype().
    explicit RowStore(const QVector<int> &types = {});
    ~RowStore();
    RowStore(RowStore &&) noexcept;
    RowStore &operator=(RowStore &&) noexcept;

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    // No rows; with keepBlocks the first blocks of each column stay for the rows to
    // come (a table emptied and filled again), else everything is released.
    void clearRows(bool keepBlocks = false);
    // Appends a row of NULLs; its index.
    int addRow();

    bool isNull(int row, int col) const;
    // The stored form, as FieldValue::store gives it for the column's type.
    QVariant value(int row, int col) const;
    // A cell as a number without making a QVariant: Other when its column holds
    // no numbers (text, any), so the caller takes value().
    enum NumberKind { Null, Number, Other };
    NumberKind number(int row, int col, double &out) const;
    // `stored` must be of the column's stored form (or NULL).
    void setValue(int row, int col, const QVariant &stored);
    // True when the cell holds `stored` already (text compared exactly).
    bool holds(int row, int col, const QVariant &stored) const;

    // Loading: typed values straight into their columns.
    void setInteger(int row, int col, qint64 v);
    void setReal(int row, int col, double v);
    void setBoolean(int row, int col, bool v);
    // UTF-8 text; short texts seen before in this column share their place.
    void setUtf8(int row, int col, const char *utf8, int size);
    // Converts a column loaded as QVariants to `type`; the values must already be
    // in that type's stored form.
    void retype(int col, Field::Type type);
    // The opposite: the column holds its values as QVariants (of their stored forms).
    void loosen(int col);
    // Frees what loading kept (spare capacity, the shared-text index).
    void finishLoad();

private:
    struct Column;
    // A column of `kind` with a NULL for each row there is.
    std::unique_ptr<Column> emptyColumn(int kind) const;
    void relist();

    std::vector<std::unique_ptr<Column>> m_columns;
    std::vector<int> m_lists;   // the columns that keep a list entry per row
    int m_rows = 0;
};
