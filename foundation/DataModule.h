#pragma once
#include "foundation/SysParams.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include <QObject>
#include <QStringList>

// Program-wide state that the windows exchange through the data module.
extern QString AppPath;          // program folder with a trailing "/"
extern QString TempPath;         // AppPath + "Temp/"
extern QString DatabaseType;     // "MSSQL" or "ACCESS"
extern QString AccessFilePath;   // the embedded database file
extern QString DatabaseName;     // SQL Server database name
extern QString CurrentImeName;
extern QString SqlTrue;          // Boolean true in SQL text
extern QString ProbedTable;      // table of the last schema probe
extern TSysParams SysParams;
extern bool ReportsInTable;

// Keys of Setting.INI read in more than one place.
namespace SettingKeys {
inline const QString UserSection = QStringLiteral("USER SETTING");
}
QString SettingFilePath();       // AppPath + "Setting.INI"

// The data module: owns the one connection, the shared scratch queries and the
// shared in-memory tables, and offers the services every window uses.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    Connection ADOConnection1;
    Query qryShare;
    Query ADOTemp;
    Query ADOApiKey;
    Query AdoOrderState;
    Query ADOTradeStatus;
    Query ADOKeFu;
    Query ADOSize;
    Query AdoCJMaster;
    Query AdoCJDetail;
    MemTable cdsPrintField;
    MemTable cdsPostage;
    MemTable cdsPic;
    MemTable cdsTempAddr;
    MemTable ClientDataSet1;

    const Dialect &dialect() const { return ADOConnection1.dialect(); }

    // Connection and start-up checks
    bool ConnectDatabase();
    QString ConnectError() const { return m_connectError; }  // driver's cause of the last failure
    bool IsServerDateSame();
    void SetJetMaxLocks();
    bool IsProcessRunning(const QString &exeName);

    // Schema probes and upgrade
    bool TableExists(const QString &table);
    void AddColumnIfMissing(const QString &table, const QString &column, const QString &typeText);
    void DropColumnIfExists(const QString &table, const QString &column);
    // Returns the drops the engine refused (they do not stop the start).
    QStringList UpgradeSchema();
    void CreateBuyerTempTable(const QString &table);
    void DeleteModules(const QString &moduleNOList);

    // Settings row
    void LoadSysParams();

private:
    QStringList m_refusedDrops;
    QString m_connectError;
};

extern TDM *DM;
