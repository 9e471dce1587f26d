#pragma once
#include "tests/support/MadeFiles.h"
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <cstring>

// One entry of an archive made by a test.
struct Entry {
    QString name;
    QByteArray data;
    QString link;          // a symbolic link to this, or with `hard` a hard link
    bool hard = false;
    qint64 sparseSize = 0; // a file of this size that holds only a hole (tar only)
};
Q_DECLARE_METATYPE(Entry)

// Archives with entries our packer refuses to write (names leading out, links,
// gigabytes of nothing), made with the library directly. Link with qn_archivecore.
namespace TestArchives {

enum class Format { Tar, Zip };

inline void write(const QString &path, const QList<Entry> &entries, Format format = Format::Tar)
{
    archive *a = archive_write_new();
    if (format == Format::Zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    QCOMPARE(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Entry &x : entries) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, x.name.toUtf8().constData());
        archive_entry_set_perm(e, 0644);
        if (x.hard) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, x.link.toUtf8().constData());
        } else if (!x.link.isEmpty()) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, x.link.toUtf8().constData());
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, x.sparseSize ? x.sparseSize : x.data.size());
            if (x.sparseSize)
                archive_entry_sparse_add_entry(e, x.sparseSize - 1, 1);
        }
        QCOMPARE(archive_write_header(a, e), ARCHIVE_OK);
        if (x.sparseSize)
            archive_write_data(a, "x", 1);
        else if (!x.hard && x.link.isEmpty())
            archive_write_data(a, x.data.constData(), size_t(x.data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// The header of one tar entry as the library writes it (a pax header where the
// size needs one), without its data. A `typeflag` of its own (a GNU dump folder
// is 'D') is written over the library's, with the checksum made again.
inline QByteArray tarHeader(const QByteArray &name, qint64 size, unsigned type = AE_IFREG, char typeflag = 0)
{
    QByteArray out;
    archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_per_block(a, 512);
    const auto keep = [](archive *, void *to, const void *buffer, size_t n) -> la_ssize_t {
        static_cast<QByteArray *>(to)->append(static_cast<const char *>(buffer), qsizetype(n));
        return la_ssize_t(n);
    };
    archive_write_open(a, &out, nullptr, keep, nullptr);
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, name.constData());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, size);
    archive_write_header(a, e);
    archive_entry_free(e);
    // Closed, it would write the data the header promises.
    archive_write_fail(a);
    archive_write_free(a);
    if (typeflag && out.size() >= 512) {
        char *h = out.data() + out.size() - 512;
        h[156] = typeflag;
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i)
            sum += static_cast<unsigned char>(h[i]);
        std::snprintf(h + 148, 8, "%06o", sum);
    }
    return out;
}

// `data` as the one entry "data" of an archive of `format` ("raw", "zip",
// "7zip") through `filter` (ARCHIVE_FILTER_NONE: none), with the library's
// `options`.
inline QByteArray packed(const QByteArray &data, const char *format, int filter, const char *options)
{
    QByteArray out(2 * data.size() + (1 << 20), '\0');   // noise grows under LZW
    size_t used = 0;
    archive *a = archive_write_new();
    archive_write_set_format_by_name(a, format);
    if (filter != ARCHIVE_FILTER_NONE)
        archive_write_add_filter(a, filter);
    archive_write_set_options(a, options);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname(e, "data");
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, data.size());
    archive_write_header(a, e);
    archive_write_data(a, data.constData(), size_t(data.size()));
    archive_write_close(a);
    archive_write_free(a);
    archive_entry_free(e);
    out.truncate(qsizetype(used));
    return out;
}

// `data` compressed by one of the library's filters (ARCHIVE_FILTER_GZIP,
// ARCHIVE_FILTER_BZIP2) as one member; members may follow one another.
inline QByteArray compressed(const QByteArray &data, int filter)
{
    return packed(data, "raw", filter, "gzip:compression-level=9");
}

// `entries` entries named `name`, each of `bytes` zeros (a multiple of 64 MB),
// compressed by `filter`. Made in a moment whatever their size: a member of 64 MB
// of zeros, packed as tightly as the filter goes, is written again and again.
inline void zeros(const QString &path, const QByteArray &name, int entries, qint64 bytes, int filter = ARCHIVE_FILTER_GZIP,
                  char typeflag = 0)
{
    constexpr qint64 piece = qint64(64) << 20;
    const QByteArray zeros = compressed(QByteArray(piece, '\0'), filter);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i < entries; ++i) {
        f.write(compressed(tarHeader(name, bytes, AE_IFREG, typeflag), filter));
        for (qint64 written = 0; written < bytes; written += piece)
            f.write(zeros);
    }
    f.write(compressed(QByteArray(1024, '\0'), filter));   // the end of the archive
}

