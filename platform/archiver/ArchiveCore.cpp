#include "platform/archiver/ArchiveCore.h"
#include "platform/archiver/UnpackJournal.h"
#include "platform/text/Gbk.h"
#include "platform/text/WorkBudget.h"
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <ctime>
#include <unistd.h>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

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

// The library says so in words of its own ("Couldn't allocate memory", "Out of
// memory"), rarely with ENOMEM.
bool lacksMemory(archive *a)
{
    return archive_errno(a) == ENOMEM || libError(a).contains(QLatin1String("memory"), Qt::CaseInsensitive);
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

QString outOfMemory()
{
    return QStringLiteral("读取压缩文件所需的内存超过 %1 MB，已拒绝解压").arg(MaxMemoryMB);
}

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Calls `f` with each part of a path ("\\" separates too, empty parts skipped)
// until it returns false; false then. No part is copied: names may be thousands
// of parts long.
template<typename F>
bool eachPart(QStringView path, F f)
{
    for (qsizetype i = 0; i < path.size();) {
        qsizetype end = i;
        while (end < path.size() && !isSeparator(path.at(end)))
            ++end;
        if (end > i && !f(path.sliced(i, end - i)))
            return false;
        i = end + 1;
    }
    return true;
}

bool isAbsolute(QStringView path)
{
    return path.isEmpty() || isSeparator(path.front()) || (path.size() >= 2 && path.at(1) == QLatin1Char(':'));
}

} // namespace

bool isSafeEntryName(const QString &name)
{
    // A drive letter, or a leading separator, is absolute.
    return !isAbsolute(name) && eachPart(name, [](QStringView part) { return part != QLatin1String(".."); });
}

