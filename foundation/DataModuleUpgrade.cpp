/*
 * Brings an older database up to the current schema. UpgradeSchema walks the tables below in a
 * fixed order: it adds missing columns, widens the secret columns, creates missing indexes and
 * drops retired columns. It then enciphers any clear shop secrets and removes role rows left
 * without a user. Additions run before the widenings, and both run before EncipherClearSecrets, so
 * AppSecret and SessionKey exist and are wide enough for the enciphered text when it is written.
 * Refused drops are collected and returned as text rather than thrown.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include <QSqlRecord>

namespace {

// One table and its columns; the table name is passed on exactly as written here, bracketed or
// not.
struct Addition {
    const char *table;
    const char *columns; // "name type; name type; ..."
};

// Columns that older databases may lack, in the order they were introduced.
const Addition kAdditions[] = {
    {"SysParam", "PNO_QZ varchar(20); PNO_HZ varchar(20); Color_QZ varchar(20); Color_HZ varchar(20); "
                 "Spec_QZ varchar(20); Spec_HZ varchar(20); CantDownloadPic bit; isUpdateSellTag bit; isP_Memo bit; "
                 "isP_ProductName bit; isCJPNameForBJBB bit; isRecWBQ_NO bit; isP_ProductText1 bit; isP_ProductNO1 bit; "
                 "isP_ProductName1 bit; isP_Color1 bit; isP_Spec1 bit; isP_StockAddr1 bit; UniteKind int; isRidCity bit"},
    {"[Product]", "ProductText varchar(100); Num_iid varchar(30); Weight float; kcQty float; xsQty float; "
                  "Pic_ID varchar(100); BigPic_ID varchar(100); Cid varchar(20); seller_nick varchar(30); StockAddr varchar(30)"},
    {"[Product_Stock]", "StockAddr varchar(30); Num_iid varchar(30); Sku_id varchar(30)"},
    {"[Order]", "IsGet1 bit; ProductID int; Country varchar(20); Pic_ID varchar(100); BigPic_ID varchar(100); "
                "SellerID varchar(30); FH_Error varchar(100); OrderStateNO int; Weight float; ExpressCost float; "
                "Bank varchar(20); isHK bit; UserID varchar(10); ListNO varchar(30); BuyTimes int; ProductName varchar(100); "
                "ProviderName varchar(50); CostPrice float; Product varchar(80); ProductTextAll varchar(200); "
                "MoneyText varchar(100); PrintBatch varchar(30); CjBatch varchar(30); Agents varchar(100); OrderKind int; "
                "PayDate datetime; Profit float; StockAddr varchar(30)"},
    {"[SaleMemo]", "CLState varchar(50); TaobaoName varchar(30); OrderNO varchar(30); ReceiveDate datetime"},
    {"[CJRuleConfig]", "DefaultValue varchar(50); toSub bit; isCalcu bit; isAdd bit; isSaveM bit; isGG bit; OneTimes bit"},
    {"[CJRule]", "Web2CompleteSign varchar(120); TableType int; TDSign varchar(50); TDSign1 varchar(50); "
                 "TableName varchar(20); KeyWordName varchar(10); KeyWordName1 varchar(10); CheckColorExist bit; isCjHuoHao bit"},
    {"[UserInfo]", "isKDPrint bit; UserKey varchar(40)"},
    {"[Address]", "EmployeeName varchar(50)"},
    {"[Account]", "AppKey varchar(50); AppSecret varchar(255); SessionKey varchar(255)"},
    {"[ProductType]", "Memo varchar(255)"},
};

// Columns whose values outgrew their width: the enciphered API secrets.
const Addition kWidenings[] = {
    {"[Account]", "AppSecret varchar(255); SessionKey varchar(255)"},
};

// Indexes that older databases may lack: name, table, columns.
const char *const kIndexes[][3] = {
    {"IX_Order_IsGet", "[Order]", "IsGet"},
    {"IX_Order_isRepeat", "[Order]", "isRepeat"},
};

// Retired columns as table and column pairs; each is dropped only when it still exists.
const char *const kDrops[][2] = {
    {"[SysParam]", "DefaultCompanyID"}, {"[SysParam]", "isAutologin"}, {"[Product]", "TaoID"},
    {"[Product_Stock]", "TaoID"},       {"[Product_Stock]", "DetailNO"}, {"[Order]", "CjDate"},
};

} // namespace

QStringList TDM::UpgradeSchema()
{
    for (const Addition &a : kAdditions) {
        const QString table = QString::fromLatin1(a.table);
        // Each entry splits at ';' and then at its first space: 'UniteKind int' gives the name
        // UniteKind and the type int, and anything after that space stays in the type.
        for (const QString &col : QString::fromLatin1(a.columns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString c = col.trimmed();
            const int space = c.indexOf(QLatin1Char(' '));
            AddColumnIfMissing(table, c.left(space), c.mid(space + 1).trimmed());
        }
    }
    // Only tables that exist, and only columns they already have, are widened; a column absent
    // here is left to the additions above.
    for (const Addition &w : kWidenings) {
        const QString table = QString::fromLatin1(w.table);
        if (!TableExists(table))
            continue;
        // Column names are read once per table and matched without case.
        const QStringList cols = ADOConnection1.columns(Sql::identifier(table));
        for (const QString &col : QString::fromLatin1(w.columns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString c = col.trimmed();
            const int space = c.indexOf(QLatin1Char(' '));
            if (!cols.contains(c.left(space), Qt::CaseInsensitive))
                continue;
            const QString sql = dialect().widenColumn(table, Sql::identifier(c.left(space)), c.mid(space + 1).trimmed());
            // An empty statement is not executed.
            if (!sql.isEmpty())
                ADOConnection1.exec(sql);
        }
    }
    for (const auto &index : kIndexes) {
        const QString table = QString::fromLatin1(index[1]);
        // An index on a table that does not exist is not attempted.
        if (TableExists(table))
            ADOConnection1.exec(dialect().createIndexIfMissing(QString::fromLatin1(index[0]), table, QString::fromLatin1(index[2])));
    }
    // A drop the engine refuses (an index or constraint on the column) must not
    // stop every start: the column is merely unused from now on.
    QStringList refused;
    for (const auto &drop : kDrops) {
        try {
            DropColumnIfExists(QString::fromLatin1(drop[0]), QString::fromLatin1(drop[1]));
        } catch (const DbError &e) {
            // Each refusal is recorded as table.column: message, for example [Order].CjDate
            // followed by the engine's text, and the next drop still runs.
            refused << QStringLiteral("%1.%2: %3").arg(QString::fromLatin1(drop[0]), QString::fromLatin1(drop[1]), e.message());
        }
    }
    EncipherClearSecrets();
    // Role rows of users deleted before their rows went with them: a later user
    // of the same id would hold those roles at once.
    // Asked first: a start with nothing to mend writes nothing, and goes on while
    // another workstation writes.
    if (TableExists(QStringLiteral("Popedom")) && TableExists(QStringLiteral("UserInfo"))
        && ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId NOT IN (SELECT UserId FROM UserInfo)")).toInt() > 0)
        ADOConnection1.exec(QStringLiteral("DELETE FROM Popedom WHERE UserId NOT IN (SELECT UserId FROM UserInfo)"));
    // Empty when no drop raised a DbError.
    return refused;
}

void TDM::EncipherClearSecrets()
{
    // Shop accounts saved by older versions hold their API secrets in clear;
    // they are enciphered here rather than when the row happens to be edited.
    if (!TableExists(QStringLiteral("Account")))
        return;
    const QStringList columns = ADOConnection1.columns(QStringLiteral("Account"));
    // Both secret columns and ID must be present, or nothing is done; an Account table without
    // them is left as it is.
    for (const QString name : {QStringLiteral("AppSecret"), QStringLiteral("SessionKey")}) {
        if (!columns.contains(name, Qt::CaseInsensitive) || !columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive))
            return;
    }
    // Selects rows where either secret is non-empty and lacks the DES: prefix; such a row is
    // rewritten whole, both columns at once.
    const QList<QSqlRecord> rows = ADOConnection1.rows(QStringLiteral(
        "SELECT ID, AppSecret, SessionKey FROM Account WHERE (AppSecret <> '' AND AppSecret NOT LIKE 'DES:%') "
        "OR (SessionKey <> '' AND SessionKey NOT LIKE 'DES:%')"));
    if (rows.isEmpty())
        return;
    // All rows are rewritten under one transaction, committed only after the last UPDATE has run.
    Transaction tx(ADOConnection1);
    for (const QSqlRecord &r : rows) {
        // Empty or already enciphered values are written back unchanged, so a row whose SessionKey
        // is enciphered keeps it while its clear AppSecret is enciphered.
        const auto stored = [&r](const char *name) -> QVariant {
            const QVariant value = r.value(QLatin1String(name));
            const QString text = value.toString();
            return text.isEmpty() || IsEncipheredSecret(text) ? value : QVariant(EncipherSecret(text));
        };
        // The values go in as bound parameters, so the secret text needs no quoting.
        ADOConnection1.exec(QStringLiteral("UPDATE Account SET AppSecret = :secret, SessionKey = :session WHERE ID = :id"),
                            {{QStringLiteral(":secret"), stored("AppSecret")},
                             {QStringLiteral(":session"), stored("SessionKey")},
                             {QStringLiteral(":id"), r.value(QStringLiteral("ID"))}});
    }
    tx.commit();
}
