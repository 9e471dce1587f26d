/*
 * Reads and writes a grid's per-user column arrangement in an INI file, keyed by module name
 * across four sections, and works out frozen-column counts from it. load copies the designed
 * columns, then walks the saved positions in order. For each one it finds the named column
 * case-insensitively and moves it there with its saved width and visibility. save writes the same
 * keys back, skipping technical columns. Every frozen-count helper measures against countColumns,
 * so a freeze is kept only while it leaves at least one shown non-technical column unfrozen.
 */
#include "foundation/GridLayout.h"
#include "platform/ini/IniFile.h"

namespace GridLayout {

namespace {
// The key a position uses in each of the three per-position sections: position 3 gives Field3.
QString fieldKey(int i)
{
    return QStringLiteral("Field") + QString::number(i);
}
} // namespace

QString orderSection(const QString &module) { return module + QStringLiteral("_Ordine1"); }
QString sizeSection(const QString &module) { return module + QStringLiteral("_Size1"); }
QString visibleSection(const QString &module) { return module + QStringLiteral("_Visible1"); }
QString gridSection(const QString &module) { return module + QStringLiteral("_DBGrid"); }

int countColumns(const GridColumns &columns, int lastIndex, bool visible)
{
    // A negative lastIndex means every column, and a larger index is clamped to the last one, so
    // the loop never reads past the list.
    const int last = lastIndex < 0 ? columns.size() - 1 : std::min<int>(lastIndex, columns.size() - 1);
    int counted = 0;
    int technical = 0;
    for (int i = 0; i <= last; ++i) {
        const auto &c = columns.at(i);
        // Technical columns are tallied apart, so they never count as shown; with visible false
        // they are added to the hidden count. Columns [shown, technical, hidden] give 1 for true
        // and 2 for false.
        if (c.technical)
            ++technical;
        else if (c.visible == visible)
            ++counted;
    }
    return visible ? counted : counted + technical;
}

int fittingFrozenCount(const GridColumns &columns, int stored)
{
    // A count equal to the number of shown columns would freeze all of them and is refused. With 4
    // shown columns a stored 4 gives 0 and a stored 3 gives 3; zero or negative values give 0.
    return stored > 0 && stored < countColumns(columns, -1, true) ? stored : 0;
}

Loaded load(const GridColumns &design, const QString &iniPath, const QString &module, MissingField missing)
{
    Loaded out;
    out.columns = design;
    IniFile ini(iniPath);
    const int n = out.columns.size();
    for (int i = 0; i < n; ++i) {
        // Each name is resolved against the list as already rearranged, so earlier moves stay in
        // place. An empty or missing name leaves whatever column sits at that position.
        const QString name = ini.readString(orderSection(module), fieldKey(i)).trimmed();
        if (name.isEmpty())
            continue;
        const int width = ini.readInteger(sizeSection(module), fieldKey(i), 0);
        const bool shown = ini.readInteger(visibleSection(module), fieldKey(i), 0) != 0;
        int from = -1;
        for (int j = 0; j < n; ++j) {
            // Only the first column with a matching name is taken.
            if (out.columns.at(j).fieldName.compare(name, Qt::CaseInsensitive) == 0) {
                from = j;
                break;
            }
        }
        if (from < 0 && missing == MissingField::Skip)
            continue;
        if (from < 0) {
            // The query lost this field: the arrangement no longer fits.
            ini.eraseSection(orderSection(module));
            ini.eraseSection(sizeSection(module));
            ini.eraseSection(visibleSection(module));
            out.erased = true;
            continue;
        }
        // QList::move shifts the columns in between by one place: moving index 4 to 1 pushes the
        // old 1..3 to 2..4.
        out.columns.move(from, i);
        out.columns[i].width = width;
        out.columns[i].visible = shown;
    }
    // The frozen count is read only after the loop, so it is checked against the visibility that
    // was just loaded.
    out.frozen = fittingFrozenCount(out.columns, ini.readInteger(gridSection(module), QStringLiteral("FrozenCols"), 0));
    return out;
}

void save(const GridColumns &columns, int frozen, const QString &iniPath, const QString &module)
{
    IniFile ini(iniPath);
    // Write-through is off, so all the writes below reach the file together through the single
    // save() at the end.
    ini.setWriteThrough(false);
    ini.writeInteger(gridSection(module), QStringLiteral("FrozenCols"), frozen);
    for (int i = 0; i < columns.size(); ++i) {
        const auto &c = columns.at(i);
        if (c.technical)
            continue;
        // The key is the column's index in the full list, technical columns included, so a
        // technical column's position keeps whatever key it already had.
        ini.writeString(orderSection(module), fieldKey(i), c.fieldName);
        ini.writeInteger(sizeSection(module), fieldKey(i), c.width);
        ini.writeInteger(visibleSection(module), fieldKey(i), c.visible ? 1 : 0);
    }
    ini.save();
}

void erase(const QString &iniPath, const QString &module)
{
    IniFile ini(iniPath);
    ini.setWriteThrough(false);
    ini.eraseSection(orderSection(module));
    ini.eraseSection(sizeSection(module));
    ini.eraseSection(visibleSection(module));
    ini.save();
}

int storedFrozenCount(const QString &iniPath, const QString &module)
{
    return IniFile(iniPath).readInteger(gridSection(module), QStringLiteral("FrozenCols"), 0);
}

void writeFrozenCount(const QString &iniPath, const QString &module, int count)
{
    IniFile(iniPath).writeInteger(gridSection(module), QStringLiteral("FrozenCols"), count);
}

int frozenCountAtColumn(const GridColumns &columns, int currentColumn)
{
    if (currentColumn < 0 || currentColumn >= columns.size())
        return 0;
    // Subtracting the hidden and technical columns up to the current one leaves the shown columns
    // to its left. With [shown, hidden, shown, current-shown] and index 3 this gives 3 - 1 = 2.
    return currentColumn - countColumns(columns, currentColumn, false);
}

int frozenCountFromText(const GridColumns &columns, const QString &typed)
{
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    // Text such as "2a", or empty text, fails toInt and gives 0. With 3 shown columns only 0 to 2
    // are accepted.
    if (!ok || n < 0 || n >= countColumns(columns, -1, true))
        return 0;
    return n;
}

int toggleColumn(GridColumns &columns, int index, int frozen, int storedFrozen)
{
    if (index < 0 || index >= columns.size())
        return frozen;
    const bool hiding = columns.at(index).visible;
    // The count is taken before the toggle, so with 4 shown and 3 frozen, hiding any column drops
    // the freeze to 0 rather than freezing every remaining column.
    if (hiding && frozen >= countColumns(columns, -1, true) - 1)
        frozen = 0;
    columns[index].visible = !hiding;
    if (!hiding) {
        // Showing rechecks the stored count against the new shown total, so a freeze dropped by an
        // earlier hide comes back once it fits again. A stored count that still doesn't fit leaves
        // the current value unchanged.
        const int again = fittingFrozenCount(columns, storedFrozen);
        if (again > 0)
            frozen = again;
    }
    return frozen;
}

} // namespace GridLayout
