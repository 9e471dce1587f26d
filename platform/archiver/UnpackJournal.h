#pragma once
#include <QList>
#include <QString>

// What putting an archive's contents in place does to the target, written down
// before each step is taken, in the scratch folder the contents wait in. A run
// that ends half way, killed or failing, is taken back from it: by the run
// itself, by the guard UnZLib.DLL leaves beside itself, or at the latest by the
// next unpacking into the same folder. So a killed run leaves neither its
// scratch folder nor a part of the archive in the target.
//
// The scratch folder is locked while its run lives: one whose lock is free
// belongs to a run that has ended.
class UnpackJournal {
public:
    struct Done {
        enum Kind : char { Folder = 'D', Made = 'F', SetAside = 'A' } kind;
        QString path;
        QString aside;   // SetAside: where the old one waits
    };

    // Locks `scratch` and starts its journal; isOpen() says whether both worked.
    explicit UnpackJournal(const QString &scratch);
    ~UnpackJournal();
    UnpackJournal(const UnpackJournal &) = delete;
    UnpackJournal &operator=(const UnpackJournal &) = delete;
    bool isOpen() const { return m_fd >= 0 && m_locked; }

    // Writes the step down before it is taken; false when it cannot be.
    bool note(const Done &done);
    // Everything is in place: nothing is to be taken back any more.
    bool commit();

    // Takes the steps back, the last first.
    static void undo(const QList<Done> &done);
    // Takes back what the run of `scratch` did, unless it committed, and removes
    // the folder. Nothing when the run still holds its lock, unless `wait`.
    static void takeBack(const QString &scratch, bool wait);
    // The scratch folders of ended runs in `root`, taken back; `except` is the
    // caller's own.
    static void takeBackLeftovers(const QString &root, const QString &except);

    // Names the scratch folders of `root` have.
    static QString scratchPattern() { return QStringLiteral(".unzlib-XXXXXX"); }

private:
    int m_fd = -1;
    int m_lock = -1;
    bool m_locked = false;
};
