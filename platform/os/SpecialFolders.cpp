#include "platform/os/SpecialFolders.h"
#include <QStandardPaths>

QString SpecialFolders::path(int csidl)
{
    using SP = QStandardPaths;
    auto loc = [](SP::StandardLocation l) { return SP::writableLocation(l); };
    switch (csidl) {
    case Desktop:
    case DesktopDirectory: return loc(SP::DesktopLocation);
    case Programs:
    case StartMenu: return loc(SP::ApplicationsLocation);
    case Personal: return loc(SP::DocumentsLocation);
    case Startup: return loc(SP::GenericConfigLocation) + QStringLiteral("/autostart");
    case MyMusic: return loc(SP::MusicLocation);
    case MyVideo: return loc(SP::MoviesLocation);
    case MyPictures: return loc(SP::PicturesLocation);
    case Fonts: return loc(SP::FontsLocation);
    case AppData:
    case LocalAppData:
    case CommonAppData: return loc(SP::GenericDataLocation);
    case InternetCache: return loc(SP::GenericCacheLocation);
    // Programs we install for the user (the browser script among them) live
    // where the user may write, not in a system folder.
    case ProgramFiles: return loc(SP::GenericDataLocation);
    default: return {};
    }
}
