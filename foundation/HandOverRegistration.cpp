/*
 * Installs and removes the pieces that let a browser page be handed to this program. These are a
 * script page written in GBK with CRLF lines, a desktop entry for a URL scheme, a symbolic link to
 * the program that the entry runs, and the scheme's line in the user's mimeapps.list.
 * RegisterIEMenu writes them in that order: script, then link and entry, then registration. Paths
 * come from special folders and standard XDG locations, and a function-local static can override
 * the program path. File writes throw std::runtime_error on failure; CreateShortcut and
 * removeEntry turn such failures into false.
 */
#include "foundation/HandOverRegistration.h"
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "platform/os/SpecialFolders.h"
#include "platform/text/Gbk.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>

namespace {

// A function-local static, so the override exists on first use; while it is empty, programPath
// falls back to the running executable.
QString &programPathOverride()
{
    static QString path;
    return path;
}

// It is compared with trimmed lines, so a header surrounded by blanks is still found.
const QString kDefaultSection = QStringLiteral("[Default Applications]");

QString schemeKey()
{
    return QStringLiteral("x-scheme-handler/") + HandOver::scheme();
}

QString schemeEntryName()
{
    return HandOver::scheme() + QStringLiteral(".desktop");
}

// A value of a desktop entry on one line.
QString entryValue(const QString &text)
{
    QString v = text;
    // Backslashes are doubled first; doing so after the other replacements would also double the
    // backslashes those replacements add. A line break becomes backslash-n, and one backslash
    // becomes two.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    v.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return v;
}

// One argument of an Exec line as the desktop entry format reads it: as it
// stands when it holds no reserved character, since launchers that split the
// line on blanks (xdg-open's own) cannot run a quoted program; else quoted with
// the characters reserved inside quotes escaped. Then the value's own escapes.
QString execArgument(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = path;
    // /opt/app/run passes unchanged, while /opt/my app/run is wrapped in double quotes because of
    // its blank.
    if (std::any_of(path.cbegin(), path.cend(), [](QChar c) { return reserved.contains(c); })) {
        arg.clear();
        for (const QChar c : path) {
            // Inside the quotes, only these four characters take a backslash: a $ in the path is
            // written as \$.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        // The quoted form then goes through entryValue as well, so every escaping backslash is
        // doubled once more in the file. \$ is stored as \\$, since the value's own escapes are
        // read before the Exec quoting.
        arg = QLatin1Char('"') + arg + QLatin1Char('"');
    }
    // "%" begins a field code.
    return entryValue(arg).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path)).toStdString());
    // Execute bits are added to the existing permissions after the commit; a failure to set them
    // is not reported.
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file reads as no lines, so registerScheme then writes a fresh file.
    // The empty element after a final newline is dropped, and CR endings are removed so that CRLF
    // files compare the same way.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// The range [begin, end) of the lines of the default-applications section,
// begin = -1 when there is none.
std::pair<int, int> defaultSection(const QStringList &lines)
{
    int begin = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        // Only the first such header counts. Its section ends at the next line starting with '['
        // or at the end of the file.
        if (begin < 0 && t == kDefaultSection) {
            begin = i + 1;
        } else if (begin >= 0 && t.startsWith(QLatin1Char('['))) {
            return {begin, i};
        }
    }
    return {begin, int(lines.size())};
}

int schemeLine(const QStringList &lines, int begin, int end)
{
    // The key is the trimmed text before the first '=', so blanks around it don't matter; the
    // first matching line in the section is returned.
    for (int i = begin; i < end; ++i)
        if (lines.at(i).section(QLatin1Char('='), 0, 0).trimmed() == schemeKey())
            return i;
    return -1;
}

// The other entries of the user's mimeapps.list stay as they are.
void registerScheme()
{
    const QString path = HandOver::mimeAppsPath();
    QStringList lines = readLines(path);
    const QString line = schemeKey() + QLatin1Char('=') + schemeEntryName();
    auto [begin, end] = defaultSection(lines);
    // With no section yet, a blank line is added only when the file's last line holds text, so the
    // new section stands apart without piling up blank lines.
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << kDefaultSection << line;
    } else if (const int at = schemeLine(lines, begin, end); at >= 0) {
        // An existing line for the scheme is replaced, whatever entry it named before.
        lines[at] = line;
    } else {
        // After the section's last entry, before the blank lines that end it.
        int insertAt = end;
        // For section lines [a, b, blank] with end 3, insertAt steps back to 2, so the new line
        // lands right after b.
        while (insertAt > begin && lines.at(insertAt - 1).trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, line);
    }
    // The configuration folder may not exist yet on a new account.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), false);
}

bool unregisterScheme()
{
    const QString path = HandOver::mimeAppsPath();
    QStringList lines = readLines(path);
    const auto [begin, end] = defaultSection(lines);
    if (begin < 0)
        return false;
    const int at = schemeLine(lines, begin, end);
    // Only a line that names this program's entry is removed; a handler set by another application
    // stays, and false reports that nothing changed.
    if (at < 0 || lines.at(at).section(QLatin1Char('='), 1).trimmed() != schemeEntryName())
        return false;
    lines.removeAt(at);
    writeFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), false);
    return true;
}