bool isSafeLinkTarget(const QString &entryName, const QString &target)
{
    if (isAbsolute(target))
        return false;
    // Steps up first, then down only: a step up after a name would climb from
    // wherever that name leads once it is a link, which the text cannot tell.
    int up = 0;
    bool down = false;
    const bool ordered = eachPart(target, [&](QStringView part) {
        if (part == QLatin1String("."))
            return true;
        if (part != QLatin1String("..")) {
            down = true;
            return true;
        }
        ++up;
        return !down;
    });
    int folders = -1;
    eachPart(entryName, [&](QStringView) { return ++folders, true; });
    return ordered && up <= folders;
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

// The program runs in a UTF-8 locale: a name the archive marks as UTF-8 arrives
// as such, one without a mark as its stored bytes (GBK from Chinese Windows).
QString nameOf(const char *stored)
{
    return stored ? Gbk::fromName(QByteArray(stored)) : QString();
}

QString entryName(archive_entry *e)
{
    if (const char *stored = archive_entry_pathname(e))
        return nameOf(stored);
    return QString::fromUtf8(archive_entry_pathname_utf8(e));
}


QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// What the target folder will hold once the archive is in: the archive's entries
// so far over what is on disk. A path is resolved as the system will resolve it,
// link by link, against both, so an entry goes only where it stays in the folder:
// a link made by an earlier entry, or one already on disk, is followed, never
// taken at its word.
//
// The tree holds one node per name that an entry puts in place or the disk
// holds, so resolving a path costs one step per part however deep it goes, and
// memory grows with what the archive makes. Below a folder that nothing holds
// yet, nothing is there to look up. Every part resolved, and every name looked
// up on disk, counts against the archive's budget.
class TargetTree {
public:
    enum Kind { Missing, Folder, File, Link, Other };
    enum Result { Inside, Outside, ThroughFile, Costly };
    using Node = qsizetype;
    static constexpr Node Root = 0;

    // A node, and below it names that nothing holds yet.
    struct Place {
        Node node = Root;
        QStringList missing;
    };

    TargetTree(const QString &root, WorkBudget &budget) : m_root(root), m_budget(budget)
    {
        m_nodes.push_back({Root, {}, Folder, true, 0});
    }

    // `path` relative to `from`; a link in its last part is followed only when
    // asked. `at` gets where it lands, every link on the way replaced by where it leads.
    Result resolve(QStringView path, bool followLast, Place *at) { return resolve(path, followLast, at, Place()); }
    Result resolve(QStringView path, bool followLast, Place *at, const Place &from)
    {
        std::vector<QStringView> pending;   // next part last, views into `path` and `targets`
        std::list<QString> targets;         // the texts of the links followed
        const auto push = [&pending](QStringView parts) {
            const auto first = pending.size();
            eachPart(parts, [&](QStringView part) { return pending.push_back(part), true; });
            std::reverse(pending.begin() + qsizetype(first), pending.end());
        };
        push(path);
        Place place = from;
        int links = 0;
        while (!pending.empty()) {
            const QStringView part = pending.back();
            pending.pop_back();
            if (!m_budget.spend(WorkBudget::PathParts))
                return Costly;
            if (part == QLatin1String("."))
                continue;
            if (part == QLatin1String("..")) {
                if (!place.missing.isEmpty())
                    place.missing.removeLast();
                else if (place.node == Root)
                    return Outside;
                else
                    place.node = m_nodes[place.node].parent;
                continue;
            }
            const Node child = place.missing.isEmpty() ? lookUp(place.node, part.toString()) : -1;
            if (child < 0) {
                place.missing << part.toString();
                continue;
            }
            const Kind kind = m_nodes[child].kind;
            const bool last = pending.empty();
            if (kind == Link && (!last || followLast)) {
                if (++links > 40)
                    return Outside;   // a loop, or a chain nobody means
                const QString &target = targets.emplace_back(m_links.value(child));
                if (!target.isEmpty() && isSeparator(target.front())) {
                    // Absolute: only a target within the folder stays in it.
                    QString clean = QDir::cleanPath(QString(target).replace(QLatin1Char('\\'), QLatin1Char('/')));
                    if (clean != m_root && !clean.startsWith(m_root + QLatin1Char('/')))
                        return Outside;
                    place = Place();
                    push(targets.emplace_back(clean.mid(m_root.size())));
                } else {
                    push(target);
                }
                continue;
            }
            if (!last && (kind == File || kind == Other))
                return ThroughFile;
            place.node = child;
        }
        *at = place;
        return Inside;
    }

    Kind kindOf(const Place &place) const { return place.missing.isEmpty() ? m_nodes[place.node].kind : Missing; }
    Node parentNode(Node node) const { return node == Root ? Root : m_nodes[node].parent; }

    // The folder a place stands in.
    Place parentOf(Place place) const
    {
        if (!place.missing.isEmpty())
            place.missing.removeLast();
        else if (place.node != Root)
            place.node = m_nodes[place.node].parent;
        return place;
    }

    // Relative to the root, "/" separated. The folder asked for last is kept:
    // the entries of one folder come one after another.
    QString path(const Place &place)
    {
        if (place.node != m_pathNode) {
            QStringList parts;
            for (Node n = place.node; n != Root; n = m_nodes[n].parent)
                parts.prepend(m_nodes[n].name);
            m_pathNode = place.node;
            m_pathText = parts.join(QLatin1Char('/'));
        }
        if (place.missing.isEmpty())
            return m_pathText;
        const QString below = place.missing.join(QLatin1Char('/'));
        return m_pathText.isEmpty() ? below : m_pathText + QLatin1Char('/') + below;
    }

    // Puts an entry in place, with the folders on the way that it makes.
    Node set(const Place &place, Kind kind, const QString &linkTarget = {})
    {
        Node node = place.node;
        for (qsizetype i = 0; i < place.missing.size(); ++i) {
            const bool last = i == place.missing.size() - 1;
            node = add(node, place.missing.at(i), last ? kind : Folder, false);
            m_foldersMade += !last || kind == Folder;
        }
        if (place.missing.isEmpty() && node != Root)
            m_nodes[node].kind = kind;
        if (kind == Link)
            m_links.insert(node, linkTarget);
        else
            m_links.remove(node);
        return node;
    }

    // Folders the entries make that are not on disk.
    qint64 foldersMade() const { return m_foldersMade; }

private:
    struct NodeData {
        Node parent;
        QString name;
        Kind kind;
        bool onDisk;   // a folder on disk: what it holds is looked up there
        int depth;
    };

    Node add(Node parent, const QString &name, Kind kind, bool onDisk)
    {
        const Node child = Node(m_nodes.size());
        m_nodes.push_back({parent, name, kind, onDisk, m_nodes[parent].depth + 1});
        m_children.insert({parent, name}, child);
        return child;
    }

    // The node of a name in a folder, from the disk the first time; -1 when nothing holds it.
    Node lookUp(Node parent, const QString &name)
    {
        if (const auto it = m_children.constFind({parent, name}); it != m_children.cend())
            return *it;
        if (!m_nodes[parent].onDisk)
            return -1;
        m_budget.spend(WorkBudget::Folders);
        const QString onDisk = m_root + QLatin1Char('/') + path({parent, {name}});
        const QFileInfo fi(onDisk);
        Kind kind = Missing;
        if (fi.isSymLink()) {
            // As the system reads it (QFileInfo would make it absolute); a target
            // that cannot be read counts as one leading out.
            char buffer[4096];
            const QByteArray encoded = QFile::encodeName(onDisk);
            const ssize_t n = ::readlink(encoded.constData(), buffer, sizeof buffer);
            kind = Link;
            const Node link = add(parent, name, kind, false);
            m_links.insert(link, n < 0 || n == sizeof buffer ? QStringLiteral("/") : QFile::decodeName(QByteArray(buffer, int(n))));
            return link;
        }
        if (fi.exists())
            kind = fi.isDir() ? Folder : fi.isFile() ? File : Other;
        // Names the disk does not hold are not kept: an archive may ask for many.
        return kind == Missing ? -1 : add(parent, name, kind, kind == Folder);
    }

    QString m_root;
    WorkBudget &m_budget;
    Node m_pathNode = Root;          // the folder path() gave last, and its path
    QString m_pathText;
    std::vector<NodeData> m_nodes;   // the root first
    QHash<std::pair<Node, QString>, Node> m_children;
    QHash<Node, QString> m_links;     // link nodes: their targets
    qint64 m_foldersMade = 0;
};

// One entry as it will be put in place, in archive order. Files are unpacked to a
// numbered scratch file first and moved in at the end.
struct Step {
    enum Kind { Folder, File, Link, Skip } kind = Skip;
    QString name;        // as the archive names it, cut as messages show it
    QString physical;    // where it goes, relative to the target, links resolved
    QString linkTarget;  // Link
    int copyOf = -1;     // File: a hard link, the step whose file it copies
    qint64 size = 0;     // File: what its header claims (a copy: its source's)
    int newFolders = 0;  // the last folders of its path that it makes (itself too, a Folder)
    bool executable = false;
};

// Every entry and every folder the entries make takes a block of the disk; an
// archive of nothing but empty files, links or folders would otherwise count as empty.
constexpr qint64 kBlockBytes = 4096;

struct Plan {
    QList<Step> steps;        // one per entry, in archive order
    qint64 declared = 0;      // sizes the entries claim
    qint64 foldersMade = 0;   // folders they make that are not on disk
    qint64 skipped = 0;       // data inflated that nothing is made of
    // What lands on disk.
    qint64 needed() const { return declared + (qint64(steps.size()) + foldersMade) * kBlockBytes; }
    // What the archive unpacks to, landed or not: what the limits hold it to.
    qint64 unpacked() const { return needed() + skipped; }
};

// A name as messages show it: a name may be thousands of characters long.
QString shown(const QString &name)
{
    constexpr int Shown = 60;
    return name.size() <= Shown ? name : name.left(Shown) + QStringLiteral("…");
}

QString outside(const QString &name)
{
    return QStringLiteral("压缩文件中的 %1 指向目标文件夹之外，已拒绝解压").arg(shown(name));
}

QString linkOutside(const QString &name)
{
    return QStringLiteral("压缩文件中的链接 %1 指向目标文件夹之外，已拒绝解压").arg(shown(name));
}

QString tooMany()
{
    return QStringLiteral("压缩文件含有超过 %1 个条目（文件、文件夹和链接），已拒绝解压").arg(MaxEntries);
}

QString tooLarge(qint64 bytes, qint64 maxBytes)
{
    return QStringLiteral("压缩文件解压后超过 %1 MB（上限 %2 MB，见 Setting.INI 的 MaxUnpackMB），已拒绝解压")
        .arg(megabytes(bytes), megabytes(maxBytes));
}

// How much an archive may unpack to: the shop's limit, and past the floor no
// more than MaxRatio times the archive's own size.
struct Limits {
    qint64 maxBytes;
    qint64 archiveBytes;

    QString refusal(qint64 bytes) const
    {
        if (bytes > maxBytes)
            return tooLarge(bytes, maxBytes);
        if (bytes > qint64(RatioFloorMB) << 20 && bytes / MaxRatio > archiveBytes)
            return QStringLiteral("压缩文件解压后超过 %1 MB，是其本身大小的 %2 倍（解压后超过 %3 MB 时上限为 %4 倍），已拒绝解压")
                .arg(megabytes(bytes))
                .arg(bytes / qMax<qint64>(archiveBytes, 1))
                .arg(RatioFloorMB)
                .arg(MaxRatio);
        return {};
    }
};

// No file system takes a longer path (PATH_MAX, its closing zero included), nor
// more folders than such a path can hold. A place in the target must fit with
// the target's own path before it.
constexpr int MaxPath = 4095;

bool fitsFileSystem(const QString &name, qsizetype before = 0)
{
    // Counted, not converted: a UTF-16 unit is at most three bytes.
    qsizetype bytes = before;
    for (const QChar c : name) {
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        if (bytes > MaxPath)
            return false;
    }
    return true;
}

QString tooLong(const QString &name)
{
    return QStringLiteral("压缩文件中的名称太长（%1），超出文件系统的限制，已拒绝解压").arg(shown(name));
}

QString passwordOrDamage(const QString &name, archive *a)
{
    const QString why = libError(a);
    if (why.contains(QLatin1String("passphrase"), Qt::CaseInsensitive) || why.contains(QLatin1String("password"), Qt::CaseInsensitive)
        || why.contains(QLatin1String("Encrypted"), Qt::CaseInsensitive) || why.contains(QLatin1String("Decryption"), Qt::CaseInsensitive))
        return QStringLiteral("密码错误，无法解压 %1").arg(shown(name));
    return QStringLiteral("压缩文件已损坏，无法解压 %1（%2）").arg(shown(name), why);
}

// How a filter of libarchive's inflates. The filters that run a program of
// their own (lzop, grzip, lrzip) and those nobody measured are priced as the dearest.
WorkBudget::Packing filterPacking(int code)
{
    using P = WorkBudget::Packing;
    switch (code) {
    case ARCHIVE_FILTER_GZIP: return P::Deflate;
    case ARCHIVE_FILTER_BZIP2: return P::Bzip2;
    case ARCHIVE_FILTER_XZ:
    case ARCHIVE_FILTER_LZMA:
    case ARCHIVE_FILTER_LZIP: return P::Lzma;
    case ARCHIVE_FILTER_ZSTD: return P::Zstd;
    case ARCHIVE_FILTER_LZ4: return P::Lz4;
    case ARCHIVE_FILTER_COMPRESS: return P::Compress;
    default: return P::Unknown;
    }
}

// How the format inflates the current entry's data itself, if it does and
// names how: a zip names each entry's method in the format's name ("ZIP 2.0
// (bzip2)").
std::optional<WorkBudget::Packing> zipPacking(archive *a)
{
    using P = WorkBudget::Packing;
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP)
        return std::nullopt;
    const QByteArray name = QByteArray(archive_format_name(a)).toLower();
    const qsizetype open = name.lastIndexOf('(');
    const QByteArray method = open < 0 ? QByteArray() : name.mid(open + 1);
    if (method.startsWith("uncompressed") || method.startsWith("stored"))
        return std::nullopt;
    if (method.startsWith("deflat"))
        return P::Deflate;
    if (method.startsWith("bzip"))
        return P::Bzip2;
    if (method.startsWith("lzma") || method.startsWith("xz"))
        return P::Lzma;
    if (method.startsWith("zstd"))
        return P::Zstd;
    if (method.startsWith("ppmd"))
        return P::Ppmd;
    return P::Unknown;
}

