/*
 * Keeps the two print hooks that the print engine installs and forwards every call to them; until
 * a hook is set, or after an empty one is set, printList and printSetup do nothing.
 */
#include "foundation/forms/ListPrinting.h"

namespace ListPrinting {

namespace {
PrintList g_printList;
PrintSetup g_printSetup;
} // namespace

void setPrintList(PrintList f) { g_printList = std::move(f); }
void setPrintSetup(PrintSetup f) { g_printSetup = std::move(f); }

void printList(DataGrid &grid, bool preview)
{
    if (g_printList)
        g_printList(grid, preview);
}

void printSetup(QWidget *owner, DataGrid *list)
{
    if (g_printSetup)
        g_printSetup(owner, list);
}

} // namespace ListPrinting
