#pragma once
#include <QString>
#include <QStringList>

// The rights queries behind the main window's menu and side bar. Each gives one
// SQL text for the user (the id is quoted here); the window runs them and shows
// what they return.
namespace MenuRights {

// Names of the modules the user may browse (report rights, MainID 88, excluded)
// and of the main modules 1 to 4 that hold such a module.
QString permittedNamesSql(const QString &userId);
// The side bar's groups: main modules above 4 holding a module the user may browse.
QString sideBarGroupsSql(const QString &userId);
// The modules of one side-bar group that the user may browse, by number.
QString sideBarItemsSql(const QString &userId, const QString &groupNO);

// A menu item stays when a permitted name begins with its caption, or with the
// module name it is stored under where that differs from the caption.
bool isGranted(const QString &caption, const QString &moduleName, const QStringList &permitted);
// A side-bar group's caption: the module name up to its first "(".
QString groupCaption(const QString &moduleName);

} // namespace MenuRights
