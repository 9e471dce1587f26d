/*
 * Builds a fresh SQLite database for every test through DatabaseBuilder and checks it against
 * kTables, a listing of every table and column with the kind each is read as. It then checks the
 * seeded rows, the script splitter, error reporting, and that the SQL Server script matches the
 * SQLite one line for line. init creates the file in a new temporary folder and opens a Connection
 * on it, and cleanup deletes both, so each slot starts from the same seeded state. The helpers in
 * the anonymous namespace read SQLite's own catalogue and the two scripts: column types, primary
 * keys and CREATE text, column lines rewritten into SQL Server spelling, and platform status texts
 * resolved to order states.
 */
#include "foundation/DatabaseBuilder.h"
#include "foundation/Des.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every table and column the program uses, with the kind it reads the column as.
// Kinds: auto (auto number), int, bool, float, datetime, "text n" (width n),
// text (any width), memo, binary; "?" where no kind is fixed.
const char *const kTables[][2] = {
    {"Order", "OrderID auto; IsGet bool; IsGet1 bool; isRepeat bool; SellTag int; RecNO int; OrderNO text 50; "
              "ListNO text 30; isPrint bool; isOut bool; PrintDate datetime; SellerID text 30; TaobaoName text 30; "
              "EmployeeName text 50; Company text 50; Country text 20; Sheng text 16; Shi text 50; Qu text 16; "
              "Addr1 text 160; Addr text 160; PostCode text 20; Mobile text 50; Tel text 50; EMail text 30; "
              "ProductID int; ProductNO text 50; ProductText text 100; ProductName text 100; Color text 80; "
              "Spec text 80; StockAddr text 30; Unit text 10; Qty float; Price float; Rebate float; HMoney float; "
              "ExpressFee float; Money float; Weight float; ExpressCost float; CostPrice float; Profit float; "
              "isHK bool; Bank text 20; MoneyText text 100; Product text 80; ProductTextAll text 200; "
              "SalesMan text 50; OrderDate datetime; PayDate datetime; BuyMemo text 200; Memo text 255; "
              "OrderState text 30; OrderStateNO int; CjBatch text 30; PrintBatch text 30; Forward text 30; "
              "Express text 30; ExpressNO text 30; FH_Error text 100; Pic_ID text 100; BigPic_ID text 100; "
              "ProviderName text 50; UserID text 10; BuyTimes int; Agents text 100; OrderKind int"},
    {"Address", "ID int; Addr text; EmployeeName text 50"},
    {"Product", "ProductID int; ProductText text 100; ProductNO text 50; ProductName text 100; TypeID int; "
                "Barcode text 20; ProviderName text 50; Unit text 10; CostPrice float; Price float; kcQty float; "
                "xsQty float; Weight float; StockAddr text 30; Memo text 255; State int; Create_Date datetime; "
                "ListNO text 16; Recoll text 30; Num_iid text 30; Cid text 20; Pic_ID text 100; BigPic_ID text 100; "
                "seller_nick text 30"},
    {"Product_Pic", "ID auto; ListNO text 16; Pic binary"},
    {"Product_Stock", "ID ?; ProductNO_D text 50; Color text 30; Spec text 50; StockAddr text 30; Price float; "
                      "Qty float; Num_iid text 30; Sku_id text 30"},
    {"V_Stock", "Sku_id text 30; Num_iid text 30; Cid text 20; seller_nick text 30; ProductNO_D text 50; "
                "Color text 30; Spec text 50; Qty float; ProductText text 100"},
    {"ProductType", "TypeID auto; TypeNO text 6; TypeName text 20; Memo text 255; ParentID int"},
    {"ItemProps", "pid ?; vid ?; pName ?; name ?"},
    {"Providers", "ProviderNO int; ProviderName text 50; Recoll text 50; Addr text 100; Manager text 10; "
                  "Linkman text 10; MovePhone text 20; Phone1 text 15; Phone2 text 15; Fax text 15; Web text 30; "
                  "EMail text 30; Bank text 50; Accounts text 30; TaxNO text 15; Memo text 255; State int"},
    {"Company", "ID auto; TaobaoName text 30; CompanyName text 50; EmployeeName text 20; Mobile text 50; "
                "Tel text 50; Sheng text 10; Shi text 10; Qu text 10; Addr1 text 100; PostCode text 10; "
                "Web text 100; Password text 200; Memo text 50; CompanyInfo memo"},
    {"T_System", "ID auto; SystemNO text 50; SystemName text 100; SystemType text 50; Memo text 50"},
    {"Fee", "ID auto; Create_Date datetime; Type text 20; Money float; Memo text 200"},
    {"Check", "ID auto; CheckType text 10; BillNO text 20; Date datetime; Payee text 100; AccountNO text 255; "
              "Money float; Purpose text 20; SubjoinInfo memo"},
    {"Bank", "BankName text 100; AccountNO text 300"},
    {"ReportInfo", "ID int; Name text; FatherId int; frontSQL ?; lastSQL ?"},
    {"ReportConfig", "GroupID int; KindID int; Number int; KJName text 20; KJLeft int; KJTop int; KJWidth int; "
                     "KJHeight int; CS text 100; IsNum bool; OperSign text 2; Default text 200"},
    {"ReportTable", "ID ?; RptName ?; RptType ?; LastDate datetime; RptDesign binary"},
    {"OrderState", "OrderStateNO int; OrderStateName text 100; OrderState text 150; ColorName text 50"},
    {"TradeStatus", "StatusName ?; Status ?"},
    {"Postage", "ID ?; Sheng text 100; Shi text 50; OrderNO int; Express text 30; WeightT float; Weight float; "
                "WeightX float; PriceT1 float; PriceT2 float; Price float; PriceX float; ExceptArea text 50; "
                "Memo text 100"},
    {"ChooseExpress", "ID auto; SellTag int; SerialNo int; SellTag_Name text 10; Express text 20; Memo text 50"},
    {"SaleMemo", "ID auto; Create_Date datetime; State text 50; CLState text 50; ReceiveDate datetime; "
                 "ExpressNO text 30; TaobaoName text 30; OrderNO text 30; EmployeeName text 50; Mobile text 50; "
                 "Tel text 50; Addr text 160; Addr_New text 160; Spec text 50; Spec_New text 50; "
                 "RePostDate datetime; ExpressNO_New text 30; Memo text 200"},
    {"Account", "ID auto; AccountType text 20; UserName text 30; Password text 200; AppKey text 50; "
                "AppSecret text 255; SessionKey text 255"},
    {"CJRule", "ID ?; Name ?; FatherId ?; URL ?; TableName text 20; TableType int; KeyWordName text 10; "
               "KeyWordName1 text 10; CycSign1 ?; CycSign2 ?; CycSign3 ?; CycSign4 ?; CycSign ?; TDSign text 50; "
               "TDSign1 text 50; isMaster ?; CheckColorExist bool; isCjHuoHao bool; Web2CompleteSign text 120"},
    {"CJRuleConfig", "ID auto; GroupID int; OrderID int; FieldName text 20; isGG bool; isCyc bool; isSaveM bool; "
                     "Begin1 text 80; End1 text 40; Long1 int; Begin2 text 40; End2 text 30; Long2 int; "
                     "Dispose text 100; Dispose1 text 100; ExceptValue text 100; DefaultValue text 50; "
                     "isAdd bool; isCalcu bool; toSub bool; OneTimes bool"},
    {"UserInfo", "UserId text 10; UserName text 10; UserPassword text 200; isKDPrint bool; UserKey text 40"},
    {"Role", "RoleID int; RoleName text 50"},
    {"RolePopedomSet", "RoleID int; ModuleNO int; MainID int; IsBrowse bool; Popedom text 26"},
    {"Popedom", "UserId text 10; RoleID int; IsHave bool"},
    {"Module", "ModuleNO int; ModuleName text 20; Operation text 26"},
    {"Sign", "ID ?; Name ?"},
    // MAC is wider than one adapter's address on purpose: all adapters are joined by ";".
    {"OperationLog", "ID auto; MDate datetime; UserName text 30; ComputerName text 50; MAC text 200; "
                     "IPAddr text 50; ModuleName text 20; Operation text 50"},
    {"SysParam", "CompanyName ?; PrintKind int; UniteKind int; ViewKindAfterCJ int; isSaveWeb bool; "
                 "isRptSaveToTable bool; isPreviewAfterCJ bool; isCJSellTag bool; isUpdateSellTag bool; "
                 "ProductNO_QZ text; ProductNO_HZ text; SalesMan_QZ text; SalesMan_HZ text; Express_QZ text; "
                 "Express_HZ text; Color_QZ text 20; Color_HZ text 20; Spec_QZ text 20; Spec_HZ text 20; "
                 "PNO_QZ text 20; PNO_HZ text 20; MessageKD memo; MessageFH memo; isP_ProductText bool; "
                 "isP_ProductNO bool; isP_ProductName bool; isP_Color bool; isP_Spec bool; isP_Qty bool; "
                 "isP_Price bool; isP_Money bool; isP_Memo bool; isP_BuyMemo bool; isP_TotalQty bool; "
                 "isP_TotalMoney bool; isP_ProductText1 bool; isP_ProductNO1 bool; isP_ProductName1 bool; "
                 "isP_Color1 bool; isP_Spec1 bool; isP_StockAddr1 bool; CantDownloadPic bool; "
                 "isCJPNameForBJBB bool; isRecWBQ_NO bool; isRidCity bool"},
    {"SysSeting", "Type ?; NO int; SysDate datetime"},
    {"UntappedListNO", "ListNO ?"},
    {"Size", "SizeNO ?; Size ?; NO ?"},
};

