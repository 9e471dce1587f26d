#pragma once
#include <QString>

class QWidget;

// The start of the main program up to the shown main window. Each failure shows
// its message and makes start() return false; the caller then ends the program.
class ProgramStart {
public:
    // appPath: the program folder (with or without a trailing "/").
    explicit ProgramStart(const QString &appPath);
    ~ProgramStart();

    bool start();
    QWidget *mainWindow() const { return m_mainWindow; }

private:
    bool connect();
    QString m_appPath;
    QWidget *m_mainWindow = nullptr;
};
