/*
 * Tests how a browser page is handed to the program: a GBK-encoded menu script, desktop and menu
 * shortcuts, a URL-scheme entry that starts the program through a symbolic link, and the scheme's
 * line in mimeapps.list. init points HOME and the XDG data and config folders into a fresh
 * temporary folder and sets the program path, so every file written lands there. Prompt's message
 * handler is replaced by a recorder that keeps each message as caption, text and icon, joined by
 * '|'. cleanup undoes both, and dropping the temporary folder removes all written files.
 */
#include "foundation/DataModule.h"
#include "foundation/HandOverRegistration.h"
#include "foundation/Prompt.h"
#include "platform/text/Gbk.h"
#include <QtTest>

// The browser hand-over script, the scheme's desktop entry and the shortcuts,
// all under a temporary HOME and XDG folders.
class TestHandOver : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scriptFileByteForByte();
    void loginInstallsOnceAndLeavesWhatExists();
    void repairRewritesForAMovedProgram();
    void schemeRegistrationKeepsOtherEntries_data();
    void schemeRegistrationKeepsOtherEntries();
    void removeTakesOnlyOurEntry();
    void bookmarkHandsOverWithMarkerAndScheme();
    void execLineAsLaunchersReadIt_data();
    void execLineAsLaunchersReadIt();
    void openersHandTheAddressToTheProgram_data();
    void openersHandTheAddressToTheProgram();

private:
    static QByteArray read(const QString &path);
    static bool write(const QString &path, const QByteArray &bytes);
    // Owns the temporary home; resetting it in cleanup deletes everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_home;
    QStringList m_messages;
};

void TestHandOver::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString home = m_home->path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    QDir(home).mkdir(QStringLiteral("Desktop"));
    // The path holds a blank, a dollar sign and Chinese characters, so every file that names it
    // needs quoting or escaping; expectations below are written for this exact value.
    HandOver::setProgramPath(QStringLiteral("/opt/网店 $x/Quillon"));
    m_messages.clear();
    Prompt::Handlers h;
    // Records the message and answers Ok, so code that asks the user goes on without a window.
    h.message = [this](const QString &text, const QString &caption, Prompt::Icon icon, int, Prompt::Button) {
        m_messages << caption + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(icon);
        return Prompt::Ok;
    };
    Prompt::install(h);
}

void TestHandOver::cleanup()
{
    Prompt::install({});
    HandOver::setProgramPath({});
    m_home.reset();
}