struct ColumnInfo {
    QString type;
    bool pk = false;
};

QMap<QString, ColumnInfo> tableInfo(Connection &c, const QString &table)
{
    QMap<QString, ColumnInfo> out;
    QSqlQuery q(c.database());
    // The name is bracketed because tables such as Order and Check share their names with SQL
    // keywords.
    if (!q.exec(QStringLiteral("PRAGMA table_info([%1])").arg(table)))
        return out;
    while (q.next())
        out.insert(q.value(1).toString(), {q.value(2).toString(), q.value(5).toInt() > 0});
    return out;
}

// The CREATE text SQLite stored for a table or view, needed because table_info shows neither
// AUTOINCREMENT nor COLLATE.
QString createSql(Connection &c, const QString &table)
{
    return c.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table)).toString();
}

// Column name -> type text of each CREATE TABLE in a script (one column per line).
QMap<QString, QStringList> parseTables(const QStringList &statements)
{
    // A statement counts as a table only if its first line is just CREATE TABLE, the name with
    // optional brackets, and an opening parenthesis; indexes and views are skipped.
    static const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+\\[?(\\w+)\\]?\\s*\\(\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QMap<QString, QStringList> out;
    for (const QString &s : statements) {
        // split always returns at least one element, so first() is defined even for an empty
        // statement.
        QStringList lines = s.split(QLatin1Char('\n'));
        const auto m = head.match(lines.first().trimmed());
        if (!m.hasMatch())
            continue;
        QStringList cols;
        // Each line up to one starting with ) is a column. The trailing comma and the brackets
        // around the name are removed, and name and type are rejoined with one space; for example
        // "[Default] varchar(200) COLLATE NOCASE," becomes "Default varchar(200) COLLATE NOCASE".
        for (int i = 1; i < lines.size(); ++i) {
            QString l = lines[i].trimmed();
            if (l.startsWith(QLatin1Char(')')))
                break;
            if (l.endsWith(QLatin1Char(',')))
                l.chop(1);
            const int sp = l.indexOf(QLatin1Char(' '));
            QString name = l.left(sp);
            name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            cols << name + QLatin1Char(' ') + l.mid(sp + 1).trimmed();
        }
        // QMap keeps its keys sorted, so keys() of two scripts compare in name order whatever
        // order the tables are created in.
        out.insert(m.captured(1), cols);
    }
    return out;
}

// The SQL Server spelling of an SQLite column definition.
QString toSqlServer(QString def)
{
    // The collation goes first, so the anchored text and blob patterns below can match the whole
    // remaining definition: "Memo text COLLATE NOCASE" becomes "Memo text" and then "Memo
    // varchar(max)", while "Addr varchar(160) COLLATE NOCASE" only loses its collation.
    def.remove(QStringLiteral(" COLLATE NOCASE"));
    def.replace(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"), QStringLiteral("int IDENTITY(1,1) NOT NULL PRIMARY KEY"));
    def.replace(QStringLiteral("DEFAULT (datetime('now','localtime'))"), QStringLiteral("DEFAULT GETDATE()"));
    // Anchored to the whole definition, so only a column whose type is exactly text or blob is
    // rewritten, never a name or default that contains those words.
    static const QRegularExpression memo(QStringLiteral("^(\\S+) text$"));
    def.replace(memo, QStringLiteral("\\1 varchar(max)"));
    static const QRegularExpression blob(QStringLiteral("^(\\S+) blob$"));
    def.replace(blob, QStringLiteral("\\1 image"));
    return def;
}

// The first order state, in table order, one of whose "/"-separated texts occurs in text.
QString matchState(const QList<QPair<QString, QString>> &states, const QString &text)
{
    // States are tried in the order given, so when texts of two states both occur in text, the
    // earlier state wins; no match gives an empty string.
    for (const auto &s : states) {
        // Empty parts are skipped because contains("") is true, so a doubled or trailing slash
        // would otherwise match every text.
        for (const QString &part : s.second.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (text.contains(part))
                return s.first;
        }
    }
    return {};
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyTableAndColumn_data();
    void everyTableAndColumn();
    void noOtherTablesAndNoDroppedColumns();
    void textIgnoresCase();
    void operationLogDateFillsItself();
    void stockViewJoinsByItem();
    void seedAdministrator();
    void seedModulesAndRights();
    void seedOrderStatesAndTradeStatus();
    void seedLookupListsAndSettingsRow();
    void splitScript_data();
    void splitScript();
    void failingStatementIsNamed();
    void existingFileIsRefused();
    void sqlServerScriptMatchesSqlite();

private:
    // Created by init for each slot and deleted by cleanup; the connection is deleted before the
    // folder that holds its file.
    QTemporaryDir *m_dir = nullptr;
    Connection *m_conn = nullptr;
};

void TestSchema::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // The file goes in a DataBase subfolder that the fresh temporary folder does not have yet.
    const QString path = m_dir->filePath(QStringLiteral("DataBase/Quillon.db"));
    DatabaseBuilder::createSqliteDatabase(path);
    // A named connection, kept apart from any default connection the process may hold.
    m_conn = new Connection(QStringLiteral("schema_test"));
    Connection::Params p;
    p.databaseName = path;
    QVERIFY2(m_conn->open(p), qPrintable(m_conn->lastError()));
}

void TestSchema::cleanup()
{
    // The connection is closed first, so the database file is no longer open when the folder is
    // removed.
    delete m_conn;
    m_conn = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void TestSchema::everyTableAndColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // One row per kTables entry, named after its table, so a failure names the table.
    for (const auto &t : kTables)
        QTest::newRow(t[0]) << QString::fromLatin1(t[0]) << QString::fromLatin1(t[1]);
}

void TestSchema::everyTableAndColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    // An empty map means the table is missing.
    const auto info = tableInfo(*m_conn, table);
    QVERIFY2(!info.isEmpty(), qPrintable(table + " is missing"));
    const QString sql = createSql(*m_conn, table);
    QStringList expectedNames;
    // Each entry is "name kind" or "name text width". auto must be an integer primary key with
    // AUTOINCREMENT in the stored SQL; int accepts int or integer; bool is bit; float and datetime
    // are spelled as themselves; memo is text; binary is blob; text with a width must be exactly
    // varchar(width), and without one any varchar.
    for (const QString &entry : columns.split(QLatin1Char(';'))) {
        const QStringList parts = entry.trimmed().split(QLatin1Char(' '));
        const QString name = parts[0];
        const QString kind = parts[1];
        expectedNames << name;
        QVERIFY2(info.contains(name), qPrintable(table + "." + name + " is missing"));
        const ColumnInfo col = info.value(name);
        // Compared in lower case because the declared type keeps the script's spelling.
        const QString type = col.type.toLower();
        const QString where = table + "." + name + " is " + col.type + ", expected " + entry.trimmed();
        // AUTOINCREMENT is only looked for somewhere in the table's SQL, since table_info does not
        // report it; for example Order.OrderID must show integer with a nonzero key position.
        if (kind == "auto")
            QVERIFY2(type == "integer" && col.pk && sql.contains("AUTOINCREMENT"), qPrintable(where));
        else if (kind == "int")
            QVERIFY2(type == "int" || type == "integer", qPrintable(where));
        else if (kind == "bool")
            QVERIFY2(type == "bit", qPrintable(where));
        else if (kind == "float" || kind == "datetime")
            QVERIFY2(type == kind, qPrintable(where));
        else if (kind == "memo")
            QVERIFY2(type == "text", qPrintable(where));
        else if (kind == "binary")
            QVERIFY2(type == "blob", qPrintable(where));
        else if (kind == "text" && parts.size() == 3)
            QVERIFY2(type == "varchar(" + parts[2] + ")", qPrintable(where));
        else if (kind == "text")
            QVERIFY2(type.startsWith("varchar("), qPrintable(where));
        else
            QCOMPARE(kind, QStringLiteral("?"));
        // Character columns compare without regard to case, as on the other engines.
        if (table != "V_Stock" && (type.startsWith("varchar") || type == "text")) {
            // Looks for the column name, an optional closing bracket, the declared type, then
            // COLLATE NOCASE before the next comma or line end, as in "[Addr] varchar(160) COLLATE
            // NOCASE". V_Stock is skipped because a view's SQL holds no column declarations.
            const QRegularExpression def("\\b" + QRegularExpression::escape(name) + "\\]?\\s+" + QRegularExpression::escape(col.type) + "[^,\\n]*COLLATE NOCASE",
                                         QRegularExpression::CaseInsensitiveOption);
            QVERIFY2(def.match(sql).hasMatch(), qPrintable(table + "." + name + " does not ignore case"));
        }
    }
    // With every listed name present, equal counts mean the table has no column that kTables does
    // not list.
    QCOMPARE(info.size(), expectedNames.size());
}

