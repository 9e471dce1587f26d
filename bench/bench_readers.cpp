// The readers of outside files on the files that once broke them, and on a
// generated 10 MB order file and a 300,000-entry version list: each file read (or
// refused) in a process of its own, its CPU time (with the programs it starts) and
// the memory it adds printed beside the target of 5 s of CPU and 512 MB. Beside
// each, the floor: the same file read and everything it packs inflated, through
// libarchive, nothing interpreted. The suite only bounds these runs against
// runaways; how fast a reader is is judged here.
#include "foundation/PrintSettings.h"
#include "foundation/TextExtract.h"
#include "platform/archiver/ArchiverRun.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportDesignXml.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/WorkbookPatch.h"
#include "platform/text/Gbk.h"
#include "tests/support/Bounded.h"
#include "updater/versionlist/VersionList.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <functional>

namespace {

constexpr double TargetSeconds = 5;
constexpr double TargetMegaBytes = 512;
// Far beyond the target, so a reader that misses it still gets a figure.
constexpr int LimitSeconds = 60;
constexpr int LimitMegaBytes = 2048;

QString programDir()
{
    return qEnvironmentVariable("QN_PROGRAM_DIR") + QLatin1Char('/');
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// What the reader made of the file, printed by the process that read it.
void said(const QString &what)
{
    std::printf("    %s\n", qPrintable(what.trimmed().left(100)));
}

void readSheets(const QString &path)
{
    try {
        SheetFile book(path);
        qsizetype rows = 0;
        for (int i = 0; i < book.sheetNames().size(); ++i)
            rows += book.rows(i).size();
        said(QStringLiteral("read: %1 sheets, %2 rows").arg(book.sheetNames().size()).arg(rows));
    } catch (const SheetError &e) {
        said(QStringLiteral("refused: ") + e.message());
    }
}

// Each reader as the program calls it on a file of its kind.
using Reader = std::function<void(const QString &path)>;

const QMap<QString, Reader> &readers()
{
    static const QMap<QString, Reader> map{
        {QStringLiteral("archiver"),
         [](const QString &path) {
             QTemporaryDir target;
             ArchiverRun unpack;
             if (unpack.run(programDir() + QStringLiteral("UnZLib.DLL"), ArchiverRun::extractArguments({}, path, target.path() + '/')))
                 said(QStringLiteral("unpacked"));
             else
                 said(QStringLiteral("refused: ") + unpack.errorText());
         }},
        {QStringLiteral("ini"),
         [](const QString &path) {
             const IniFile ini = IniFile::fromBytes(readAll(path));
             said(QStringLiteral("read: %1 sections").arg(ini.sections().size()));
         }},
        {QStringLiteral("printsettings"),
         [](const QString &path) {
             const PrintSettings s = PrintSettings::read(IniFile::fromBytes(readAll(path)), QStringLiteral("订单列表"), PrintSettings::ForPrint);
             said(QStringLiteral("read: %1 columns").arg(s.columns.size()));
         }},
        {QStringLiteral("reportdesign"),
         [](const QString &path) {
             ReportDesign design;
             QString message;
             said(ReportDesignXml::read(readAll(path), design, &message) ? QStringLiteral("read") : QStringLiteral("refused: ") + message);
         }},
        {QStringLiteral("sheet-workbookpatch"),
         [](const QString &path) {
             try {
                 QTemporaryDir dir;
                 WorkbookPatch patch(path);
                 patch.set(1, 0, QStringLiteral("订单"));
                 patch.save(dir.filePath(QStringLiteral("filled.xlsx")));
                 said(QStringLiteral("filled"));
             } catch (const SheetError &e) {
                 said(QStringLiteral("refused: ") + e.message());
             }
         }},
        {QStringLiteral("sheet-xls"), readSheets},
        {QStringLiteral("sheet-xlsx"), readSheets},
        {QStringLiteral("orders"), readSheets},
        {QStringLiteral("sqlrewriter"),
         [](const QString &path) {
             try {
                 said(QStringLiteral("rewritten: %1 characters").arg(Dialect::sqlite().rewrite(QString::fromUtf8(readAll(path))).size()));
             } catch (const std::exception &e) {
                 said(QStringLiteral("refused: ") + QString::fromUtf8(e.what()));
             }
         }},
        {QStringLiteral("textextract"),
         [](const QString &path) {
             const QList<QByteArray> fields = readAll(path).split('\0');
             said(QStringLiteral("position %1").arg(TextExtract::lastPos(Gbk::toUnicode(fields.value(0)), Gbk::toUnicode(fields.value(1)))));
         }},
        {QStringLiteral("versionlist"),
         [](const QString &path) {
             // The file is the server's list; the program holds an old version.
             const IniFile local = IniFile::fromBytes("[Config]\r\nVer=V1.0\r\n");
             try {
                 said(QStringLiteral("compared: %1 files").arg(VersionList::Compare(local, IniFile::fromBytes(readAll(path))).size()));
             } catch (const VersionConversionError &e) {
                 said(QStringLiteral("refused: ") + e.chinese);
             }
         }},
    };
    return map;
}

// The floor: every byte the file holds, and every byte it packs, read once.
void floorRead(const QString &path)
{
    archive *a = archive_read_new();
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
    archive_read_support_format_raw(a);
    qint64 bytes = 0;
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) == ARCHIVE_OK) {
        archive_entry *entry = nullptr;
        char buffer[1 << 16];
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK)
            for (la_ssize_t n; (n = archive_read_data(a, buffer, sizeof buffer)) > 0;)
                bytes += n;
    }
    archive_read_free(a);
    if (bytes == 0)
        bytes = readAll(path).size();
    said(QStringLiteral("floor: %1 bytes").arg(bytes));
}

