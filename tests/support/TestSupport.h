#pragma once
#include <QString>
#include <QStringList>

namespace TestSupport {
// The source tree's root (tests read fixtures and resources from it).
QString sourceDir();
// Runs a command-line tool (poppler's pdftotext, pdfinfo, pdffonts...) and
// gives its output; when it is missing or fails, a text saying so, which no
// expected output contains.
QString runTool(const QString &tool, const QStringList &args);
}
