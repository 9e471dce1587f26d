#include "platform/os/PendingMoves.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

QString PendingMoves::listFile(const QString &appPath)
{
    return appPath + QStringLiteral("PendingMoves.txt");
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

int PendingMoves::apply(const QString &listFile)
{
    const QList<QPair<QString, QString>> moves = read(listFile);
    if (moves.isEmpty()) {
        QFile::remove(listFile);
        return 0;
    }
    int made = 0;
    QList<QPair<QString, QString>> left;
    for (const auto &[source, target] : moves) {
        if (moveReplacing(source, target))
            ++made;
        else if (QFileInfo::exists(source))
            left.append({source, target});
    }
    QFile::remove(listFile);
    for (const auto &[source, target] : left)
        add(listFile, source, target);
    return made;
}
