#pragma once
#include "platform/text/Gbk.h"
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <utility>

// Outside files whose trick is their size, made by the tests and the readers'
// benchmark rather than kept: each a little within 10 MB, each costing work its
// size does not show. Archives with such entries are made in TestArchives.h.
namespace MadeFiles {

namespace Zip {

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template<typename T>
void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

struct Record {
    QByteArray name;
    quint32 crc, size;
    quint64 offset;   // of the local header it points at
};

inline void centralRecord(QByteArray &out, const Record &r)
{
    put<quint32>(out, 0x02014b50);
    put<quint16>(out, 20);   // made by
    put<quint16>(out, 20);   // needed
    put<quint16>(out, 0);    // flags
    put<quint16>(out, 0);    // stored
    put<quint32>(out, 0);    // time and date
    put<quint32>(out, r.crc);
    put<quint32>(out, r.size);
    put<quint32>(out, r.size);
    put<quint16>(out, quint16(r.name.size()));
    put<quint16>(out, 0);    // extra
    put<quint16>(out, 0);    // comment
    put<quint16>(out, 0);    // disk
    put<quint16>(out, 0);    // internal attributes
    put<quint32>(out, 0);    // external attributes
    put<quint32>(out, quint32(r.offset));
    out += r.name;
}

} // namespace Zip

// A zip of `parts`, stored, whose central directory lists first `records` more
// records, each under a name of its own as long as `shared`'s and all pointing at
// that one part's local header (a zip64 end of directory where the count needs
// one). A reader that walks the directory for every part it looks for walks
// them all each time.
inline QByteArray zipWithRecords(const QList<std::pair<QByteArray, QByteArray>> &parts, const QByteArray &shared, int records)
{
    QByteArray out;
    QList<Zip::Record> own;
    for (const auto &[name, data] : parts) {
        const Zip::Record r{name, Zip::crc32(data), quint32(data.size()), quint64(out.size())};
        Zip::put<quint32>(out, 0x04034b50);
        Zip::put<quint16>(out, 20);
        Zip::put<quint16>(out, 0);
        Zip::put<quint16>(out, 0);
        Zip::put<quint32>(out, 0);
        Zip::put<quint32>(out, r.crc);
        Zip::put<quint32>(out, r.size);
        Zip::put<quint32>(out, r.size);
        Zip::put<quint16>(out, quint16(name.size()));
        Zip::put<quint16>(out, 0);
        out += name + data;
        own.append(r);
    }
    const quint64 directory = quint64(out.size());
    Zip::Record target{};
    for (const Zip::Record &r : own)
        if (r.name == shared)
            target = r;
    for (int i = 0; i < records; ++i) {
        Zip::Record r = target;
        r.name = QByteArray::number(i, 36).rightJustified(shared.size(), '~');
        Zip::centralRecord(out, r);
    }
    for (const Zip::Record &r : own)
        Zip::centralRecord(out, r);
    const quint64 count = quint64(records) + quint64(own.size());
    const quint64 size = quint64(out.size()) - directory;
    if (count > 0xFFFF) {
        const quint64 at = quint64(out.size());
        Zip::put<quint32>(out, 0x06064b50);
        Zip::put<quint64>(out, 44);
        Zip::put<quint16>(out, 45);
        Zip::put<quint16>(out, 45);
        Zip::put<quint32>(out, 0);
        Zip::put<quint32>(out, 0);
        Zip::put<quint64>(out, count);
        Zip::put<quint64>(out, count);
        Zip::put<quint64>(out, size);
        Zip::put<quint64>(out, directory);
        Zip::put<quint32>(out, 0x07064b50);
        Zip::put<quint32>(out, 0);
        Zip::put<quint64>(out, at);
        Zip::put<quint32>(out, 1);
    }
    Zip::put<quint32>(out, 0x06054b50);
    Zip::put<quint16>(out, 0);
    Zip::put<quint16>(out, 0);
    Zip::put<quint16>(out, quint16(qMin<quint64>(count, 0xFFFF)));
    Zip::put<quint16>(out, quint16(qMin<quint64>(count, 0xFFFF)));
    Zip::put<quint32>(out, quint32(size));
    Zip::put<quint32>(out, count > 0xFFFF ? 0xFFFFFFFFu : quint32(directory));
    Zip::put<quint16>(out, 0);
    return out;
}

// A workbook of one sheet of two orders whose directory lists 200,000 records
// more, all pointing at one small part (about 10 MB).
inline QByteArray workbookOfRecords(int records = 200'000)
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return zipWithRecords(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
         {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + office
                             + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" + office
                                 + "\"><sheets><sheet name=\"订单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\""
                                            + office + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml",
          "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>"
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>订单号</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>"
          "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>张三</t></is></c></row>"
          "</sheetData></worksheet>"},
         {"z0000", "x"}},
        "z0000", records);
}

// The server's version list of `sections` versions, a file in each: the
// program's list at V3.1 fetches every one.
inline QByteArray versionList(int sections = 280'000)
{
    QByteArray out = "[Config]\r\nVer=V3." + QByteArray::number(sections) + "\r\n";
    out.reserve(sections * 36);
    for (int i = 1; i <= sections; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "[V3." + n + "]\r\nWBQ\\f" + n + ".dat=1\r\n";
    }
    return out;
}

// An order file (GBK) of one order whose address holds `characters` characters.
inline QByteArray longAddressOrders(int characters = 3'000'000)
{
    return Gbk::fromUnicode(QStringLiteral("订单号,姓名,地址\r\n1,张三,") + QString(characters, QChar(0x6D59)) + QStringLiteral("\r\n"));
}

// The rule table of a rule export (CJRule.qzv, our recordset format) holding a
// chain of `rows` rules, each the child of the one before.
inline QByteArray chainOfRules(int rows)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << quint32(0x514E5253) << quint16(1) << qint32(4);
    s << QStringLiteral("ID") << quint8(2) << qint32(0) << QStringLiteral("Name") << quint8(1) << qint32(50)
      << QStringLiteral("FatherId") << quint8(2) << qint32(0) << QStringLiteral("URL") << quint8(1) << qint32(255);
    s << qint32(rows);
    for (int i = 1; i <= rows; ++i)
        s << quint8(0) << quint8(0) << qint64(i) << quint8(0) << QString::number(i) << quint8(0) << qint64(i - 1) << quint8(1);
    return out;
}

// A report design with its objects (pictures, say) repeated `times` times under
// names of their own.
inline QByteArray objectsRepeated(const QByteArray &design, int times)
{
    const qsizetype first = design.indexOf("<Object"), last = design.lastIndexOf("</Object>") + 9;
    QByteArray objects;
    for (int k = 0; k < times; ++k)
        objects += design.mid(first, last - first).replace("name=\"", "name=\"" + QByteArray::number(k) + "_");
    return design.left(first) + objects + design.mid(last);
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace MadeFiles
