/*
 * Turns a rights string, the editing state and whether a sub-type is chosen into the tool bar. The
 * state sets the commands first; each denial then only switches commands off.
 */
#include "products/ProductCommands.h"

ProductCommands ProductToolbar(const QString &rights, bool editing, bool typeChosen)
{
    ProductCommands c;
    c.tree = c.add = c.edit = c.del = c.collect = c.navigation = c.refresh = c.find = c.prints = !editing;
    c.save = c.cancel = editing;
    if (!typeChosen)
        c.add = false;
    const auto denied = [&rights](int position) {
        // Position 1 is the first character. With rights "10", position 2 denies, and position 3,
        // past the end, grants.
        return position <= rights.size() && rights.at(position - 1) == QLatin1Char('0');
    };
    if (denied(1)) {
        c.add = c.edit = false;
        c.editable = false;
    }
    if (denied(2))
        c.del = false;
    if (denied(3))
        c.collect = false;
    if (denied(4))
        c.saveAs = false;
    if (denied(5))
        c.printSetup = false;
    if (denied(6))
        c.print = c.printPreview = false;
    if (!c.printSetup && !c.print)
        c.prints = false;
    return c;
}
