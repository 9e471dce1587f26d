/*
 * Tests DatabaseMaintenance: the statements it builds for a server database, file-level backup,
 * restore and compaction of the embedded SQLite database, and clearing the data tables. init makes
 * a fresh ProgramFolder and connects, so each test starts with DM->ADOConnection1 open on
 * AccessFilePath. Backup runs on the live file, while restore and compaction run after the test
 * closes that connection, and ConnectDatabase reopens it to count rows. count, addTypes and digest
 * serve the checks: row counts, bulk inserts into T_System, and proof that a file's bytes did not
 * change.
 */
#include "foundation/DataModule.h"
#include "foundation/DatabaseMaintenance.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqliteFile.h"
#include "tests/support/Mounts.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/SqliteShell.h"
#include "tests/support/TestFiles.h"
#include <QtTest>
#include <unistd.h>

// Backup, restore, compaction and initialisation of the embedded database.
class TestDbMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_pf;

    // Row count of a table with an optional condition appended as given, e.g. count("T_System",
    // "WHERE SystemType = '当前'").
    int count(const QString &table, const QString &where = {})
    {
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [%1] %2").arg(table, where)).toInt();
    }
    void addTypes(const QString &type, int n)
    {
        // One transaction for all rows, so they commit together and thousands of inserts stay
        // fast; each name is 80 x's so row counts turn into file size for the size-based tests.
        Transaction tx(DM->ADOConnection1);
        for (int i = 0; i < n; ++i)
            DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO, SystemName) VALUES (:t, :n, :m)"),
                                    {{"t", type}, {"n", QString::number(i)}, {"m", QString(80, QLatin1Char('x'))}});
        tx.commit();
    }
    static QByteArray digest(const QString &path)
    {
        // A missing or unreadable file gives an empty digest; otherwise the SHA-1 of its whole
        // content.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }

private slots:
    void init()
    {
        m_pf = std::make_unique<ProgramFolder>();
        QVERIFY(m_pf->isValid());
        QVERIFY(m_pf->connect());
    }
    void cleanup()
    {
        // DM is deleted before the ProgramFolder is reset, so its connection is gone before the
        // folder is.
        delete DM;
        m_pf.reset();
    }

    void statements()
    {
        // Names are bracket-quoted with ] doubled and paths quoted with ' doubled, e.g. Shop]x
        // becomes [Shop]]x].
        QCOMPARE(DatabaseMaintenance::backupSql(QStringLiteral("Shop]x"), QStringLiteral("E:\\O'Neil.dat")),
                 QStringLiteral("BACKUP DATABASE [Shop]]x]\nTO DISK='E:\\O''Neil.dat'\nWITH init"));
        QCOMPARE(DatabaseMaintenance::restoreSql(QStringLiteral("Shop"), QStringLiteral("a'.dat"), QStringLiteral("Shop")),
                 QStringLiteral("use master restore database [Shop] from disk='a''.dat' use [Shop]"));
        // Dates carry no leading zeros: 2024-3-7.
        QCOMPARE(DatabaseMaintenance::dateText(QDate(2024, 3, 7)), QStringLiteral("2024-3-7"));
    }

    // The live file in either journal mode: the backup holds every committed row,
    // and the restore brings exactly those back.
    void backupAndRestore_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("write-ahead log") << true;
    }
    void backupAndRestore()
    {
        QFETCH(bool, wal);
        // In WAL mode the 500 rows stay in the -wal file (checked below), so the backup has to
        // include committed rows not yet in the main file.
        if (wal)
            DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        addTypes(QStringLiteral("备份前"), 500);
        if (wal)
            QVERIFY(QFileInfo(AccessFilePath + QStringLiteral("-wal")).size() > 0);
        const QString target = m_pf->filePath(QStringLiteral("备份 2024-3-7 V3.22.bak"));
        QList<int> progress;
        // An empty string means success; progress must have been reported and end at 100.
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, target, [&](int p) { progress << p; }), QString());
        QVERIFY(!progress.isEmpty() && progress.last() == 100);
        QCOMPARE(SqliteFile::check(target), QString());
        // The backup is one self-contained file with no log beside it.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));

        // Rows added after the backup, then the connection closed, since restore works on the
        // closed file.
        addTypes(QStringLiteral("备份后"), 10);
        DM->ADOConnection1.close();
        QCOMPARE(DatabaseMaintenance::restoreFile(target, AccessFilePath), QString());
        // None of the intermediate files a restore may create beside the database may remain.
        for (const QString &leftover : {AccessFilePath + QStringLiteral(".replaced"), AccessFilePath + QStringLiteral(".restore"),
                                        AccessFilePath + QStringLiteral("-wal")})
            QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
        QCOMPARE(SqliteFile::check(AccessFilePath), QString());
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '备份前'")), 500);
        // Exactly the backed-up rows: 500 from before, none from after.
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '备份后'")), 0);
    }

    void restoreRefusesWhatIsNoDatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("this is not a database, just text\n").repeated(200);
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated database") << QByteArray("cut");
    }
    void restoreRefusesWhatIsNoDatabase()
    {
        QFETCH(QByteArray, content);
        addTypes(QStringLiteral("当前"), 3);
        const QString source = m_pf->filePath(QStringLiteral("bad.bak"));
        // cut is a marker, not content: this row takes a real backup and keeps its first third, a
        // database file cut short.
        if (content == "cut") {
            QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, source), QString());
            QFile f(source);
            QVERIFY(f.resize(f.size() / 3));
        } else {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        DM->ADOConnection1.close();
        // Restore must refuse with an error and leave the live file byte for byte as it was, with
        // no .restore copy behind.
        const QByteArray before = digest(AccessFilePath);
        const QString error = DatabaseMaintenance::restoreFile(source, AccessFilePath);
        QVERIFY(!error.isEmpty());
        QCOMPARE(digest(AccessFilePath), before);
        QVERIFY(!QFileInfo::exists(AccessFilePath + QStringLiteral(".restore")));
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '当前'")), 3);
    }

    // While another program has the database open, a restore replaces nothing
    // and says why; that program's own change, committed afterwards, stays.
    void restoreRefusedWhileInUse_data()
    {
        QTest::addColumn<QByteArray>("work");
        // The other program either holds an open write transaction or only has the file open after
        // a read.
        QTest::newRow("holding a write transaction") << QByteArray("BEGIN; UPDATE T_System SET SystemName = '其他程序' WHERE SystemType = '当前';");
        QTest::newRow("only connected") << QByteArray("SELECT COUNT(*) FROM T_System;");
    }
    void restoreRefusedWhileInUse()
    {
        QFETCH(QByteArray, work);
        addTypes(QStringLiteral("当前"), 2);
        const QString backup = m_pf->filePath(QStringLiteral("good.bak"));
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, backup), QString());
        addTypes(QStringLiteral("备份后"), 1);
        DM->ADOConnection1.close();

        SqliteShell other;
        QVERIFY(other.start(AccessFilePath));
        QVERIFY(other.run(work));
        const QString error = DatabaseMaintenance::restoreFile(backup, AccessFilePath);
        // Refused in both cases with a message that another program is using the file.
        QVERIFY2(error.contains(QStringLiteral("正在被其他程序")), qPrintable(error));
        // Committing afterwards applies the other program's update to the two 当前 rows, showing the
        // file it wrote to is still the live one.
        if (work.startsWith("BEGIN"))
            QVERIFY(other.run("COMMIT;"));
        QVERIFY(other.quit());

        QVERIFY(DM->ConnectDatabase());
        // The row added after the backup is still there, so nothing was restored.
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '备份后'")), 1);
        if (work.startsWith("BEGIN"))
            QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemName = '其他程序'")), 2);
    }

    // The database being replaced is damaged, which is why one restores: the
    // backup takes its place all the same.
    void restoreOverDamagedDatabase_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("no database at all") << QByteArray("this is no database\n").repeated(500);
        QTest::newRow("emptied") << QByteArray();
        // cut again marks truncation: the live file is cut to a third after 3000 more rows were
        // added.
        QTest::newRow("cut short") << QByteArray("cut");
    }
    void restoreOverDamagedDatabase()
    {
        QFETCH(QByteArray, damage);
        addTypes(QStringLiteral("备份前"), 3);
        const QString backup = m_pf->filePath(QStringLiteral("good.bak"));
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, backup), QString());
        addTypes(QStringLiteral("大量"), 3000);
        DM->ADOConnection1.close();
        QFile live(AccessFilePath);
        if (damage == "cut") {
            QVERIFY(live.resize(live.size() / 3));
        } else {
            QVERIFY(live.open(QIODevice::WriteOnly | QIODevice::Truncate));
            live.write(damage);
            live.close();
        }
        // Restore succeeds over the damaged file; the 3 backed-up rows return and the 3000 later
        // ones are gone.
        QCOMPARE(DatabaseMaintenance::restoreFile(backup, AccessFilePath), QString());
        QCOMPARE(SqliteFile::check(AccessFilePath), QString());
        QVERIFY(!QFileInfo::exists(AccessFilePath + QStringLiteral(".restore")));
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '备份前'")), 3);
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '大量'")), 0);
    }

    // A disk too small for the work: restore names the full disk as backup does,
    // and the database is as it was.
    void fullDiskNamed()
    {
        const QString smallCopy = m_pf->filePath(QStringLiteral("small.bak"));
        const QString big = m_pf->filePath(QStringLiteral("big.bak"));
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, smallCopy), QString());
        // 20000 rows of 80-character names make the second backup more than three times the first.
        addTypes(QStringLiteral("大量"), 20000);
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, big), QString());
        const qint64 smallSize = QFileInfo(smallCopy).size(), bigSize = QFileInfo(big).size();
        QVERIFY(bigSize > 3 * smallSize);
        DM->ADOConnection1.close();

        const QString disk = m_pf->filePath(QStringLiteral("small"));
        TestMount mount;
        // A disk of smallSize + bigSize / 2 leaves about half the big file's size free once the
        // small database is copied in; e.g. small 100 KB and big 400 KB give a 300 KB disk with
        // 200 KB free, too little for either operation. Without such a mount the test is skipped.
        if (!mount.smallDisk(disk, smallSize + bigSize / 2))
            QSKIP(qPrintable(mount.why()));
        const QString live = disk + QStringLiteral("/Quillon.db");
        QVERIFY(QFile::copy(smallCopy, live));
        // Digest of the live copy, compared after the failed restore.
        const QByteArray before = digest(live);

        const QString backupError = DatabaseMaintenance::backupFile(AccessFilePath, disk + QStringLiteral("/x.bak"));
        const QString restoreError = DatabaseMaintenance::restoreFile(big, live);
        QVERIFY2(backupError.contains(QStringLiteral("磁盘空间不足")), qPrintable(backupError));
        QVERIFY2(restoreError.contains(QStringLiteral("磁盘空间不足")), qPrintable(restoreError));
        QCOMPARE(digest(live), before);
        QCOMPARE(SqliteFile::check(live), QString());
    }

    // What a killed run left (a restore's copy beside the database, a backup's
    // partial file) goes when the next run starts.
    void leftoversRemoved_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("next run a backup") << false;
        QTest::newRow("next run a restore") << true;
    }
    void leftoversRemoved()
    {
        QFETCH(bool, restore);
        const QString folder = m_pf->filePath(QStringLiteral("备份"));
        // A dated, versioned backup name in a folder beside the database.
        const QString backup = folder + QStringLiteral("/Tollan网店数据备份2024-3-7 V3.22.bak");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, backup), QString());
        // What a killed run leaves: a .restore copy beside the database and a .part file of
        // another backup in the same folder, 64 KiB each.
        const QStringList leftovers{AccessFilePath + QStringLiteral(".restore"),
                                    folder + QStringLiteral("/Tollan网店数据备份2024-3-6 V3.22.bak.part")};
        for (const QString &l : leftovers)
            TestFiles::write(l, QByteArray(64 * 1024, 'x'));
        DM->ADOConnection1.close();
        const QString error = restore ? DatabaseMaintenance::restoreFile(backup, AccessFilePath)
                                      : DatabaseMaintenance::backupFile(AccessFilePath, folder + QStringLiteral("/again.bak"));
        QCOMPARE(error, QString());
        for (const QString &l : leftovers)
            QVERIFY2(!QFileInfo::exists(l), qPrintable(l));
        // The finished backup itself is kept; only the leftovers go.
        QVERIFY(QFileInfo::exists(backup));
    }

    // A backup folder that is missing or cannot be written is named with the
    // reason, as a full disk is; the shop's database is not blamed.
    void backupTargetNotWritable_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << false << QStringLiteral("文件夹不存在，无法写入 ");
        QTest::newRow("read-only folder") << true << QStringLiteral("无法写入 ");
    }
    void backupTargetNotWritable()
    {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, reason);
        // Missing case: a nested folder that is never created.
        QString folder = m_pf->filePath(QStringLiteral("nowhere/deeper"));
        TestMount mount;
        if (readOnlyFolder) {
            folder = m_pf->filePath(QStringLiteral("ro"));
            QDir().mkpath(folder);
            // The read-only case needs a read-only mount; without one the row is skipped.
            if (!mount.readOnly(folder))
                QSKIP(qPrintable(mount.why()));
        }
        const QString error = DatabaseMaintenance::backupFile(AccessFilePath, folder + QStringLiteral("/x.bak"));
        mount.release();
        // The error gives the reason followed by the folder in native separators and never
        // mentions the database (数据库); no backup or .part file is left.
        QVERIFY2(error.contains(reason + QDir::toNativeSeparators(folder)), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("数据库")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/x.bak")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/x.bak.part")));
    }

    void compaction()
    {
        // WAL mode, so the deletes may sit in the -wal file; the sizes below add the main file and
        // the log.
        DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        addTypes(QStringLiteral("临时"), 3000);
        addTypes(QStringLiteral("保留"), 5);
        DM->ADOConnection1.exec(QStringLiteral("DELETE FROM T_System WHERE SystemType = '临时'"));
        DM->ADOConnection1.close();
        const qint64 before = QFileInfo(AccessFilePath).size() + QFileInfo(AccessFilePath + QStringLiteral("-wal")).size();
        QCOMPARE(DatabaseMaintenance::compactFile(AccessFilePath), QString());
        const qint64 after = QFileInfo(AccessFilePath).size() + QFileInfo(AccessFilePath + QStringLiteral("-wal")).size();
        // Compaction must shrink the total after 3000 of 3005 rows were deleted, and the 5 kept
        // rows must survive.
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '保留'")), 5);
    }

    void clearDataTables_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("kept");
        // Tables in three groups: always emptied; base data, emptied only when keep is false; and
        // never emptied.
        const QStringList always{"Address", "Check", "Order", "OperationLog", "Fee", "SaleMemo"};
        const QStringList base{"Account", "Product", "Product_Pic", "Providers"};
        const QStringList never{"OrderState", "UserInfo", "Role", "SysParam", "T_System", "CJRule"};
        QTest::newRow("keep base data") << true << always << base + never;
        QTest::newRow("empty base data too") << false << always + base << never;
    }
    void clearDataTables()
    {
        QFETCH(bool, keep);
        QFETCH(QStringList, emptied);
        QFETCH(QStringList, kept);
        // clearDataTables returns the emptied tables in this order; the SQL Server form of the
        // statements starts by truncating dbo.[Address].
        QCOMPARE(DatabaseMaintenance::clearDataTables(keep), emptied);
        QCOMPARE(DatabaseMaintenance::clearDataStatements(Dialect::sqlServer(), keep).first(),
                 QStringLiteral("TRUNCATE TABLE dbo.[Address]"));

        try {
            // Each empty table gets one row, 9999 in its first column, so kept tables can be shown
            // non-empty and emptied ones shown cleared.
            for (const QString &t : emptied + kept)
                if (count(t) == 0)
                    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (9999)")
                                                .arg(t, DM->ADOConnection1.columns(t).first()));
            // The user name goes into the log line that clearData writes.
            CurrentUserName = QStringLiteral("管理员");
            DatabaseMaintenance::clearData(keep);
        } catch (const DbError &e) {
            // A DbError becomes a test failure naming the message and the statement.
            QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.sql()));
        }
        // OperationLog is emptied and then gets exactly one line, the initialisation entry with
        // the user's name in brackets, checked below.
        for (const QString &t : emptied)
            if (t != QLatin1String("OperationLog"))
                QVERIFY2(count(t) == 0, qPrintable(t));
        for (const QString &t : kept)
            QVERIFY2(count(t) > 0, qPrintable(t));
        QCOMPARE(count(QStringLiteral("OperationLog")), 1);
        QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT Operation FROM OperationLog")).toString(),
                 QStringLiteral("[管理员]进行系统初始化完毕"));
    }
};

QTEST_GUILESS_MAIN(TestDbMaintenance)
#include "tst_dbmaintenance.moc"
