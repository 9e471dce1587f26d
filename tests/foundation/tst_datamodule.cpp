/*
 * Tests the connection that ProgramFolder::connect sets up from Setting.INI, the SQL Server
 * connection string built from those settings, connect failures on damaged, locked or silent
 * databases, and the schema upgrade, parameter loading and helper statements reached through DM.
 * Each test builds its own ProgramFolder, optionally rewrites its settings, then connects. Results
 * are read from globals such as DatabaseType, SysParams, ReportsInTable and ProbedTable, and from
 * DM->ADOConnection1 for direct SQL; cleanup deletes DM and nulls it so each test starts without
 * one.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/DbError.h"
#include "platform/text/Gbk.h"
#include "tests/support/ProgramFolder.h"
#include <QTcpServer>
#include <QtTest>

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void connectBySettings_data();
    void connectBySettings();
    void sqlServerSettings_data();
    void sqlServerSettings();
    void damagedDatabaseIsNotTouched();
    void lockedDatabaseFailsWithCause();
    void silentServerEndsAtLoginTimeout();
    void tableExists();
    void probesOnMissingTable();
    void upgradeAddsInOrderAndIsIdempotent();
    void upgradeDropsAndSurvivesRefusal();
    void upgradeDropsRolesOfDeletedUsers();
    void loadSysParams();
    void loadSysParamsMissingColumnRaises();
    void buyerTempTableAndModules();
    void designArchivePassword_data();
    void designArchivePassword();
};

void TestDataModule::cleanup()
{
    delete DM;
    DM = nullptr;
}

void TestDataModule::connectBySettings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("type");
    // DBType ACCESS with a backslash path relative to the program folder, as the settings file
    // comes.
    QTest::newRow("shipped") << QStringList{"[USER SETTING]", "DBType=ACCESS", "DBAddress=.\\DataBase\\Quillon.db"} << true << "ACCESS";
    // Section and key names match regardless of case, and so does the DBType value.
    QTest::newRow("lower case kind and keys") << QStringList{"[user setting]", "dbtype=access", "dbaddress=.\\DataBase\\Quillon.db"} << true << "ACCESS";
    // An unknown type still lands in DatabaseType, and the connect error must name it.
    QTest::newRow("unknown kind") << QStringList{"[USER SETTING]", "DBType=ORACLE", "DBAddress=.\\DataBase\\Quillon.db"} << false << "ORACLE";
    QTest::newRow("parent folder in the path") << QStringList{"[USER SETTING]", "DBType=ACCESS", "DBAddress=.\\DataBase\\..\\DataBase\\Quillon.db"} << true << "ACCESS";
    QTest::newRow("relative to the program folder") << QStringList{"[USER SETTING]", "DBType=ACCESS", "DBAddress=DataBase\\Quillon.db"} << true << "ACCESS";
    QTest::newRow("missing file") << QStringList{"[USER SETTING]", "DBType=ACCESS", "DBAddress=.\\DataBase\\Nope.db"} << false << "ACCESS";
    // Lines that are not a section header or a key=value pair are skipped without breaking the
    // read.
    QTest::newRow("garbage lines") << QStringList{"garbage", "[USER SETTING", "==", "[USER SETTING]", "DBType=ACCESS", "no equals sign", "DBAddress=.\\DataBase\\Quillon.db"} << true << "ACCESS";
}

void TestDataModule::connectBySettings()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, connects);
    QFETCH(QString, type);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    pf.writeSettings(lines);
    QCOMPARE(pf.connect(), connects);
    QCOMPARE(DatabaseType, type);
    QCOMPARE(DM->ADOConnection1.isOpen(), connects);
    // A failed connect must leave a reason in ConnectError.
    if (!connects)
        QVERIFY(!DM->ConnectError().isEmpty());
    if (type == "ORACLE")
        QVERIFY(DM->ConnectError().contains("ORACLE"));
    // Opening must not create the missing database file as a side effect.
    QVERIFY(!QFile::exists(pf.filePath("DataBase/Nope.db")));
}

// No SQL Server runs here: the attempt fails, but the connection it tried is kept.
// An empty setting would pack the designs unprotected: it reads as the default.
void TestDataModule::designArchivePassword_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("password");
    // Absent and empty both give the built-in default.
    QTest::newRow("not set") << QStringList{"[USER SETTING]"} << "mosel482095";
    QTest::newRow("empty") << QStringList{"[USER SETTING]", "DesignArchivePassword="} << "mosel482095";
    // Any other value, non-ASCII included, is returned as written.
    QTest::newRow("set") << QStringList{"[USER SETTING]", "DesignArchivePassword=另一个"} << "另一个";
}

void TestDataModule::designArchivePassword()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, password);
    ProgramFolder pf;
    QVERIFY(pf.isValid());
    pf.writeSettings(lines);
    QCOMPARE(DesignArchivePassword(), password);
}

void TestDataModule::sqlServerSettings_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("attributes");
    QTest::newRow("no settings file") << QStringList()
        << QStringList{"SERVER={127.0.0.1}", "DATABASE={Quillon}", "UID={sa}",
                       "PWD={" + DesDecryptHex("9C2E57A0D41B86F3", DesUserKeyText()) + "}"};
    QTest::newRow("named instance on this machine")
        << QStringList{"[USER SETTING]", "DBType=MSSQL", "ServerName=.\\SQLEXPRESS", "database=Shop", "User=u",
                       "ODBCDriver=NoSuchDriver"} // fails at once instead of browsing for the instance
        << QStringList{"SERVER={127.0.0.1\\SQLEXPRESS}", "DATABASE={Shop}", "UID={u}"};
    // A host,port value is split: db1 becomes SERVER and 1433 PORT; the type mssql matches in
    // lower case.
    QTest::newRow("other server") << QStringList{"[USER SETTING]", "DBType=mssql", "ServerName=db1,1433", "ODBCDriver=NoSuchDriver"}
                                  << QStringList{"SERVER={db1}", "PORT={1433}"};
}

void TestDataModule::sqlServerSettings()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, attributes);
    ProgramFolder pf;
    if (lines.isEmpty())
        QVERIFY(QFile::remove(pf.filePath("Setting.INI")));
    else
        pf.writeSettings(lines);
    // No server answers, so the result is ignored; the parameters tried stay on the connection.
    pf.connect();
    QCOMPARE(DatabaseType, QString("MSSQL"));
    // The connection string sits in params().databaseName; each attribute must be followed by a
    // semicolon, so SERVER={db1}; is matched whole rather than as the start of a longer value.
    const QString cs = DM->ADOConnection1.params().databaseName;
    for (const QString &a : attributes)
        QVERIFY2(cs.contains(a + ";"), qPrintable(cs));
}

void TestDataModule::damagedDatabaseIsNotTouched()
{
    ProgramFolder pf;
    QFile db(pf.databasePath());
    QVERIFY(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 3500 bytes of text where a database file should be.
    const QByteArray junk = QByteArray("This is not a database file at all.").repeated(100);
    db.write(junk);
    db.close();
    QVERIFY(!pf.connect());
    QVERIFY(!DM->ConnectError().isEmpty());
    QVERIFY(db.open(QIODevice::ReadOnly));
    // The failed connect must leave every byte as written: no repair and no replacement.
    QCOMPARE(db.readAll(), junk);
}

void TestDataModule::lockedDatabaseFailsWithCause()
{
    ProgramFolder pf;
    Connection holder(QStringLiteral("holder"));
    Connection::Params p;
    p.databaseName = pf.databasePath();
    // Busy timeout 0 so the holder's own statements fail at once instead of waiting.
    p.options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(holder.open(p));
    // The log lets readers past a writer: only a program that keeps the file to itself locks us out.
    holder.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    // In exclusive mode the lock this write takes stays held after it, so connect cannot read the
    // file.
    holder.exec(QStringLiteral("UPDATE SysParam SET CompanyName = 'x'"));
    const bool ok = pf.connect();
    QVERIFY(!ok);
    // ConnectError carries the engine's message, which mentions the lock, while ConnectFailureText
    // starts with the explanation shown to the user.
    QVERIFY2(DM->ConnectError().contains("lock"), qPrintable(DM->ConnectError()));
    QVERIFY2(DM->ConnectFailureText().startsWith(QStringLiteral("数据库文件正被其他程序锁定")), qPrintable(DM->ConnectFailureText()));
}

// A server that accepts the connection and never answers.
void TestDataModule::silentServerEndsAtLoginTimeout()
{
    QTcpServer silent;
    // The server accepts on a free local port and never reads or writes, so only the login timeout
    // ends the attempt.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ProgramFolder pf;
    pf.writeSettings({"[USER SETTING]", "DBType=MSSQL", QStringLiteral("ServerName=127.0.0.1,%1").arg(silent.serverPort()),
                      "LoginTimeout=1", "QueryTimeout=30"});
    QVERIFY(!pf.connect());
    // LoginTimeout goes to the connection parameters as 1, QueryTimeout into the connection string
    // as Timeout=30.
    QCOMPARE(DM->ADOConnection1.params().loginTimeout, 1);
    QVERIFY(DM->ADOConnection1.params().databaseName.contains("Timeout=30;"));
    // The error says no response came, and the failure text asks the user to check the network.
    QVERIFY2(DM->ConnectError().contains(QStringLiteral("没有响应")), qPrintable(DM->ConnectError()));
    QVERIFY2(DM->ConnectFailureText().startsWith(QStringLiteral("连接数据库失败，请检查网络是否连通！")), qPrintable(DM->ConnectFailureText()));
}

void TestDataModule::tableExists()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    // Names match with or without brackets and in any case; an empty or unknown name gives false.
    QVERIFY(DM->TableExists("[Order]"));
    QVERIFY(DM->TableExists("order"));
    QVERIFY(DM->TableExists("SysParam"));
    QVERIFY(!DM->TableExists(""));
    QVERIFY(!DM->TableExists("[NoSuchTable]"));
}

void TestDataModule::probesOnMissingTable()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    // A marker value: probing a missing table must leave ProbedTable as it was, and neither call
    // may throw.
    ProbedTable = QStringLiteral("Before");
    DM->AddColumnIfMissing("NoSuchTable", "X", "int");
    DM->DropColumnIfExists("NoSuchTable", "X");
    QCOMPARE(ProbedTable, QString("Before"));
}

void TestDataModule::upgradeAddsInOrderAndIsIdempotent()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    auto &c = DM->ADOConnection1;
    // An old database: the settings row without its newer columns, no stock table.
    c.exec("DROP TABLE SysParam");
    c.exec("CREATE TABLE SysParam (CompanyName varchar(50), PrintKind int, DefaultCompanyID int)");
    c.exec("INSERT INTO SysParam (CompanyName, PrintKind, DefaultCompanyID) VALUES ('店', 1, 1)");
    c.exec("DROP VIEW IF EXISTS V_Stock");
    c.exec("DROP TABLE Product_Stock");
    c.exec("ALTER TABLE [Order] DROP COLUMN Product");
    c.exec("ALTER TABLE [Order] ADD CjDate datetime");
    c.exec("DROP INDEX IX_Order_IsGet");
    c.exec("DROP INDEX IX_Order_isRepeat");

    // An empty list means no statement was refused.
    QVERIFY(DM->UpgradeSchema().isEmpty());
    const QStringList expected{"CompanyName", "PrintKind", "PNO_QZ", "PNO_HZ", "Color_QZ", "Color_HZ", "Spec_QZ",
                               "Spec_HZ", "CantDownloadPic", "isUpdateSellTag", "isP_Memo", "isP_ProductName",
                               "isCJPNameForBJBB", "isRecWBQ_NO", "isP_ProductText1", "isP_ProductNO1",
                               "isP_ProductName1", "isP_Color1", "isP_Spec1", "isP_StockAddr1", "UniteKind", "isRidCity"};
    // Exact columns and order: DefaultCompanyID is gone, the newer columns are appended in this
    // order, and the existing row keeps its value.
    QCOMPARE(c.columns("SysParam"), expected);
    QCOMPARE(c.scalar("SELECT CompanyName FROM SysParam").toString(), QString("店"));
    const QStringList order = c.columns("[Order]");
    // Order's removed Product column is back and the extra CjDate column is gone; Product_Stock is
    // not recreated.
    QVERIFY(order.contains("Product"));
    QVERIFY(!order.contains("CjDate"));
    QVERIFY(!DM->TableExists("Product_Stock"));
    // A collection run reads and resets the lines of the last one through these.
    QCOMPARE(c.scalar("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE tbl_name = 'Order' "
                      "AND name IN ('IX_Order_IsGet', 'IX_Order_isRepeat') ORDER BY name)").toString(),
             QString("IX_Order_IsGet,IX_Order_isRepeat"));

    // The whole schema text before a second run: running again must change nothing.
    const QString before = c.scalar("SELECT group_concat(sql, ';') FROM sqlite_master").toString();
    QVERIFY(DM->UpgradeSchema().isEmpty());
    QCOMPARE(c.scalar("SELECT group_concat(sql, ';') FROM sqlite_master").toString(), before);
}

void TestDataModule::upgradeDropsAndSurvivesRefusal()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    auto &c = DM->ADOConnection1;
    c.exec("ALTER TABLE [Order] ADD CjDate datetime");
    c.exec("CREATE INDEX IX_Order_CjDate ON [Order](CjDate)");   // the engine refuses to drop an indexed column
    c.exec("ALTER TABLE Product ADD TaoID int");
    // Each refused statement comes back as text; the drop of the indexed CjDate is the only one,
    // and TaoID is still dropped from Product.
    const QStringList refused = DM->UpgradeSchema();
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused.first().contains("CjDate"));
    QVERIFY(!c.columns("Product").contains("TaoID"));
    QVERIFY(c.columns("[Order]").contains("CjDate"));
}

// Role rows an older version left behind when it deleted their user go; the
// roles of users who are there stay.
void TestDataModule::upgradeDropsRolesOfDeletedUsers()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    auto &c = DM->ADOConnection1;
    c.exec("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES ('xiaoli', 1, 1)");
    // Role rows for a user id with no user are deleted; the system user's single role row stays.
    QVERIFY(DM->UpgradeSchema().isEmpty());
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM Popedom WHERE UserId = 'xiaoli'").toInt(), 0);
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM Popedom WHERE UserId = 'system'").toInt(), 1);
}

void TestDataModule::loadSysParams()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    auto &c = DM->ADOConnection1;
    // NULL in a text column reads as empty and in a flag as false; isRptSaveToTable sets
    // ReportsInTable.
    c.exec("UPDATE SysParam SET CompanyName = '测试店', PrintKind = 2, isSaveWeb = 1, isRptSaveToTable = 1, "
           "PNO_QZ = NULL, isRidCity = NULL");
    DM->LoadSysParams();
    QCOMPARE(SysParams.CompanyName, QString("测试店"));
    QCOMPARE(SysParams.PrintKind, 2);
    QVERIFY(SysParams.isSaveWeb);
    QVERIFY(ReportsInTable);
    QCOMPARE(SysParams.PNO_QZ, QString());
    QVERIFY(!SysParams.isRidCity);

    c.exec("DELETE FROM SysParam");
    // With no row, the fields checked here fall back to empty values instead of keeping the
    // previous load.
    DM->LoadSysParams();
    QCOMPARE(SysParams.CompanyName, QString());
    QCOMPARE(SysParams.PrintKind, 0);
    QVERIFY(!ReportsInTable);
}

void TestDataModule::loadSysParamsMissingColumnRaises()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    DM->ADOConnection1.exec("ALTER TABLE SysParam DROP COLUMN isRidCity");
    // A missing column is an error raised as DbError, not a silent default.
    QVERIFY_THROWS_EXCEPTION(DbError, DM->LoadSysParams());
}

void TestDataModule::buyerTempTableAndModules()
{
    ProgramFolder pf;
    QVERIFY(pf.connect());
    auto &c = DM->ADOConnection1;
    // The temp table numbers its rows itself: two inserts give MAX(ID) 2.
    DM->CreateBuyerTempTable("Tmp_Used1234567890123456");
    c.exec("INSERT INTO Tmp_Used1234567890123456 (TaobaoName, RecNO) VALUES ('a', 1)");
    c.exec("INSERT INTO Tmp_Used1234567890123456 (TaobaoName, RecNO) VALUES ('b', 2)");
    QCOMPARE(c.scalar("SELECT MAX(ID) FROM Tmp_Used1234567890123456").toInt(), 2);
    // A name that would close the bracket and append a statement is refused with DbError, and
    // Order is still there.
    QVERIFY_THROWS_EXCEPTION(DbError, DM->CreateBuyerTempTable("x]; DROP TABLE [Order"));
    QVERIFY(DM->TableExists("Order"));

    c.exec("INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (9991, 'a', '1')");
    c.exec("INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (9992, 'b', '1')");
    // A comma-separated list of module numbers deletes exactly those rows; text that would widen
    // the condition is refused with DbError.
    DM->DeleteModules("9991, 9992");
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM [Module] WHERE ModuleNO > 9990").toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, DM->DeleteModules("1) OR (1=1"));
    // Against the local database file the server date counts as the same.
    QVERIFY(DM->IsServerDateSame());
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
