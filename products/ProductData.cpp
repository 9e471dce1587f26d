/*
 * Builds the product list queries and performs the window's other database work through the data
 * module's connection. FillMnemonics and ClearAll each commit their own Transaction.
 * DeleteOwnedRows and DeleteNotCollected execute on the connection as it stands. All three
 * deleting functions write an operation log entry. The two save checks each ask a scalar query and
 * answer only yes or no.
 */
#include "products/ProductData.h"
#include "foundation/DataModule.h"
#include "foundation/Pinyin.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"

namespace ProductData {

namespace {
// Both list queries share this order, so a type list and a search come back sorted alike.
const QString kOrder = QStringLiteral(" ORDER BY ProductNO, TypeID, ProviderName");
}

QString TypeListSql(const QString &typeId)
{
    return QStringLiteral("SELECT * FROM Product") + QStringLiteral(" WHERE TypeID = ") + Sql::number(typeId) + kOrder;
}

QString SearchListSql(const QString &findWhere)
{
    return QStringLiteral("SELECT ") + QStringLiteral("* FROM Product ") + findWhere + kOrder;
}

QString Mnemonic(TDM &dm, const QString &productNO)
{
    return dm.dialect().fitText(TextToPinYin(productNO, PinYinKeepOthers, 255), 30);
}

int FillMnemonics(TDM &dm)
{
    auto &c = dm.ADOConnection1;
    Transaction tx(c);
    Query rows(&c);
    // Selects rows whose Recoll is null or empty. The dialect's null substitute turns null into
    // '', so one comparison covers both.
    rows.setSql(QStringLiteral("SELECT ProductID, ProductNO FROM Product WHERE (")
                + dm.dialect().isNull(QStringLiteral("Recoll"), QStringLiteral("''")) + QStringLiteral(" = '')"));
    rows.open();
    int filled = 0;
    for (int r = 0, n = rows.recordCount(); r < n; ++r) {
        // Column 1 of the row is ProductNO; column 0 is the ProductID the update needs.
        const QString recoll = Mnemonic(dm, rows.valueAt(r, 1).toString());
        if (recoll.isEmpty())
            continue;   // a product without a code stays without a mnemonic
        c.exec(QStringLiteral("UPDATE Product SET Recoll = :r WHERE ProductID = :id"),
               {{QStringLiteral("r"), recoll}, {QStringLiteral("id"), rows.valueAt(r, 0)}});
        ++filled;
    }
    tx.commit();
    return filled;
}

void DeleteOwnedRows(TDM &dm, const QString &moduleName, const QString &productNO, const QString &numIid,
                     const QString &listNO)
{
    auto &c = dm.ADOConnection1;
    // An empty key would take the rows of every product that has none.
    if (!numIid.isEmpty())
        c.exec(QStringLiteral("Delete from Product_Stock\nWHERE Num_iid=") + Sql::quote(numIid));
    if (!listNO.isEmpty())
        c.exec(QStringLiteral("Delete from Product_Pic\nWHERE ListNO=") + Sql::quote(listNO));
    dm.WriteOperationLog(moduleName, QStringLiteral("货号 \"") + productNO + QStringLiteral("\" 被删除"));
}

void ClearAll(TDM &dm, const QString &moduleName)
{
    auto &c = dm.ADOConnection1;
    Transaction tx(c);
    for (const char *table : {"[Product]", "[Product_Pic]", "[Product_Stock]", "[ItemProps]"})
        c.execUntimed(dm.dialect().truncate(QString::fromLatin1(table)));
    tx.commit();
    dm.WriteOperationLog(moduleName, QStringLiteral("[") + CurrentUserName + QStringLiteral("]清空了所有的产品资料"));
}

int DeleteNotCollected(TDM &dm, const QString &moduleName)
{
    const int n = dm.ADOConnection1.exec(QStringLiteral("DELETE FROM [Product] WHERE Num_iid is Null"));
    dm.WriteOperationLog(moduleName, QStringLiteral("[") + CurrentUserName + QStringLiteral("]删除非采集的产品资料"));
    return n;
}

bool UnitChangeRefused(TDM &dm, qint64 productID, const QString &unit)
{
    auto &c = dm.ADOConnection1;
    const QString id = Sql::number(productID);
    const QString stored = c.scalar(QStringLiteral("SELECT Unit FROM Product WHERE [ProductID] = ") + id).toString();
    // Both sides are trimmed, so a unit that differs only in spaces counts as unchanged and skips
    // the order lookup.
    if (stored.trimmed() == unit.trimmed())
        return false;
    // A changed unit is refused only when at least one order row references this ProductID.
    return c.scalar(QStringLiteral("SELECT COUNT(*) AS Num FROM [Order] WHERE ProductID = ") + id).toLongLong() >= 1;
}

bool CodeTaken(TDM &dm, const QString &productNO, qint64 productID)
{
    // Any returned row means a different product holds the code. Excluding the product's own id
    // lets a product be saved again with its unchanged code.
    return dm.ADOConnection1
        .scalar(QStringLiteral("SELECT ProductID FROM Product\nWHERE ") + QStringLiteral("ProductNO") + QStringLiteral("=")
                + Sql::quote(productNO) + QStringLiteral(" AND ProductID<>") + Sql::number(productID))
        .isValid();
}

} // namespace ProductData
