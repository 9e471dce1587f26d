#pragma once
#include <QString>
#include <functional>

class QWidget;

// The file dialogs of the maintenance and template commands. Tests put a chooser
// of their own in place; the program uses the desktop's dialogs.
namespace MaintenanceFiles {

struct Request {
    bool save = false;
    QString caption;
    QString folder;     // initial folder
    QString fileName;   // proposed name (save dialogs), or the file chosen beforehand (open dialogs)
    QString filter;     // Qt filter text, ";;" between entries
};

using Chooser = std::function<QString(const Request &)>;
void setChooser(Chooser chooser);   // empty: the desktop's dialogs again

// The chosen path, or empty when cancelled.
QString choose(QWidget *owner, const Request &request);

// Where a dialog opens when the original opened a drive root: the user's
// documents, or the home folder when there is no documents folder.
QString documentsFolder();

// Ends the program after a restore; tests record it instead.
void setProgramEnd(std::function<void()> end);
void endProgram();

} // namespace MaintenanceFiles