qint64 threadNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What reading an archive inflates, counted whether it is written or skipped,
// each decompressor at its own price. Skipping an entry's data inflates it all
// the same wherever the archive is compressed as one stream (.tar.gz, .tar.bz2,
// one packed inside another) or solid (7z, RAR): an entry nothing is made of
// costs what a written one does. Only a zip or a plain tar seeks past it. What
// the decompressing filters put out is counted as it comes, headers too. 7z and
// RAR say nothing of the method of what they hold, and one of theirs (PPMd)
// costs a microsecond a byte of noise: what reading them takes is timed, as is
// a zip entry whose method is hidden (encrypted, it says only "aes").
class Inflation {
public:
    Inflation(archive *a, WorkBudget &budget) : m_a(a), m_budget(budget) {}

    // archive_read_next_header and archive_read_data_block, timed for a format
    // that keeps its methods to itself.
    int nextHeader(archive_entry **entry)
    {
        return timedCall([&] { return archive_read_next_header(m_a, entry); });
    }
    int readBlock(const void **block, size_t *size, la_int64_t *offset)
    {
        return timedCall([&] { return archive_read_data_block(m_a, block, size, offset); });
    }

    // What the filters put out since last asked counts, each filter's from what
    // the one below it gave it, with the time a timed format took; false past the budget.
    bool counted()
    {
        const int filters = archive_filter_count(m_a);
        if (m_out.size() != size_t(filters)) {
            m_out.assign(size_t(filters), 0);
            m_in.assign(size_t(filters), 0);
        }
        // Filter 0 is the one the format reads from; the last reads the file.
        for (int i = filters - 2; i >= 0; --i) {
            const qint64 out = archive_filter_bytes(m_a, i);
            const qint64 in = archive_filter_bytes(m_a, i + 1);
            const qint64 more = out - m_out[size_t(i)];
            const qint64 taken = in - m_in[size_t(i)];
            m_out[size_t(i)] = out;
            m_in[size_t(i)] = in;
            if ((more > 0 || taken > 0) && !m_budget.spendInflated(filterPacking(archive_filter_code(m_a, i)), taken, more))
                return false;
        }
        return chargeTime(0);
    }

