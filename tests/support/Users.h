#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "tests/support/ProgramFolder.h"

// Users, roles and rights as rows, and the settings that log a user in: what a
// test puts into a program folder before the program or a window opens it.
namespace TestUsers {

struct Right {
    int module;
    int mainId;
    bool browse;
    QString popedom;
};

// Role `roleId` (named "R<roleId>") holding these rights.
QStringList roleRows(int roleId, const QList<Right> &rights);
// A user with this password (stored hashed) and these roles.
QStringList userRows(const QString &id, const QString &name, const QString &password, const QList<int> &roles);

// Runs statements on the folder's database before the program opens it.
void exec(const ProgramFolder &pf, const QStringList &statements);
// Rewrites Setting.INI with the embedded database and these lines.
void settings(const ProgramFolder &pf, const QStringList &lines);
// Setting.INI lines that log `id` in without the dialog.
QStringList autoLogin(const QString &id, const QString &password);

} // namespace TestUsers