void TestSchema::noOtherTablesAndNoDroppedColumns()
{
    QSet<QString> expected;
    for (const auto &t : kTables)
        expected << QString::fromLatin1(t[0]);
    // tables() lists no views, so the view is taken out; sqlite_sequence is SQLite's own
    // bookkeeping table for AUTOINCREMENT and is removed from the actual set.
    expected.remove(QStringLiteral("V_Stock"));
    QSet<QString> actual;
    for (const QString &t : m_conn->tables())
        actual << t;
    actual.remove(QStringLiteral("sqlite_sequence"));
    QCOMPARE(actual, expected);

    // Columns that must stay dropped, each checked by name so that a failure names the column.
    const char *const dropped[][2] = {{"SysParam", "DefaultCompanyID"}, {"SysParam", "isAutologin"},
                                      {"Product", "TaoID"},             {"Product_Stock", "TaoID"},
                                      {"Product_Stock", "DetailNO"},    {"Order", "CjDate"}};
    for (const auto &d : dropped)
        QVERIFY2(!tableInfo(*m_conn, d[0]).contains(d[1]), d[1]);
}

void TestSchema::textIgnoresCase()
{
    // The seeded UserId is system, so finding it through SYSTEM shows the key column compares
    // without regard to case.
    QCOMPARE(m_conn->scalar("SELECT UserName FROM UserInfo WHERE UserId = 'SYSTEM'").toString(), QStringLiteral("管理员"));
    // The insert of System must be refused because it differs from the seeded system only in case.
    bool refused = false;
    try {
        m_conn->exec("INSERT INTO UserInfo (UserId, UserName) VALUES ('System', 'x')");
    } catch (const DbError &) {
        refused = true;
    }
    QVERIFY(refused);
    // Other character columns ignore case as well: Colour is found by searching for COLOUR.
    m_conn->exec("INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('1', 'a', 'Colour')");
    QCOMPARE(m_conn->scalar("SELECT COUNT(*) FROM T_System WHERE SystemType = 'COLOUR'").toInt(), 1);
}

