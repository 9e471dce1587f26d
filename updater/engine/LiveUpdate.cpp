/*
 * Builds the list of files to update and fetches each one into Temp/. CheckNewFiles resets all
 * state, checks that the folders can be written, fetches the server's list, compares it with the
 * local one and keeps only names the guard and the folder allow, sorted. It must run before
 * DownloadFiles, which walks those rows. The progress handler writes only into the row m_current
 * names, and fetchRow sets that only for the span of one get. Every status change goes through
 * setRowStatus, which tells onRowChanged only when the text really changes.
 */
#include "updater/engine/LiveUpdate.h"
#include "platform/ini/IniFile.h"
#include "platform/os/FileReplace.h"
#include "platform/os/PendingMoves.h"
#include "platform/os/Processes.h"
#include "platform/os/UpdateGuard.h"
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <algorithm>

LiveUpdate::LiveUpdate(const QString &appPath)
    : m_appPath(appPath), m_tempPath(appPath + QStringLiteral("Temp/")),
      m_newList(m_tempPath + VersionList::UpdateInfoFile), m_guard(appPath),
      m_settings(UpdateSettings::read(appPath))
{
    moveFile = [](const QString &source, const QString &target) { return FileReplace::move(source, target); };
    // Made up front because CheckNewFiles probes Temp/ for writing and the server's list lands
    // there.
    QDir().mkpath(m_tempPath);
    m_http.setStallTimeout(m_settings.stallMs);
    m_http.setUserInputWhileWaiting(true);
    m_http.setRawHeader("User-Agent", "Mozilla/4.0 (compatible; ICS)");
    m_http.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    m_http.setProgressHandler([this](qint64 received, qint64 total) {
        // Progress outside fetchRow, such as the list fetch in CheckNewFiles, finds m_current at
        // -1 and is ignored.
        if (m_current < 0)
            return;
        // The first call of a fetch gives the size text, status "0" and the bar's range; an
        // unknown (negative) total shows as 0.
        if (!m_headerSeen) {
            m_headerSeen = true;
            m_rows[m_current].sizeText = VersionList::FormatSize(qMax<qint64>(total, 0));
            setRowStatus(m_current, QStringLiteral("0"));
            if (onProgress)
                onProgress(0, qMax<qint64>(total, 0));
            return;
        }
        setRowStatus(m_current, VersionList::FormatSize(received));
        // The maximum never falls below what has arrived: with total -1 and 5000 bytes received,
        // the bar gets (5000, 5000) and stays full instead of overflowing.
        if (onProgress)
            onProgress(received, qMax<qint64>(total, received));
    });
}

void LiveUpdate::setRowStatus(int row, const QString &status)
{
    // Repeated identical sizes cause no redraw.
    if (m_rows[row].status == status)
        return;
    m_rows[row].status = status;
    if (onRowChanged)
        onRowChanged(row);
}

namespace {

// Whether files can be made in `folder`, asked of the file system itself: a
// read-only mount refuses even the superuser, whatever the permissions say.
bool writable(const QString &folder)
{
    // The probe file is removed when `probe` goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral(".write-probe-XXXXXX"));
    return probe.open();
}

} // namespace

void LiveUpdate::CheckNewFiles()
{
    // Everything from an earlier check is cleared so the check can be repeated; m_newList points
    // back into Temp/ even if InstallVersionList had moved it.
    m_current = -1;
    m_rows.clear();
    m_refused.clear();
    m_folderError.clear();
    m_serverError.clear();
    m_hasMainArchive = false;
    m_postponed = false;
    m_newList = m_tempPath + VersionList::UpdateInfoFile;
    if (!writable(m_appPath) || !writable(m_tempPath)) {
        m_folderError = QStringLiteral("无法写入程序目录 %1，不能升级。请确认该目录可以写入后再运行升级程序。")
                            .arg(QDir::toNativeSeparators(QDir::cleanPath(m_appPath)));
        // Returns with no rows, so nothing is downloaded.
        return;
    }
    const QString serverList = m_tempPath + VersionList::UpdateInfoFile;
    bool written = false;
    m_serverError = FetchServerList(m_http, m_settings, serverList, &written);
    // A list that was not written, even without an error text, leaves the rows empty.
    if (!m_serverError.isEmpty() || !written)
        return;
    const QList<UpdateFile> files =
        VersionList::Compare(IniFile(m_appPath + VersionList::UpdateInfoFile), IniFile(serverList));
    for (const UpdateFile &f : files) {
        // Both the server's path and the local name must pass the guard.
        QString why = m_guard.refusal(f.FilePath);
        if (why.isEmpty())
            why = m_guard.refusal(f.FileName);
        // The server's names take "\\" between folders; a "/" would place the file elsewhere.
        if (why.isEmpty() && f.FileName.contains(QLatin1Char('/')))
            why = QStringLiteral("文件名中不能有“/”：%1").arg(f.FilePath);
        // A file cannot take a folder's place; its move would fail at every start.
        if (why.isEmpty() && QFileInfo(m_appPath + f.FileName).isDir())
            why = QStringLiteral("程序目录中的 %1 是文件夹，不能用文件替换").arg(f.FileName);
        if (!why.isEmpty()) {
            m_refused << QStringLiteral("%1 未下载：%2").arg(f.FilePath, why);
            continue;
        }
        // Size text and status start empty; the progress handler fills them.
        m_rows.append({f, {}, {}});
        if (f.FileName == MainRarName)
            m_hasMainArchive = true;
    }
    // The list shows (and fetches) in file-name order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        // The sort is stable, so names that differ only in case keep the server's order.
        return a.file.FileName.compare(b.file.FileName, Qt::CaseInsensitive) < 0;
    });
}

