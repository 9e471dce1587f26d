#pragma once
#include <QList>
#include <QString>

// Each user's arrangement of a list window's grid, kept in the user's layout
// file under the window's module name:
//   [M_Ordine1] Field<i>=field name of the column at position i
//   [M_Size1]   Field<i>=its width
//   [M_Visible1] Field<i>=1 shown, 0 hidden
//   [M_DBGrid]  FrozenCols=columns frozen on the left
// Technical columns (field tag 8) have no entries; their positions stay empty.

// A grid column as the layout sees it, in display order.
struct GridColumnState {
    QString fieldName;
    QString title;
    int width = 64;
    bool visible = true;
    bool technical = false;   // field tag 8: never laid out

    bool operator==(const GridColumnState &) const = default;
};
using GridColumns = QList<GridColumnState>;

// Field tag of a technical column that the layout and the searches leave out.
inline constexpr int TechnicalFieldTag = 8;

namespace GridLayout {

QString orderSection(const QString &module);     // M + "_Ordine1"
QString sizeSection(const QString &module);      // M + "_Size1"
QString visibleSection(const QString &module);   // M + "_Visible1"
QString gridSection(const QString &module);      // M + "_DBGrid"

// Columns 0..lastIndex (-1: all) counted apart from technical ones: with
// visible true the shown ones; with false the hidden ones plus the technical ones.
int countColumns(const GridColumns &columns, int lastIndex, bool visible);

struct Loaded {
    GridColumns columns;
    int frozen = 0;
    bool erased = false;   // a saved field had gone; the saved arrangement was erased
};

// What loading does with a saved field that no longer is a column.
enum class MissingField {
    Erase,   // erase the module's order, widths and visibility (the list windows)
    Skip     // leave that entry out and go on (the order window)
};

// Applies the saved arrangement to the columns as designed. A saved field that
// no longer is a column erases the module's order, widths and visibility; the
// positions after it then read nothing (or, with Skip, that entry alone is left
// out). A stored frozen count counts only while it is smaller than the number
// of shown columns.
Loaded load(const GridColumns &columns, const QString &iniPath, const QString &module,
            MissingField missing = MissingField::Erase);

// Writes the frozen count and every non-technical column's position, width and
// visibility; keys of other positions stay as they were.
void save(const GridColumns &columns, int frozen, const QString &iniPath, const QString &module);

// Erases order, widths and visibility; the frozen count and the preview flag stay.
void erase(const QString &iniPath, const QString &module);

int storedFrozenCount(const QString &iniPath, const QString &module);
void writeFrozenCount(const QString &iniPath, const QString &module, int count);

// The stored count when it fits the shown columns, else 0.
int fittingFrozenCount(const GridColumns &columns, int stored);

// Freezing in cell mode: the shown non-technical columns left of `currentColumn`.
int frozenCountAtColumn(const GridColumns &columns, int currentColumn);
// Freezing in row mode from a typed count: 0 unless a whole number smaller
// than the number of shown columns.
int frozenCountFromText(const GridColumns &columns, const QString &typed);

// The column menu shows or hides column `index`; returns the frozen count that
// follows: hiding down to the frozen columns unfreezes, showing again
// re-freezes from the stored count when it fits.
int toggleColumn(GridColumns &columns, int index, int frozen, int storedFrozen);

} // namespace GridLayout
