#pragma once
#include <QString>

// Where the embedded database of a program folder lies: Setting.INI
// [USER SETTING] DBAddress, in which ".\" stands for the program folder. The data
// module opens this file and the update guard protects it; both ask here.
namespace ProgramDatabase {

// `address` as a path: every ".\" (or "./", any case of slash) is the program
// folder `appPath` (with a trailing "/"), "\" is "/", and what stays relative is
// relative to the program folder. Empty for an empty address.
QString resolve(const QString &appPath, const QString &address);

// The database file named by the Setting.INI of `appPath`; empty when it names none.
QString file(const QString &appPath);

} // namespace ProgramDatabase
