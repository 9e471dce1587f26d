#pragma once
#include "foundation/GridLayout.h"
#include "foundation/SysParams.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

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
// Password of the rule and report design archives: [USER SETTING] DesignArchivePassword.
QString DesignArchivePassword();

// Users, rights and operation log
extern QString CurrentUserId;
extern QString CurrentUserName;
extern bool CurrentUserIsKDPrint;
extern int DefaultSenderId;
extern QString LocalIPAddress;
extern QString LocalMacAddresses;
QString GetComputerInfo();       // host name; refreshes LocalIPAddress and LocalMacAddresses
QString GetMacAddresses();

// Numbering and small data-module services
extern QString WaitShipStateNO;
extern QString ShippedStateNO;
// Cross-window flags: a waybill print run ended (the shipping workbench refreshes
// its print batches), trades were reported shipped (the order list rereads).
extern bool WaybillsPrinted;
extern bool OrdersShipped;

// Main window: background picture of the logged-in user
// A page handed over from another browser: the marker word that opens it on the
// clipboard, the text after it, and whether it waits for the order list.
inline const QString HandoverMarker = QStringLiteral("MarrickSoft");
extern QString ClipboardPageText;
extern bool ClipboardPageWaiting;
// What the user is told of a handed-over page he may not collect (no 采集 of 网店订单).
QString HandoverRefusedText();
extern QString BackgroundPicturePath;
extern bool BackgroundStretch;

// Search dialogs: the last search of either dialog and the combined condition
struct TLastFind {
    int FieldIndex = 0;       // position in the open dialog's field list
    int OperatorIndex = 0;
    QString Text;             // at most 100 characters
    bool WholeWord = false;
    bool FromFirst = false;
};
extern TLastFind LastFind;
extern QString FindWhere;        // "Where ..." built by the combined search; empty after cancel

// List windows: report name, layout file
extern QString CurrentModuleName;  // module name of the active list window, the report name
extern QString UserConfigFile;     // the user's layout file, AppPath + "UserConfig/<UserId>.qzv"

