#pragma once
// Workbooks and text files for the import and export tests, written at test
// time: .xls by python3-xlwt, .xlsx by python3-openpyxl, CSV in GBK by us.
#include "foundation/DataModule.h"
#include "platform/text/Gbk.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace ImportFixture {

// Runs a script with the system's python3 (where Debian's python3-xlwt and
// python3-openpyxl are installed) with `data` (JSON) on its standard input.
inline bool python(const QString &script, const QJsonValue &data, QString *output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!p.waitForStarted(10000))
        return false;
    p.write(QJsonDocument(QJsonObject{{QStringLiteral("d"), data}}).toJson());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0)
        qWarning().noquote() << p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Cells: strings, numbers, null; a string "@date:yyyy-mm-dd hh:mm:ss" is a date cell.
inline QJsonArray toJson(const QList<QVariantList> &rows)
{
    QJsonArray out;
    for (const QVariantList &r : rows)
        out.append(QJsonArray::fromVariantList(r));
    return out;
}

// Sheets with their names for the scripts below.
inline QJsonArray sheetsJson(const QList<QList<QVariantList>> &sheets, const QStringList &names)
{
    QJsonArray data;
    for (int i = 0; i < sheets.size(); ++i)
        data.append(QJsonObject{{QStringLiteral("name"), names.value(i, QStringLiteral("Sheet%1").arg(i + 1))},
                                {QStringLiteral("rows"), toJson(sheets.at(i))}});
    return data;
}

inline bool writeXls(const QString &path, const QList<QList<QVariantList>> &sheets, const QStringList &names = {})
{
    const QJsonArray data = sheetsJson(sheets, names);
    const QString script = QStringLiteral(R"PY(
import sys, json, datetime, xlwt
d = json.load(sys.stdin)['d']
wb = xlwt.Workbook(encoding='utf-8')
datestyle = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
for s in d['sheets']:
    ws = wb.add_sheet(s['name'])
    for r, row in enumerate(s['rows']):
        for c, v in enumerate(row):
            if v is None: continue
            if isinstance(v, str) and v.startswith('@date:'):
                ws.write(r, c, datetime.datetime.strptime(v[6:], '%Y-%m-%d %H:%M:%S'), datestyle)
            else:
                ws.write(r, c, v)
wb.save(d['path'])
)PY");
    return python(script, QJsonObject{{QStringLiteral("sheets"), data}, {QStringLiteral("path"), path}});
}

inline bool writeXlsx(const QString &path, const QList<QList<QVariantList>> &sheets, const QStringList &names = {})
{
    const QJsonArray data = sheetsJson(sheets, names);
    const QString script = QStringLiteral(R"PY(
import sys, json, datetime, openpyxl
d = json.load(sys.stdin)['d']
wb = openpyxl.Workbook()
wb.remove(wb.active)
for s in d['sheets']:
    ws = wb.create_sheet(s['name'])
    for r, row in enumerate(s['rows']):
        for c, v in enumerate(row):
            if v is None: continue
            cell = ws.cell(row=r + 1, column=c + 1)
            if isinstance(v, str) and v.startswith('@date:'):
                cell.value = datetime.datetime.strptime(v[6:], '%Y-%m-%d %H:%M:%S')
                cell.number_format = 'yyyy-mm-dd hh:mm:ss'
            else:
                cell.value = v
wb.save(d['path'])
)PY");
    return python(script, QJsonObject{{QStringLiteral("sheets"), data}, {QStringLiteral("path"), path}});
}

// A CSV file in GBK with CRLF line ends; cells are written as given (quote them yourself).
inline void writeGbk(const QString &path, const QStringList &lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

inline int orderCount()
{
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt();
}

// Values of one column of the lines, ordered by OrderID.
inline QVariantList column(const QString &name, const QString &where = QStringLiteral("1=1"))
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT %1 FROM [Order] WHERE %2 ORDER BY OrderID").arg(name, where));
    q.open();
    QVariantList out;
    for (; !q.eof(); q.next())
        out << q.field(0).value();
    return out;
}

} // namespace ImportFixture
