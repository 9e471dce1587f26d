#include "platform/sheet/WorkbookPackage.h"
#include "platform/sheet/SheetError.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

// `part` empty: the workbook as a whole.
[[noreturn]] void tooLarge(const QString &path, const QString &part, qint64 maxBytes)
{
    const QString book = QFileInfo(path).fileName();
    throw SheetError(QStringLiteral("工作表太大：工作簿 %1 解压后超过 %2 MB，无法读取")
                         .arg(part.isEmpty() ? book : book + QStringLiteral(" 的 ") + part)
                         .arg(maxBytes >> 20));
}

} // namespace

WorkbookPackage::WorkbookPackage(const QString &path)
    : m_path(path), m_zip(unzOpen64(QFile::encodeName(path).constData()))
{
    if (!m_zip)
        throw SheetError(QStringLiteral("无法打开工作簿 %1").arg(path));
}

WorkbookPackage::~WorkbookPackage()
{
    unzClose(zipOf(m_zip));
}

std::unique_ptr<QIODevice> WorkbookPackage::openCurrent(const QString &part, quint64 claimed, qint64 maxBytes)
{
    if (claimed > quint64(maxBytes))
        tooLarge(m_path, part, maxBytes);
    if (unzOpenCurrentFile(zipOf(m_zip)) != UNZ_OK)
        throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(part));
    return std::make_unique<PartDevice>(zipOf(m_zip), qint64(claimed));
}

std::unique_ptr<QIODevice> WorkbookPackage::open(const QString &name)
{
    unz_file_info64 info;
    if (unzLocateFile(zipOf(m_zip), name.toUtf8().constData(), 0) != UNZ_OK
        || unzGetCurrentFileInfo64(zipOf(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return {};
    return openCurrent(name, info.uncompressed_size, MaxPartBytes);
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
    unzFile zip = zipOf(m_zip);
    // What the parts claim together is known before any of them is inflated.
    quint64 claimed = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(m_path));
        claimed += qMin<quint64>(info.uncompressed_size, quint64(maxBytes) + 1);
        if (claimed > quint64(maxBytes))
            tooLarge(m_path, {}, maxBytes);
    }
    QList<std::pair<QString, QByteArray>> out;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw SheetError(QStringLiteral("工作簿已损坏：%1").arg(m_path));
        // minizip leaves a name that fills the buffer without its terminating zero.
        const QString part = QString::fromUtf8(name, qsizetype(qMin<quint64>(info.size_filename, sizeof name)));
        const auto device = openCurrent(part, info.uncompressed_size, maxBytes);
        out.append({part, readWhole(*device, part)});
    }
    return out;
}