// The data module: owns the one connection, the shared scratch queries and the
// shared in-memory tables, and offers the services every window uses.
class PageText;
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
    bool SettingsUnreadable() const { return !m_settingsRefused.isEmpty(); }  // Setting.INI could not be read
    // What the start tells the user about the last failed ConnectDatabase.
    QString ConnectFailureText() const;
    bool IsServerDateSame();
    void SetJetMaxLocks();
    bool IsProcessRunning(const QString &exeName);

    // Schema probes and upgrade
    bool TableExists(const QString &table);
    void AddColumnIfMissing(const QString &table, const QString &column, const QString &typeText);
    void DropColumnIfExists(const QString &table, const QString &column);
    // Returns the drops the engine refused (they do not stop the start).
    QStringList UpgradeSchema();
    // Shop-account secrets an older version stored in clear, enciphered (part of the upgrade).
    void EncipherClearSecrets();
    void CreateBuyerTempTable(const QString &table);
    void DeleteModules(const QString &moduleNOList);

    // Settings row
    void LoadSysParams();

    // Users, rights and operation log. Passwords are passed in clear: UserInfo
    // keeps salted hashes, so there is no enciphered form to compare.
    // storedUserId: the id as the user table spells it (ids match whatever the case).
    bool CheckUserPassword(const QString &userId, const QString &password, QString *storedUserId = nullptr);
    QString GetUserName(const QString &userId);
    bool ChangePassword(const QString &userId, const QString &password);
    bool AutoLogin();
    QString GetModuleRights(const QString &moduleNO);
    // The rights of one user-defined report (its ReportInfo ID), built the same way.
    QString GetReportRights(int reportId);
    // Whether a role the user holds lets him browse the module (its menu number):
    // what a window opened from elsewhere than its menu item asks first.
    bool MayBrowse(int moduleNO);
    // A module's name as [Module] holds it ("网店订单"); empty when unknown.
    QString GetModuleName(int moduleNO);
    // The operations a module's rights offer, a letter each ([Module].Operation).
    QString GetModuleOperations(int moduleNO);
    // Who may change how a module's lists print for everyone (print settings,
    // stored designs): the module's 打印设置 where its rights offer one, else
    // 报表设计器's (user reports; 0 for a print of no module). Empty when the
    // user may, as his rights stand now; else what he is told.
    QString LayoutRefusal(int moduleNO);
    // A session belongs to the user record it logged in as, not to the id
    // text: the record's key (UserInfo.UserKey, given at its first login) stays
    // with it when its id is changed, and a record made later under the same id
    // has another. BindSession ties the session to the record of CurrentUserId;
    // a new login (CurrentUserId set to another id) binds anew when next asked.
    void BindSession();
    // Empty while the session's record is still the user's under his id; else
    // what he is told: the record was deleted, or its id changed (then the new
    // id). Such a session holds no rights and opens nothing.
    QString SessionEndedText();
    bool WriteOperationLog(const QString &moduleName, const QString &operation);

    // Numbering and small data-module services
    static QString GetUniqueNo();
    QString GetNextListNO();
    void ResetListNOCounter();
    static QString IncCodeNumber(const QString &code, int n);
    qint64 GetNextProductID();
    static QDate FirstDayOfMonth(const QDate &date);
    static int GetYear(const QDate &date) { return date.year(); }
    static int GetMonth(const QDate &date) { return date.month(); }
    static void ActivateIme(const QString &imeName);
    static QString GetSpecialFolder(int csidl);
    static QString GetDecimalMask(int decimals);
    static QString ZeroText(int n);
    // Columns 0..lastIndex (-1: all) shown (visible) or hidden plus technical (not visible).
    static int CountGridColumns(const GridColumns &columns, int lastIndex, bool visible);
    QString GetOrderStateNO(const QString &stateName, bool useLike);
    QString MatchOrderStateNO(const QString &statusText);
    // Of `numbers`, the waybill numbers recorded on an order line other than
    // the lines `exceptIds` (OrderIDs joined by ","), each with its parcel as
    // the clerk finds it: a number is given to one parcel only.
    QHash<QString, QString> WaybillNOHolders(const QStringList &numbers, const QString &exceptIds);
    // The number of a state the clerk sets on a line: the state of that name,
    // else the one the text belongs to by the states' texts; empty for none.
    QString StateNOOfText(const QString &text);
    QString GetTradeStatusCode(const QString &statusName);
    // Order lines (foundation/DataModuleOrders.cpp). The trade key of a line is
    // its ListNO, or the text of OrderNO before the first "-" while ListNO is
    // empty. A line is its order's first line unless OrderNO is the key, "-" and
    // a number of 2 or more. Callers holding a row pass its ListNO; the
    // one-argument form serves only where there is no row.
    static QString ListNOFromOrderNO(const QString &orderNO);
    // The trade key of a line: its ListNO, or ListNOFromOrderNO while ListNO is empty.
    static QString TradeKey(const QString &orderNO, const QString &listNO);
    static bool IsMainOrderNO(const QString &orderNO, const QString &listNO);
    static bool IsMainOrderNO(const QString &orderNO);
    // Gives at most `limit` lines without ListNO their trade key; `progress`
    // (position, count) runs after every line. Returns the lines numbered.
    int AssignListNumbers(const std::function<void(int, int)> &progress = {}, int limit = 1000);
    // The lines of the last collection run: ticked as new, or found again. Both
    // marks are indexed, so the condition reads those lines alone.
    static QString CollectedLinesCondition();
    // A run's start: the marks of the last run go, and only those lines are written.
    static QString UntickCollectedSql();
    // Gives the lines of the last collection run without ListNO their trade key;
    // returns the lines numbered.
    int AssignCollectedListNumbers();
    // Gives lines without a state number the number of their platform state text;
    // `among`, when given, a condition that narrows the lines looked at.
    int AssignOrderStateNumbers(const std::function<void(int, int)> &progress = {}, const QString &among = {});
    void SetLineStateNO(const QString &orderID, const QString &stateNO);
    // The entries of a collection-batch box: each day's prefix with "%", then each batch.
    QStringList CollectBatches();
    template <class ComboBox> void FillCollectBatches(ComboBox *box)
    {
        box->clear();
        box->addItems(CollectBatches());
    }
    static void WriteTextFile(const QString &text, const QString &fileName);
    // One float column per row of `list` (named by its Name field), declared on the
    // closed `dataSet` as prefix + row number; the query must produce those columns.
    static void AddStockColumns(DataSet &dataSet, DataSet &list, const QString &fieldPrefix,
                                const QString &labelPrefix, const QString &displayFormat);

    // Text extraction: positions and lengths in GBK bytes (foundation/TextExtract.h)
    static QString GetMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark);
    static QString CutMidText(const QString &text, int maxLen, const QString &beginMark, const QString &endMark,
                              QString &rest, bool keepEndMark, bool keepBefore);
    static QString SplitAtMarkers(const QString &text, const QString &mark1, const QString &mark2,
                                  const QString &mark3, const QString &mark4, QString &right, bool keepMarkInRight);
    static int LastPos(const QString &subStr, const QString &s);
    static int LastPosBefore(const QString &subStr, const QString &before, const QString &s);
    static bool DownloadFile(const QString &url, const QString &fileName);
    // The browser's body HTML as the code page keeps it ("?" for what GBK lacks);
    // empty without a document (foundation/DataModuleBrowser.cpp).
    static QString GetBrowserHtml(PageText *browser);

    // Collection rules: the rule whose address marker occurs in the page's address
    // becomes the only visible row of AdoCJMaster (foundation/DataModuleCollect.cpp).
    bool FindCollectRule(const QString &pageText);

    // The lines of trade number N in a table: the key N itself or N + "-" + digits,
    // found through the key's index (foundation/DataModuleOrders.cpp).
    static QString OrderLinesRange(const QString &keyColumn, const QString &tradeNO);
    static bool IsOrderLineOf(const QString &orderNO, const QString &tradeNO);
    QStringList OrderLineNOs(const QString &tradeNO, const QString &table = QStringLiteral("[Order]"),
                             const QString &keyColumn = QStringLiteral("OrderNO"));

    // Product catalogue (foundation/DataModuleProducts.cpp). InsertProduct writes
    // only those five columns; ProductID and TypeID are numbers as text.
    void InsertProduct(const QString &productID, const QString &productNO, const QString &productText,
                       const QString &unit, const QString &typeID);
    // The first type that is nobody's parent; 0 when there is none.
    int GetFirstLeafTypeId();
    // Comma list of every descendant of parentId, depth first; empty without children.
    QString GetChildIds(const QString &idField, const QString &parentId, const QString &table);
    // id, followed by "," and its descendants when it has any.
    QString GetIdWithChildren(const QString &idField, const QString &id, const QString &table);
    // An active supplier by number and/or by a text in its name or mnemonic: its
    // number (0: none found or chosen), `name` set to its name (empty: none).
    int LookupProvider(int providerNO, QString &name);
    // Chooses among several suppliers of a lookup: shows the rows, true on OK with
    // the chosen one current. Installed by the window layer; unset, nothing is chosen.
    static std::function<bool(DataSet &rows)> ProviderPicker;
    // The cheapest express company for a province and a weight in kg, its
    // postage in `postage`; every candidate lands in cdsPostage (foundation/Postage.h).
    QString CalcPostage(const QString &province, double &postage, double weight);

    // Address book. The parcel key of a consignee at an address: the pair's
    // open parcel, or a new one once its last parcel is printed, numbered or
    // shipped. `current`, a line's own key, is kept while it is the pair's.
    int GetAddressId(const QString &addr, const QString &employeeName, int current = 0);
    void ParseAddressText(const QString &text, DataSet &dataSet);
    // Province, city and district words of an address; `rest` is what follows them.
    // A municipality written without a province (上海市 浦东新区…, 上海浦东新区…)
    // is the city (上海市), its province empty: pastes and imports split alike.
    static void SplitAddress(const QString &address, QString &sheng, QString &shi, QString &qu, QString &rest);
    // The municipality (北京, 上海, 天津, 重庆) `text` begins with; empty when none.
    static QString Municipality(const QString &text);

    // Open-platform API: account keys and answer readers (the client is TApi, foundation/Api.h)
    void OpenApiKeyByAppKey(const QString &appKey);
    void OpenApiKeyBySeller(const QString &sellerName);
    static int GetApiPageCount(const QString &xml, int pageSize, int &total);
    static bool GetApiError(const QString &xml, QString &msg);

    // Capital numerals and the next cheque number (foundation/CapitalNumerals.h)
    static QString AmountToCapitals(const QString &amountText);
    static QString YearToCapitals(const QDate &date);
    static QString MonthToCapitals(const QDate &date);
    static QString DayToCapitals(const QDate &date);
    QString GetNextChequeNO();

    // List windows: print sources, export and print-preview flag
    QPointer<DataSet> dsPrintItem;   // rows to print and export: the active list's query
    QPointer<DataSet> dsMaster;
    void SaveGridToExcel();
    // The workbook an export writes: proposed on the desktop under the module
    // name, asked, confirmed over an existing file (removed then); empty: cancelled.
    QString AskExportFileName();
    void ExportPrintItemsToXls(const QString &fileName, bool showFile);
    bool GetPrintPreviewFlag(const QString &iniFileName);
    void SetPrintPreviewFlag(const QString &iniFileName, bool value);

    // The browser hand-over script and the program's shortcuts
    // (foundation/HandOverRegistration.h); writing the script throws std::runtime_error.
    static void WriteIEMenuScript(const QString &fileName);
    static void InstallIEMenu(bool repair);
    static void InstallShortcuts();

    // Post-update installer (foundation/PostUpdate.h): the steps left out come
    // back, one message each; a failing package statement throws DbError.
    QStringList RunPostUpdateSetup();
    void ApplyUpdatePackage(const QString &fileName);
    // SQL Server backup and restore by the server itself (foundation/DatabaseMaintenance.h).
    bool BackupDatabase(Query &query, const QString &databaseName, const QString &fileName);
    bool RestoreDatabase(Query &query, const QString &databaseName, const QString &fileName);

private:
    // The user's rights over the rights rows that meet the condition: "1" where any held role grants.
    QString rightsOf(const QString &rowCondition);
    struct Session {
        QString userId;   // CurrentUserId when it was bound
        QString key;      // its record's key; empty when it had no record
    } m_session;
    QStringList m_refusedDrops;
    QString m_connectError;
    bool m_embedded = false;
    bool m_settingsMissing = false;
    QString m_settingsRefused;   // why Setting.INI could not be read at all
};

extern TDM *DM;
