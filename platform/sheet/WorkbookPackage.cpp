#include "platform/sheet/WorkbookPackage.h"
#include "platform/sheet/SheetError.h"
#include "platform/text/WorkBudget.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unzip.h>

namespace {

// The part minizip has open, inflated as it is read, no further than it claims.
class PartDevice : public QIODevice {
public:
    PartDevice(unzFile zip, qint64 size) : m_zip(zip), m_left(size) { QIODevice::open(QIODevice::ReadOnly); }
    ~PartDevice() override { unzCloseCurrentFile(m_zip); }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }
    qint64 left() const { return m_left; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_left <= 0 || m_failed)
            return -1;
        if (maxSize <= 0)
            return 0;
        const int got = unzReadCurrentFile(m_zip, data, unsigned(std::min({maxSize, m_left, qint64(1) << 20})));
        if (got <= 0) {
            // Ending before its size is damage as well.
            m_failed = true;
            return -1;
        }
        m_left -= got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_left;
    bool m_failed = false;
};

unzFile zipOf(void *zip) { return static_cast<unzFile>(zip); }

// The file as minizip reads it, through a buffer of our own: it seeks to every
// directory record and local header it reads, and through the C library each
// seek costs a system call and a fresh read. Seeks here only move a position;
// records that stand together are read from one buffer.
class BufferedFile {
public:
    static BufferedFile *open(const QString &path)
    {
        auto f = std::make_unique<BufferedFile>();
        f->m_file.setFileName(path);
        return f->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.release() : nullptr;
    }
    quint64 read(char *out, quint64 size)
    {
        quint64 done = 0;
        while (done < size) {
            if (m_pos < m_at || m_pos >= m_at + quint64(m_buffer.size())) {
                if (!m_file.seek(qint64(m_pos)))
                    break;
                m_buffer.resize(Block);
                const qint64 got = m_file.read(m_buffer.data(), Block);
                m_buffer.resize(qMax<qint64>(got, 0));
                m_at = m_pos;
                if (got <= 0)
                    break;
            }
            const quint64 n = qMin(size - done, m_at + quint64(m_buffer.size()) - m_pos);
            std::memcpy(out + done, m_buffer.constData() + (m_pos - m_at), size_t(n));
            done += n;
            m_pos += n;
        }
        return done;
    }
    bool seek(quint64 offset, int origin)
    {
        const quint64 base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m_pos : quint64(m_file.size());
        if (offset > quint64(std::numeric_limits<qint64>::max()) - base)
            return false;
        m_pos = base + offset;
        return true;
    }
    quint64 pos() const { return m_pos; }

    static zlib_filefunc64_def functions()
    {
        zlib_filefunc64_def f{};
        f.zopen64_file = [](voidpf, const void *path, int mode) -> voidpf {
            return (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ
                ? BufferedFile::open(*static_cast<const QString *>(path))
                : nullptr;
        };
        f.zread_file = [](voidpf, voidpf s, void *buf, uLong size) -> uLong {
            return uLong(static_cast<BufferedFile *>(s)->read(static_cast<char *>(buf), size));
        };
        f.zwrite_file = [](voidpf, voidpf, const void *, uLong) -> uLong { return 0; };
        f.ztell64_file = [](voidpf, voidpf s) -> ZPOS64_T { return static_cast<BufferedFile *>(s)->pos(); };
        f.zseek64_file = [](voidpf, voidpf s, ZPOS64_T offset, int origin) -> long {
            return static_cast<BufferedFile *>(s)->seek(offset, origin) ? 0 : -1;
        };
        f.zclose_file = [](voidpf, voidpf s) -> int {
            delete static_cast<BufferedFile *>(s);
            return 0;
        };
        f.zerror_file = [](voidpf, voidpf) -> int { return 0; };
        return f;
    }

private:
    static constexpr qint64 Block = 4096;
    QFile m_file;
    QByteArray m_buffer;
    quint64 m_at = 0;    // where the buffer starts in the file
    quint64 m_pos = 0;
};

unzFile openZip(const QString &path)
{
    zlib_filefunc64_def functions = BufferedFile::functions();
    return unzOpen2_64(&path, &functions);
}

// `part` empty: the workbook as a whole.
[[noreturn]] void tooLarge(const QString &path, const QString &part, qint64 maxBytes)
{
    const QString book = QFileInfo(path).fileName();
    throw SheetError(QStringLiteral("工作表太大：工作簿 %1 解压后超过 %2 MB，无法读取")
                         .arg(part.isEmpty() ? book : book + QStringLiteral(" 的 ") + part)
                         .arg(maxBytes >> 20));
}

} // namespace

