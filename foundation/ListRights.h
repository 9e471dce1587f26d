#pragma once
#include <QString>

// What the toolbar of a list window offers, and how the user's rights string for
// the module narrows it. The list windows grant an operation only when its
// position holds "1"; a missing position denies.

bool RightGranted(const QString &rights, int position);   // position counted from 1
// The other reading of some windows (orders, products, cheques): only a "0"
// denies, a position past the end grants.
bool RightNotDenied(const QString &rights, int position);

// Whether a module's records may be added or changed, whatever window shows
// them: `operations` is the module's list of the operations its rights offer
// ([Module].Operation, one letter each, "A" for 新增/修改), `rights` the user's
// rights string, one place per letter. A module that offers no 新增/修改 has
// nothing to withhold.
bool AddEditGranted(const QString &operations, const QString &rights);

// The enabled state of a list window's commands.
struct ListCommands {
    bool add = true, edit = true, del = true, save = true, cancel = true;
    bool refresh = true, find = true, saveAs = true;
    bool printSetup = true, print = true, printPreview = true;
    bool prints = true;          // the print drop-down
    bool gridEditable = true;

    bool operator==(const ListCommands &) const = default;
};

enum class ListKind {
    Editable,   // add, edit, delete, save: positions add/edit, delete, find, export, print setup, print
    Browse      // read-only: positions find, export, print setup, print
};

// The toolbar after switching to browsing or editing: save and cancel follow the
// editing state, refresh, find and print the browsing state; then each denied
// right disables its commands. Rights never enable anything, so a command a
// window switched off stays off.
ListCommands UpdateListCommands(ListCommands current, ListKind kind, const QString &rights, bool editing);

// The order window reads its rights string the other way round: only a "0"
// forbids, a position past the end allows. Every command that writes lines or
// products, from the tool bar, a key or the list's pop-up menu, needs Edit.
enum class OrderRight { Edit = 1, Delete, Collect, SaveAs, Templates, Print };
bool OrderRightDenied(const QString &rights, OrderRight right);

// The report viewer's commands under the rights of the chosen report (its
// operations 查询, 打印, 另存为 in this order; a missing position denies).
// Printing takes its setup and preview choice with it.
struct ReportCommands {
    bool find = false, print = false, saveAs = false;

    bool operator==(const ReportCommands &) const = default;
};
ReportCommands ReportCommandsFor(const QString &rights);

// What a refused command tells: "您没有[网店订单]的[采集]权限！"
QString NoRightText(const QString &module, const QString &operation);
