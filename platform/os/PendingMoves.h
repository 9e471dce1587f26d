#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// File moves that could not be made now (the target was busy or locked) and are
// made at the program's next start instead, before it opens anything. The list
// is a text file of "source<TAB>target" lines (UTF-8) that only the updater
// writes; no update may deliver or change it.
namespace PendingMoves {

inline const QString FileName = QStringLiteral("PendingMoves.txt");

// The list of a program folder (`appPath` with a trailing "/").
QString listFile(const QString &appPath);

// `whenAllMade`: this move is made only when every move listed before it was
// (the version list that says the update is in).
bool add(const QString &listFile, const QString &source, const QString &target, bool whenAllMade = false);

struct Move {
    QString source;
    QString target;
    bool whenAllMade = false;
};
QList<Move> read(const QString &listFile);

struct Applied {
    int made = 0;
    QStringList refused;   // why a listed move was dropped
};

// Makes the listed moves of the program folder `appPath` (FileReplace::move),
// and removes the list. Only a move from the update area (Temp/) to a place an
// update may write (UpdateGuard) is made; any other is dropped and named, and so
// is a move that fails again. The fetched file of a dropped move is deleted, so
// nothing is tried twice.
Applied apply(const QString &appPath);

} // namespace PendingMoves
