// Importing a rule archive: 500 rules with 10,000 field rows, every column set,
// packed by the program's own export. Target: at most 3 s from the archive to
// the committed tables, 3x its floor, and the same cost per rule at 250 rules.
// Beside it the floor: unpacking the same archive alone, reading its files, and
// the same rows inserted through prepared statements of the SQLite C API in one
// transaction.
#include "bench/BenchFloor.h"
#include "foundation/DataModule.h"
#include "foundation/RarCompress.h"
#include "orders/rules/CJRuleStore.h"
#include "platform/db/Connection.h"
#include "tests/support/ProgramFolder.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Rules = 500;
constexpr int FieldRows = 10000;

void seed(Connection &c, int rules, int fieldRows)
{
    Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM CJRule"));
    c.exec(QStringLiteral("DELETE FROM CJRuleConfig"));
    for (int i = 1; i <= rules; ++i)
        c.exec(QStringLiteral("INSERT INTO CJRule VALUES (:id, :n, :f, :u, 'Order', 0, 'OrderNO', 'K', 'c1', 'c2', 'c3', "
                              "'c4', 'cyc', 'td', 'td1', 1, 0, 1, 'done')"),
               {{":id", i}, {":n", QStringLiteral("规则%1").arg(i)}, {":f", i <= 10 ? 0 : (i % 10) + 1},
                {":u", QStringLiteral("page%1.htm").arg(i)}});
    for (int i = 1; i <= fieldRows; ++i)
        c.exec(QStringLiteral("INSERT INTO CJRuleConfig VALUES (:id, :g, :o, :n, 1, 0, 1, '<TD class=a>', '</TD>', 60, "
                              "'<B>', '</B>', 30, '替换处理 ->', '旗子', 'x', '默认', 0, 1, 0, 1)"),
               {{":id", i}, {":g", (i % rules) + 1}, {":o", i / rules + 1}, {":n", QStringLiteral("Field%1").arg(i % 40)}});
    t.commit();
}

const QString RuleRows = QStringLiteral("SELECT * FROM CJRule ORDER BY rowid");
const QString FieldRowsSql = QStringLiteral("SELECT * FROM CJRuleConfig ORDER BY rowid");

// The floor's reading and writing: the unpacked files read, then the rows the
// import wrote (`rules`, `fields`) inserted again through prepared statements of
// the SQLite C API in one transaction, after the same two deletes.
double floorInsert(sqlite3 *db, const QString &folder, const BenchFloor::Captured &rules,
                   const BenchFloor::Captured &fields)
{
    using namespace BenchFloor;
    QElapsedTimer t;
    t.start();
    volatile qint64 bytes = 0;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            bytes = bytes + f.readAll().size();
    }
    exec(db, QStringLiteral("BEGIN; DELETE FROM CJRule; DELETE FROM CJRuleConfig;"));
    const auto marks = [](int n) { return QStringLiteral(",?").repeated(n).mid(1); };
    writeRows(db, QStringLiteral("INSERT INTO CJRule VALUES (%1)").arg(marks(rules.columns())), rules);
    writeRows(db, QStringLiteral("INSERT INTO CJRuleConfig VALUES (%1)").arg(marks(fields.columns())), fields);
    exec(db, QStringLiteral("COMMIT"));
    return msSince(t);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ProgramFolder pf;
    if (!pf.isValid() || !pf.connect())
        return 2;
    for (const char *program : {"ZLib.DLL", "UnZLib.DLL"})
        QFile::copy(QStringLiteral(QN_PROGRAM_DIR "/") + QString::fromLatin1(program), AppPath + QString::fromLatin1(program));
    Connection &c = DM->ADOConnection1;
    sqlite3 *db = BenchFloor::handleOf(c);
    CJRuleStore store(c);
    const QString archive = pf.filePath(QStringLiteral("rules.qzv"));
    const QString both = QStringLiteral("SELECT (SELECT GROUP_CONCAT(x, '|') FROM (SELECT quote(ID) || Name || quote(FatherId) "
                                        "|| URL AS x FROM CJRule ORDER BY rowid)), (SELECT COUNT(*) || TOTAL(GroupID) || "
                                        "GROUP_CONCAT(FieldName) FROM CJRuleConfig)");
    bool ok = true;
    double ms[2], floorMs[2], unpackMs[2];
    const int sizes[2] = {Rules / 2, Rules};
    for (int s = 0; s < 2; ++s) {
        seed(c, sizes[s], FieldRows * sizes[s] / Rules);
        if (!store.exportArchive(archive, DesignArchivePassword()))
            return 3;
        const QString before = BenchFloor::signature(db, both);
        QElapsedTimer t;
        t.start();
        if (!store.importArchive(archive, DesignArchivePassword()))
            return 4;
        ms[s] = t.nsecsElapsed() / 1e6;
        const QString engine = BenchFloor::signature(db, both);
        if (engine != before)
            return 5;

        QTemporaryDir out(TempPath + QStringLiteral("floorXXXXXX"));
        t.restart();
        TOBRARCompress rar;
        rar.RARFileName = archive;
        rar.UnPath = out.path() + QLatin1Char('/');
        rar.Password = DesignArchivePassword();
        rar.Extract();
        unpackMs[s] = t.nsecsElapsed() / 1e6;
        const BenchFloor::Captured rules(db, RuleRows), fields(db, FieldRowsSql);
        floorMs[s] = unpackMs[s] + floorInsert(db, out.path(), rules, fields);
        if (BenchFloor::signature(db, both) != engine)
            qFatal("the floor wrote other rows than the import");
    }
    for (int s = 0; s < 2; ++s) {
        std::printf("(unpacking alone %.0f ms of the floor)\n", unpackMs[s]);
        ok = BenchFloor::report(qPrintable(QStringLiteral("import %1 rules + %2 field rows").arg(sizes[s]).arg(FieldRows * sizes[s] / Rules)),
                                ms[s], floorMs[s], s == 1 ? 3000 : 0)
            && ok;
    }
    ok = BenchFloor::reportGrowth("rule import growth", sizes[0], ms[0], floorMs[0], sizes[1], ms[1], floorMs[1]) && ok;
    return ok ? 0 : 1;
}
