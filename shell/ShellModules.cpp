/*
 * Binds command numbers to maintenance actions and to report design, so menu items carrying those
 * numbers run them with their owning widget.
 */
#include "shell/ShellModules.h"
#include "foundation/ReportDesigns.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/ReportDesigning.h"
#include "shell/Maintenance.h"

void registerShellModules()
{
    // CurrentReport() is read each time the command runs, not once at registration.
    ModuleRegistry::registerCommand(204, [](QWidget *owner) { DesignCurrentReport(owner, CurrentReport()); });
    ModuleRegistry::registerCommand(208, Maintenance::InitialiseSystem);
    ModuleRegistry::registerCommand(209, Maintenance::BackupDatabase);
    ModuleRegistry::registerCommand(210, Maintenance::RestoreDatabase);
    ModuleRegistry::registerCommand(ModuleRegistry::CompactDatabaseCommand, Maintenance::CompactDatabase);
    ModuleRegistry::registerCommand(221, Maintenance::ImportTemplates);
    ModuleRegistry::registerCommand(222, Maintenance::BackUpTemplates);
}