// xdg-open's generic mode takes the Exec line's first blank-separated word as
// the program, so a quoted path (a program folder with a blank) never starts.
// The entry runs a link to the program in the user's data folder instead, a
// path without blanks wherever xdg-open can find the entry at all. The link
// keeps the program's file name: the program's name (and the folders named
// after it) stays the same however it is started.
void writeLauncher()
{
    const QString launcher = HandOver::launcherPath();
    QDir().mkpath(QFileInfo(launcher).absolutePath());
    // isSymLink catches a link whose target is gone, which exists() reports as missing. It is
    // removed first because QFile::link does not replace an existing file.
    if (QFileInfo(launcher).isSymLink() || QFileInfo::exists(launcher))
        QFile::remove(launcher);
    if (!QFile::link(HandOver::programPath(), launcher))
        throw std::runtime_error(QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(launcher)).toStdString());
}

void writeSchemeEntry()
{
    const QString exe = HandOver::programPath();
    // The link the entry runs is written before the entry itself.
    writeLauncher();
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + entryValue(HandOver::menuEntryName()),
        QStringLiteral("Comment=") + entryValue(HandOver::productTitle()),
        // The address opened by the bookmark arrives as the argument.
        QStringLiteral("Exec=") + execArgument(HandOver::launcherPath()) + QStringLiteral(" %u"),
        QStringLiteral("Path=") + entryValue(QFileInfo(exe).absolutePath()),
        QStringLiteral("MimeType=") + schemeKey() + QLatin1Char(';'),
        QStringLiteral("NoDisplay=true"),
        QStringLiteral("Terminal=false"),
    };
    const QString path = HandOver::schemeEntryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), false);
}

} // namespace