    // A block of `size` bytes of the current entry's data, which the format
    // inflated itself when it packs entries on its own: counted at its method's
    // price, with what the format took from below meanwhile, or as timed; false
    // past the budget.
    bool countedBlock(qint64 size)
    {
        const qint64 read = archive_filter_bytes(m_a, 0);
        const qint64 taken = read - m_read;
        m_read = read;
        if (timed())
            return chargeTime(size);
        const std::optional<WorkBudget::Packing> packing = zipPacking(m_a);
        return !packing || m_budget.spendInflated(*packing, taken, size);
    }

    bool seeksPast() const
    {
        const int format = archive_format(m_a) & ARCHIVE_FORMAT_BASE_MASK;
        return archive_filter_count(m_a) == 1 && (format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_TAR);
    }

    // Past the current entry's data: read through a block at a time and counted
    // where it cannot be seeked past, each block told to `more`, whose refusal
    // ends it. Empty, or why not.
    QString skip(const QString &name, const std::function<QString(qint64 bytes)> &more = {})
    {
        if (seeksPast()) {
            archive_read_data_skip(m_a);
            m_read = archive_filter_bytes(m_a, 0);
            return counted() ? QString() : m_budget.refusal();
        }
        const void *block;
        size_t size;
        la_int64_t offset;
        int rc;
        while ((rc = readBlock(&block, &size, &offset)) == ARCHIVE_OK) {
            if (!counted() || !countedBlock(qint64(size)))
                return m_budget.refusal();
            if (more)
                if (const QString why = more(qint64(size)); !why.isEmpty())
                    return why;
        }
        return rc == ARCHIVE_EOF ? QString() : passwordOrDamage(name, m_a);
    }

private:
    // What names no method of its own: 7z, RAR, and a zip entry whose method is
    // hidden (an encrypted one says only "aes") or one nobody measured.
    bool timed() const
    {
        const int format = archive_format(m_a) & ARCHIVE_FORMAT_BASE_MASK;
        return format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR || format == ARCHIVE_FORMAT_RAR_V5
               || zipPacking(m_a) == WorkBudget::Packing::Unknown;
    }
    template <class Call>
    int timedCall(Call call)
    {
        const qint64 start = threadNanoseconds();
        const int rc = call();
        m_time += threadNanoseconds() - start;
        return rc;
    }
    // Counts the time taken since last counted when it is a timed format's;
    // what a priced one took is priced already.
    bool chargeTime(qint64 inflated)
    {
        const qint64 time = m_time;
        m_time = 0;
        if (!timed() || (time == 0 && inflated == 0))
            return true;
        return m_budget.spendInflatedTime(time, inflated);
    }