QByteArray TestHandOver::read(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestHandOver::write(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders first; succeeds only when the file opens and every byte is
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void TestHandOver::scriptFileByteForByte()
{
    const QString path = m_home->filePath(QStringLiteral("s.htm"));
    // The script uses CRLF line ends; the program path sits in tripled double quotes, so the
    // script's string keeps it quoted with its blank, and " copy" follows as the argument.
    TDM::WriteIEMenuScript(path);
    const QString expected = QStringLiteral(
        "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
        "var parentwindoc = external.menuArguments;\r\n"
        "var strHtml = parentwindoc.document.selection.createRange();\r\n"
        "window.clipboardData.clearData();\r\n"
        "if (strHtml.htmlText==\"\")\r\n"
        "{window.clipboardData.setData(\"Text\", \"MarrickSoft\"+external.menuArguments.location+parentwindoc.document.body.innerHTML); }\r\n"
        "else\r\n"
        "{window.clipboardData.setData(\"Text\", \"MarrickSoft\"+strHtml.htmlText); }\r\n"
        "</SCRIPT> \r\n"
        "\r\n"
        "<SCRIPT LANGUAGE=\"vbscript\">\r\n"
        "On Error Resume Next\r\n"
        "SET wshshell=createobject(\"wscript.shell\")\r\n"
        "a=wshshell.run(\"\"\"/opt/网店 $x/Quillon\"\"\"+\" copy\",0)\r\n"
        "if Err.Number <> 0 Then alert(\"Tollan软件所在路径被更改！请先打开软件，然后在[系统]->[参数设置]中修复IE右键！\")\r\n"
        "</SCRIPT>\r\n");
    const QByteArray bytes = read(path);
    QCOMPARE(bytes, Gbk::fromUnicode(expected));
    // GBK: the Chinese characters are two bytes each, not UTF-8's three.
    QVERIFY(!bytes.contains(QStringLiteral("网店").toUtf8()));

    // A folder we may not write to raises to the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TDM::WriteIEMenuScript(m_home->filePath(QStringLiteral("no/such/s.htm"))));
}

void TestHandOver::loginInstallsOnceAndLeavesWhatExists()
{
    // The first login writes the script, both shortcuts, the scheme entry and its link, raising no
    // message.
    TDM::InstallShortcuts();
    QVERIFY(m_messages.isEmpty());
    const QString script = HandOver::scriptPath();
    QVERIFY(script.startsWith(m_home->path() + QStringLiteral("/data/MarrickSoft/")));
    QVERIFY(QFile::exists(script));
    const QString desktop = m_home->filePath(QStringLiteral("Desktop/Tollan网店管理系统.desktop"));
    const QString programs = m_home->filePath(QStringLiteral("data/applications/Tollan软件/Tollan网店管理系统.desktop"));
    QCOMPARE(HandOver::desktopShortcutPath(), desktop);
    QCOMPARE(HandOver::programsShortcutPath(), programs);
    const QByteArray launcher = read(desktop);
    QVERIFY(launcher.startsWith("[Desktop Entry]\n"));
    // In the quoted Exec value $ is escaped as \$, and the file's own string escaping doubles the
    // backslash, while Path holds the folder unescaped.
    QVERIFY(launcher.contains("\nExec=\"/opt/网店 \\\\$x/Quillon\"\n"));
    QVERIFY(launcher.contains(QStringLiteral("\nPath=/opt/网店 $x\n").toUtf8()));
    QVERIFY(launcher.contains(QStringLiteral("\nComment=Tollan网店管理系统\n").toUtf8()));
    // The shortcut is written with the owner's execute bit set.
    QVERIFY(QFileInfo(desktop).permissions() & QFileDevice::ExeOwner);
    QCOMPARE(read(programs), launcher);

    // The scheme's entry runs the program through a link whose path needs no quotes.
    const QByteArray entry = read(HandOver::schemeEntryPath());
    const QString link = m_home->filePath(QStringLiteral("data/quillon-copy/Quillon"));
    QCOMPARE(HandOver::launcherPath(), link);
    QVERIFY(entry.contains("\nExec=" + link.toUtf8() + " %u\n"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), QStringLiteral("/opt/网店 $x/Quillon"));
    QVERIFY(entry.contains("\nMimeType=x-scheme-handler/quillon-copy;\n"));

    // A second login: what exists stays as the user left it.
    for (const QString &path : {script, desktop, programs})
        QVERIFY(write(path, "mine"));
    TDM::InstallShortcuts();
    for (const QString &path : {script, desktop, programs})
        QCOMPARE(read(path), QByteArray("mine"));

    // A deleted desktop shortcut comes back at the next login.
    QVERIFY(QFile::remove(desktop));
    TDM::InstallShortcuts();
    QCOMPARE(read(desktop), launcher);
    QCOMPARE(read(programs), QByteArray("mine"));
}

void TestHandOver::repairRewritesForAMovedProgram()
{
    // Without repair, an existing script stays as it was even after the program moved, and no
    // message appears; with repair the script is rewritten with the new path, the link is
    // retargeted and one information message is shown.
    TDM::InstallIEMenu(false);
    HandOver::setProgramPath(QStringLiteral("/srv/shop/Quillon"));
    TDM::InstallIEMenu(false);
    QVERIFY(read(HandOver::scriptPath()).contains("/opt/"));
    QVERIFY(m_messages.isEmpty());

    TDM::InstallIEMenu(true);
    QVERIFY(read(HandOver::scriptPath()).contains("a=wshshell.run(\"\"\"/srv/shop/Quillon\"\"\"+\" copy\",0)\r\n"));
    QCOMPARE(QFileInfo(HandOver::launcherPath()).symLinkTarget(), QStringLiteral("/srv/shop/Quillon"));
    QCOMPARE(m_messages, QStringList{QStringLiteral("提示|修复成功，请关闭IE浏览器再重新打开！|%1").arg(Prompt::Information)});
}

void TestHandOver::schemeRegistrationKeepsOtherEntries_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no list yet") << QByteArray() << QByteArray("[Default Applications]\nx-scheme-handler/quillon-copy=quillon-copy.desktop\n");
    QTest::newRow("another program had the scheme")
        << QByteArray("[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/quillon-copy=old.desktop\n\n"
                      "[Added Associations]\nimage/png=gimp.desktop;\n")
        << QByteArray("[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/quillon-copy=quillon-copy.desktop\n\n"
                      "[Added Associations]\nimage/png=gimp.desktop;\n");
    // Without our line, it joins the end of the section, before the next one.
    QTest::newRow("section in the middle")
        << QByteArray("[Added Associations]\nimage/png=gimp.desktop;\n[Default Applications]\ntext/html=firefox.desktop\n\n"
                      "[Removed Associations]\n")
        << QByteArray("[Added Associations]\nimage/png=gimp.desktop;\n[Default Applications]\ntext/html=firefox.desktop\n"
                      "x-scheme-handler/quillon-copy=quillon-copy.desktop\n\n[Removed Associations]\n");
    QTest::newRow("no such section") << QByteArray("[Added Associations]\nimage/png=gimp.desktop;\n")
                                     << QByteArray("[Added Associations]\nimage/png=gimp.desktop;\n\n[Default Applications]\n"
                                                   "x-scheme-handler/quillon-copy=quillon-copy.desktop\n");
}

void TestHandOver::schemeRegistrationKeepsOtherEntries()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString list = m_home->filePath(QStringLiteral("config/mimeapps.list"));
    QCOMPARE(HandOver::mimeAppsPath(), list);
    // An empty before means no file at all, so InstallIEMenu has to create config/mimeapps.list;
    // in every row only the scheme's line is added or replaced, and other lines, blank lines and
    // sections keep their order.
    if (!before.isEmpty())
        QVERIFY(write(list, before));
    TDM::InstallIEMenu(true);
    QCOMPARE(read(list), after);
}

