#pragma once
#include <QString>

// Names that come from the update server stay inside the program folder and
// keep away from the shop's own data kept there (its database, user layouts
// and settings files).
namespace UpdatePaths {

// Empty when `path` (server form, "\" or "/" as separators) is a relative path
// inside the program folder that touches none of the shop's data; otherwise
// the reason it is refused.
QString refusal(const QString &path);

// `path` made local: "/" separators, relative to `appPath`. Only for paths
// that refusal() accepted.
QString localPath(const QString &appPath, const QString &path);

} // namespace UpdatePaths
