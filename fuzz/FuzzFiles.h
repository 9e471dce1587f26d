#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <unistd.h>

// Readers that take a file get the input as one, in a scratch folder of the
// fuzzing process.
namespace FuzzFiles {

inline QString folder()
{
    static const QString path = [] {
        const QString p = QDir::tempPath() + QStringLiteral("/qn-fuzz-") + QString::number(getpid());
        QDir(p).removeRecursively();
        QDir().mkpath(p);
        return p;
    }();
    return path;
}

inline QString write(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzFiles
