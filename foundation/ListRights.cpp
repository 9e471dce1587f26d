/*
 * Reads a user's rights string, one character per operation position, to decide which list, order
 * and report commands stay enabled, and builds the refusal message. There are two readings:
 * RightGranted needs a "1" at the position, while RightNotDenied rejects only an explicit "0".
 * UpdateListCommands first sets save, cancel, refresh, find and prints from the editing state,
 * then only switches commands off.
 */
#include "foundation/ListRights.h"

bool RightGranted(const QString &rights, int position)
{
    return position >= 1 && position <= rights.size() && rights.at(position - 1) == QLatin1Char('1');
}

bool AddEditGranted(const QString &operations, const QString &rights)
{
    const qsizetype at = operations.indexOf(QLatin1Char('A'));
    // With no "A" among the operations, at is -1 and nothing is withheld; an "A" at index 2 reads
    // rights position 3.
    return at < 0 || RightGranted(rights, int(at) + 1);
}

ListCommands UpdateListCommands(ListCommands c, ListKind kind, const QString &rights, bool editing)
{
    if (kind == ListKind::Editable) {
        c.save = editing;
        c.cancel = editing;
    }
    c.refresh = !editing;
    c.find = !editing;
    c.prints = !editing;

    // Positions of the operations in the rights string of each kind of window.
    const int base = kind == ListKind::Editable ? 2 : 0;
    if (kind == ListKind::Editable) {
        if (!RightGranted(rights, 1)) {
            c.add = false;
            c.edit = false;
            c.gridEditable = false;
        }
        if (!RightGranted(rights, 2))
            c.del = false;
    }
    if (!RightGranted(rights, base + 1))
        c.find = false;
    if (!RightGranted(rights, base + 2))
        c.saveAs = false;
    if (!RightGranted(rights, base + 3))
        c.printSetup = false;
    if (!RightGranted(rights, base + 4)) {
        c.print = false;
        c.printPreview = false;
    }
    // The print drop-down survives only while print setup or print is still enabled.
    if (!c.printSetup && !c.print)
        c.prints = false;
    return c;
}

bool RightNotDenied(const QString &rights, int position)
{
    return position < 1 || position > rights.size() || rights.at(position - 1) != QLatin1Char('0');
}

bool OrderRightDenied(const QString &rights, OrderRight right)
{
    return !RightNotDenied(rights, int(right));
}

ReportCommands ReportCommandsFor(const QString &rights)
{
    return {RightGranted(rights, 1), RightGranted(rights, 2), RightGranted(rights, 3)};
}

QString NoRightText(const QString &module, const QString &operation)
{
    return QStringLiteral("您没有[") + module + QStringLiteral("]的[") + operation + QStringLiteral("]权限！");
}