WorkbookPackage::WorkbookPackage(const QString &path, WorkBudget *budget)
    : m_path(path), m_zip(openZip(path)),
      m_ownBudget(budget ? nullptr : std::make_unique<WorkBudget>(QFileInfo(path).fileName())),
      m_budget(budget ? budget : m_ownBudget.get())
{
    if (!m_zip)
        throw SheetError(QStringLiteral("无法打开工作簿 %1").arg(path));
    unzFile zip = zipOf(m_zip);
    try {
        for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
            spendOnParts(1);
            char name[1024];
            unz_file_info64 info;
            unz64_file_pos at;
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
                || unzGetFilePos64(zip, &at) != UNZ_OK)
                throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(path));
            // minizip leaves a name that fills the buffer without its terminating zero.
            const QByteArray key(name, qsizetype(qMin<quint64>(info.size_filename, sizeof name)));
            // The first record of a name is the one found by it.
            if (!m_first.contains(key))
                m_first.insert(key, m_records.size());
            m_records.append({key, at.pos_in_zip_directory, at.num_of_file, info.uncompressed_size});
        }
    } catch (...) {
        unzClose(zip);   // no destructor runs for what a constructor throws
        throw;
    }
}

WorkbookPackage::~WorkbookPackage()
{
    unzClose(zipOf(m_zip));
}

// A directory record walked is a unit: its fields read and checked.
void WorkbookPackage::spendOnParts(qint64 units)
{
    if (!m_budget->spend(WorkBudget::PackageParts, units))
        throw SheetError(m_budget->refusal());
}

std::unique_ptr<QIODevice> WorkbookPackage::openRecord(qsizetype index, qint64 maxBytes)
{
    const Record &r = m_records.at(index);
    const QString part = QString::fromUtf8(r.name);
    if (r.size > quint64(maxBytes))
        tooLarge(m_path, part, maxBytes);
    spendOnParts(PartUnits);
    unz64_file_pos at{r.pos, r.number};
    if (unzGoToFilePos64(zipOf(m_zip), &at) != UNZ_OK || unzOpenCurrentFile(zipOf(m_zip)) != UNZ_OK)
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(part));
    return std::make_unique<PartDevice>(zipOf(m_zip), qint64(r.size));
}

std::unique_ptr<QIODevice> WorkbookPackage::open(const QString &name)
{
    const auto it = m_first.constFind(name.toUtf8());
    return it == m_first.cend() ? nullptr : openRecord(*it, MaxPartBytes);
}

namespace {

// Read into a buffer of the size the part claims, which it may not pass: grown
// as it came, a large part would be copied again and again.
QByteArray readWhole(QIODevice &part, const QString &name)
{
    auto &device = static_cast<PartDevice &>(part);
    QByteArray out(device.left(), Qt::Uninitialized);
    qsizetype got = 0;
    for (qint64 n; got < out.size() && (n = device.read(out.data() + got, out.size() - got)) > 0;)
        got += qsizetype(n);
    if (device.failed() || got < out.size())
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(name));
    return out.isNull() ? QByteArray("") : out;
}

} // namespace

QByteArray WorkbookPackage::read(const QString &name)
{
    const auto part = open(name);
    return part ? readWhole(*part, name) : QByteArray();
}

QList<std::pair<QString, QByteArray>> WorkbookPackage::readAll(qint64 maxBytes)
{
    // What the parts claim together is known before any of them is inflated.
    quint64 claimed = 0;
    for (const Record &r : std::as_const(m_records)) {
        claimed += qMin<quint64>(r.size, quint64(maxBytes) + 1);
        if (claimed > quint64(maxBytes))
            tooLarge(m_path, {}, maxBytes);
    }
    QList<std::pair<QString, QByteArray>> out;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const QString part = QString::fromUtf8(m_records.at(i).name);
        out.append({part, readWhole(*openRecord(i, maxBytes), part)});
    }
    return out;
}
