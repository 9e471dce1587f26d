#include "platform/os/PendingMoves.h"
#include "platform/os/UpdateGuard.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

QString PendingMoves::listFile(const QString &appPath)
{
    return appPath + FileName;
}

bool PendingMoves::add(const QString &listFile, const QString &source, const QString &target)
{
    QFile f(listFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line = source.toUtf8() + '\t' + target.toUtf8() + '\n';
    return f.write(line) == line.size() && f.flush();
}

QList<QPair<QString, QString>> PendingMoves::read(const QString &listFile)
{
    QList<QPair<QString, QString>> moves;
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly))
        return moves;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            moves.append({QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)).trimmed()});
    }
    return moves;
}

bool PendingMoves::moveReplacing(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return false;
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Another file system: copy next to the target, then rename over it.
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(target, in.permissions());
    in.close();
    QFile::remove(source);
    return true;
}

PendingMoves::Applied PendingMoves::apply(const QString &appPath)
{
    const QString list = listFile(appPath);
    const QList<QPair<QString, QString>> moves = read(list);
    QFile::remove(list);
    Applied applied;
    if (moves.isEmpty())
        return applied;
    const UpdateGuard guard(appPath);
    for (const auto &[source, target] : moves) {
        const bool fetched = UpdateGuard::inUpdateArea(appPath, source);
        QString why = fetched ? guard.refusalAt(target) : QStringLiteral("不允许从升级目录之外移动文件：%1").arg(source);
        if (why.isEmpty()) {
            if (moveReplacing(source, target))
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
