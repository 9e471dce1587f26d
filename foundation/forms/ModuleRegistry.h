#pragma once
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The windows behind the main window's menu commands, by the Tag (module
// number) of the menu item. A window registers itself once at program start,
// before the main window is shown; the executable's main() calls each
// subsystem's registration function (e.g. registerMasterDataModules()).
//
// An MDI child, e.g. the lookup dictionary behind "基础资料设定" (Tag 501):
//     ModuleRegistry::registerMdiChild(501, [] { return new TfrmBaseInfo; });
// The main window makes the child through createChild, which holds it to its
// module's rights, and sets the child's caption to the menu item's caption
// before it shows it, and brings an open child of that caption to the front instead of
// making a second one. The child deletes itself when closed.
//
// A modal dialog or any other command, e.g. the password dialog (Tag 101):
//     ModuleRegistry::registerCommand(101, [](QWidget *owner) { TfrmPassword d(owner); d.exec(); });
//
// A Tag without an entry does nothing. Registering a Tag again replaces its entry.
namespace ModuleRegistry {

using ChildFactory = std::function<QWidget *()>;
using Command = std::function<void(QWidget *owner)>;

// The compact-and-repair item has no module number; its command registers
// under this key.
inline constexpr int CompactDatabaseCommand = -1;

// `rightsModule`: the module whose rights the window follows, where it is not
// the Tag's own (供应商资料 follows 供应商类型); 0 for the Tag's own.
void registerMdiChild(int tag, ChildFactory factory, int rightsModule = 0);
void registerCommand(int tag, Command command);
void unregister(int tag);

ChildFactory childFactory(int tag);   // empty when none
// The MDI child of a Tag made and held to the rights of its module as they
// stand now: without 新增/修改 (where the module offers it) no bound box in it
// takes typing, whatever the window itself does. Null when the Tag has none.
QWidget *createChild(int tag);
// Holds `window` to the rights of `module` (see createChild).
void holdToRights(QWidget *window, int module);
Command command(int tag);             // empty when none
int rightsModule(int tag);            // the module whose rights hold the Tag's window
// The module whose rights hold the registry window that holds `w` (w itself
// or a parent, a dialog's owner included); 0 outside such a window.
int rightsModuleOf(const QWidget *w);
QList<int> tags();                    // every Tag with an entry, in order

// Opens the MDI child of a Tag from inside another window (the order form opens
// "产品资料" after adding products). The main window installs the opener;
// without one, or for a Tag without a child, nothing happens. The window follows
// the rights of its own module: see mayOpen.
using Opener = std::function<void(int tag)>;
void setOpener(Opener opener);
void openChild(int tag);

// Whether the user may open the window or run the command of a Tag, asked at
// the click: his session still is his user record's (sessionHolds) and a role
// he holds lets him browse that module. Otherwise he is told so.
bool mayOpen(int tag, QWidget *parent = nullptr);
// Whether the session still belongs to the user record it logged in as (not
// deleted, its id not changed); otherwise he is told so.
bool sessionHolds(QWidget *parent = nullptr);

} // namespace ModuleRegistry
