#include "platform/archiver/ArchiveCore.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace ArchiveCore {

namespace {

constexpr qint64 kBlock = 256 * 1024;

struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadCloser>;
using Writer = std::unique_ptr<archive, WriteCloser>;

QString libError(archive *a)
{
    const char *e = archive_error_string(a);
    return e ? QString::fromUtf8(e) : QString();
}

// Reports each new whole percent once.
class Meter {
public:
    Meter(qint64 total, const Progress &progress) : m_total(total), m_progress(progress) {}
    void add(qint64 bytes)
    {
        m_done += bytes;
        report(m_total > 0 ? int(m_done * 100 / m_total) : 0);
    }
    void finish() { report(100); }

private:
    void report(int percent)
    {
        percent = qBound(0, percent, 100);
        if (percent == m_last || !m_progress)
            return;
        m_last = percent;
        m_progress(percent);
    }
    qint64 m_total;
    qint64 m_done = 0;
    int m_last = -1;
    Progress m_progress;
};

struct Source {
    QString path;    // on disk
    QString name;    // in the archive, "/" separated
    bool folder;
};

QString collect(const QStringList &sources, QList<Source> &out, qint64 &total)
{
    for (const QString &s : sources) {
        const QFileInfo fi(s);
        if (!fi.exists())
            return QStringLiteral("找不到文件：%1").arg(s);
        const QString base = fi.fileName().isEmpty() ? QDir(s).dirName() : fi.fileName();
        if (!fi.isDir()) {
            out.append({fi.absoluteFilePath(), base, false});
            total += fi.size();
            continue;
        }
        out.append({fi.absoluteFilePath(), base, true});
        const QDir root(fi.absoluteFilePath());
        QDirIterator it(fi.absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QList<Source> inner;
        while (it.hasNext()) {
            it.next();
            const QFileInfo child = it.fileInfo();
            if (child.isSymLink())
                continue;   // a template folder holds no links worth carrying along
            inner.append({child.absoluteFilePath(), base + QLatin1Char('/') + root.relativeFilePath(child.absoluteFilePath()),
                          child.isDir()});
            if (!child.isDir())
                total += child.size();
        }
        std::sort(inner.begin(), inner.end(), [](const Source &a, const Source &b) { return a.name < b.name; });
        out += inner;
    }
    return {};
}

void setOption(archive *a, const char *option)
{
    // An option this libarchive lacks only costs compression, never data.
    archive_write_set_options(a, option);
}

} // namespace

bool isSafeEntryName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':'))
        return false;   // a drive letter
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !parts.contains(QStringLiteral(".."));
}

