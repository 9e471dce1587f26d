#pragma once
#include "updater/versionlist/VersionList.h"
#include <QList>
#include <QObject>

class QAction;
class QTimer;
class QWidget;

// The main program's look for updates: once, five minutes after the main window
// shows, and whenever the user picks "在线升级". When the server lists newer
// files the updater Brislow is started and the program carries on; the
// updater closes it later.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // `item` is the menu item "在线升级"; it is disabled while a check runs.
    UpdateCheck(QWidget *owner, QAction *item);

    // The automatic check: fires once (300000 ms; tests shorten it).
    QTimer *Timer2;
    // Called when the main window shows.
    void start();

    void OnlineUpdate(bool interactive);
    // Fetches the server's list and compares; true when newer files exist.
    // Throws VersionConversionError. unreached() then says why no list came.
    bool CheckNewFiles();
    QString unreached() const { return m_unreached; }
    // ClientDataSet1: the comparison's result.
    const QList<UpdateFile> &newFiles() const { return m_files; }

    static QString updaterPath();   // AppPath + "Brislow"

private:
    QWidget *m_owner;
    QAction *m_item;
    QList<UpdateFile> m_files;
    QString m_unreached;
};
