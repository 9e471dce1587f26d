/*
 * Holds the program-wide settings and the data module that owns the one database connection. The
 * constructor binds every shared query to ADOConnection1, gives some of them SQL and declares the
 * columns of the in-memory tables, but opens nothing. ConnectDatabase reads Setting.INI, fills
 * DatabaseType and the other globals, and opens either an ODBC connection to SQL Server or the
 * embedded SQLite file. ConnectFailureText explains the last failed ConnectDatabase from the state
 * it left, and the schema helpers ask the catalogue at each call, relying on DatabaseType as
 * ConnectDatabase set it.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ProgramDatabase.h"
#include "platform/os/Processes.h"
#include <QDir>
#include <QFileInfo>

QString AppPath;
QString TempPath;
QString DatabaseType;
QString AccessFilePath;
QString DatabaseName;
QString CurrentImeName;
QString SqlTrue;
// Set by AddColumnIfMissing and DropColumnIfExists once the table exists; cleared by each
// successful ConnectDatabase.
QString ProbedTable;
TSysParams SysParams;
bool ReportsInTable = false;

// Cleared by the destructor of the instance it points to.
TDM *DM = nullptr;

QString SettingFilePath()
{
    return AppPath + QStringLiteral("Setting.INI");
}

namespace {

// ODBC attribute values in braces, so a ';' or '}' in a password cannot add attributes.
QString odbcValue(const QString &v)
{
    QString e = v;
    // Example: a}b becomes {a}}b}; the doubled brace cannot close the value early.
    e.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + e + QLatin1Char('}');
}

// Runs once, from the constructor, so the tables have their columns (string fields with their
// lengths) before anything fills them; only cdsPostage's fields also get display labels and
// widths.
void defineSharedTables(TDM &dm)
{
    auto &pf = dm.cdsPrintField;
    pf.addField(QStringLiteral("FieldName"), Field::String, 20);
    pf.addField(QStringLiteral("DispName"), Field::String, 50);
    pf.addField(QStringLiteral("Width"), Field::Integer);
    pf.addField(QStringLiteral("Kind"), Field::Integer);
    pf.addField(QStringLiteral("Align"), Field::String, 10);
    pf.addField(QStringLiteral("Wrap"), Field::String, 10);
    pf.addField(QStringLiteral("Expr"), Field::String, 30);

    // The candidates of a postage calculation, as the rule window lists them.
    auto &po = dm.cdsPostage;
    // addField returns the new field, so label and width are set on it in the same statement.
    const auto shown = [](Field &f, const char *label, int width) {
        f.displayLabel = QString::fromUtf8(label);
        f.displayWidth = width;
    };
    shown(po.addField(QStringLiteral("Express"), Field::String, 30), "快递公司", 10);
    shown(po.addField(QStringLiteral("OrderNO"), Field::Integer), "优先次序", 6);
    shown(po.addField(QStringLiteral("Price"), Field::Float), "邮资", 6);

    auto &pic = dm.cdsPic;
    pic.addField(QStringLiteral("PicFileName"), Field::String, 100);
    pic.addField(QStringLiteral("PicURL"), Field::String, 200);

    auto &ad = dm.cdsTempAddr;
    ad.addField(QStringLiteral("EmployeeName"), Field::String, 50);
    ad.addField(QStringLiteral("Tel"), Field::String, 50);
    ad.addField(QStringLiteral("Mobile"), Field::String, 50);
    ad.addField(QStringLiteral("Addr"), Field::String, 160);
    ad.addField(QStringLiteral("PostCode"), Field::String, 20);
    ad.addField(QStringLiteral("RecNO"), Field::Integer);
    ad.addField(QStringLiteral("Sheng"), Field::String, 16);
    ad.addField(QStringLiteral("Shi"), Field::String, 50);
    ad.addField(QStringLiteral("Qu"), Field::String, 16);
    ad.addField(QStringLiteral("Addr1"), Field::String, 160);

    auto &c1 = dm.ClientDataSet1;
    c1.addField(QStringLiteral("OrderNO"), Field::String, 50);
    c1.addField(QStringLiteral("SellTag"), Field::Integer);
    c1.addField(QStringLiteral("Num_iid"), Field::String, 50);
    c1.addField(QStringLiteral("Detail_URL"), Field::String, 100);
    c1.addField(QStringLiteral("toSub"), Field::String, 100);
}

} // namespace

// Every query takes the address of ADOConnection1, which is declared before them in the class and
// so is constructed first.
TDM::TDM(QObject *parent)
    : QObject(parent)
    , qryShare(&ADOConnection1)
    , ADOTemp(&ADOConnection1)
    , ADOApiKey(&ADOConnection1)
    , AdoOrderState(&ADOConnection1)
    , ADOTradeStatus(&ADOConnection1)
    , ADOKeFu(&ADOConnection1)
    , ADOSize(&ADOConnection1)
    , AdoCJMaster(&ADOConnection1)
    , AdoCJDetail(&ADOConnection1)
{
    AdoOrderState.setSql(QStringLiteral("SELECT *\nFROM OrderState"));
    ADOTradeStatus.setSql(QStringLiteral("SELECT *\nFROM TradeStatus"));
    ADOKeFu.setSql(QStringLiteral("SELECT SystemNO FROM T_System WHERE SystemType ='客服号及提成率' ORDER BY SystemNO"));
    ADOSize.setSql(QStringLiteral("SELECT SizeNO, [Size] FROM [Size] ORDER BY [NO], [Size]"));
    defineSharedTables(*this);
    // The report script functions are registered by the report engine when it
    // is created; the connection stays closed until ConnectDatabase.
}

// The check leaves DM alone when it points to another instance.
TDM::~TDM()
{
    if (DM == this)
        DM = nullptr;
}

bool TDM::ConnectDatabase()
{
    // A refused settings file leaves m_connectError empty; ConnectFailureText reports the refusal
    // instead.
    m_connectError.clear();
    const IniFile ini(SettingFilePath());
    // Settings that cannot be read name no database: nothing is tried with defaults.
    m_settingsRefused = ini.refusal();
    if (!m_settingsRefused.isEmpty())
        return false;
    const QString sec = SettingKeys::UserSection;
    // Upper-cased so that any spelling of the type matches; the globals set here keep their values
    // even when the connection then fails.
    DatabaseType = ini.readString(sec, QStringLiteral("DBType"), QStringLiteral("MSSQL")).toUpper();
    AccessFilePath = ProgramDatabase::file(AppPath);
    const QString server = ini.readString(sec, QStringLiteral("ServerName"), QStringLiteral("."));
    DatabaseName = ini.readString(sec, QStringLiteral("database"), QStringLiteral("Quillon"));
    const QString user = ini.readString(sec, QStringLiteral("User"), QStringLiteral("sa"));
    // The file holds the password enciphered, as hex text; it is deciphered with DesUserKeyText()
    // before use.
    const QString password = DesDecryptHex(ini.readString(sec, QStringLiteral("PassWord"), QStringLiteral("9C4A17D55735D733")),
                                           DesUserKeyText());
    // The embedded database's password was a built-in text; it is a setting now
    // and has no effect on the SQLite file, but stays readable for other engines.
    const QString accessPassword = ini.readString(sec, QStringLiteral("AccessPassWord"), QStringLiteral("Kiln Ax"));
    const QString odbcDriver = ini.readString(sec, QStringLiteral("ODBCDriver"), QStringLiteral("FreeTDS"));
    CurrentImeName = ini.readString(sec, QStringLiteral("ImeName"), QString());
    // A server that accepts the connection but never answers must not hold the start for ever.
    const int loginTimeout = ini.readInteger(sec, QStringLiteral("LoginTimeout"), 15);
    const int queryTimeout = ini.readInteger(sec, QStringLiteral("QueryTimeout"), 0);
    // A missing file is not refused: the defaults above are used, and ConnectFailureText adds a
    // note when the connection fails.
    m_settingsMissing = !QFileInfo::exists(SettingFilePath());

    // Closed first, so a second call reopens with the settings just read.
    ADOConnection1.close();
    Connection::Params p;
    // Null for a type Dialect does not know; then the last branch fails the call with 未知的数据库类型.
    const Dialect *kind = Dialect::find(DatabaseType);
    m_embedded = kind && kind->isSqlite();
    if (kind && !kind->isSqlite()) {
        QString host = server.trimmed();
        QString port;
        if (host.contains(QLatin1Char(','))) {
            port = host.section(QLatin1Char(','), 1).trimmed();
            host = host.section(QLatin1Char(','), 0, 0).trimmed();
        }
        // "." and "(local)" mean this machine, also before a named instance (.\SQLEXPRESS).
        const QString machine = host.section(QLatin1Char('\\'), 0, 0);
        if (machine == QLatin1String(".") || machine.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            host = QStringLiteral("127.0.0.1") + host.mid(machine.size());
        QString cs = QStringLiteral("DRIVER=%1;SERVER=%2;DATABASE=%3;UID=%4;PWD=%5;ClientCharset=UTF-8;")
                         .arg(odbcValue(odbcDriver), odbcValue(host), odbcValue(DatabaseName), odbcValue(user), odbcValue(password));
        if (!port.isEmpty())
            cs += QStringLiteral("PORT=%1;").arg(odbcValue(port));
        // The driver's time-out of every statement (FreeTDS's "Timeout"); 0 waits without end.
        if (queryTimeout > 0)
            cs += QStringLiteral("Timeout=%1;").arg(queryTimeout);
        p.driver = QStringLiteral("QODBC");
        p.loginTimeout = qMax(0, loginTimeout);
        // A named instance without a port is found through the server's browser service.
        if (!host.contains(QLatin1Char('\\')) || !port.isEmpty()) {
            p.probeHost = host.section(QLatin1Char('\\'), 0, 0);
            p.probePort = port.isEmpty() ? 1433 : port.toInt();
        }
        // QODBC takes the whole connection string in place of a database name, so no DSN is
        // needed.
        p.databaseName = cs;
        p.dialect = &Dialect::sqlServer();
    } else if (kind) {
        p.driver = QStringLiteral("QSQLITE");
        // The file's place is the one ProgramDatabase::file gave and AccessFilePath already holds.
        p.databaseName = AccessFilePath;
        p.password = accessPassword;
        p.dialect = &Dialect::sqlite();
    } else {
        m_connectError = QStringLiteral("未知的数据库类型: %1").arg(DatabaseType);
        return false;
    }
    // The driver's text is kept for ConnectError and ConnectFailureText.
    if (!ADOConnection1.open(p)) {
        m_connectError = ADOConnection1.lastError();
        return false;
    }
    ProbedTable.clear();
    return true;
}

QString TDM::ConnectFailureText() const
{
    // The refusal is told alone; nothing else was tried.
    if (!m_settingsRefused.isEmpty())
        return QStringLiteral("无法读取配置文件 %1：\n%2").arg(QDir::toNativeSeparators(SettingFilePath()), m_settingsRefused);
    // A server's failure is the network's as a rule; the embedded file's cause is named.
    QString text = m_embedded ? m_connectError : QStringLiteral("连接数据库失败，请检查网络是否连通！");
    if (!m_embedded && !m_connectError.isEmpty())
        text += QStringLiteral("\n\n") + m_connectError;
    if (m_settingsMissing)
        text += QStringLiteral("\n\n未找到配置文件 Setting.INI，已按默认设置连接：%1").arg(QDir::toNativeSeparators(SettingFilePath()));
    return text;
}

bool TDM::IsServerDateSame()
{
    // ADOTemp is shared scratch: its SQL is replaced and it is left closed, so a caller cannot
    // count on it keeping an earlier query.
    ADOTemp.close();
    ADOTemp.setSql(QStringLiteral("SELECT %1 AS s_Date").arg(dialect().now()));
    ADOTemp.open();
    // dialect().now() gives the engine's current-time expression; only the date is compared with
    // the local clock's.
    const QDate server = ADOTemp.fieldByName(QStringLiteral("s_Date")).asDateTime().date();
    ADOTemp.close();
    return server == QDate::currentDate();
}

void TDM::SetJetMaxLocks()
{
    // The embedded engine here has no lock limit to raise.
}

bool TDM::IsProcessRunning(const QString &exeName)
{
    return Processes::isRunning(exeName);
}

bool TDM::TableExists(const QString &table)
{
    // A name that is empty once unbracketed counts as absent without asking the connection.
    const QString bare = Sql::unbracket(table);
    if (bare.isEmpty())
        return false;
    // Without a known DatabaseType, which ConnectDatabase sets, no table is reported.
    if (!Dialect::find(DatabaseType))
        return false;
    return ADOConnection1.tableExists(bare);
}

void TDM::AddColumnIfMissing(const QString &table, const QString &column, const QString &typeText)
{
    // Asks the catalogue every time: the shared scratch queries may have been
    // rewritten by anyone since the last probe.
    if (!TableExists(table))
        return;
    // Set only once the table exists; a missing table returns before it.
    ProbedTable = table;
    const QStringList cols = ADOConnection1.columns(Sql::identifier(table));
    // Column names match whatever the case, so "price" finds an existing "Price" and nothing is
    // added.
    if (cols.contains(column, Qt::CaseInsensitive))
        return;
    QString type = typeText;
    // On SQLite, text columns get COLLATE NOCASE: "varchar(50)" becomes "varchar(50) COLLATE
    // NOCASE", so comparisons on them ignore ASCII case.
    if (dialect().isSqlite() && (type.startsWith(QLatin1String("varchar"), Qt::CaseInsensitive)
                                 || type.startsWith(QLatin1String("text"), Qt::CaseInsensitive)))
        type += QStringLiteral(" COLLATE NOCASE");
    ADOConnection1.exec(QStringLiteral("ALTER TABLE %1 Add %2 %3").arg(table, Sql::identifier(column), type));
}

void TDM::DropColumnIfExists(const QString &table, const QString &column)
{
    if (!TableExists(table))
        return;
    ProbedTable = table;
    const QStringList cols = ADOConnection1.columns(Sql::identifier(table));
    // A column that is not there is left alone, so running the upgrade again does nothing.
    if (!cols.contains(column, Qt::CaseInsensitive))
        return;
    ADOConnection1.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, Sql::identifier(column)));
}

void TDM::CreateBuyerTempTable(const QString &table)
{
    const QString name = Sql::identifier(table);
    QStringList lines;
    const Dialect *kind = Dialect::find(DatabaseType);
    // An unknown DatabaseType creates nothing.
    if (!kind)
        return;
    // ID numbers itself on both engines: IDENTITY on SQL Server, AUTOINCREMENT on SQLite.
    if (!kind->isSqlite()) {
        lines << QStringLiteral("CREATE TABLE [dbo].[%1] (").arg(name)
              << QStringLiteral("\t[ID] [int] IDENTITY (1, 1) NOT NULL ,")
              << QStringLiteral("\t[TaobaoName] varchar(30) ,")
              << QStringLiteral("\t[RecNO] [int] NULL")
              << QStringLiteral(") ON [PRIMARY]");
    } else {
        lines << QStringLiteral("CREATE TABLE [%1] (").arg(name)
              << QStringLiteral("\t[ID] INTEGER PRIMARY KEY AUTOINCREMENT ,")
              << QStringLiteral("\t[TaobaoName] varchar(30) COLLATE NOCASE ,")
              << QStringLiteral("\t[RecNO] int NULL")
              << QStringLiteral(")");
    }
    ADOTemp.close();
    ADOConnection1.exec(lines.join(QLatin1Char('\n')));
}

void TDM::DeleteModules(const QString &moduleNOList)
{
    // A list that yields no numbers deletes nothing and sends no statement.
    const QString list = Sql::integerList(moduleNOList);
    if (list.isEmpty())
        return;
    // Asked first: every start calls this, and one with nothing to delete writes
    // nothing while another workstation writes.
    if (ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Module] WHERE ModuleNO IN (%1)").arg(list)).toInt() == 0)
        return;
    ADOTemp.close();
    ADOConnection1.exec(QStringLiteral("DELETE FROM [Module] WHERE ModuleNO IN (%1)").arg(list));
}
