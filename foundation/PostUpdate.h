#pragma once
#include <QString>

// The post-update installer: an update may leave "Run.txt" (INI) and the files it
// names in the program folder; TDM::RunPostUpdateSetup carries them out once at
// the next start and deletes Run.txt. An update package (isSQL) is an archive
// holding "config.qzv", the steps (RecNO, ExecSQL, ExecMSSQL, DataSQL,
// ReadOnlyField) as a recordset file, and "<RecNO>.qzv" with the rows of each data
// step. A package's database steps run in one transaction: a failing package
// changes nothing.
//
// A step that would touch the shop's data or leave the program folder, an
// archive that cannot be unpacked and a file that cannot be copied are left out
// and named, and the other steps go on. A failing statement of a package throws
// DbError, naming what was left out before it. Run.txt is deleted in every case.

// The table a CREATE TABLE statement makes, as the package steps spell it
// ("[dbo]." and "[" removed, a closing "]" kept); empty for other statements.
QString GetCreateTableName(const QString &statement);

// Password of the update packages: Setting.INI [USER SETTING] PackagePassWord,
// by default the one the packages have always been made with.
QString PackagePassword();

// Run.txt's ".\" (any letter case, either slash) replaced by the program folder;
// empty when the path leads out of the program folder.
QString ProgramFolderPath(const QString &value);
