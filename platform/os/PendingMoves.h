#pragma once
#include <QList>
#include <QPair>
#include <QString>

// File moves that could not be made now (the target was busy or locked) and are
// made at the program's next start instead, before it opens anything. The list
// is a text file of "source<TAB>target" lines (UTF-8).
namespace PendingMoves {

// The list of a program folder (`appPath` with a trailing "/").
QString listFile(const QString &appPath);

bool add(const QString &listFile, const QString &source, const QString &target);
QList<QPair<QString, QString>> read(const QString &listFile);

// Makes every listed move, replacing the target. A move that fails again stays
// listed for the following start; the list file goes when it is empty.
// Returns the number of moves made.
int apply(const QString &listFile);

// Moves `source` over `target`: a rename, or a copy then rename when they lie on
// different file systems. The target is replaced in one step, never half-written.
bool moveReplacing(const QString &source, const QString &target);

} // namespace PendingMoves
