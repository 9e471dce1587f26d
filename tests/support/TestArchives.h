#pragma once
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>
#include <archive.h>
#include <archive_entry.h>

// One entry of an archive made by a test.
struct Entry {
    QString name;
    QByteArray data;
    QString link;          // a symbolic link to this, or with `hard` a hard link
    bool hard = false;
    qint64 sparseSize = 0; // a file of this size that holds only a hole (tar only)
};
Q_DECLARE_METATYPE(Entry)

// Archives with entries our packer refuses to write (names leading out, links),
// made with the library directly. Link with qn_archivecore.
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

} // namespace TestArchives
