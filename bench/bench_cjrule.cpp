// Importing a rule archive: 500 rules with 10,000 field rows, every column set,
// packed by the program's own export. Target: at most 3 s from the archive to
// the committed tables. Beside it the floor: unpacking the same archive alone
// plus the same rows inserted through prepared statements of the SQLite C API
// in one transaction.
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

void seed(Connection &c)
{
    Transaction t(c);
    for (int i = 1; i <= Rules; ++i)
        c.exec(QStringLiteral("INSERT INTO CJRule VALUES (:id, :n, :f, :u, 'Order', 0, 'OrderNO', 'K', 'c1', 'c2', 'c3', "
                              "'c4', 'cyc', 'td', 'td1', 1, 0, 1, 'done')"),
               {{":id", i}, {":n", QStringLiteral("规则%1").arg(i)}, {":f", i <= 10 ? 0 : (i % 10) + 1},
                {":u", QStringLiteral("page%1.htm").arg(i)}});
    for (int i = 1; i <= FieldRows; ++i)
        c.exec(QStringLiteral("INSERT INTO CJRuleConfig VALUES (:id, :g, :o, :n, 1, 0, 1, '<TD class=a>', '</TD>', 60, "
                              "'<B>', '</B>', 30, '替换处理 ->', '旗子', 'x', '默认', 0, 1, 0, 1)"),
               {{":id", i}, {":g", (i % Rules) + 1}, {":o", i / Rules + 1}, {":n", QStringLiteral("Field%1").arg(i % 40)}});
    t.commit();
}

// The floor's inserts: the same columns bound from the same kinds of values.
double floorInsert(sqlite3 *db)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN; DELETE FROM CJRule; DELETE FROM CJRuleConfig;", nullptr, nullptr, nullptr);
    sqlite3_stmt *r = nullptr, *f = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO CJRule VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &r, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO CJRuleConfig VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &f, nullptr);
    for (int i = 1; i <= Rules; ++i) {
        for (int k = 1; k <= 19; ++k)
            k == 1 ? sqlite3_bind_int(r, k, i) : sqlite3_bind_text(r, k, "value", -1, SQLITE_TRANSIENT);
        sqlite3_step(r);
        sqlite3_reset(r);
    }
    for (int i = 1; i <= FieldRows; ++i) {
        for (int k = 1; k <= 21; ++k)
            k == 1 ? sqlite3_bind_int(f, k, i) : sqlite3_bind_text(f, k, "value", -1, SQLITE_TRANSIENT);
        sqlite3_step(f);
        sqlite3_reset(f);
    }
    sqlite3_finalize(r);
    sqlite3_finalize(f);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return t.nsecsElapsed() / 1e6;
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
    seed(c);
    CJRuleStore store(c);
    const QString archive = pf.filePath(QStringLiteral("rules.qzv"));
    if (!store.exportArchive(archive, DesignArchivePassword()))
        return 3;

    QElapsedTimer t;
    t.start();
    if (!store.importArchive(archive, DesignArchivePassword()))
        return 4;
    const double importMs = t.nsecsElapsed() / 1e6;
    const int rows = c.scalar(QStringLiteral("SELECT COUNT(*) FROM CJRuleConfig")).toInt();
    if (rows != FieldRows || c.scalar(QStringLiteral("SELECT COUNT(*) FROM CJRule")).toInt() != Rules)
        return 5;

    QTemporaryDir out(TempPath + QStringLiteral("floorXXXXXX"));
    t.restart();
    TOBRARCompress rar;
    rar.RARFileName = archive;
    rar.UnPath = out.path() + QLatin1Char('/');
    rar.Password = DesignArchivePassword();
    rar.Extract();
    const double unpackMs = t.nsecsElapsed() / 1e6;
    const double insertMs = floorInsert(BenchFloor::handleOf(c));
    std::printf("import %d rules + %d field rows: %.0f ms (target <= 3000 ms); floor %.0f ms "
                "(unpack %.0f ms + C API inserts %.0f ms), ratio %.2f\n",
                Rules, rows, importMs, unpackMs + insertMs, unpackMs, insertMs, importMs / (unpackMs + insertMs));
    return importMs <= 3000 ? 0 : 1;
}
