/*
 * Binds each administration window to its module number in ModuleRegistry. The password,
 * system-parameter and IME dialogs run modally as commands, the role and rights windows open as
 * MDI children, and the user and log windows go through registerListWindow.
 */
#include "admin/AdminModules.h"
#include "admin/OperationLog.h"
#include "admin/Password.h"
#include "admin/Popedom.h"
#include "admin/Role.h"
#include "admin/SetIME.h"
#include "admin/SysParam.h"
#include "admin/User.h"

void registerAdminModules()
{
    // Each command builds a new dialog on the stack with the given owner and is finished once exec
    // returns, so nothing outlives the call.
    ModuleRegistry::registerCommand(101, [](QWidget *owner) {
        TfrmPassword d(owner);
        d.exec();
    });
    ModuleRegistry::registerMdiChild(TfrmRole::ModuleNO, [] { return new TfrmRole; });
    registerListWindow<TfrmUser>();
    ModuleRegistry::registerMdiChild(TfrmPopedom::ModuleNO, [] { return new TfrmPopedom; });
    ModuleRegistry::registerCommand(105, [](QWidget *owner) {
        TfrmSysParam d(owner);
        d.exec();
    });
    registerListWindow<TfrmOperationLog>();
    ModuleRegistry::registerCommand(203, [](QWidget *owner) {
        TfrmSetIME d(owner);
        d.exec();
    });
}
