#pragma once
#include <QString>
#include <QTemporaryDir>

// A throw-away program folder: Setting.INI and a fresh embedded database built
// from the shipped schema and seed rows. AppPath and TempPath point at it.
class ProgramFolder {
public:
    // settingLines: lines of section [USER SETTING] in addition to the database ones.
    explicit ProgramFolder(const QStringList &extraSettingLines = {});
    bool isValid() const { return m_valid; }
    QString path() const;            // with trailing "/"
    QString databasePath() const;
    QString filePath(const QString &name) const { return path() + name; }
    // Rewrites Setting.INI (GBK, CRLF) with exactly these lines.
    void writeSettings(const QStringList &lines) const;
    // Creates the data module and connects; false when connecting fails.
    bool connect();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