bool isSafeLinkTarget(const QString &entryName, const QString &target)
{
    QString t = target;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.isEmpty() || t.startsWith(QLatin1Char('/')) || (t.size() >= 2 && t.at(1) == QLatin1Char(':')))
        return false;
    QString e = entryName;
    e.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Depth of the folder holding the link, then walk the target from there.
    int depth = e.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() - 1;
    for (const QString &part : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        depth += part == QLatin1String("..") ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

QString pack(const QString &archiveName, const QStringList &sources, const QString &password, int level,
             const Progress &progress)
{
    QList<Source> entries;
    qint64 total = 0;
    if (const QString e = collect(sources, entries, total); !e.isEmpty())
        return e;

    // Written beside the target and renamed at the end: a failed run never
    // leaves a half archive under the name asked for.
    const QString partName = archiveName + QStringLiteral(".part");
    QFile::remove(partName);
    Writer w(archive_write_new());
    archive_write_set_format_zip(w.get());
    setOption(w.get(), "zip:hdrcharset=UTF-8");
    if (level <= 0) {
        setOption(w.get(), "zip:compression=store");
    } else {
        static const char *const levels[] = {"zip:compression-level=1", "zip:compression-level=3",
                                             "zip:compression-level=6", "zip:compression-level=8",
                                             "zip:compression-level=9"};
        setOption(w.get(), levels[qBound(1, level, 5) - 1]);
    }
    if (!password.isEmpty()) {
        if (archive_write_set_options(w.get(), "zip:encryption=aes256") != ARCHIVE_OK
            || archive_write_set_passphrase(w.get(), password.toUtf8().constData()) != ARCHIVE_OK)
            return QStringLiteral("无法加密压缩文件：%1").arg(libError(w.get()));
    }
    if (archive_write_open_filename(w.get(), QFile::encodeName(partName).constData()) != ARCHIVE_OK)
        return QStringLiteral("无法创建压缩文件 %1：%2").arg(archiveName, libError(w.get()));

    Meter meter(total, progress);
    QString error;
    QByteArray buffer;
    for (const Source &s : std::as_const(entries)) {
        const QFileInfo fi(s.path);
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), (s.folder ? s.name + QLatin1Char('/') : s.name).toUtf8().constData());
        archive_entry_set_filetype(entry.get(), s.folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), s.folder ? 0755 : (fi.isExecutable() ? 0755 : 0644));
        archive_entry_set_mtime(entry.get(), fi.lastModified().toSecsSinceEpoch(), 0);
        archive_entry_set_size(entry.get(), s.folder ? 0 : fi.size());
        if (archive_write_header(w.get(), entry.get()) != ARCHIVE_OK) {
            error = QStringLiteral("写入压缩文件出错：%1").arg(libError(w.get()));
            break;
        }
        if (s.folder)
            continue;
        QFile in(s.path);
        if (!in.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("无法读取文件 %1：%2").arg(s.path, in.errorString());
            break;
        }
        while (!in.atEnd()) {
            buffer = in.read(kBlock);
            if (buffer.isEmpty() && in.error() != QFile::NoError) {
                error = QStringLiteral("无法读取文件 %1：%2").arg(s.path, in.errorString());
                break;
            }
            if (archive_write_data(w.get(), buffer.constData(), size_t(buffer.size())) < 0) {
                error = QStringLiteral("写入压缩文件出错：%1").arg(libError(w.get()));
                break;
            }
            meter.add(buffer.size());
        }
        if (!error.isEmpty())
            break;
    }
    if (error.isEmpty() && archive_write_close(w.get()) != ARCHIVE_OK)
        error = QStringLiteral("写入压缩文件出错：%1").arg(libError(w.get()));
    w.reset();
    if (error.isEmpty()) {
        QFile::remove(archiveName);
        if (!QFile::rename(partName, archiveName))
            error = QStringLiteral("无法创建压缩文件 %1").arg(archiveName);
    }
    if (!error.isEmpty()) {
        QFile::remove(partName);
        return error;
    }
    meter.finish();
    return {};
}

namespace {

Reader openReader(const QString &archiveName, const QString &password, QString &error)
{
    Reader r(archive_read_new());
    archive_read_support_filter_all(r.get());
    archive_read_support_format_zip(r.get());
    archive_read_support_format_7zip(r.get());
    archive_read_support_format_tar(r.get());
    archive_read_support_format_rar(r.get());
    archive_read_support_format_rar5(r.get());
    if (!password.isEmpty())
        archive_read_add_passphrase(r.get(), password.toUtf8().constData());
    if (archive_read_open_filename(r.get(), QFile::encodeName(archiveName).constData(), 64 * 1024) != ARCHIVE_OK) {
        error = QStringLiteral("无法打开压缩文件 %1：%2").arg(archiveName, libError(r.get()));
        return {};
    }
    return r;
}

QString entryName(archive_entry *e)
{
    if (const char *u = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(u);
    return QString::fromLocal8Bit(archive_entry_pathname(e));
}

QString cleanName(QString n)
{
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(n);
}

// First pass: every name and link checked, sizes summed, nothing written.
QString inspect(const QString &archiveName, const QString &password, qint64 &total)
{
    QString error;
    Reader r = openReader(archiveName, password, error);
    if (!r)
        return error;
    archive_entry *e;
    int rc;
    while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const QString name = entryName(e);
        if (!isSafeEntryName(name))
            return QStringLiteral("压缩文件中的 %1 指向目标文件夹之外，已拒绝解压").arg(name);
        const char *link = archive_entry_symlink(e);
        if (link && !isSafeLinkTarget(name, QString::fromUtf8(link)))
            return QStringLiteral("压缩文件中的链接 %1 指向目标文件夹之外，已拒绝解压").arg(name);
        const char *hard = archive_entry_hardlink(e);
        if (hard && !isSafeEntryName(QString::fromUtf8(hard)))
            return QStringLiteral("压缩文件中的链接 %1 指向目标文件夹之外，已拒绝解压").arg(name);
        if (archive_entry_size_is_set(e))
            total += archive_entry_size(e);
        archive_read_data_skip(r.get());
    }
    if (rc != ARCHIVE_EOF)
        return QStringLiteral("压缩文件已损坏：%1").arg(libError(r.get()));
    return {};
}

QString moveInto(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir src(from);
    QStringList files;
    while (it.hasNext()) {
        it.next();
        const QString rel = src.relativeFilePath(it.filePath());
        const QFileInfo fi = it.fileInfo();
        if (fi.isDir() && !fi.isSymLink()) {
            if (!QDir().mkpath(to + QLatin1Char('/') + rel))
                return QStringLiteral("无法创建文件夹 %1").arg(to + QLatin1Char('/') + rel);
        } else {
            files << rel;
        }
    }
    for (const QString &rel : std::as_const(files)) {
        const QString dest = to + QLatin1Char('/') + rel;
        const QFileInfo existing(dest);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isDir() && !existing.isSymLink())
                return QStringLiteral("无法覆盖文件夹 %1").arg(dest);
            if (!QFile::remove(dest))
                return QStringLiteral("无法覆盖文件 %1").arg(dest);
        }
        if (!QFile::rename(from + QLatin1Char('/') + rel, dest))
            return QStringLiteral("无法写入文件 %1").arg(dest);
    }
    return {};
}

} // namespace

