#pragma once
// Update packages and Run.txt as an update drops them into a program folder.
#include "foundation/PostUpdate.h"
#include "platform/archiver/ArchiveCore.h"
#include "platform/db/MemTable.h"
#include "platform/text/Gbk.h"
#include "tests/support/TestFiles.h"
#include <QTemporaryDir>
#include <QtTest>

namespace UpdatePackages {

struct Step {
    int recNO;
    QString execSql;
    QString execMsSql;
    QString dataSql;    // not empty: a data step, appending `rows`
    QString readOnly;
};

inline void writeRunTxt(const QString &programFolder, const QStringList &lines)
{
    TestFiles::write(programFolder + QStringLiteral("Run.txt"), Gbk::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The package `path` with the package password; the rows of data steps have
// the columns `rowColumns` ("ID" a number, the rest text).
inline void write(const QString &path, const QList<Step> &steps, const QList<QVariantList> &rows = {},
                  const QStringList &rowColumns = {})
{
    QTemporaryDir work;
    MemTable config;
    config.addField(QStringLiteral("RecNO"), Field::Integer);
    config.addField(QStringLiteral("ExecSQL"), Field::Memo);
    config.addField(QStringLiteral("ExecMSSQL"), Field::Memo);
    config.addField(QStringLiteral("DataSQL"), Field::String, 50);
    config.addField(QStringLiteral("ReadOnlyField"), Field::String, 200);
    config.createDataSet();
    QStringList files{work.filePath(QStringLiteral("config.qzv"))};
    // Written out of order: the installer orders by RecNO.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        config.appendRecord({it->recNO, it->execSql, it->execMsSql, it->dataSql, it->readOnly});
        if (!it->dataSql.isEmpty()) {
            MemTable data;
            for (const QString &c : rowColumns)
                data.addField(c, c == QLatin1String("ID") ? Field::Integer : Field::String, 50);
            data.createDataSet();
            for (const QVariantList &r : rows)
                data.appendRecord(r);
            const QString f = work.filePath(QString::number(it->recNO) + QStringLiteral(".qzv"));
            data.saveToFile(f);
            files << f;
        }
    }
    config.saveToFile(files.first());
    QCOMPARE(ArchiveCore::pack(path, files, PackagePassword(), 3), QString());
}

// A statement that never ends by itself: it counts an endless recursion.
inline QString endlessQuery()
{
    return QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT COUNT(*) FROM r");
}

} // namespace UpdatePackages
