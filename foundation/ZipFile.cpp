/*
 * Packs one file into a single zlib stream and unpacks it again. The packed content is the file's
 * bytes, then an INI trailer in section file1 (filename, password, filesize, fileDate, isjm), then
 * the trailer's length as 4 little-endian bytes. Unpacking inflates the stream under a size cap,
 * finds the trailer from the last 4 bytes, checks the name, password and size, and writes the
 * first filesize bytes. Output files are written through QSaveFile so that they appear only once
 * they are complete.
 */
#include "foundation/ZipFile.h"
#include "foundation/DataModule.h"
#include "platform/archiver/UnpackLimit.h"
#include "platform/ini/IniFile.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <zlib.h>

namespace {

const QString kSection = QStringLiteral("file1");
// Passwords are cut to 20 characters when they are stored and when they are compared, so only the
// first 20 ever count.
constexpr int kMaxPassword = 20;
// A container is inflated in memory: no design comes near this, whatever the
// unpacking limit of the archives allows.
constexpr qint64 kMaxContent = qint64(64) << 20;

// Level 1 gives no compression, 3 the default and 4 the best; any other value, 0 and 2 included,
// gives the fastest.
int zlibLevel(int level)
{
    switch (level) {
    case 1: return Z_NO_COMPRESSION;
    case 3: return Z_DEFAULT_COMPRESSION;
    case 4: return Z_BEST_COMPRESSION;
    default: return Z_BEST_SPEED;
    }
}

// Without commit the QSaveFile discards its temporary file, so after a failed or short write the
// target keeps its old contents.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

} // namespace

// Example: 100 content bytes and an 80-byte trailer give 184 bytes, namely the content, the INI
// text, and then 80 as 4 little-endian bytes; filesize records the 100.
QByteArray ZipBuildPackage(const QByteArray &content, const QString &fileName, const QString &password, bool isProtected)
{
    IniFile ini = IniFile::fromBytes({});
    ini.writeString(kSection, QStringLiteral("filename"), fileName);
    ini.writeString(kSection, QStringLiteral("password"), password.left(kMaxPassword));
    ini.writeString(kSection, QStringLiteral("filesize"), QString::number(content.size()));
    ini.writeString(kSection, QStringLiteral("fileDate"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ini.writeInteger(kSection, QStringLiteral("isjm"), isProtected ? 1 : 0);
    const QByteArray trailer = ini.toBytes();
    QByteArray out = content + trailer;
    char length[4];
    qToLittleEndian<quint32>(quint32(trailer.size()), length);
    out.append(length, 4);
    return out;
}

QByteArray ZipCompressStream(const QByteArray &data, int level)
{
    // compressBound is the worst case for this input; the buffer is then shrunk to the real size.
    // An empty result means failure, which ZipPackFile tests for.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), zlibLevel(level))
        != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

// Inflates in 64 KiB chunks and returns true only when the stream end is reached; out may hold
// partial data after a false.
bool ZipDecompressStream(const QByteArray &stream, QByteArray &out, qint64 maxBytes)
{
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    char buffer[64 * 1024];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype got = qsizetype(sizeof buffer - z.avail_out);
        // Checked before appending: with maxBytes 100 and 90 bytes already held, a chunk of 11
        // fails.
        if (got > maxBytes - out.size()) {
            rc = Z_BUF_ERROR;   // a few bytes that inflate to more than any design
            break;
        }
        out.append(buffer, got);
    } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

bool ZipPackFile(const QString &sourceFile, const QString &targetFile, const QString &password, int level,
                 bool isProtected)
{
    QFile in(sourceFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is read into memory, and only its file name, without the folder, is stored.
    const QByteArray package = ZipBuildPackage(in.readAll(), QFileInfo(sourceFile).fileName(), password, isProtected);
    const QByteArray stream = ZipCompressStream(package, level);
    return !stream.isEmpty() && writeWhole(targetFile, stream);
}

bool ZipUnpackFile(const QString &archive, const QString &targetDir, const QString &targetName, const QString &password)
{
    QFile in(archive);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray content;
    // The cap is the smaller of the unpacking limit and kMaxContent; at least the 4 length bytes
    // must be there.
    if (!ZipDecompressStream(in.readAll(), content, qMin(UnpackLimit::maxBytes(AppPath), kMaxContent)) || content.size() < 4)
        return false;
    const quint32 trailerSize = qFromLittleEndian<quint32>(content.constData() + content.size() - 4);
    // The trailer must fit in the bytes before the length field.
    if (trailerSize > quint32(content.size() - 4))
        return false;
    // In the example, 184 - 4 - 80 puts trailerAt at 100.
    const qsizetype trailerAt = content.size() - 4 - qsizetype(trailerSize);
    const IniFile ini = IniFile::fromBytes(content.mid(trailerAt, trailerSize));

    // A targetName given by the caller replaces the stored name and bypasses the name check below.
    QString name = targetName.isEmpty() ? ini.readString(kSection, QStringLiteral("filename"), QStringLiteral("NoName.txt"))
                                        : targetName;
    if (name.isEmpty())
        name = QStringLiteral("NoName.txt");
    // The stored name comes from the file: it names a file in the folder, nothing else.
    if (targetName.isEmpty()
        && (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")))
        return false;
    // The password is checked only when isjm is 1.
    if (ini.readInteger(kSection, QStringLiteral("isjm"), 0) == 1
        && ini.readString(kSection, QStringLiteral("password")) != password.left(kMaxPassword).trimmed())
        return false;
    bool ok = false;
    const qlonglong size = ini.readString(kSection, QStringLiteral("filesize")).toLongLong(&ok);
    // filesize must parse and be no greater than trailerAt, so the written bytes come only from
    // the content; in the example 100 is allowed.
    if (!ok || size < 0 || size > trailerAt)
        return false;
    // An empty targetDir means AppPath.
    const QString dir = targetDir.isEmpty() ? AppPath : targetDir;
    return writeWhole(QDir(dir).filePath(name), content.left(qsizetype(size)));
}
