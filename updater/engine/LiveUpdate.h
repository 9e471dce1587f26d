#pragma once
#include "platform/net/HttpClient.h"
#include "platform/os/UpdateGuard.h"
#include "updater/versionlist/UpdateSettings.h"
#include "updater/versionlist/VersionList.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The updater's work without its window: fetch the server's version list, fetch
// the newer files into Temp/, end the running main program, move the files into
// the program folder (or note them for the next start), unpack the main archive,
// start and delete what the new list names. Whatever is refused or fails is
// returned; the window tells the user.
class LiveUpdate {
public:
    static inline const QString MainExeName = QStringLiteral("Quillon");
    static inline const QString MainRarName = QStringLiteral("Quillon.rar");
    static inline const QString Done = QStringLiteral("完成");
    static inline const QString Failed = QStringLiteral("失败");

    struct Row {
        UpdateFile file;
        QString sizeText;
        QString status;   // empty, "0" (headers in), the size so far, "完成" or "失败"
    };

    // The outcome of a download pass.
    struct Pass {
        bool ok = true;
        QString errorText;   // a transfer error that ended the pass; empty when rows just failed
        QString fileName;    // the file whose transfer ended it
    };

    enum class Unpack { NoArchive, Unpacked, NoExtractor, Failed };

    explicit LiveUpdate(const QString &appPath);   // with a trailing "/"

    QString appPath() const { return m_appPath; }
    QString tempPath() const { return m_tempPath; }
    HttpClient &http() { return m_http; }
    const UpdateSettings &settings() const { return m_settings; }

    // Fetches and compares. Rows come sorted by file name; rows whose names would
    // leave the program folder, touch the shop's data or replace a folder are
    // refused instead, and never fetched.
    // A program folder that cannot be written is neither compared nor updated:
    // folderError() says so. Throws VersionConversionError.
    void CheckNewFiles();
    QString folderError() const { return m_folderError; }
    // Why the server's list did not come ("无法连接升级服务器 ..."); empty when it did.
    QString serverError() const { return m_serverError; }
    const QList<Row> &rows() const { return m_rows; }
    const QStringList &refused() const { return m_refused; }
    bool hasMainArchive() const { return m_hasMainArchive; }

    // Called when a row's size or status text changes, and with the progress bar's
    // position and range.
    std::function<void(int row)> onRowChanged;
    std::function<void(qint64 position, qint64 maximum)> onProgress;

    // Fetches every row not yet "完成" into Temp/. A transfer error ends the pass
    // at that row.
    Pass DownloadFiles();
    // From an event handler while a file is fetched.
    void abort() { m_http.abort(); }

    // Processes of this folder's main program.
    QList<qint64> mainProcesses() const;

    // Moves the fetched files into the program folder. True when a move had to
    // wait for the next start.
    bool ReplaceFiles();
    // How a file is moved (FileReplace::move); tests make it fail to stand for a
    // busy file.
    std::function<bool(const QString &source, const QString &target)> moveFile;
    // The server's list becomes the local one, once the update it describes is
    // in: now, or, when a file waits for the next start, with that start's
    // moves once every one of them is made. Until then the next check offers
    // the update again.
    void InstallVersionList();

    // Unpacks the main archive into the program folder (entries that touch the
    // shop's data are refused and listed) and deletes it. An archive the
    // extractor refuses is deleted as well, so that no later update unpacks it
    // again; unpackError() then says why.
    Unpack UnpackMainArchive(QStringList *refused);
    QString unpackError() const { return m_unpackError; }
    // [ExeCapp] and [DelFiles] of the server's list; return what was refused.
    QStringList RunExeCapp();
    QStringList DeleteDelFiles();
    // Told now and then during long work after the files are in (a [DelFiles]
    // of many names): what is being done, and how far.
    std::function<void(const QString &doing, qint64 done, qint64 total)> onWork;

    // Adds `lines` under the time to the update's log "升级记录.txt" in the
    // program folder; its path, empty when it cannot be written.
    QString writeLog(const QStringList &lines) const;
    static inline const QString LogName = QStringLiteral("升级记录.txt");

    // The user's text for a failed transfer; empty when the failure has none.
    static QString transferError(const HttpClient::Response &r);

private:
    void setRowStatus(int row, const QString &status);
    bool fetchRow(int row, QString *error);
    QString extractorPath() const { return m_appPath + QStringLiteral("UnZLib.DLL"); }

    QString m_appPath;
    QString m_tempPath;
    QString m_newList;   // the server's list, where it lies now
    UpdateGuard m_guard;
    UpdateSettings m_settings;
    HttpClient m_http;
    QList<Row> m_rows;
    QStringList m_refused;
    QString m_folderError;
    QString m_serverError;
    QString m_unpackError;
    bool m_hasMainArchive = false;
    bool m_postponed = false;
    int m_current = -1;
    bool m_headerSeen = false;
};
