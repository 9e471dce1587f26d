/*
 * Runs the XlsRead program on a workbook, collects its standard output within limits of size and
 * time, and decodes it into sheets. decode checks the stream against the layout in XlsDump.h as it
 * reads, throwing SheetError at the first thing out of place. It places each cell in a SheetRows
 * counted against the workbook's budget. The text table is kept across sheets, since the writer
 * numbers texts once for the whole workbook.
 */
#include "platform/sheet/XlsStream.h"
#include "platform/os/ProcessLimits.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/XlsDump.h"
#include "platform/text/WorkBudget.h"
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <cstring>

namespace {

const QString kDamaged = QStringLiteral("工作簿已损坏");

// No legitimate workbook comes near: the laid-out limit stops a sheet long before.
constexpr qsizetype kMaxStream = qsizetype(1) << 28;
constexpr int kTimeLimitMs = 120000;

class Cursor {
public:
    explicit Cursor(const QByteArray &bytes) : m_bytes(bytes) {}
    // Every read goes through here, so any length past the end, from a cut or malformed stream,
    // throws instead of reading beyond the bytes.
    const char *take(qsizetype n)
    {
        if (n < 0 || n > m_bytes.size() - m_at)
            throw SheetError(kDamaged);
        const char *p = m_bytes.constData() + m_at;
        m_at += n;
        return p;
    }
    quint8 u8() { return quint8(*take(1)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    double f64()
    {
        const quint64 v = qFromLittleEndian<quint64>(take(8));
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    QString text()
    {
        const quint32 n = u32();
        return QString::fromUtf8(take(qsizetype(n)), qsizetype(n));
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    // A reference, so the bytes must outlive the cursor, as they do within decode.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

QVariant cellValue(XlsKind kind, const QString &text)
{
    switch (kind) {
    case XlsDate:
        return QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    case XlsDateTime:
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case XlsTime:
        // A time alone sits on 1899-12-30, day 0 of the date serials, so its serial number is just
        // its fraction of a day.
        return QDateTime(QDate(1899, 12, 30), QTime::fromString(text, QStringLiteral("HH:mm:ss")));
    default:
        return text;
    }
}

QString statusText(quint8 status)
{
    switch (status) {
    case XlsProtected:
        return QStringLiteral("工作簿有密码保护");
    case XlsTooLarge:
        return QStringLiteral("工作表太大，无法读取");
    case XlsTooManyCells:
        return QStringLiteral("工作簿太大：各工作表声明的单元格共超过 %1 个（两个 65536 行 × 256 列的工作表），无法读取")
            .arg(XlsMaxDeclaredCells);
    default:
        return kDamaged;
    }
}

} // namespace

XlsBook XlsStream::decode(const QByteArray &stream, WorkBudget *budget)
{
    Cursor in(stream);
    if (std::memcmp(in.take(4), "QNXL", 4) != 0 || in.u8() != 1)
        throw SheetError(kDamaged);
    if (const quint8 status = in.u8(); status != XlsOk)
        throw SheetError(statusText(status));
    XlsBook book;
    // The program writes no more sheets than a workbook can hold, and each text
    // just before the first cell that shows it.
    const quint32 count = in.u32();
    // Both limits match what the writer checks before writing a count, so anything else can only
    // come from a damaged stream.
    if (count == 0 || count > 0xFFFF)
        throw SheetError(kDamaged);
    SheetRows::checkSheetCount(count);
    for (quint32 i = 0; i < count; ++i)
        book.names << in.text();
    QStringList texts;
    // The sheets of one workbook share its budget: what each holds stays held
    // until the book lets it go.
    WorkBudget own;
    WorkBudget &shared = budget ? *budget : own;
    for (quint32 i = 0; i < count; ++i) {
        const quint8 status = in.u8();
        if (status != XlsOk) {
            // A failed sheet still takes its place in sheets, sheetErrors and laidOut, so the
            // three lists stay indexed by sheet.
            book.sheets.append(QList<QVariantList>());
            book.sheetErrors << statusText(status);
            book.laidOut << 0;
            continue;
        }
        SheetRows rows(&shared);
        for (quint8 tag = in.u8(); tag != 0; tag = in.u8()) {
            if (tag == 1) {
                // The table may hold no more texts than a sheet may lay out cells.
                if (texts.size() >= SheetRows::MaxLaidOut)
                    throw SheetError(kDamaged);
                texts << in.text();
                continue;
            }
            if (tag != 2)
                throw SheetError(kDamaged);
            const quint32 row = in.u32();
            const quint16 col = in.u16();
            const auto kind = XlsKind(in.u8());
            QVariant value;
            if (kind == XlsNumber) {
                value = in.f64();
            } else {
                const quint32 t = in.u32();
                // A text kind needs a number already in the table, and kinds outside the enum are
                // rejected here rather than passed on.
                if (t >= quint32(texts.size()) || kind < XlsText || kind > XlsTime)
                    throw SheetError(kDamaged);
                value = cellValue(kind, texts.at(t));
            }
            // Rows are checked before set; columns arrive as 16-bit values.
            if (row >= quint32(SheetRows::MaxRows))
                throw SheetError(kDamaged);
            rows.set(int(row), col, value);
        }
        book.laidOut << rows.laidOut();
        book.sheets.append(rows.take());
        book.sheetErrors << QString();
    }
    // Anything left after "END!" also counts as damage.
    if (std::memcmp(in.take(4), "END!", 4) != 0 || !in.atEnd())
        throw SheetError(kDamaged);
    return book;
}

XlsBook XlsStream::read(const QString &path, WorkBudget *budget)
{
    // The program is looked for in the directory of the running executable, found through its
    // /proc link, so this form works only where /proc exists.
    const QString beside = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return read(path, beside + QStringLiteral("/XlsRead"), kTimeLimitMs, budget);
}

XlsBook XlsStream::read(const QString &path, const QString &program, int timeLimitMs, WorkBudget *budget)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments({QFileInfo(path).absoluteFilePath()});
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(30000))
        throw SheetError(QStringLiteral("无法运行读取 .xls 工作簿的程序 %1").arg(program));
    QByteArray out;
    const QDeadlineTimer deadline(timeLimitMs);
    const auto stop = [&p](const QString &why) {
        p.kill();
        p.waitForFinished(10000);
        throw SheetError(why);
    };
    while (p.state() != QProcess::NotRunning) {
        // Waits at least 1 ms and at most a second, so the output size and the deadline are
        // checked every second even when the program writes nothing.
        p.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000))));
        out += p.readAllStandardOutput();
        // Past 2^28 bytes (256 MiB) the program is killed and the workbook is reported too large.
        if (out.size() > kMaxStream)
            stop(statusText(XlsTooLarge));
        if (deadline.hasExpired())
            stop(kDamaged + QStringLiteral("（读取超时）"));
    }
    // Output written between the last read and the exit is collected here.
    out += p.readAllStandardOutput();
    // Ended by its limit on time: the workbook is more than it can read, not damaged.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == ProcessLimits::OutOfTime)
        throw SheetError(QStringLiteral("工作簿太大，读取所需的时间超出上限，无法读取"));
    // Ended by a fault: the file is what made it so.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw SheetError(kDamaged);
    return decode(out, budget);
}
