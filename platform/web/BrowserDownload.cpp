#include "platform/web/Browser.h"
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

// A page's download: the user names the file; it arrives under a temporary name
// and takes the chosen one only when complete, so a broken transfer never leaves
// a half file under a name that looks whole.
void Browser::startDownload(QWebEngineDownloadRequest *download)
{
    const QString suggested = download->downloadFileName();
    const QString target = askSaveName ? askSaveName(suggested)
                                       : QFileDialog::getSaveFileName(this, QString(), suggested);
    if (target.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo info(target);
    const QString partial = info.fileName() + QStringLiteral(".part");
    download->setDownloadDirectory(info.absolutePath());
    download->setDownloadFileName(partial);
    const QString partialPath = info.absolutePath() + QLatin1Char('/') + partial;
    auto settle = [this, download, target, partialPath] {
        const auto state = download->state();
        if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
            // A broken transfer is not resumed behind the user's back.
            download->cancel();
        } else if (!download->isFinished()) {
            return;
        }
        if (download->property("qnSettled").toBool())
            return;
        download->setProperty("qnSettled", true);
        bool ok = state == QWebEngineDownloadRequest::DownloadCompleted;
        if (ok) {
            QFile::remove(target);
            ok = QFile::rename(partialPath, target);
        }
        if (!ok)
            QFile::remove(partialPath);
        emit downloadFinished(target, ok);
    };
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, settle);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, settle);
    download->accept();
}