void TestSchema::operationLogDateFillsItself()
{
    // Two seconds of slack on each side allow for the stored time being cut to whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    // MDate is left out, so its default must fill it with local time in the yyyy-MM-dd HH:mm:ss
    // form that the parse below expects.
    m_conn->exec("INSERT INTO OperationLog (UserName, ComputerName, MAC, IPAddr, ModuleName, Operation) "
                 "VALUES ('(system) 管理员', 'host', '001122334455;66778899AABB;CCDDEEFF0011', '127.0.0.1', '网店订单', 'x')");
    const QString text = m_conn->scalar("SELECT MDate FROM OperationLog").toString();
    const QDateTime stamp = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
    QVERIFY2(stamp.isValid(), qPrintable(text));
    QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime().addSecs(2));
    // Three adapter addresses joined by ";" come back whole, which shows MAC is wide enough to
    // hold them.
    QCOMPARE(m_conn->scalar("SELECT MAC FROM OperationLog").toString(), QStringLiteral("001122334455;66778899AABB;CCDDEEFF0011"));
}

void TestSchema::stockViewJoinsByItem()
{
    // Product 2 has no stock, stock row s3 names an item with no product row, and s2 has zero
    // quantity. Only s1 and s2 of item 9001 should appear, so the view joins on Num_iid, takes
    // Cid, seller_nick and ProductText from Product, and does not filter on Qty.
    m_conn->exec("INSERT INTO Product (ProductID, ProductText, Num_iid, Cid, seller_nick) VALUES (1, '连衣裙', '9001', '50010850', 'shopA')");
    m_conn->exec("INSERT INTO Product (ProductID, ProductText, Num_iid) VALUES (2, '无库存', '9002')");
    m_conn->exec("INSERT INTO Product_Stock (ProductNO_D, Color, Spec, Qty, Num_iid, Sku_id) VALUES ('A-1', '红', 'M', 3, '9001', 's1')");
    m_conn->exec("INSERT INTO Product_Stock (ProductNO_D, Color, Spec, Qty, Num_iid, Sku_id) VALUES ('A-2', '红', 'L', 0, '9001', 's2')");
    m_conn->exec("INSERT INTO Product_Stock (ProductNO_D, Qty, Num_iid, Sku_id) VALUES ('B-1', 5, '7777', 's3')");
    QSqlQuery q(m_conn->database());
    QVERIFY(q.exec("SELECT * FROM V_Stock ORDER BY Sku_id"));
    QStringList rows;
    while (q.next()) {
        QStringList r;
        // Every column joined by |, in the view's column order, which has to match the V_Stock
        // entry of kTables.
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i).toString();
        rows << r.join('|');
    }
    // Stock rows of items without a product row do not show.
    QCOMPARE(rows, (QStringList{"s1|9001|50010850|shopA|A-1|红|M|3|连衣裙", "s2|9001|50010850|shopA|A-2|红|L|0|连衣裙"}));
}