QString LiveUpdate::transferError(const HttpClient::Response &r)
{
    switch (r.error) {
    case HttpClient::NoError: return {};
    // The clerk's own 中止关闭.
    case HttpClient::Aborted: return QStringLiteral("您已中止下载");
    case HttpClient::Timeout: return QStringLiteral("请求超时中断.");
    case HttpClient::HostNotFound: return QStringLiteral("升级服务器的IP地址解析失败.");
    case HttpClient::ConnectionRefused: return QStringLiteral("未能连接到升级服务器. (Error #10061)");
    case HttpClient::HttpStatus:
        if (r.status == 401 || r.status == 407)
            return {};
        return r.reasonPhrase.isEmpty() ? QString::number(r.status) : QString::fromLatin1(r.reasonPhrase);
    case HttpClient::FileError: return r.errorText;
    default: break;
    }
    // Errors not named above fall through to the network error, then to the raw error text.
    switch (r.networkError) {
    case QNetworkReply::TimeoutError: return QStringLiteral("连接超时. (Error #10060)");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("服务器中断了连接");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("连接被本机中断 (Error #10053)");
    default: return r.errorText;
    }
}

bool LiveUpdate::fetchRow(int row, QString *error)
{
    m_current = row;
    m_headerSeen = false;
    const Row &r = m_rows[row];
    m_http.setTimeout(UpdateSettings::FileWholeMs);
    const HttpClient::Response response = m_http.get(VersionList::fileUrl(m_settings.url, r.file.FilePath));
    // Reset straight after the get so that no later progress lands on this row.
    m_current = -1;
    *error = transferError(response);
    // Any status but 200 fails, even when the transfer itself succeeded; `error` may then be
    // empty.
    if (response.status != 200 || !response.ok())
        return false;
    // A connection that closed early, or an error page in place of the file.
    const QByteArray length = response.header("Content-Length");
    // Without Content-Length there is no check; a header of 1000 with an 800-byte body fails.
    if (!length.isEmpty() && length.toLongLong() != response.body.size()) {
        *error = QStringLiteral("文件下载不完整");
        return false;
    }
    const QString lowerName = r.file.FileName.toLower();
    // An HTML reply passes only when the file itself ends in .htm or .html.
    if (response.header("Content-Type").toLower().startsWith("text/html") && !lowerName.endsWith(QLatin1String(".htm"))
        && !lowerName.endsWith(QLatin1String(".html"))) {
        *error = QStringLiteral("服务器返回的是网页而不是文件");
        return false;
    }
    // Made beside and renamed into place: whatever stood in Temp/ under that name, a link too, is replaced.
    if (!FileReplace::write(m_tempPath + r.file.FileName, response.body)) {
        // A full disk is named as the backup names it.
        *error = QStorageInfo(m_tempPath).bytesAvailable() < response.body.size()
                     ? QStringLiteral("磁盘空间不足，无法写入 %1").arg(QDir::toNativeSeparators(QDir::cleanPath(m_tempPath)))
                     : QStringLiteral("无法写入文件：%1").arg(m_tempPath + r.file.FileName);
        return false;
    }
    return true;
}

LiveUpdate::Pass LiveUpdate::DownloadFiles()
{
    Pass pass;
    for (int row = 0; row < m_rows.size(); ++row) {
        // Rows already done are skipped, so a second pass retries only the rest.
        if (m_rows[row].status == Done)
            continue;
        QString error;
        const bool fetched = fetchRow(row, &error);
        setRowStatus(row, fetched ? Done : Failed);
        if (fetched)
            continue;
        pass.ok = false;
        // A failure with no text leaves ok false but goes on to the next row.
        if (!error.isEmpty()) {
            pass.errorText = error;
            pass.fileName = m_rows[row].file.FileName;
            break;
        }
    }
    return pass;
}

QList<qint64> LiveUpdate::mainProcesses() const
{
    return Processes::runningFrom(m_appPath, MainExeName);
}
