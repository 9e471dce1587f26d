#include "foundation/DataModule.h"
#include "foundation/DatabaseMaintenance.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqliteFile.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>
#include <unistd.h>

// Backup, restore, compaction and initialisation of the embedded database.
class TestDbMaintenance : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_pf;

    int count(const QString &table, const QString &where = {})
    {
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [%1] %2").arg(table, where)).toInt();
    }
    void addTypes(const QString &type, int n)
    {
        Transaction tx(DM->ADOConnection1);
        for (int i = 0; i < n; ++i)
            DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemType, SystemNO, SystemName) VALUES (:t, :n, :m)"),
                                    {{"t", type}, {"n", QString::number(i)}, {"m", QString(80, QLatin1Char('x'))}});
        tx.commit();
    }
    static QByteArray digest(const QString &path)
    {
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
        delete DM;
        m_pf.reset();
    }

    void statements()
    {
        QCOMPARE(DatabaseMaintenance::backupSql(QStringLiteral("Shop]x"), QStringLiteral("E:\\O'Neil.dat")),
                 QStringLiteral("BACKUP DATABASE [Shop]]x]\nTO DISK='E:\\O''Neil.dat'\nWITH init"));
        QCOMPARE(DatabaseMaintenance::restoreSql(QStringLiteral("Shop"), QStringLiteral("a'.dat"), QStringLiteral("Shop")),
                 QStringLiteral("use master restore database [Shop] from disk='a''.dat' use [Shop]"));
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
        if (wal)
            DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        addTypes(QStringLiteral("备份前"), 500);
        if (wal)
            QVERIFY(QFileInfo(AccessFilePath + QStringLiteral("-wal")).size() > 0);
        const QString target = m_pf->filePath(QStringLiteral("备份 2024-3-7 V3.22.bak"));
        QList<int> progress;
        QCOMPARE(DatabaseMaintenance::backupFile(AccessFilePath, target, [&](int p) { progress << p; }), QString());
        QVERIFY(!progress.isEmpty() && progress.last() == 100);
        QCOMPARE(SqliteFile::check(target), QString());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));

        addTypes(QStringLiteral("备份后"), 10);
        DM->ADOConnection1.close();
        QCOMPARE(DatabaseMaintenance::restoreFile(target, AccessFilePath), QString());
        for (const QString &leftover : {AccessFilePath + QStringLiteral(".replaced"), AccessFilePath + QStringLiteral(".restore"),
                                        AccessFilePath + QStringLiteral("-wal")})
            QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
        QCOMPARE(SqliteFile::check(AccessFilePath), QString());
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '备份前'")), 500);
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
        const QByteArray before = digest(AccessFilePath);
        const QString error = DatabaseMaintenance::restoreFile(source, AccessFilePath);
        QVERIFY(!error.isEmpty());
        QCOMPARE(digest(AccessFilePath), before);
        QVERIFY(!QFileInfo::exists(AccessFilePath + QStringLiteral(".restore")));
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '当前'")), 3);
    }

    void backupTargetNotWritable_data()
    {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("missing folder") << false;
        QTest::newRow("read-only folder") << true;
    }
    void backupTargetNotWritable()
    {
        QFETCH(bool, readOnlyFolder);
        QString folder = m_pf->filePath(QStringLiteral("nowhere/deeper"));
        if (readOnlyFolder) {
            if (geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            folder = m_pf->filePath(QStringLiteral("ro"));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        }
        const QString error = DatabaseMaintenance::backupFile(AccessFilePath, folder + QStringLiteral("/x.bak"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/x.bak")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/x.bak.part")));
    }

    void compaction()
    {
        DM->ADOConnection1.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        addTypes(QStringLiteral("临时"), 3000);
        addTypes(QStringLiteral("保留"), 5);
        DM->ADOConnection1.exec(QStringLiteral("DELETE FROM T_System WHERE SystemType = '临时'"));
        DM->ADOConnection1.close();
        const qint64 before = QFileInfo(AccessFilePath).size() + QFileInfo(AccessFilePath + QStringLiteral("-wal")).size();
        QCOMPARE(DatabaseMaintenance::compactFile(AccessFilePath), QString());
        const qint64 after = QFileInfo(AccessFilePath).size() + QFileInfo(AccessFilePath + QStringLiteral("-wal")).size();
        QVERIFY2(after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QVERIFY(DM->ConnectDatabase());
        QCOMPARE(count(QStringLiteral("T_System"), QStringLiteral("WHERE SystemType = '保留'")), 5);
    }

    void clearDataTables_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("emptied");
        QTest::addColumn<QStringList>("kept");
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
        QCOMPARE(DatabaseMaintenance::clearDataTables(keep), emptied);
        QCOMPARE(DatabaseMaintenance::clearDataStatements(Dialect::sqlServer(), keep).first(),
                 QStringLiteral("TRUNCATE TABLE dbo.[Address]"));

        try {
            for (const QString &t : emptied + kept)
                if (count(t) == 0)
                    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (9999)")
                                                .arg(t, DM->ADOConnection1.columns(t).first()));
            CurrentUserName = QStringLiteral("管理员");
            DatabaseMaintenance::clearData(keep);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.sql()));
        }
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