// A 10 MB order file as the platforms export it: GBK, a title row, one order a line.
QString makeOrderFile(const QString &dir)
{
    const QString path = dir + QStringLiteral("/订单10MB.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(Gbk::fromUnicode(QStringLiteral("订单编号,买家会员名,收货人姓名,联系手机,收货地址,宝贝标题,宝贝种类,单价,数量,运费,实收款,订单状态\r\n")));
    for (int i = 0; f.size() < 10 << 20; ++i)
        f.write(Gbk::fromUnicode(QStringLiteral("%1,buyer%2,张三%2,1380013%3,浙江省 杭州市 西湖区 文三路%2号,纯棉T恤 春季新款 男女同款,1,59.90,%4,8.00,%5,买家已付款\r\n")
                                     .arg(2026121500000000LL + i)
                                     .arg(i)
                                     .arg(i % 10000, 4, 10, QLatin1Char('0'))
                                     .arg(1 + i % 3)
                                     .arg(59.9 * (1 + i % 3) + 8, 0, 'f', 2)));
    return path;
}

// The server's list of an update that names 300,000 files, some twice.
QString makeVersionList(const QString &dir)
{
    QStringList lines = {"[Config]", "Ver=V3.24", "[V3.23]"};
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("WBQ\\f%1.dat=1").arg(i);
    lines << "[V3.24]";
    for (int i = 0; i < 200000; i += 2)
        lines << QStringLiteral("WBQ\\new\\f%1.dat=1").arg(i);
    const QString path = dir + QStringLiteral("/LiveUpInfo-300k.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n"))));
    return path;
}

bool measure(const QString &kind, const QString &path)
{
    const QString name = kind + QLatin1Char('/') + QFileInfo(path).fileName();
    std::printf("%s (%.1f MB)\n", qPrintable(name), double(QFileInfo(path).size()) / (1 << 20));
    std::fflush(stdout);
    const Bounded::Outcome floor = Bounded::run([&] { floorRead(path); }, LimitSeconds, LimitMegaBytes);
    const Reader &read = readers().value(kind);
    const Bounded::Outcome reader = Bounded::run([&] { read(path); }, LimitSeconds, LimitMegaBytes);
    const bool within = reader.passed() && reader.cpuSeconds <= TargetSeconds && reader.peakMegaBytes <= TargetMegaBytes;
    std::printf("    cpu %6.2f s (floor %5.2f s)  memory %6.0f MB (floor %4.0f MB)  target <= %.0f s, <= %.0f MB  %s\n",
                reader.cpuSeconds, floor.cpuSeconds, reader.peakMegaBytes, floor.peakMegaBytes, TargetSeconds, TargetMegaBytes,
                within ? "ok" : "MISSED");
    if (!reader.passed())
        std::printf("    %s\n", qPrintable(reader.why));
    std::fflush(stdout);
    return within;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QDir hostile(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile"));
    QTemporaryDir made;
    QList<QPair<QString, QString>> files;   // reader, file
    for (const QString &kind : hostile.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!readers().contains(kind))
            continue;
        for (const QFileInfo &f : QDir(hostile.filePath(kind)).entryInfoList(QDir::Files, QDir::Name))
            files.append({kind, f.filePath()});
    }
    // The xlsx files are templates too.
    for (const QFileInfo &f : QDir(hostile.filePath(QStringLiteral("sheet-xlsx"))).entryInfoList(QDir::Files, QDir::Name))
        files.append({QStringLiteral("sheet-workbookpatch"), f.filePath()});
    files.append({QStringLiteral("orders"), makeOrderFile(made.path())});
    files.append({QStringLiteral("versionlist"), makeVersionList(made.path())});

    QStringList missed;
    for (const auto &[kind, path] : files)
        if (!measure(kind, path))
            missed << kind + QLatin1Char('/') + QFileInfo(path).fileName();
    std::printf("\n%lld files, %lld within the target%s%s\n", qlonglong(files.size()), qlonglong(files.size() - missed.size()),
                missed.isEmpty() ? "" : "; missed: ", qPrintable(missed.join(QStringLiteral(", "))));
    return 0;
}
