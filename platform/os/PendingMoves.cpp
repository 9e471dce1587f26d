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
    Applied applied;
    QList<QPair<QString, QString>> left;
    for (const auto &[source, target] : moves) {
        QString why = UpdateGuard::inUpdateArea(appPath, source)
                          ? QString()
                          : QStringLiteral("不允许从升级目录之外移动文件：%1").arg(source);
        if (why.isEmpty())
            why = UpdateGuard::refusalAt(appPath, target);
        if (!why.isEmpty()) {
            applied.refused << why;
            continue;
        }
        if (moveReplacing(source, target))
            ++applied.made;
        else if (QFileInfo::exists(source))
            left.append({source, target});
    }
    QFile::remove(list);
    for (const auto &[source, target] : left)
        add(list, source, target);
    return applied;
}