QString unpack(const QString &archiveName, const QString &targetDir, const QString &password, const Progress &progress)
{
    if (!QFileInfo(archiveName).isFile())
        return QStringLiteral("找不到压缩文件：%1").arg(archiveName);
    qint64 total = 0;
    if (const QString e = inspect(archiveName, password, total); !e.isEmpty())
        return e;
    const QString target = QDir::cleanPath(QDir(targetDir).absolutePath());
    if (!QDir().mkpath(target))
        return QStringLiteral("无法创建文件夹 %1").arg(target);
    QTemporaryDir staging(target + QStringLiteral("/.unzlib-XXXXXX"));
    if (!staging.isValid())
        return QStringLiteral("无法写入文件夹 %1").arg(target);

    QString error;
    Reader r = openReader(archiveName, password, error);
    if (!r)
        return error;
    Meter meter(total, progress);
    archive_entry *e;
    int rc;
    while ((rc = archive_read_next_header(r.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const QString name = cleanName(entryName(e));
        if (name == QLatin1String("."))
            continue;
        const QString path = staging.path() + QLatin1Char('/') + name;
        const mode_t type = archive_entry_filetype(e);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(path))
                return QStringLiteral("无法创建文件夹 %1").arg(name);
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        if (const char *link = archive_entry_symlink(e)) {
            if (!QFile::link(QString::fromUtf8(link), path))
                return QStringLiteral("无法创建链接 %1").arg(name);
            continue;
        }
        if (const char *hard = archive_entry_hardlink(e)) {
            if (!QFile::copy(staging.path() + QLatin1Char('/') + cleanName(QString::fromUtf8(hard)), path))
                return QStringLiteral("无法写入文件 %1").arg(name);
            continue;
        }
        if (type != AE_IFREG)
            continue;   // devices and pipes have no place in a program folder
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("无法写入文件 %1：%2").arg(name, out.errorString());
        const void *block;
        size_t size;
        la_int64_t offset;
        int dr;
        while ((dr = archive_read_data_block(r.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (out.pos() != offset && !out.seek(offset))
                return QStringLiteral("无法写入文件 %1").arg(name);
            if (out.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
                return QStringLiteral("无法写入文件 %1：%2").arg(name, out.errorString());
            meter.add(qint64(size));
        }
        if (dr != ARCHIVE_EOF) {
            const QString why = libError(r.get());
            if (why.contains(QLatin1String("passphrase"), Qt::CaseInsensitive)
                || why.contains(QLatin1String("password"), Qt::CaseInsensitive)
                || why.contains(QLatin1String("Encrypted"), Qt::CaseInsensitive)
                || why.contains(QLatin1String("Decryption"), Qt::CaseInsensitive))
                return QStringLiteral("密码错误，无法解压 %1（%2）").arg(name, why);
            return QStringLiteral("压缩文件已损坏，无法解压 %1（%2）").arg(name, why);
        }
        out.close();
        const int perm = archive_entry_perm(e);
        if (perm & 0100)
            out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    if (rc != ARCHIVE_EOF)
        return QStringLiteral("压缩文件已损坏：%1").arg(libError(r.get()));
    r.reset();
    if (const QString m = moveInto(staging.path(), target); !m.isEmpty())
        return m;
    meter.finish();
    return {};
}

} // namespace ArchiveCore