    archive *m_a;
    WorkBudget &m_budget;
    std::vector<qint64> m_out;     // per filter: what it had put out when last counted
    std::vector<qint64> m_in;      // and what it had taken in
    qint64 m_read = 0;             // what the format had taken from the filters
    qint64 m_time = 0;             // what a timed format took, not yet counted
};

// First pass: every entry placed in the tree, nothing written. Whatever would go,
// link or be copied outside the target refuses the whole archive, and so does
// one that would unpack to more than its limits allow, as soon as it is known:
// before the library decompresses an entry only to skip it.
QString plan(const QString &archiveName, const QString &password, const QString &root, const Limits &limits,
            WorkBudget &budget, Plan &out)
{
    QString error;
    Reader r = openReader(archiveName, password, error);
    if (!r)
        return error;
    TargetTree tree(root, budget);
    Inflation inflation(r.get(), budget);
    QHash<TargetTree::Node, int> fileStep;   // where a file goes -> the step that writes it there
    QList<std::pair<int, TargetTree::Place>> links;   // link steps, with the folder each stands in
    // Where a link's target or an entry lands when resolving it went wrong.
    const auto wrong = [&](TargetTree::Result where, const QString &name, bool link) {
        if (where == TargetTree::Costly)
            return budget.refusal();
        if (where == TargetTree::ThroughFile && !link)
            return QStringLiteral("压缩文件中的 %1 要放在一个文件里面，压缩文件已损坏").arg(shown(name));
        return link ? linkOutside(name) : outside(name);
    };
    // Archives list a folder's entries one after another: the folder the last
    // entry went to is resolved once for all of them, however deep it lies. A
    // link put in place may change where a name leads: then it is resolved afresh.
    struct Folder {
        QString name;   // as the entries spell it, without its last separator
        TargetTree::Node node = -1;
    } last;
    archive_entry *e;
    int rc;
    while ((rc = inflation.nextHeader(&e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        if (out.steps.size() >= MaxEntries)
            return tooMany();
        if (!budget.spend(WorkBudget::Entries) || !inflation.counted())
            return budget.refusal();
        const QString name = entryName(e);
        // Nothing to name it by in a message, nor a place to put it.
        if (name.isEmpty())
            return QStringLiteral("压缩文件中第 %1 个条目没有名称，压缩文件已损坏，已拒绝解压").arg(out.steps.size() + 1);
        // Past the entry's data. Data nothing is made of is unpacked all the same
        // where it cannot be seeked past: its declared size counts against the
        // limits before the library reads through it, and what it holds as it comes.
        const auto pastData = [&](bool written) {
            if (written || inflation.seeksPast())
                return inflation.skip(name);
            if (archive_entry_size_is_set(e))
                if (const QString why = limits.refusal(out.unpacked() + qMax<qint64>(archive_entry_size(e), 0)); !why.isEmpty())
                    return why;
            return inflation.skip(name, [&](qint64 bytes) {
                out.skipped += bytes;
                return limits.refusal(out.unpacked());
            });
        };
        const char *symlink = archive_entry_symlink(e);
        const char *hardlink = archive_entry_hardlink(e);
        const QString linkText = symlink ? nameOf(symlink) : hardlink ? nameOf(hardlink) : QString();
        if (!fitsFileSystem(name))
            return tooLong(name);
        if (!fitsFileSystem(linkText))
            return tooLong(linkText);
        if (!budget.spend(WorkBudget::Texts, name.size() + linkText.size()))
            return budget.refusal();
        if (!isSafeEntryName(name))
            return outside(name);
        Step step;
        step.name = shown(name);
        const mode_t type = archive_entry_filetype(e);
        bool hasPart = false;
        eachPart(name, [&](QStringView part) { return !(hasPart = part != QLatin1String(".")); });
        if (!hasPart || (type != AE_IFDIR && type != AE_IFREG && !symlink && !hardlink)) {
            out.steps.append(step);   // the folder itself, devices and pipes: nothing to do
            if (const QString e = limits.refusal(out.unpacked()); !e.isEmpty())
                return e;
            if (const QString why = pastData(false); !why.isEmpty())
                return why;
            continue;
        }
        const bool folder = type == AE_IFDIR && !symlink && !hardlink;
        QStringView trimmed(name);
        while (!trimmed.isEmpty() && isSeparator(trimmed.back()))
            trimmed.chop(1);
        qsizetype cut = trimmed.size();
        while (cut > 0 && !isSeparator(trimmed.at(cut - 1)))
            --cut;
        const QStringView folderName = trimmed.first(qMax<qsizetype>(cut - 1, 0));
        const QStringView own = trimmed.sliced(cut);
        TargetTree::Place at;
        TargetTree::Result where;
        if (last.node >= 0 && folderName == last.name && own != QLatin1String("..") && own != QLatin1String("."))
            where = tree.resolve(own, folder, &at, {last.node, {}});
        else
            where = tree.resolve(name, folder, &at);
        if (where != TargetTree::Inside)
            return wrong(where, name, false);
        step.physical = tree.path(at);
        if (!fitsFileSystem(step.physical, root.size() + 1))
            return tooLong(name);
        // Placing it walks every folder of its path once more, and hands the
        // whole path to the system at each call.
        if (!budget.spend(WorkBudget::PathParts, step.physical.count(QLatin1Char('/')) + 1)
            || !budget.spend(WorkBudget::PathText, root.size() + 1 + step.physical.size() + linkText.size()))
            return budget.refusal();
        step.newFolders = int(at.missing.size()) - (folder || at.missing.isEmpty() ? 0 : 1);
        const TargetTree::Kind there = tree.kindOf(at);
        TargetTree::Node node;
        if (folder) {
            if (there != TargetTree::Missing && there != TargetTree::Folder)
                return QStringLiteral("无法创建文件夹 %1：已有同名的文件").arg(shown(name));
            step.kind = Step::Folder;
            node = tree.set(at, TargetTree::Folder);
        } else {
            if (there == TargetTree::Folder)
                return QStringLiteral("无法覆盖文件夹 %1").arg(shown(name));
            if (there != TargetTree::Missing)
                fileStep.remove(at.node);
            if (symlink) {
                step.kind = Step::Link;
                step.linkTarget = linkText;
                if (!isSafeLinkTarget(name, step.linkTarget))
                    return linkOutside(name);
                TargetTree::Place ignored;
                if (const auto where = tree.resolve(step.linkTarget, true, &ignored, tree.parentOf(at)); where != TargetTree::Inside)
                    return wrong(where, name, true);
                links.append({int(out.steps.size()), tree.parentOf(at)});
                node = tree.set(at, TargetTree::Link, step.linkTarget);
            } else if (hardlink) {
                // A hard link copies a file of this archive, never one already on disk,
                // and the copy counts as what it writes.
                TargetTree::Place source;
                if (!isSafeEntryName(linkText))
                    return linkOutside(name);
                if (const auto where = tree.resolve(linkText, true, &source); where != TargetTree::Inside)
                    return wrong(where, name, true);
                if (!source.missing.isEmpty() || !fileStep.contains(source.node))
                    return linkOutside(name);
                step.kind = Step::File;
                step.copyOf = fileStep.value(source.node);
                step.executable = out.steps.at(step.copyOf).executable;
                step.size = out.steps.at(step.copyOf).size;
                node = tree.set(at, TargetTree::File);
                fileStep.insert(node, int(out.steps.size()));
            } else {
                step.kind = Step::File;
                step.executable = archive_entry_perm(e) & 0100;
                if (archive_entry_size_is_set(e))
                    step.size = qMax<qint64>(archive_entry_size(e), 0);
                node = tree.set(at, TargetTree::File);
                fileStep.insert(node, int(out.steps.size()));
            }
            out.declared += step.size;
        }
        // The next entry of the same folder starts where this one went.
        if (symlink || there == TargetTree::Link) {
            last = {};
        } else if (folder) {
            last = {trimmed.toString(), node};
        } else {
            last = {folderName.toString(), tree.parentNode(node)};
        }
        const bool written = step.kind == Step::File && step.copyOf < 0;
        out.steps.append(step);
        out.foldersMade = tree.foldersMade();
        if (const QString e = limits.refusal(out.unpacked()); !e.isEmpty())
            return e;
        if (budget.exceeded())
            return budget.refusal();
        // A folder's or a link's data is not written: a GNU dump folder carries its list of names.
        if (const QString why = pastData(written); !why.isEmpty())
            return why;
    }
    if (rc != ARCHIVE_EOF)
        return lacksMemory(r.get()) ? outOfMemory() : QStringLiteral("压缩文件已损坏：%1").arg(libError(r.get()));
    // A link that led inside when it was made must still do so now that every entry
    // is in place.
    for (const auto &[index, folder] : std::as_const(links)) {
        const Step &step = out.steps.at(index);
        TargetTree::Place ignored;
        if (const auto where = tree.resolve(step.linkTarget, true, &ignored, folder); where != TargetTree::Inside)
            return wrong(where, step.name, true);
    }
    // Every folder made is a call to the system, made once.
    if (!budget.spend(WorkBudget::Folders, out.foldersMade))
        return budget.refusal();
    return {};
}


// Second pass: the files' contents into numbered scratch files.
QString unpackFiles(const QString &archiveName, const QString &password, const Plan &plan, const QString &scratch,
                    const Limits &limits, WorkBudget &budget, Meter &meter)
{
    QString error;
    Reader r = openReader(archiveName, password, error);
    if (!r)
        return error;
    Inflation inflation(r.get(), budget);
    // What lands counts beside what the plan counted of the rest: data skipped, a block for each entry and folder.
    const qint64 rest = plan.unpacked() - plan.declared;
    qint64 landed = 0;
    archive_entry *e;
    int rc;
    int index = 0;
    while ((rc = inflation.nextHeader(&e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        if (!inflation.counted())
            return budget.refusal();
        if (index >= plan.steps.size())
            return QStringLiteral("压缩文件已损坏：两次读到的内容不同");
        const Step &step = plan.steps.at(index);
        const QString path = scratch + QLatin1Char('/') + QString::number(index);
        ++index;
        if (step.kind != Step::File) {
            if (const QString why = inflation.skip(step.name); !why.isEmpty())
                return why;
            continue;
        }
        if (step.copyOf >= 0) {
            // A copy writes as much as its source did.
            const QString source = scratch + QLatin1Char('/') + QString::number(step.copyOf);
            const qint64 size = QFileInfo(source).size();
            if (const QString e = limits.refusal(rest + landed + size); !e.isEmpty())
                return e;
            if (!budget.spend(WorkBudget::Bytes, size))
                return budget.refusal();
            if (!QFile::copy(source, path))
                return QStringLiteral("无法写入文件 %1").arg(shown(step.name));
            landed += size;
            meter.add(size);
            if (const QString why = inflation.skip(step.name); !why.isEmpty())
                return why;
            continue;
        }
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("无法写入文件 %1：%2").arg(shown(step.name), out.errorString());
        const void *block;
        size_t size;
        la_int64_t offset;
        int dr;
        qint64 end = 0;   // how far the file reaches
        while ((dr = inflation.readBlock(&block, &size, &offset)) == ARCHIVE_OK) {
            // Sizes in the headers may lie, and a sparse map may place a block far
            // out: the hole before it lands as much as the block itself (a copy or
            // a backup of the folder writes it whole), and counts as written.
            if (offset < 0 || offset > (qint64(1) << 60))
                return QStringLiteral("压缩文件已损坏，无法解压 %1").arg(shown(step.name));
            const qint64 grows = qMax<qint64>(offset + qint64(size) - end, 0);
            if (const QString e = limits.refusal(rest + landed + grows); !e.isEmpty())
                return e;
            if (!budget.spend(WorkBudget::Bytes, qMax(qint64(size), grows)) || !inflation.counted()
                || !inflation.countedBlock(qint64(size)))
                return budget.refusal();
            if (out.pos() != offset && !out.seek(offset))
                return QStringLiteral("无法写入文件 %1").arg(shown(step.name));
            if (out.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
                return QStringLiteral("无法写入文件 %1：%2").arg(shown(step.name), out.errorString());
            landed += grows;
            end += grows;
            meter.add(qint64(size));
        }
        if (dr != ARCHIVE_EOF)
            return passwordOrDamage(step.name, r.get());
    }
    if (rc != ARCHIVE_EOF)
        return QStringLiteral("压缩文件已损坏：%1").arg(libError(r.get()));
    return {};
}

// Puts the steps in place, each written down first, so that a failure half way
// takes everything back out and leaves the target as it was, and a run killed
// half way is taken back from its journal.
class Placer {
public:
    Placer(const QString &root, const QString &scratch, UnpackJournal &journal)
        : m_root(root), m_scratch(scratch), m_journal(journal)
    {
    }
    ~Placer()
    {
        if (!m_committed)
            UnpackJournal::undo(m_done);
    }

    QString place(const Plan &plan)
    {
        for (int i = 0; i < plan.steps.size(); ++i) {
            const Step &step = plan.steps.at(i);
            if (step.kind == Step::Skip)
                continue;
            const QStringList path = step.physical.split(QLatin1Char('/'));
            const QString dest = m_root + QLatin1Char('/') + step.physical;
            // Only the folders the plan found missing are made; the others are there
            // already, and none is looked at again.
            const qsizetype folders = step.kind == Step::Folder ? path.size() : path.size() - 1;
            for (qsizetype j = folders - step.newFolders; j < folders; ++j) {
                const QString at = m_root + QLatin1Char('/') + path.mid(0, j + 1).join(QLatin1Char('/'));
                if (!did({UnpackJournal::Done::Folder, at, {}}) || !QDir().mkdir(at))
                    return QStringLiteral("无法创建文件夹 %1").arg(shown(step.name));
            }
            if (step.kind == Step::Folder)
                continue;
            if (!setAside(dest))
                return QStringLiteral("无法覆盖文件 %1").arg(shown(step.name));
            if (!did({UnpackJournal::Done::Made, dest, {}}))
                return QStringLiteral("无法写入文件 %1").arg(shown(step.name));
            if (step.kind == Step::Link) {
                if (!QFile::link(step.linkTarget, dest))
                    return QStringLiteral("无法创建链接 %1").arg(shown(step.name));
            } else {
                if (!QFile::rename(m_scratch + QLatin1Char('/') + QString::number(i), dest))
                    return QStringLiteral("无法写入文件 %1").arg(shown(step.name));
                if (step.executable)
                    QFile(dest).setPermissions(QFile(dest).permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                               | QFileDevice::ExeOther);
            }
        }
        return {};
    }
    bool commit()
    {
        m_committed = m_journal.commit();
        return m_committed;
    }

private:
    // Written down before it is done.
    bool did(const UnpackJournal::Done &done)
    {
        m_done.append(done);
        return m_journal.note(done);
    }

    // A file or link already there goes to the scratch folder until the end.
    bool setAside(const QString &dest)
    {
        const QFileInfo fi(dest);
        if (!fi.exists() && !fi.isSymLink())
            return true;
        if (fi.isDir() && !fi.isSymLink())
            return false;
        const QString aside = m_scratch + QStringLiteral("/old") + QString::number(m_done.size());
        return did({UnpackJournal::Done::SetAside, dest, aside}) && QFile::rename(dest, aside);
    }

    QString m_root;
    QString m_scratch;
    UnpackJournal &m_journal;
    QList<UnpackJournal::Done> m_done;
    bool m_committed = false;
};

} // namespace

QString unpack(const QString &archiveName, const QString &targetDir, const QString &password, qint64 maxBytes,
               const Progress &progress, const Hooks &hooks)
{
    if (!QFileInfo(archiveName).isFile())
        return QStringLiteral("找不到压缩文件：%1").arg(archiveName);
    const QString absolute = QDir::cleanPath(QDir(targetDir).absolutePath());
    if (!QDir().mkpath(absolute))
        return QStringLiteral("无法创建文件夹 %1").arg(absolute);
    // Links are resolved against the folder as the system names it.
    const QString root = QFileInfo(absolute).canonicalFilePath();
    WorkBudget own(QFileInfo(archiveName).fileName());
    WorkBudget &budget = hooks.budget ? *hooks.budget : own;
    if (budget.file().isEmpty())
        budget.setFile(QFileInfo(archiveName).fileName());
    const Limits limits{maxBytes, QFileInfo(archiveName).size()};
    Plan steps;
    if (const QString e = plan(archiveName, password, root, limits, budget, steps); !e.isEmpty())
        return e;
    const QStorageInfo disk(root);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && steps.needed() > disk.bytesAvailable())
        return QStringLiteral("磁盘空间不足：解压需要 %1 MB，%2 只剩 %3 MB")
            .arg(megabytes(steps.needed()), disk.rootPath(), megabytes(disk.bytesAvailable()));

    QTemporaryDir scratch(root + QLatin1Char('/') + UnpackJournal::scratchPattern());
    if (!scratch.isValid())
        return QStringLiteral("无法写入文件夹 %1").arg(root);
    UnpackJournal journal(scratch.path());
    if (!journal.isOpen())
        return QStringLiteral("无法写入文件夹 %1").arg(root);
    if (hooks.scratchMade)
        hooks.scratchMade(scratch.path());
    // What runs killed half way into this folder left behind goes first.
    UnpackJournal::takeBackLeftovers(root, scratch.path());
    Meter meter(steps.declared, progress);
    if (const QString e = unpackFiles(archiveName, password, steps, scratch.path(), limits, budget, meter); !e.isEmpty())
        return e;
    Placer placer(root, scratch.path(), journal);
    if (const QString e = placer.place(steps); !e.isEmpty())
        return e;
    if (!placer.commit())
        return QStringLiteral("无法写入文件夹 %1").arg(root);
    meter.finish();
    return {};
}

} // namespace ArchiveCore
