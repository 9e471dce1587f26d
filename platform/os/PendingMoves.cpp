#include "platform/os/PendingMoves.h"
#include "platform/os/FileReplace.h"
#include "platform/os/UpdateGuard.h"
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

QString PendingMoves::listFile(const QString &appPath)
{
    return appPath + FileName;
}

bool PendingMoves::add(const QString &listFile, const QString &source, const QString &target, bool whenAllMade)
{
    // The list is the updater's own file: a link standing in its place is not followed.
    const int fd = ::open(QFile::encodeName(listFile).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray line = source.toUtf8() + '\t' + target.toUtf8() + (whenAllMade ? "\tlast\n" : "\n");
    return f.write(line) == line.size() && f.flush();
}

QList<PendingMoves::Move> PendingMoves::read(const QString &listFile)
{
    QList<Move> moves;
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly))
        return moves;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2 && !fields.first().isEmpty())
            moves.append({QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1)).trimmed(),
                          fields.value(2).trimmed() == "last"});
    }
    return moves;
}

PendingMoves::Applied PendingMoves::apply(const QString &appPath)
{
    const QString list = listFile(appPath);
    const QList<Move> moves = read(list);
    QFile::remove(list);
    Applied applied;
    if (moves.isEmpty())
        return applied;
    const UpdateGuard guard(appPath);
    for (const auto &[source, target, whenAllMade] : moves) {
        const bool fetched = UpdateGuard::inUpdateArea(appPath, source);
        QString why = fetched ? guard.refusalAt(target) : QStringLiteral("不允许从升级目录之外移动文件：%1").arg(source);
        // What says the update is in waits for the whole update.
        if (why.isEmpty() && whenAllMade && !applied.refused.isEmpty())
            why = QStringLiteral("上次升级没有全部完成，%1 没有更新").arg(target);
        if (why.isEmpty()) {
            if (FileReplace::move(source, target))
                ++applied.made;
            else if (QFileInfo::exists(source))
                why = QStringLiteral("无法用升级下载的文件替换 %1，已放弃").arg(target);
            // A fetched file no longer there was put in place by a later update.
        }
        if (why.isEmpty())
            continue;
        // Told once and dropped: a move that cannot be made now is no more
        // likely at the next start, and its file would only be tried again.
        applied.refused << why;
        if (fetched)
            QFile::remove(source);
    }
    return applied;
}
