#pragma once
#include <QString>

// The Windows shell's special folders by their CSIDL numbers, mapped onto the
// desktop's standard locations. Unknown numbers give an empty text.
namespace SpecialFolders {

enum Csidl {
    Desktop = 0,           // CSIDL_DESKTOP
    Programs = 2,          // CSIDL_PROGRAMS: start-menu programs
    Personal = 5,          // CSIDL_PERSONAL: documents
    Startup = 7,           // CSIDL_STARTUP
    StartMenu = 11,        // CSIDL_STARTMENU
    MyMusic = 13,
    MyVideo = 14,
    DesktopDirectory = 16,
    Fonts = 20,
    AppData = 26,          // CSIDL_APPDATA
    LocalAppData = 28,     // CSIDL_LOCAL_APPDATA
    InternetCache = 32,
    CommonAppData = 35,
    ProgramFiles = 38,     // CSIDL_PROGRAM_FILES
    MyPictures = 39,
};

// The folder's path without a trailing "/".
QString path(int csidl);

} // namespace SpecialFolders
