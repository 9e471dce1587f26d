#pragma once
#include <QString>
#include <QStringList>

// How a page reaches the program from a browser outside it. The browser script
// of the Windows program is still written (GBK, CRLF) where it always was; on
// the desktop a bookmark does its job: it puts the marker, the address and the
// HTML on the clipboard and opens an address of our own scheme, which the
// desktop entry registered for that scheme turns into a start of the program.
// Everything lives under the XDG folders (and HOME), so a test points them at a
// temporary folder.
namespace HandOver {

inline constexpr char Scheme[] = "quillon-copy";
inline QString scheme() { return QString::fromLatin1(Scheme); }
// The marker word in front of the handed-over text.
inline QString marker() { return QStringLiteral("MarrickSoft"); }
// The name the entry carries in the browser, as the parameter form lists it.
inline QString menuEntryName() { return QStringLiteral("采集/打印当前页-Tollan软件(&D)"); }
inline QString productTitle() { return QStringLiteral("Tollan网店管理系统"); }

// The script page's text for a program at `exePath`, lines joined with CR LF.
QString scriptText(const QString &exePath);
// The javascript: bookmark that hands the page (or the selection) over.
QString bookmarkText();

// Where the pieces go.
QString scriptFolder();          // special folder 38 + "/MarrickSoft"
QString scriptPath();            // scriptFolder() + "/getHtmlText.htm"
QString schemeEntryPath();       // the desktop entry of the scheme, in the applications folder
QString launcherPath();          // what the entry runs: a link to the program in the data folder
QString mimeAppsPath();          // $XDG_CONFIG_HOME/mimeapps.list
QString desktopShortcutPath();   // the desktop's shortcut of the program
QString programsShortcutPath();  // the applications menu's shortcut

// The program whose path the script and the entries carry; the running
// executable unless a test sets another.
QString programPath();
void setProgramPath(const QString &path);

// Writes the script (created or overwritten); throws std::runtime_error when
// the file cannot be written.
void WriteIEMenuScript(const QString &fileName);
// The script, the scheme's desktop entry and its registration in mimeapps.list.
void RegisterIEMenu(const QString &script);
// Repair: always rewrites, then reports success to the user. Otherwise writes
// only when the script is missing.
void InstallIEMenu(bool repair);

// A .desktop launcher for `exeName` at `linkPath`, written only when no file is
// there (an existing shortcut is never replaced). Its folder is created when
// missing, one level only. False when nothing was written.
bool CreateShortcut(const QString &exeName, const QString &linkPath, const QString &description);
// The script when missing, then the desktop and menu shortcuts when missing.
void InstallShortcuts();

// The registrations the parameter form lists (this program's only) and removes.
QStringList installedEntries();
bool removeEntry(const QString &name);

} // namespace HandOver
