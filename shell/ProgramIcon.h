#pragma once
#include <QIcon>
#include <QString>

// The program's own pictures, drawn in code so every size stays sharp: the
// window icon, and one picture per module of the side bar.
namespace ProgramIcon {

QIcon icon();
// A tile in the colour of the module's group with a sign of its own.
QIcon sideBarIcon(int moduleNO, const QString &caption);

} // namespace ProgramIcon
