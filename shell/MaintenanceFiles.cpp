#include "shell/MaintenanceFiles.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace MaintenanceFiles {

namespace {
Chooser g_chooser;
std::function<void()> g_end;
} // namespace

void setChooser(Chooser chooser)
{
    g_chooser = std::move(chooser);
}

QString choose(QWidget *owner, const Request &r)
{
    if (g_chooser)
        return g_chooser(r);
    if (r.save) {
        // Callers ask their own overwrite question once the name is complete.
        return QFileDialog::getSaveFileName(owner, r.caption, QDir(r.folder).filePath(r.fileName), r.filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    const QString start = r.fileName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.fileName);
    return QFileDialog::getOpenFileName(owner, r.caption, start, r.filter, nullptr, QFileDialog::ReadOnly);
}

QString documentsFolder()
{
    // A folder that is not there would open the dialog elsewhere, with its name as the file name.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void setProgramEnd(std::function<void()> end)
{
    g_end = std::move(end);
}

void endProgram()
{
    if (g_end)
        g_end();
    else
        QCoreApplication::exit(0);
}

} // namespace MaintenanceFiles