void TestHandOver::removeTakesOnlyOurEntry()
{
    // A fresh home has no entry installed.
    QVERIFY(HandOver::installedEntries().isEmpty());
    TDM::InstallShortcuts();
    QCOMPARE(HandOver::installedEntries(), QStringList{QStringLiteral("采集/打印当前页-Tollan软件(&D)")});
    // An unknown name removes nothing, returns false and leaves the script in place.
    QVERIFY(!HandOver::removeEntry(QStringLiteral("其他")));
    QVERIFY(QFile::exists(HandOver::scriptPath()));

    // Removing our entry deletes the script, the scheme entry and the link, and strips the
    // scheme's line from mimeapps.list while keeping the section header.
    QVERIFY(HandOver::removeEntry(QStringLiteral("采集/打印当前页-Tollan软件(&D)")));
    QVERIFY(HandOver::installedEntries().isEmpty());
    QVERIFY(!QFile::exists(HandOver::scriptPath()));
    QVERIFY(!QFile::exists(HandOver::schemeEntryPath()));
    QVERIFY(!QFileInfo(HandOver::launcherPath()).isSymLink());
    QVERIFY(!read(HandOver::mimeAppsPath()).contains("quillon-copy"));
    QVERIFY(read(HandOver::mimeAppsPath()).contains("[Default Applications]"));
    // The shortcuts are not part of the entry.
    QVERIFY(QFile::exists(HandOver::desktopShortcutPath()));
}

void TestHandOver::bookmarkHandsOverWithMarkerAndScheme()
{
    // A javascript: bookmark that puts the same marker as the script before the page's address and
    // body, then opens the scheme's address.
    const QString b = HandOver::bookmarkText();
    QVERIFY(b.startsWith(QStringLiteral("javascript:")));
    QVERIFY(b.contains(QStringLiteral("t='MarrickSoft'")));
    QVERIFY(b.contains(QStringLiteral("location.href+document.body.innerHTML")));
    QVERIFY(b.contains(QStringLiteral("location.href='quillon-copy:copy'")));
    // A bookmark is one line, and the README offers this very line.
    QVERIFY(!b.contains(QLatin1Char('\n')));
    // QN_SOURCE_DIR has to name the source folder; without it the README cannot be opened and the
    // test fails.
    QFile readme(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // The bookmark has to stand as a whole line of the README, with a line break on each side.
    QVERIFY(QString::fromUtf8(readme.readAll()).contains(QLatin1Char('\n') + b + QLatin1Char('\n')));
}

void TestHandOver::execLineAsLaunchersReadIt_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("exec");   // the line as it stands in the file
    QTest::newRow("plain path") << "/srv/shop/Quillon" << QByteArray("Exec=/srv/shop/Quillon");
    QTest::newRow("Chinese folder") << "/opt/网店/Quillon" << QStringLiteral("Exec=/opt/网店/Quillon").toUtf8();
    QTest::newRow("blank") << "/opt/my shop/Quillon" << QByteArray("Exec=\"/opt/my shop/Quillon\"");
    QTest::newRow("dollar") << "/opt/a$x/Quillon" << QByteArray("Exec=\"/opt/a\\\\$x/Quillon\"");
    QTest::newRow("quote and backtick") << "/opt/a\"b`c/Quillon" << QByteArray("Exec=\"/opt/a\\\\\"b\\\\`c/Quillon\"");
    QTest::newRow("backslash") << "/opt/a\\b/Quillon" << QByteArray("Exec=\"/opt/a\\\\\\\\b/Quillon\"");
    QTest::newRow("percent, no quotes") << "/opt/100%/Quillon" << QByteArray("Exec=/opt/100%%/Quillon");
}

