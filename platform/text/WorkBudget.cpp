#include "platform/text/WorkBudget.h"

namespace {

// A unit of each kind of work: its price in steps (about a nanosecond of a quiet
// machine each, measured on the readers' own work), what keeping one costs in
// memory, and how a refusal names it.
struct Price {
    qint64 steps;
    qint64 bytesHeld;
    const char16_t *name;
};

constexpr std::array<Price, WorkBudget::Kinds> Prices{{
    {2, 1, u"读写的数据"},             // Bytes: inflated and written, or parsed
    {400, 64, u"条目和元素"},          // Entries
    {20000, 64, u"文件夹"},            // Folders: a system call or two each
    {150, 32, u"路径的层级"},          // PathParts
    {5, 32, u"名称的查找"},            // Names
    {20000, 1024, u"工作表"},          // Sheets
    {300, 160, u"行"},                 // Lines: one held is a line with its key, value and index
    {20000, 0, u"写入的记录"},         // Rows: a row written and its look-ups
    {20, 32, u"单元格"},               // Cells: sizeof(QVariant)
    {10, 2, u"文字"},                  // Texts
    {3, 1, u"解压出的数据"},           // Inflated: see Packings for what a byte costs each decompressor
    {150, 2, u"路径的字符"},           // PathText: converted twice by the library, copied by the system at each call
    {2000, 64, u"压缩包中的部件"},     // PackageParts: a directory record read field by field
    {70000, 512, u"要升级的文件"},     // UpdateFiles: the updater's checks of its place, its row in the list
    {60, 4, u"图片的像素"},            // Pixels: a PNG of 5,600 x 5,600 decoded, its memory touched first: 20 to 60 ns a pixel
}};

// What each decompressor costs, in steps a byte taken in and a byte put out,
// as bench_readers measures it on zeros, words, noise, noise of 16 letters and a
// repeated random block packed by the method, on this machine while others
// build on it (bzip2 of words costs it 26 ns a byte alone, 72 then): the price a
// byte out is the dearest of the data that inflates at least twofold, the price
// a byte in what the rest (noise, which does not inflate) costs beyond it.
constexpr std::array<WorkBudget::InflationPrice, int(WorkBudget::Packing::Count)> Packings{{
    {4, 6},      // Deflate: gzip, zlib, zip's deflation
    {55, 145},   // Bzip2: repeated blocks at 142 ns a byte out, noise at 197
    {60, 25},    // Lzma: xz, lzma, lzip, zip's LZMA and xz
    {2, 2},      // Zstd
    {3, 3},      // Lz4
    {6, 8},      // Compress: LZW
    {950, 56},   // Ppmd: zip's PPMd, 760 ns a byte of noise
    {950, 145},  // Unknown: a filter nobody measured (one a program runs): the dearest
}};

} // namespace

WorkBudget::WorkBudget(const QString &file, qint64 steps, qint64 heldBytes)
    : m_steps(steps), m_heldBytes(heldBytes)
{
    setFile(file);
}

void WorkBudget::setFile(const QString &file)
{
    m_file = file;
    m_subject = file.isEmpty() ? QStringLiteral("该文件") : QStringLiteral("文件 %1 ").arg(file);
}

qint64 WorkBudget::steps(Work what)
{
    return Prices[qBound(0, int(what), int(Kinds) - 1)].steps;
}

WorkBudget::InflationPrice WorkBudget::price(Packing packing)
{
    return Packings[qBound(0, int(packing), int(Packing::Count) - 1)];
}

bool WorkBudget::spend(Work what, qint64 units)
{
    return spendSteps(what, units, units * Prices[what].steps);
}

bool WorkBudget::spendInflated(Packing packing, qint64 packed, qint64 inflated)
{
    const InflationPrice p = price(packing);
    return spendSteps(Inflated, inflated, qMax<qint64>(packed, 0) * p.perPacked + qMax<qint64>(inflated, 0) * p.perInflated);
}

bool WorkBudget::spendInflatedTime(qint64 nanoseconds, qint64 inflated)
{
    return spendSteps(Inflated, inflated, qMax<qint64>(nanoseconds, 0));
}

bool WorkBudget::spendSteps(Work what, qint64 units, qint64 steps)
{
    if (m_over != Within)
        return false;
    m_units[what] += units;
    m_costs[what] += steps;
    m_spent += steps;
    if (m_spent > m_steps) {
        // Named by the kind that cost most: that is where the file's trick lies.
        m_over = Work_;
        m_overBy = what;
        qint64 most = -1;
        for (int k = 0; k < Kinds; ++k)
            if (m_costs[k] > most) {
                most = m_costs[k];
                m_overBy = Work(k);
            }
        return false;
    }
    return true;
}

bool WorkBudget::hold(Work what, qint64 units)
{
    if (m_over != Within)
        return false;
    m_heldUnits[what] += units;
    m_held += units * Prices[what].bytesHeld;
    if (m_held > m_heldBytes) {
        m_over = Held;
        m_overBy = what;
        return false;
    }
    return true;
}

void WorkBudget::release(Work what, qint64 units)
{
    units = qMin(units, m_heldUnits[what]);
    m_heldUnits[what] -= units;
    m_held -= units * Prices[what].bytesHeld;
    // Room again for what comes next (another sheet of the workbook).
    if (m_over == Held && m_held <= m_heldBytes)
        m_over = Within;
}

void WorkBudget::restart()
{
    m_spent = 0;
    m_units.fill(0);
    m_costs.fill(0);
    if (m_over == Work_)
        m_over = Within;
}

QString WorkBudget::refusal() const
{
    const QString what = QString::fromUtf16(Prices[m_overBy].name);
    switch (m_over) {
    case Within:
        return {};
    case Work_:
        return QStringLiteral("%1读取起来工作量太大（%2超出上限），可能已损坏或是特意构造的，已拒绝读取")
            .arg(m_subject, what);
    case Held:
        return QStringLiteral("%1读取后要占用的内存超过 %2 MB（%3太多），已拒绝读取")
            .arg(m_subject)
            .arg(m_heldBytes >> 20)
            .arg(what);
    }
    return {};
}
