/*
 * Sets up a throw-away program folder: it makes the subfolders, points AppPath and TempPath at it,
 * writes Setting.INI and builds the embedded database there. The folder counts as valid only if
 * that database file exists afterwards. connect() is called later: it points the globals back at
 * this folder and puts a new TDM in place of DM before connecting.
 */
#include "tests/support/ProgramFolder.h"
#include "foundation/DataModule.h"
#include "foundation/DatabaseBuilder.h"
#include "platform/text/Gbk.h"
#include <QDir>
#include <QFile>

ProgramFolder::ProgramFolder(const QStringList &extraSettingLines)
{
    // If the temporary directory could not be made, nothing is written and m_valid stays false.
    if (!m_dir.isValid())
        return;
    QDir d(m_dir.path());
    for (const char *sub : {"DataBase", "Temp", "GoodsPic", "UserConfig", "PrintSet", "PrintSet/Express",
                            "PrintSet/Invoice", "PrintSet/ExpressNO"})
        d.mkpath(QString::fromLatin1(sub));
    // path() ends in "/", so TempPath comes out as "<tmp>/Temp/".
    AppPath = path();
    TempPath = AppPath + QStringLiteral("Temp/");
    QStringList lines{QStringLiteral("[USER SETTING]"), QStringLiteral("DBType=ACCESS"),
                      QStringLiteral("DBAddress=.\\DataBase\\Quillon.db"), QStringLiteral("UserId=system"),
                      QStringLiteral("WindowState=1")};
    // Extra lines follow the database lines and so belong to [USER SETTING].
    lines << extraSettingLines;
    writeSettings(lines);
    DatabaseBuilder::createSqliteDatabase(databasePath());
    m_valid = QFile::exists(databasePath());
}

QString ProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString ProgramFolder::databasePath() const
{
    return path() + QStringLiteral("DataBase/Quillon.db");
}

void ProgramFolder::writeSettings(const QStringList &lines) const
{
    QFile f(path() + QStringLiteral("Setting.INI"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

bool ProgramFolder::connect()
{
    // Set again here because a ProgramFolder constructed after this one would have moved them to
    // its own folder.
    AppPath = path();
    TempPath = AppPath + QStringLiteral("Temp/");
    // Any DM left by an earlier connect() is deleted before the new one takes its place.
    delete DM;
    DM = new TDM;
    return DM->ConnectDatabase();
}