void TestHandOver::execLineAsLaunchersReadIt()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, exec);
    HandOver::setProgramPath(program);
    TDM::InstallShortcuts();
    const QList<QByteArray> shortcut = read(HandOver::desktopShortcutPath()).split('\n');
    // Lines are compared whole, and the file's text is printed on failure.
    QVERIFY2(shortcut.contains(exec), read(HandOver::desktopShortcutPath()).constData());
    // The scheme's entry names the link, which leads to the program whatever its path.
    const QList<QByteArray> scheme = read(HandOver::schemeEntryPath()).split('\n');
    // %u is the field code the opener replaces with the address it was asked to open.
    QVERIFY2(scheme.contains("Exec=" + HandOver::launcherPath().toUtf8() + " %u"), read(HandOver::schemeEntryPath()).constData());
    QCOMPARE(QFileInfo(HandOver::launcherPath()).symLinkTarget(), program);
}

// The page handed over from any browser: the bookmark opens "quillon-copy:copy",
// and the desktop's openers must start the program with that address, from
// whatever folder the shop installed it in.
void TestHandOver::openersHandTheAddressToTheProgram_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("folder");
    // Each opener runs with a plain folder and with one holding a blank and Chinese characters,
    // since the Exec line names the link, not the program path.
    for (const char *opener : {"xdg-open", "gio"}) {
        QTest::addRow("%s, plain folder", opener) << QString::fromLatin1(opener) << QStringLiteral("shop");
        QTest::addRow("%s, blank and Chinese", opener) << QString::fromLatin1(opener) << QStringLiteral("Quillon 网店");
    }
}

void TestHandOver::openersHandTheAddressToTheProgram()
{
    QFETCH(QString, opener);
    QFETCH(QString, folder);
    const QString command = QStandardPaths::findExecutable(opener);
    // A machine without the opener skips the row instead of failing it.
    if (command.isEmpty())
        QSKIP(qPrintable(opener + QStringLiteral(" is not installed")));
    // A stand-in for the program that notes the arguments it was started with.
    QVERIFY(QDir(m_home->path()).mkpath(folder));
    const QString program = m_home->filePath(folder + QStringLiteral("/Quillon"));
    const QString got = m_home->filePath(QStringLiteral("started-with"));
    // The script writes each argument on its own line into started-with, so the test can read back
    // what the opener passed.
    QVERIFY(write(program, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(got).toUtf8()));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    HandOver::setProgramPath(program);
    TDM::InstallShortcuts();

    QProcess open;
    QProcessEnvironment env;
    // Only these variables are handed on, so the opener sees the temporary home and nothing of the
    // current desktop session.
    for (const char *name : {"PATH", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    // The generic opener only looks up scheme handlers with a display; no desktop
    // of its own, and no browser to fall back on.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
    // Only the entries of the temporary home: none of the machine's.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_home->filePath(QStringLiteral("none")));
    open.setProcessEnvironment(env);
    // gio takes the address after its open subcommand; xdg-open takes it directly.
    const QStringList args = opener == QStringLiteral("gio") ? QStringList{QStringLiteral("open"), QStringLiteral("quillon-copy:copy")}
                                                             : QStringList{QStringLiteral("quillon-copy:copy")};
    open.start(command, args);
    // The opener gets at most 20 seconds; the started program may still be running afterwards, so
    // its output file is polled.
    QVERIFY(open.waitForFinished(20000));
    QVERIFY2(open.exitCode() == 0, open.readAllStandardError().constData());
    QTRY_COMPARE(read(got), QByteArray("quillon-copy:copy\n"));
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "tst_handover.moc"
