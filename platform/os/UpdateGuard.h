#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// What an update may touch in the program folder. Whatever acts for an update
// (the updater's names from the server, the main archive, the postponed moves,
// Run.txt's copies, unpacks and deletes) asks here: a path must lie inside the
// program folder and keep away from the shop's own data kept there (the
// database the program works on, wherever Setting.INI's DBAddress puts it, with
// its log files and the folders that hold it; the database folder, the settings
// files, the user layouts) and from the updater's own list of postponed moves.
class UpdateGuard {
public:
    // The guard of the program folder `appPath` (with a trailing "/"). It learns
    // where the database lies from the folder's settings, once.
    explicit UpdateGuard(const QString &appPath);

    // Empty when `relative` (relative to the program folder, "\" or "/" as
    // separators) may be written, replaced or deleted by an update; otherwise the
    // reason it is refused, naming the path. The path is judged where its links
    // lead as well: out of the folder, or to a kept file by another name, it is
    // refused.
    QString refusal(const QString &relative) const;

    // The same for a local path, absolute or relative to the program folder: it
    // must also lie inside the program folder.
    QString refusalAt(const QString &path) const;

    // Empty when `relative` may be deleted by an update. Only a file may: never a
    // folder, nothing the shop keeps in its templates and pictures (PrintSet/,
    // GoodsPic/), nor the program's own executables (the program, the updater
    // and the extractor it unpacks with, the libraries and the reader).
    QString deletionRefusal(const QString &relative) const;

    // Moves every file unpacked under `staging` to the same place under `target`
    // (a folder inside the program folder) with `move`, its folder made first.
    // Files that must not be written are left where they are and their reasons
    // returned; a link is never carried over, and is named among the reasons.
    using Move = std::function<void(const QString &source, const QString &target)>;
    QStringList placeUnpacked(const QString &staging, const QString &target, const Move &move) const;
    // The same, each file replacing what stands there at once (FileReplace::move:
    // a link there is replaced, never written through); a file that cannot be
    // written is named among the reasons. `placed` receives the files written,
    // by their paths under `target` ("/" separators).
    QStringList placeUnpacked(const QString &staging, const QString &target, QStringList *placed = nullptr) const;

    // `path` relative to the program folder `appPath` ("/" separators, "" for the
    // folder itself); false when it lies outside.
    static bool relativeTo(const QString &appPath, const QString &path, QString *relative);

    // `relative` made local: "/" separators, under `appPath`. Only for paths that
    // refusal() accepted.
    static QString localPath(const QString &appPath, const QString &relative);

    // The folder updates fetch and unpack into before anything is moved into
    // place: appPath + "Temp/". True when `path` lies inside it.
    static bool inUpdateArea(const QString &appPath, const QString &path);

private:
    enum class Touch { Nothing, File, Folder };
    Touch touchesDatabase(const QString &path) const;
    QString linkRefusal(const QString &relative, const QStringList &parts) const;

    QString m_appPath;
    QString m_realRoot;   // the program folder with its links resolved
    QStringList m_databases;   // the database as named, and where a link there leads
};