namespace HandOver {

QString scriptText(const QString &exePath)
{
    // Inside a VBScript string a doubled quote stands for one, so the path reaches run wrapped in
    // quotes, followed by the argument " copy".
    const QString q3 = QStringLiteral("\"\"\"");
    const QStringList lines = {
        QStringLiteral("<SCRIPT LANGUAGE=\"JavaScript\">"),
        QStringLiteral("var parentwindoc = external.menuArguments;"),
        QStringLiteral("var strHtml = parentwindoc.document.selection.createRange();"),
        QStringLiteral("window.clipboardData.clearData();"),
        QStringLiteral("if (strHtml.htmlText==\"\")"),
        QStringLiteral("{window.clipboardData.setData(\"Text\", \"MarrickSoft\"+external.menuArguments.location+parentwindoc.document.body.innerHTML); }"),
        QStringLiteral("else"),
        QStringLiteral("{window.clipboardData.setData(\"Text\", \"MarrickSoft\"+strHtml.htmlText); }"),
        QStringLiteral("</SCRIPT> "),
        QString(),
        QStringLiteral("<SCRIPT LANGUAGE=\"vbscript\">"),
        QStringLiteral("On Error Resume Next"),
        QStringLiteral("SET wshshell=createobject(\"wscript.shell\")"),
        QStringLiteral("a=wshshell.run(") + q3 + exePath + q3 + QStringLiteral("+\" copy\",0)"),
        QStringLiteral("if Err.Number <> 0 Then alert(\"Tollan软件所在路径被更改！请先打开软件，然后在[系统]->[参数设置]中修复IE右键！\")"),
        QStringLiteral("</SCRIPT>"),
    };
    // Every line ends in CR LF, the last one included.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// arg() puts the marker in front of the copied text as %1 and the scheme name as %2, so the page
// opens the scheme's copy address once the clipboard holds the text.
QString bookmarkText()
{
    // The selection when there is one, else the address and the whole body;
    // the copy falls back to the older command where the clipboard interface
    // is refused, and the scheme's address is opened once the text is there.
    return QStringLiteral(
               "javascript:(function(){var s=window.getSelection(),t='%1';"
               "if(s&&s.rangeCount&&!s.isCollapsed){var d=document.createElement('div');"
               "for(var i=0;i<s.rangeCount;i++)d.appendChild(s.getRangeAt(i).cloneContents());t+=d.innerHTML;}"
               "else{t+=location.href+document.body.innerHTML;}"
               "function go(){location.href='%2:copy';}"
               "function old(){var a=document.createElement('textarea');a.value=t;document.body.appendChild(a);"
               "a.select();document.execCommand('copy');document.body.removeChild(a);go();}"
               "if(navigator.clipboard&&navigator.clipboard.writeText)navigator.clipboard.writeText(t).then(go,old);"
               "else old();})();")
        .arg(marker(), scheme());
}

QString scriptFolder()
{
    return TDM::GetSpecialFolder(SpecialFolders::ProgramFiles) + QStringLiteral("/MarrickSoft");
}

QString scriptPath()
{
    return scriptFolder() + QStringLiteral("/getHtmlText.htm");
}

QString schemeEntryPath()
{
    // The desktop entry lies in the user's applications folder under the scheme's name, where
    // mimeapps.list's line refers to it.
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + QLatin1Char('/') + schemeEntryName();
}

QString launcherPath()
{
    // The link sits in a folder named after the scheme and keeps the program's own file name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + scheme()
           + QLatin1Char('/') + QFileInfo(programPath()).fileName();
}

QString mimeAppsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

QString desktopShortcutPath()
{
    return TDM::GetSpecialFolder(SpecialFolders::Desktop) + QLatin1Char('/') + productTitle() + QStringLiteral(".desktop");
}

QString programsShortcutPath()
{
    return TDM::GetSpecialFolder(SpecialFolders::Programs) + QStringLiteral("/Tollan软件/") + productTitle()
           + QStringLiteral(".desktop");
}

QString programPath()
{
    const QString &set = programPathOverride();
    // An empty override means no test has set one.
    return set.isEmpty() ? QCoreApplication::applicationFilePath() : set;
}

void setProgramPath(const QString &path)
{
    programPathOverride() = path;
}

void WriteIEMenuScript(const QString &fileName)
{
    // The script text is encoded to GBK before it is written.
    writeFile(fileName, Gbk::fromUnicode(scriptText(programPath())), false);
}

void RegisterIEMenu(const QString &script)
{
    // The script is written first; if any step throws, the later pieces are not written.
    WriteIEMenuScript(script);
    writeSchemeEntry();
    registerScheme();
}

void InstallIEMenu(bool repair)
{
    QDir().mkpath(scriptFolder());
    const QString script = scriptPath();
    // Repair deletes the script and rewrites every piece. An exception from a write escapes before
    // the success message is shown.
    if (repair) {
        QFile::remove(script);
        RegisterIEMenu(script);
        Prompt::message(QStringLiteral("修复成功，请关闭IE浏览器再重新打开！"), QStringLiteral("提示"), Prompt::Information,
                        Prompt::Ok);
    } else if (!QFile::exists(script)) {
        // Only the script's existence is checked, so a missing entry or registration is not
        // rewritten while the script is present.
        RegisterIEMenu(script);
    }
}

bool CreateShortcut(const QString &exeName, const QString &linkPath, const QString &description)
{
    // A dangling link counts as present too, so nothing is ever written through it.
    if (QFileInfo::exists(linkPath) || QFileInfo(linkPath).isSymLink())
        return false;
    const QString folder = QFileInfo(linkPath).absolutePath();
    // QDir::mkdir creates only the last folder level; a missing parent makes this return false.
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        return false;
    const QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=") + entryValue(QFileInfo(linkPath).completeBaseName()),
        QStringLiteral("Comment=") + entryValue(description),
        QStringLiteral("Exec=") + execArgument(exeName),
        QStringLiteral("Path=") + entryValue(QFileInfo(exeName).absolutePath()),
        QStringLiteral("Terminal=false"),
    };
    // Here a failed write becomes false, whereas the registration functions let the exception
    // through.
    try {
        // Launchers on the desktop start only when executable.
        writeFile(linkPath, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), true);
    } catch (const std::runtime_error &) {
        return false;
    }
    return true;
}

void InstallShortcuts()
{
    // An exception from InstallIEMenu stops the shortcuts from being attempted. Otherwise each
    // shortcut is created only where none exists, and its result is ignored.
    InstallIEMenu(false);
    const QString title = productTitle();
    CreateShortcut(programPath(), desktopShortcutPath(), title);
    CreateShortcut(programPath(), programsShortcutPath(), title);
}

QStringList installedEntries()
{
    // Either the script or the scheme entry counts as the installed registration.
    if (QFile::exists(scriptPath()) || QFile::exists(schemeEntryPath()))
        return {menuEntryName()};
    return {};
}

bool removeEntry(const QString &name)
{
    if (name != menuEntryName() || installedEntries().isEmpty())
        return false;
    bool removed = true;
    // Every piece is tried even after one fails. A link is removed through its own path, even when
    // its target is gone.
    for (const QString &path : {scriptPath(), schemeEntryPath(), launcherPath()})
        if ((QFile::exists(path) || QFileInfo(path).isSymLink()) && !QFile::remove(path))
            removed = false;
    try {
        // A registration that is missing, or that names another entry, is not an error; only a
        // failed write makes the result false.
        unregisterScheme();
    } catch (const std::runtime_error &) {
        removed = false;
    }
    return removed;
}

} // namespace HandOver

// The TDM entry points forward unchanged to HandOver.
void TDM::WriteIEMenuScript(const QString &fileName)
{
    HandOver::WriteIEMenuScript(fileName);
}

void TDM::InstallIEMenu(bool repair)
{
    HandOver::InstallIEMenu(repair);
}

void TDM::InstallShortcuts()
{
    HandOver::InstallShortcuts();
}