void TestSchema::seedAdministrator()
{
    QSqlQuery q(m_conn->database());
    QVERIFY(q.exec("SELECT UserName, UserPassword, isKDPrint FROM UserInfo WHERE UserId = 'system'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("管理员"));
    // The empty password in the enciphered form the login compares against.
    QCOMPARE(q.value(1).toString(), DesEncryptHex(QString(), DesUserKeyText()));
    // 16 hex characters are one 8-byte DES block.
    QCOMPARE(q.value(1).toString().length(), 16);
    QCOMPARE(q.value(2).toInt(), 0);
    // The administrator holds exactly one role.
    QCOMPARE(m_conn->scalar("SELECT COUNT(*) FROM Popedom WHERE UserId = 'system' AND IsHave <> 0").toInt(), 1);
}

void TestSchema::seedModulesAndRights()
{
    QSqlQuery q(m_conn->database());
    QVERIFY(q.exec("SELECT ModuleNO, ModuleName, Operation FROM [Module] ORDER BY ModuleNO"));
    QSet<QString> signs;
    QSqlQuery s(m_conn->database());
    QVERIFY(s.exec("SELECT ID FROM [Sign]"));
    while (s.next())
        signs << s.value(0).toString();
    int mains = 0;
    int modules = 0;
    while (q.next()) {
        const int no = q.value(0).toInt();
        const QString name = q.value(1).toString();
        const QString op = q.value(2).toString();
        // Numbers below 100 are main modules, whose Operation is "0"; the others are submodules
        // whose hundreds give their main module, so 701 belongs to main module 7.
        if (no < 100) {
            // Main modules are numbered 1, 2, 3 ... in tab order: the role form relies on it.
            QCOMPARE(op, QStringLiteral("0"));
            QCOMPARE(no, ++mains);
            continue;
        }
        ++modules;
        // Each character of Operation must be an ID in Sign, so every operation letter a module
        // offers is defined.
        for (const QChar ch : op)
            QVERIFY2(signs.contains(ch), qPrintable(name + ": no sign " + ch));
        // The administrator's role holds every module with every operation, as the
        // role form's synchronisation would lay the row out.
        QSqlQuery r(m_conn->database());
        // RoleID 1 is the administrator's role. It needs exactly one row per module, with browsing
        // on and one "1" in Popedom for each operation character, so five operation signs give
        // 11111.
        QVERIFY(r.exec(QStringLiteral("SELECT MainID, IsBrowse, Popedom FROM RolePopedomSet WHERE RoleID = 1 AND ModuleNO = %1").arg(no)));
        QVERIFY2(r.next(), qPrintable(name));
        QCOMPARE(r.value(0).toInt(), no / 100);
        QCOMPARE(r.value(1).toInt(), 1);
        QCOMPARE(r.value(2).toString(), QString(op.length(), QLatin1Char('1')));
        QVERIFY(!r.next());
    }
    // Exactly eight main modules and more than forty submodules.
    QCOMPARE(mains, 8);
    QVERIFY(modules > 40);
    // Names the main window and the role form look for.
    for (const char *name : {"网店订单", "报表查询(&Q)", "角色管理", "系统(&S)"})
        QCOMPARE(m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM [Module] WHERE ModuleName = '%1'").arg(QString::fromUtf8(name))).toInt(), 1);
    // The module the main window deletes at every start is not shipped.
    QCOMPARE(m_conn->scalar("SELECT COUNT(*) FROM [Module] WHERE ModuleNO = 406").toInt(), 0);
    // The rights of the order window for the administrator, as the data module reads them.
    QCOMPARE(m_conn->scalar("SELECT Popedom FROM RolePopedomSet WHERE IsBrowse <>0 AND ModuleNO =701 "
                            "AND RoleID IN (SELECT Roleid FROM Popedom WHERE IsHave<>0 and UserId ='system') "
                            "Order By LEN(Popedom) DESC").toString(),
             QStringLiteral("11111"));
}

void TestSchema::seedOrderStatesAndTradeStatus()
{
    QList<QPair<QString, QString>> states;
    QSqlQuery q(m_conn->database());
    // Read in OrderStateNO order, which is the order matchState tries them.
    QVERIFY(q.exec("SELECT OrderStateName, OrderState FROM OrderState ORDER BY OrderStateNO"));
    while (q.next())
        states << qMakePair(q.value(0).toString(), q.value(1).toString());
    QVERIFY(states.size() >= 2);
    // The main window finds these two by part of the name; each must be one state.
    for (const char *name : {"等待发货", "已发货"})
        QCOMPARE(m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM OrderState WHERE OrderStateName LIKE '%%1%'").arg(QString::fromUtf8(name))).toInt(), 1);
    // Platform texts seen on pages and written by the shipping runs.
    const char *const texts[][2] = {{"买家已付款，等待卖家发货", "等待发货"},
                                    {"卖家已发货，等待买家确认", "已发货"},
                                    {"自动发货，等待买家确认", "已发货"},
                                    {"设为已发货", "已发货"},
                                    {"等待买家付款", "等待买家付款"}};
    // Each text must resolve to the named state with the states tried in number order, so where
    // the texts of two states overlap, the order the states are seeded in decides the result.
    for (const auto &t : texts)
        QCOMPARE(matchState(states, QString::fromUtf8(t[0])), QString::fromUtf8(t[1]));
    // Every trade status name the open platform collection translates to finds a state.
    QVERIFY(q.exec("SELECT StatusName, Status FROM TradeStatus"));
    int n = 0;
    while (q.next()) {
        ++n;
        // Each TradeStatus name must match some state and carry a non-empty platform status code.
        QVERIFY2(!matchState(states, q.value(0).toString()).isEmpty(), qPrintable(q.value(0).toString()));
        QVERIFY(!q.value(1).toString().isEmpty());
    }
    // An empty TradeStatus table would pass the loop, so at least one row is required.
    QVERIFY(n > 0);
    // The collection window preselects this one.
    QCOMPARE(m_conn->scalar("SELECT Status FROM TradeStatus WHERE StatusName = '买家已付款'").toString(), QStringLiteral("WAIT_SELLER_SEND_GOODS"));
}

void TestSchema::seedLookupListsAndSettingsRow()
{
    QStringList lists;
    QSqlQuery q(m_conn->database());
    // The list names are T_System rows under the base-type marker, and the entries of each list
    // are rows whose SystemType is that list's name, as the query for the handling states below
    // uses.
    QVERIFY(q.exec("SELECT SystemName FROM T_System WHERE SystemType ='基础类型' Order by SystemName"));
    while (q.next())
        lists << q.value(0).toString();
    for (const char *name : {"计量单位", "经营费用类型", "快递公司", "颜色", "规格尺码", "店铺提成率", "客服号及提成率", "发货问题类型", "问题处理状态"})
        QVERIFY2(lists.contains(QString::fromUtf8(name)), name);
    QStringList states;
    // Ordered by SystemNO, the three handling states must come in this order.
    QVERIFY(q.exec("SELECT SystemName FROM T_System WHERE SystemType ='问题处理状态' Order by SystemNO"));
    while (q.next())
        states << q.value(0).toString();
    QCOMPARE(states, (QStringList{"未处理", "处理中", "已处理"}));
    // Eight shipping problem types are seeded.
    QCOMPARE(m_conn->scalar("SELECT COUNT(*) FROM T_System WHERE SystemType ='发货问题类型'").toInt(), 8);

    // Exactly one settings row.
    QCOMPARE(m_conn->scalar("SELECT COUNT(*) FROM SysParam").toInt(), 1);
    QVERIFY(q.exec("SELECT * FROM SysParam"));
    QVERIFY(q.next());
    // No NULL in the settings row: every flag and number has its value.
    for (int i = 0; i < q.record().count(); ++i)
        QVERIFY2(!q.isNull(i), qPrintable(q.record().fieldName(i)));
}

void TestSchema::splitScript_data()
{
    QTest::addColumn<bool>("sqlServer");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    // Semicolons at line ends split; the semicolons and the final line break are not kept.
    QTest::newRow("line ends") << false << "SELECT 1;\nSELECT 2;\n" << QStringList{"SELECT 1", "SELECT 2"};
    // Text after the last semicolon is still a statement, with its inner line break kept.
    QTest::newRow("no final semicolon") << false << "SELECT 1;\nSELECT\n 2" << QStringList{"SELECT 1", "SELECT\n 2"};
    // A semicolon splits only at the end of a line: the quoted one and the one in mid-line stay
    // inside, and the lone ; on the next line closes the statement.
    QTest::newRow("semicolon inside a line") << false << "SELECT ';'; SELECT 2\n;" << QStringList{"SELECT ';'; SELECT 2"};
    // A semicolon at a line end inside an open quote does not split.
    QTest::newRow("quote holds semicolon at line end") << false << "INSERT INTO t VALUES ('a;\nb');\nSELECT 1;"
                                                        << QStringList{"INSERT INTO t VALUES ('a;\nb')", "SELECT 1"};
    // A doubled quote is an escaped quote, so in 'x'';\ny' the string is still open when the line
    // ends in a semicolon.
    QTest::newRow("doubled quotes") << false << "SELECT 'it''s;';\nSELECT 'x'';\ny';"
                                    << QStringList{"SELECT 'it''s;'", "SELECT 'x'';\ny'"};
    // Lines starting with --, after any indentation, are dropped whole, together with any
    // semicolon or quote in them.
    QTest::newRow("comments") << false << "-- first; with 'quote\nSELECT 1;\n  -- indented;\nSELECT 2;"
                              << QStringList{"SELECT 1", "SELECT 2"};
    // Inside a string, a line starting with -- is ordinary text.
    QTest::newRow("comment marker inside quotes") << false << "SELECT 'a\n-- not a comment;\nb';"
                                                  << QStringList{"SELECT 'a\n-- not a comment;\nb'"};
    // CRLF line ends split like LF, and the carriage return is not kept.
    QTest::newRow("crlf") << false << "SELECT 1;\r\nSELECT 2;\r\n" << QStringList{"SELECT 1", "SELECT 2"};
    // In the SQL Server dialect, a line holding only GO, in any case and with spaces around it,
    // ends a batch; the empty batch between two GO lines is dropped.
    QTest::newRow("GO batches") << true << "CREATE TABLE a (x int)\nGO\ngo\nCREATE VIEW v AS\nSELECT x FROM a\n  GO  \n"
                                << QStringList{"CREATE TABLE a (x int)", "CREATE VIEW v AS\nSELECT x FROM a"};
    // GO inside an open quote is text.
    QTest::newRow("GO inside quotes") << true << "INSERT INTO t VALUES ('\nGO\n')\nGO"
                                      << QStringList{"INSERT INTO t VALUES ('\nGO\n')"};
    // SQLite has no batches, so GO stays part of the statement.
    QTest::newRow("GO is text on SQLite") << false << "SELECT 1\nGO\n" << QStringList{"SELECT 1\nGO"};
    // Semicolons still split in the SQL Server dialect, and a final GO after them adds no empty
    // statement.
    QTest::newRow("semicolons on SQL Server too") << true << "SELECT 1;\nSELECT 2;\nGO" << QStringList{"SELECT 1", "SELECT 2"};
}

void TestSchema::splitScript()
{
    QFETCH(bool, sqlServer);
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(DatabaseBuilder::splitScript(script, sqlServer ? Dialect::sqlServer() : Dialect::sqlite()), statements);
}

void TestSchema::failingStatementIsNamed()
{
    // message is checked outside the catch, so a run that throws nothing fails as well.
    QString message;
    try {
        DatabaseBuilder::runScript(*m_conn, "CREATE TABLE ok1 (x int);\nINSERT INTO no_such_table VALUES (1);\nCREATE TABLE ok2 (x int);");
    } catch (const DbError &e) {
        message = e.message();
        QCOMPARE(e.sql(), QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    }
    QVERIFY(message.contains("INSERT INTO no_such_table VALUES (1)"));
    // Statements before the failing one stay applied and the ones after it never run.
    QVERIFY(m_conn->tableExists("ok1"));
    QVERIFY(!m_conn->tableExists("ok2"));
}

void TestSchema::existingFileIsRefused()
{
    const QString path = m_dir->filePath(QStringLiteral("other.db"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    // An existing file must make createSqliteDatabase throw DbError and keep its bytes as they
    // were.
    QVERIFY_THROWS_EXCEPTION(DbError, DatabaseBuilder::createSqliteDatabase(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

void TestSchema::sqlServerScriptMatchesSqlite()
{
    const QStringList mssql = DatabaseBuilder::splitScript(DatabaseBuilder::schemaScript(Dialect::sqlServer()), Dialect::sqlServer());
    const QStringList sqlite = DatabaseBuilder::splitScript(DatabaseBuilder::schemaScript(Dialect::sqlite()), Dialect::sqlite());
    // Both scripts split into the same number of statements.
    QCOMPARE(mssql.size(), sqlite.size());
    for (const QString &s : mssql) {
        QVERIFY2(!s.contains("COLLATE NOCASE") && !s.contains("AUTOINCREMENT") && !s.contains("datetime('now"), qPrintable(s));
        // A view must be the only statement of its batch.
        if (s.contains("CREATE VIEW"))
            QVERIFY(s.startsWith("CREATE VIEW"));
    }
    // After toSqlServer, every SQLite column line must equal the SQL Server line of the same
    // table, in the same order.
    const auto serverTables = parseTables(mssql);
    const auto sqliteTables = parseTables(sqlite);
    // One less than kTables, because V_Stock is a view and not a table.
    QCOMPARE(serverTables.size(), int(std::size(kTables)) - 1);
    QCOMPARE(serverTables.keys(), sqliteTables.keys());
    for (auto it = sqliteTables.cbegin(); it != sqliteTables.cend(); ++it) {
        QStringList expected;
        for (const QString &def : it.value())
            expected << toSqlServer(def);
        QCOMPARE(serverTables.value(it.key()), expected);
    }
    // Indexes and the view come across as well, in the same order.
    auto others = [](const QStringList &statements) {
        QStringList out;
        for (const QString &s : statements) {
            if (!s.startsWith("CREATE TABLE"))
                out << s.section(QLatin1Char('\n'), 0, 0);
        }
        return out;
    };
    QCOMPARE(others(mssql), others(sqlite));
}

// Runs the slots under a QCoreApplication; no GUI is needed for database work.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