// Text of `bytes` bytes: five words of ten letters in an order of their own,
// no blank between them, as the file that showed it was made. bzip2 packs it
// into a thirty-seventh and inflates it at its slowest a byte (about 70 ns,
// twenty times what gzip of zeros costs).
inline QByteArray words(qint64 bytes)
{
    static const char *vocabulary[] = {"bqgbcnnchc", "kemubcrdls", "rnbsdhuusb", "ssmbhbrejn", "tlaqwpzexo"};
    QByteArray out;
    out.reserve(bytes + 10);
    quint32 state = 12345;
    while (out.size() < bytes) {
        state = state * 1103515245u + 12345u;
        out += vocabulary[(state >> 16) % 5];
    }
    out.truncate(bytes);
    return out;
}

// A .tar.bz2 of one file "words.txt" of `pieces` pieces of `piece` bytes of
// words, each piece a bzip2 stream of its own, as the streams of a parallel
// packer follow one another.
inline void bzip2Words(const QString &path, int pieces, qint64 piece)
{
    const QByteArray text = compressed(words(piece), ARCHIVE_FILTER_BZIP2);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(compressed(tarHeader("words.txt", qint64(pieces) * piece), ARCHIVE_FILTER_BZIP2));
    for (int i = 0; i < pieces; ++i)
        f.write(text);
    f.write(compressed(QByteArray(1024, '\0'), ARCHIVE_FILTER_BZIP2));   // the end of the archive
}

// A zip of `entries` files "wN.txt", each `bytes` bytes of words packed with
// zip's method 12 (bzip2), which our packer never writes.
inline void zipOfBzip2Words(const QString &path, int entries, qint64 bytes)
{
    using MadeFiles::Zip::put;
    const QByteArray text = words(bytes);
    const QByteArray packed = compressed(text, ARCHIVE_FILTER_BZIP2);
    const quint32 crc = MadeFiles::Zip::crc32(text);
    // From "version needed" to the length of the extra field: the same in both headers.
    const auto common = [&](QByteArray &out, const QByteArray &name) {
        put<quint16>(out, 46);   // needed: bzip2
        put<quint16>(out, 0);    // flags
        put<quint16>(out, 12);   // method: bzip2
        put<quint32>(out, 0);    // time and date
        put<quint32>(out, crc);
        put<quint32>(out, quint32(packed.size()));
        put<quint32>(out, quint32(text.size()));
        put<quint16>(out, quint16(name.size()));
        put<quint16>(out, 0);    // extra
    };
    QByteArray out, central;
    for (int i = 0; i < entries; ++i) {
        const QByteArray name = "w" + QByteArray::number(i) + ".txt";
        const quint32 at = quint32(out.size());
        put<quint32>(out, 0x04034b50);
        common(out, name);
        out += name + packed;
        put<quint32>(central, 0x02014b50);
        put<quint16>(central, 46);   // made by
        common(central, name);
        put<quint16>(central, 0);    // comment
        put<quint16>(central, 0);    // disk
        put<quint16>(central, 0);    // internal attributes
        put<quint32>(central, 0);    // external attributes
        put<quint32>(central, at);
        central += name;
    }
    const quint32 directory = quint32(out.size());
    out += central;
    put<quint32>(out, 0x06054b50);
    put<quint32>(out, 0);   // disks
    put<quint16>(out, quint16(entries));
    put<quint16>(out, quint16(entries));
    put<quint32>(out, quint32(central.size()));
    put<quint32>(out, directory);
    put<quint16>(out, 0);
    MadeFiles::write(path, out);
}

// `files` empty files in one folder `depth` folders deep, every folder and file
// named with about `length` characters: paths of about 4,000 bytes, each a
// little within what a file system takes, as a .tar.gz.
inline void longPaths(const QString &path, int files = 19'999, int depth = 15, int length = 250)
{
    QByteArray folder;
    for (int i = 0; i < depth; ++i)
        folder += QByteArray(length, char('a' + i % 26)) + '/';
    archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    archive_entry *e = archive_entry_new();
    for (int i = 0; i < files; ++i) {
        archive_entry_clear(e);
        archive_entry_set_pathname(e, (folder + QByteArray::number(i).rightJustified(6, '0') + QByteArray(length - 60, 'f')).constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, 0);
        archive_write_header(a, e);
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace TestArchives
