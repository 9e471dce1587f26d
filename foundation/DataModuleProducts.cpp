/*
 * Writes and reads catalogue rows through the shared ADOTemp dataset and ADOConnection1.
 * GetChildIds and GetIdWithChildren flatten a subtree of a table linked by ParentID into a comma
 * list of ids. LookupProvider turns a provider number or a name fragment into one active provider,
 * and hands several matches to the static ProviderPicker callback when one is set. Methods that
 * use ADOTemp close it first, since other methods share it.
 */
#include "foundation/DataModule.h"
#include "platform/db/Sql.h"

// Product catalogue services of the data module: products, product types and
// the supplier lookup.

std::function<bool(DataSet &rows)> TDM::ProviderPicker;

void TDM::InsertProduct(const QString &productID, const QString &productNO, const QString &productText,
                        const QString &unit, const QString &typeID)
{
    // The two numbers are passed as text by the callers; they still go through
    // Sql::number so a text that is not a number never reaches the statement.
    ADOTemp.close();
    ADOTemp.setSql(QStringLiteral("INSERT INTO Product (ProductID, ProductNO, ProductText, Unit, TypeID)"));
    // Both ids are trimmed before Sql::number; the three texts are quoted as given.
    ADOTemp.addSql(QStringLiteral("VALUES (") + Sql::number(productID.trimmed()) + QStringLiteral(",")
                   + Sql::quote(productNO) + QStringLiteral(",") + Sql::quote(productText) + QStringLiteral(",")
                   + Sql::quote(unit) + QStringLiteral(",") + Sql::number(typeID.trimmed()) + QStringLiteral(")"));
    ADOTemp.execSql();
}

int TDM::GetFirstLeafTypeId()
{
    // A NULL parent would make NOT IN give no row at all.
    ADOTemp.close();
    const QVariant id = ADOConnection1.scalar(dialect().limit(
        QStringLiteral("SELECT TypeID FROM ProductType\n"
                       "WHERE (TypeID NOT IN (SELECT Parentid FROM ProductType WHERE Parentid IS NOT NULL))"),
        1));
    return id.isValid() ? id.toInt() : 0;
}

QString TDM::GetChildIds(const QString &idField, const QString &parentId, const QString &table)
{
    const QString sql = QStringLiteral("SELECT ") + Sql::identifier(idField) + QStringLiteral(" AS TypeID FROM ")
        + Sql::identifier(table) + QStringLiteral(" WHERE ParentID=");
    QStringList ids;
    // Depth first; a parent loop in the data must not recurse for ever.
    QStringList seen{parentId.trimmed()};
    // Each child is listed before its own children: parent 1 with children 2 and 3, where 2 has
    // child 4, gives 2,4,3.
    std::function<void(const QString &)> walk = [&](const QString &parent) {
        const QStringList children = ADOConnection1.column(sql + Sql::number(parent));
        for (const QString &child : children) {
            // A child reached twice, through a loop or under two parents, is listed once.
            if (seen.contains(child))
                continue;
            seen << child;
            ids << child;
            walk(child);
        }
    };
    walk(parentId.trimmed());
    return ids.join(QLatin1Char(','));
}

QString TDM::GetIdWithChildren(const QString &idField, const QString &id, const QString &table)
{
    const QString children = GetChildIds(idField, id, table);
    // With the tree above under 1 this gives 1,2,4,3; with no children it gives the id alone,
    // untrimmed.
    return children.isEmpty() ? id : id + QStringLiteral(",") + children;
}

int TDM::LookupProvider(int providerNO, QString &name)
{
    // With neither a number nor a name there is no query and 0 is returned; name is in and out,
    // and is cleared once the query runs.
    if (providerNO == 0 && name.isEmpty())
        return 0;
    ADOTemp.close();
    ADOTemp.setSql(QStringLiteral("SELECT ProviderNO, Recoll, ProviderName, Addr, Manager, Linkman, MovePhone, "
                                  "Phone1, Phone2, Fax"));
    ADOTemp.addSql(QStringLiteral("FROM Providers"));
    ADOTemp.addSql(QStringLiteral("WHERE (State = 0)"));
    if (providerNO != 0)
        ADOTemp.addSql(QStringLiteral("AND ProviderNO = ") + Sql::number(qint64(providerNO)));
    if (!name.isEmpty()) {
        const QString pattern = Sql::quote(QStringLiteral("%") + name + QStringLiteral("%"));
        ADOTemp.addSql(QStringLiteral("AND (ProviderName LIKE ") + pattern + QStringLiteral(" OR Recoll LIKE ")
                       + pattern + QStringLiteral(")"));
    }
    ADOTemp.addSql(QStringLiteral("ORDER BY ProviderNO, ProviderName"));
    ADOTemp.open();
    name.clear();
    int result = 0;
    const auto take = [&] {
        name = ADOTemp.fieldByName(QStringLiteral("ProviderName")).asString();
        result = ADOTemp.fieldByName(QStringLiteral("ProviderNO")).asInteger();
    };
    // One match is taken at once. With several, the picker must return true and leave rows, and
    // then the record under the cursor is taken. Otherwise the result is 0 and name stays empty.
    if (ADOTemp.recordCount() == 1) {
        take();
    } else if (ADOTemp.recordCount() > 1 && ProviderPicker) {
        if (ProviderPicker(ADOTemp) && !ADOTemp.isEmpty())
            take();
    }
    // Drops any filter the picker set before the shared dataset closes.
    ADOTemp.setFiltered(false);
    ADOTemp.close();
    return result;
}
