// The readers of outside files on the files that once broke them, and on
// generated ones: a 10 MB order file, a 300,000-entry version list, and the
// tricks that cost work their size does not show (an INI of five million "="
// lines or of 900,000 sections, archives of deep folders and of links through
// thousands of "./", a report design of stacked namespace declarations, a seller
// page of one order with tens of thousands of item lines) and valid files at the
// readers' stated limits. Each file is read (or refused) in a process of its own,
// its CPU time (with the programs it starts) and the memory it adds printed
// beside the target of 5 s of CPU and 512 MB. Beside each, the floor: the same
// file read and everything it packs inflated, through libarchive, nothing
// interpreted. The suite only bounds these runs against runaways; how fast a
// reader is is judged here. `bench_readers NAME...` measures only the files
// whose names hold one of the names.
#include "foundation/DataModule.h"
#include "foundation/DatabaseMaintenance.h"
#include "foundation/PrintSettings.h"
#include "foundation/TextExtract.h"
#include "orders/rules/CJRuleStore.h"
#include "platform/db/SqliteFile.h"
#include "platform/report/Pictures.h"
#include "platform/archiver/ArchiverRun.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportDesignXml.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/WorkbookPatch.h"
#include "orders/collect/CollectData.h"
#include "tests/orders/CollectFixture.h"
#include "platform/text/Gbk.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeDatabases.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestArchives.h"
#include "updater/versionlist/VersionList.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The item-list rule of the seller site: an order at each TBODY, a line at each item row.
void addSellerRule()
{
    using namespace CollectFixture;
    const int rule = addRule({{"Name", "已卖出的宝贝"}, {"URL", "itemlist.htm"}, {"CycSign1", "<TBODY class=rec>"},
                              {"CycSign", "<TR class=item>"}});
    addField(rule, "OrderNO", {{"Begin1", "订单号："}, {"End1", "</TD>"}});
    addField(rule, "TaobaoName", {{"Begin1", "买家："}, {"End1", "</TD>"}});
    addField(rule, "ProductName", {{"Begin1", "<TD class=t>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    addField(rule, "Price", {{"Begin1", "<TD class=p>"}, {"End1", "</TD>"}, {"isCyc", 1}});
    addField(rule, "Qty", {{"Begin1", "<TD class=q>"}, {"End1", "</TD>"}, {"isCyc", 1}});
}

// A seller page (its address, then its HTML, in UTF-8) collected into a fresh
// program folder as the order window collects it; without `collect`, the folder
// made and the page read only.
void collectSellerPage(const QString &path, bool collect = true)
{
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("no program folder");
    addSellerRule();
    if (!collect) {
        said(QStringLiteral("floor: %1 characters").arg(QString::fromUtf8(readAll(path)).size()));
        return;
    }
    try {
        TCollect engine;
        engine.Setup(&DM->AdoCJDetail, QString::fromUtf8(readAll(path)), QString(), false, false, true);
        engine.Run();
        said(QStringLiteral("collected: %1 lines").arg(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt()));
    } catch (const std::exception &e) {
        said(QStringLiteral("refused: ") + QString::fromUtf8(e.what()));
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
        {QStringLiteral("recordset"),
         [](const QString &path) {
             // A rule export, imported as 采集规则设计's 设计导入 does into a fresh program folder.
             ProgramFolder folder;
             if (!folder.connect())
                 qFatal("no program folder");
             Archivers::installInto(AppPath);
             QString error;
             said(CJRuleStore(DM->ADOConnection1).importArchive(path, DesignArchivePassword(), &error)
                      ? QStringLiteral("imported: %1 rules").arg(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM CJRule")).toInt())
                      : QStringLiteral("refused: ") + error);
         }},
        {QStringLiteral("restore"),
         [](const QString &path) {
             // The check 数据库还原 makes of a backup before it takes it.
             const QString e = SqliteFile::checkApart(path);
             said(e.isEmpty() ? QStringLiteral("sound") : QStringLiteral("refused: ") + e);
         }},
        {QStringLiteral("ini"),
         [](const QString &path) {
             const IniFile ini = IniFile::fromBytes(readAll(path));
             said(ini.refusal().isEmpty() ? QStringLiteral("read: %1 sections").arg(ini.sections().size())
                                          : QStringLiteral("refused: ") + ini.refusal());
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
        {QStringLiteral("sheet-csv"), readSheets},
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
        {QStringLiteral("sellerpage"), [](const QString &path) { collectSellerPage(path); }},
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

QString write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// An archive of the given entries (name, contents or a link's target, whether a link).
struct Made {
    QByteArray name, data;
    bool link = false;
};
QString writeArchive(const QString &path, const QList<Made> &entries, bool zip = false)
{
    archive *a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
    }
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("cannot write %s", qPrintable(path));
    archive_entry *e = archive_entry_new();
    for (const Made &m : entries) {
        archive_entry_clear(e);
        archive_entry_set_pathname(e, m.name.constData());
        archive_entry_set_perm(e, 0644);
        if (m.link) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.data.constData());
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, m.data.size());
        }
        archive_write_header(a, e);
        if (!m.link)
            archive_write_data(a, m.data.constData(), size_t(m.data.size()));
    }
    archive_entry_free(e);
    archive_write_close(a);
    archive_write_free(a);
    return path;
}

// A workbook of one sheet, the sheet part and the shared strings as given.
QString writeWorkbook(const QString &path, const QByteArray &sheet, const QByteArray &sharedStrings = {})
{
    QList<Made> parts{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", sharedStrings});
    return writeArchive(path, parts, true);
}

QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + rows + "</sheetData></worksheet>";
}

// The generated files, each with the reader that takes it.
QList<QPair<QString, QString>> makeFiles(const QString &dir)
{
    QList<QPair<QString, QString>> out;
    const auto add = [&](const char *kind, const QString &path) { out.append({QString::fromLatin1(kind), path}); };
    add("orders", makeOrderFile(dir));
    add("versionlist", makeVersionList(dir));

    // Settings and version lists: 10 MB of lines holding only "=", 900,000 sections, 800,000 keys.
    const QString equals = write(dir + QStringLiteral("/equals-5m.ini"), QByteArray("=\n").repeated(5'000'000));
    add("ini", equals);
    add("versionlist", equals);
    QByteArray sections, keys = "[a]\n";
    for (int i = 0; i < 900'000; ++i)
        sections += "[s" + QByteArray::number(i) + "]\n";
    for (int i = 0; i < 800'000; ++i)
        keys += "k" + QByteArray::number(i) + "=\n";
    add("ini", write(dir + QStringLiteral("/sections-900k.ini"), sections));
    add("ini", write(dir + QStringLiteral("/keys-800k.ini"), keys));
    add("versionlist", write(dir + QStringLiteral("/sections-900k.txt"), "[Config]\nVer=V3.1\n" + sections));

    // Archives: 19,999 files in one folder 1,900 levels deep; 19,997 links each through 2,000 "./".
    QList<Made> deep;
    const QByteArray folder = QByteArray("a/").repeated(1900);
    for (int i = 0; i < 19'999; ++i)
        deep.append({folder + "f" + QByteArray::number(i), {}});
    add("archiver", writeArchive(dir + QStringLiteral("/deep-1900.tar.gz"), deep));
    QList<Made> links{{"x", "x"}};
    const QByteArray through = QByteArray("./").repeated(2000) + "x";
    for (int i = 0; i < 19'997; ++i)
        links.append({"l" + QByteArray::number(i), through, true});
    add("archiver", writeArchive(dir + QStringLiteral("/links-through-dots.tar.gz"), links));

    // A report design of 99 namespace prefixes declared on each of 250 nested elements.
    QByteArray declarations;
    for (int p = 0; p < 99; ++p)
        declarations += " xmlns:p" + QByteArray::number(p) + "=\"urn:q" + QByteArray::number(p) + "\"";
    QByteArray design = "<QuillonReport version=\"1\"><Page name=\"A4\" paperWidth=\"210\" paperHeight=\"297\" landscape=\"0\" "
                        "leftMargin=\"10\" topMargin=\"10\" rightMargin=\"10\" bottomMargin=\"10\"/>";
    design += ("<n" + declarations + ">").repeated(250);
    design += QByteArray("<e/>").repeated(1'500'000);
    design += QByteArray("</n>").repeated(250) + "</QuillonReport>";
    add("reportdesign", write(dir + QStringLiteral("/design-namespaces.xml"), design));

    // One order of 16,000 and 33,000 item lines (about 10 MB).
    for (const int lines : {16'000, 33'000}) {
        QByteArray page = "http://trade.example.com/trade/itemlist.htm?page=1<TABLE class=orders>\n<TBODY class=rec><TR>"
                          "<TD class=no>订单号：2026121500000001</TD><TD class=buyer>买家：buyer_1</TD></TR>\n";
        for (int i = 0; i < lines; ++i)
            page += "<TR class=item><TD class=t>纯棉T恤 春季新款 男女同款 " + QByteArray::number(i) + "</TD><TD class=p>59.90</TD>"
                    "<TD class=q>1</TD><TD class=pad>" + QByteArray(160, '.') + "</TD></TR>\n";
        add("sellerpage", write(dir + QStringLiteral("/one-order-%1-lines.htm").arg(lines), page + "</TBODY></TABLE>"));
    }

    // At the bound: 100 attributes on each of 90,000 elements; one 10,000-character
    // shared string referenced 3.19 million times; a statement of 200,000 dates; a
    // template whose sheet part is 64 MB.
    QByteArray attributes;
    for (int a = 0; a < 99; ++a)
        attributes += " a" + QByteArray::number(a) + "=\"\"";
    QByteArray rows;
    for (int r = 1; r <= 90'000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"" + attributes + "/>";
    add("sheet-xlsx", writeWorkbook(dir + QStringLiteral("/attributes-90k.xlsx"), sheetXml(rows)));
    rows.clear();
    const QByteArray row = "<row>" + QByteArray("<c t=\"s\"><v>0</v></c>").repeated(16'384) + "</row>";
    rows = row.repeated(3'190'000 / 16'384);
    add("sheet-xlsx", writeWorkbook(dir + QStringLiteral("/shared-text-3m.xlsx"), sheetXml(rows),
                                    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                                        + QByteArray(10'000, 'x') + "</t></si></sst>"));
    rows.clear();
    add("sqlrewriter", write(dir + QStringLiteral("/dates-200k.sql"),
                             "SELECT ID FROM T WHERE D IN (" + QByteArray("#5/31/2024#,").repeated(199'999) + "#5/31/2024#)"));
    for (int r = 1; rows.size() < (qint64(63) << 20); ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>订单</t></is></c>"
                "<c r=\"B" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    add("sheet-workbookpatch", writeWorkbook(dir + QStringLiteral("/template-64mb.xlsx"), sheetXml(rows)));

    // Work no byte written shows: 9 GB of zeros under "." in 144 gzip members, 10 GB
    // and 1 TB as tar.bz2; 19,999 empty files under 15 folders of 250-character
    // names; a directory of 200,000 records pointing at one part (as a workbook and
    // as a template); a version list of 280,000 sections; an order file whose one
    // address holds 3 million characters.
    const QString dots = dir + QStringLiteral("/dot-9gb-144-members.tar.gz");
    TestArchives::zeros(dots, ".", 36, qint64(256) << 20);
    add("archiver", dots);
    const QString bz2 = dir + QStringLiteral("/dot-10gb.tar.bz2");
    TestArchives::zeros(bz2, ".", 40, qint64(256) << 20, ARCHIVE_FILTER_BZIP2);
    add("archiver", bz2);
    const QString terabyte = dir + QStringLiteral("/dot-1tb.tar.bz2");
    TestArchives::zeros(terabyte, ".", 1, qint64(1) << 40, ARCHIVE_FILTER_BZIP2);
    add("archiver", terabyte);
    const QString longPaths = dir + QStringLiteral("/long-paths-19999.tar.gz");
    TestArchives::longPaths(longPaths);
    add("archiver", longPaths);
    const QString records = write(dir + QStringLiteral("/records-200k.xlsx"), MadeFiles::workbookOfRecords());
    add("sheet-xlsx", records);
    add("sheet-workbookpatch", records);
    add("versionlist", write(dir + QStringLiteral("/LiveUpInfo-280k-sections.txt"), MadeFiles::versionList()));
    add("orders", write(dir + QStringLiteral("/address-3m.csv"), MadeFiles::longAddressOrders()));

    // Priced per decompressor: 270 MB of words as bzip2 streams in 8.9 MB; a zip of
    // ten bzip2 entries of 25 MB of words in 7 MB. A rule export of a chain of a
    // million rules in 6.8 MB; a design of thirty pictures of 5,600 x 5,600 in
    // 3.7 MB; a backup whose check costs 19 minutes.
    const QString words = dir + QStringLiteral("/words-270mb.tar.bz2");
    TestArchives::bzip2Words(words, 10, 27 << 20);
    add("archiver", words);
    const QString wordsZip = dir + QStringLiteral("/words-bzip2-entries.zip");
    TestArchives::zipOfBzip2Words(wordsZip, 10, 25 << 20);
    add("archiver", wordsZip);
    const QString rules = dir + QStringLiteral("/rules-1m-chain.qzv");
    TestArchives::write(rules, {{QStringLiteral("CJRule.qzv"), MadeFiles::chainOfRules(1'000'000)},
                                {QStringLiteral("CJRuleConfig.qzv"), MadeFiles::chainOfRules(0)}},
                        TestArchives::Format::Zip);
    add("recordset", rules);
    add("reportdesign", write(dir + QStringLiteral("/pictures-30-5600.fr3"),
                              MadeFiles::objectsRepeated(readAll(qEnvironmentVariable("QN_SOURCE_DIR")
                                                                 + QStringLiteral("/tests/data/hostile/reportdesign/r30s-3-pictures-5600.fr3")),
                                                         10)));
    const QString backup = dir + QStringLiteral("/slow-check.bak");
    if (!MadeDatabases::slowCheckBackup(programDir() + QStringLiteral("DataBase/Quillon.db"), backup))
        qFatal("cannot make %s", qPrintable(backup));
    add("restore", backup);
    return out;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A decompressor as the extractor meets it: a filter of libarchive over the raw
// data, or a coder of the 7z or zip format (set by its option).
struct Method {
    const char *name;
    WorkBudget::Packing packing;
    int filter;             // ARCHIVE_FILTER_NONE: packed by the format
    const char *format;     // "raw", "7zip" or "zip"
    const char *options;
};

// The CPU time of reading the packed data through, the best of three.
double inflating(const QByteArray &bytes)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const double start = cpuSeconds();
        archive *a = archive_read_new();
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
        archive_read_support_format_raw(a);
        archive_read_open_memory(a, bytes.constData(), size_t(bytes.size()));
        archive_entry *e;
        static char buffer[1 << 16];
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
            while (archive_read_data(a, buffer, sizeof buffer) > 0) {
            }
        archive_read_free(a);
        best = qMin(best, cpuSeconds() - start);
    }
    return best;
}

// What each decompressor costs a byte on data that costs it differently, beside
// what the budget charges it (WorkBudget::price, steps of about a nanosecond):
// the price a byte put out must cover the dearest data that inflates at least
// twofold, and with the price a byte taken in, every kind measured.
void measurePrices()
{
    std::printf("Decompressors: what a byte costs, and what the budget charges (steps)\n");
    const qint64 size = 8 << 20;
    QByteArray noise(size / 2, '\0'), letters(size, '\0'), block(1 << 16, '\0');
    QRandomGenerator random(77);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    for (char &c : letters)
        c = char('a' + random.bounded(16));
    const QList<std::pair<const char *, QByteArray>> kinds{
        {"zeros", QByteArray(size * 4, '\0')}, {"words", TestArchives::words(size)}, {"noise", noise},
        {"16 letters", letters},                {"one block repeated", block.repeated(size / block.size())}};
    using P = WorkBudget::Packing;
    const Method methods[] = {
        {"gzip", P::Deflate, ARCHIVE_FILTER_GZIP, "raw", ""},
        {"zip deflation", P::Deflate, ARCHIVE_FILTER_NONE, "zip", ""},
        {"bzip2", P::Bzip2, ARCHIVE_FILTER_BZIP2, "raw", ""},
        {"xz", P::Lzma, ARCHIVE_FILTER_XZ, "raw", "xz:compression-level=1"},
        {"lzma", P::Lzma, ARCHIVE_FILTER_LZMA, "raw", "lzma:compression-level=1"},
        {"zstd", P::Zstd, ARCHIVE_FILTER_ZSTD, "raw", ""},
        {"lz4", P::Lz4, ARCHIVE_FILTER_LZ4, "raw", ""},
        {"compress (LZW)", P::Compress, ARCHIVE_FILTER_COMPRESS, "raw", ""},
        {"7z LZMA2", P::Lzma, ARCHIVE_FILTER_NONE, "7zip", "7zip:compression=lzma2,7zip:compression-level=1"},
        {"7z bzip2", P::Bzip2, ARCHIVE_FILTER_NONE, "7zip", "7zip:compression=bzip2"},
        {"7z deflate", P::Deflate, ARCHIVE_FILTER_NONE, "7zip", "7zip:compression=deflate"},
        {"7z PPMd", P::Ppmd, ARCHIVE_FILTER_NONE, "7zip", "7zip:compression=ppmd"},
    };
    double dearestOut = 0, dearestIn = 0;
    for (const Method &m : methods) {
        struct Measured {
            double ns;
            qint64 in, out;
        };
        QList<Measured> runs;
        for (const auto &[kind, data] : kinds) {
            const QByteArray bytes = TestArchives::packed(data, m.format, m.filter, m.options);
            runs.append({inflating(bytes) * 1e9, bytes.size(), data.size()});
            std::printf("    %-16s %-18s %8.2f MB -> %7.1f MB  %7.2f ns a byte out\n", m.name, kind, double(bytes.size()) / (1 << 20),
                        double(data.size()) / (1 << 20), runs.last().ns / double(data.size()));
        }
        double out = 0, in = 0;
        for (const Measured &r : runs)
            if (r.out >= 2 * r.in)
                out = qMax(out, r.ns / double(r.out));
        for (const Measured &r : runs)
            in = qMax(in, (r.ns - out * double(r.out)) / double(r.in));
        const WorkBudget::InflationPrice price = WorkBudget::price(m.packing);
        bool covered = true;
        for (const Measured &r : runs)
            covered = covered && double(price.perPacked) * double(r.in) + double(price.perInflated) * double(r.out) >= r.ns;
        std::printf("  %-18s needs %6.1f a byte in, %6.1f a byte out; charged %lld and %lld  %s\n", m.name, in, out,
                    qlonglong(price.perPacked), qlonglong(price.perInflated), covered ? "ok" : "CHARGED TOO LITTLE");
        dearestOut = qMax(dearestOut, out);
        dearestIn = qMax(dearestIn, in);
    }
    const WorkBudget::InflationPrice unknown = WorkBudget::price(P::Unknown);
    std::printf("  %-18s the dearest: %6.1f a byte in, %6.1f a byte out; charged %lld and %lld\n", "unknown methods", dearestIn,
                dearestOut, qlonglong(unknown.perPacked), qlonglong(unknown.perInflated));

    // Pictures: a pixel decoded, from PNG and JPEG, of noise and of one colour,
    // and of one colour as large as the one that showed the fault (the memory
    // its pixels take is touched for the first time).
    QImage shades(2000, 2000, QImage::Format_RGB32), flat(2000, 2000, QImage::Format_RGB32), large(5600, 5600, QImage::Format_RGB32);
    random.fillRange(reinterpret_cast<quint32 *>(shades.bits()), int(shades.sizeInBytes() / 4));
    flat.fill(Qt::white);
    large.fill(Qt::white);
    double dearestPixel = 0;
    for (const auto &[name, image] : {std::pair{"noise", shades}, std::pair{"one colour", flat}, std::pair{"5600 x 5600", large}})
        for (const char *format : {"PNG", "JPG"}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            buffer.close();
            // The dearest of three: a picture's memory is new to it each time.
            double worst = 0;
            for (int round = 0; round < 3; ++round) {
                buffer.open(QIODevice::ReadOnly);
                WorkBudget budget;
                const double start = cpuSeconds();
                Pictures::read(&buffer, format, budget, QStringLiteral("P"), nullptr);
                worst = qMax(worst, cpuSeconds() - start);
                buffer.close();
            }
            const double ns = worst * 1e9 / (double(image.width()) * image.height());
            dearestPixel = qMax(dearestPixel, ns);
            std::printf("    picture %-4s of %-10s %7.2f ns a pixel\n", format, name, ns);
        }
    std::printf("  pictures: %.1f a pixel at most; charged %lld  %s\n\n", dearestPixel, qlonglong(WorkBudget::steps(WorkBudget::Pixels)),
                double(WorkBudget::steps(WorkBudget::Pixels)) >= dearestPixel ? "ok" : "CHARGED TOO LITTLE");
    std::fflush(stdout);
}

bool measure(const QString &kind, const QString &path)
{
    const QString name = kind + QLatin1Char('/') + QFileInfo(path).fileName();
    std::printf("%s (%.1f MB)\n", qPrintable(name), double(QFileInfo(path).size()) / (1 << 20));
    std::fflush(stdout);
    // A page is collected into a program folder of its own: making it is part of the floor.
    const Bounded::Outcome floor = Bounded::run(
        [&] {
            if (kind == QLatin1String("sellerpage"))
                collectSellerPage(path, false);
            else
                floorRead(path);
        },
        LimitSeconds, LimitMegaBytes);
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);   // pictures are decoded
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
    files += makeFiles(made.path());

    // Names on the command line pick the files whose names hold one of them;
    // "prices" the measurement of what decompressors and pictures cost.
    QStringList picked = app.arguments().mid(1);
    if (picked.isEmpty() || picked.removeAll(QStringLiteral("prices")) > 0)
        measurePrices();
    if (picked.isEmpty() && app.arguments().size() > 1)
        return 0;
    if (!picked.isEmpty())
        files.removeIf([&](const QPair<QString, QString> &f) {
            return std::none_of(picked.cbegin(), picked.cend(), [&](const QString &p) { return f.second.contains(p); });
        });
    QStringList missed;
    for (const auto &[kind, path] : files)
        if (!measure(kind, path))
            missed << kind + QLatin1Char('/') + QFileInfo(path).fileName();
    std::printf("\n%lld files, %lld within the target%s%s\n", qlonglong(files.size()), qlonglong(files.size() - missed.size()),
                missed.isEmpty() ? "" : "; missed: ", qPrintable(missed.join(QStringLiteral(", "))));
    return 0;
}
