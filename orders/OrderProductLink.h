#pragma once
#include <QString>
#include <optional>

class DataSet;

// Finding the shop's product of an order line. Every compared value is trimmed;
// an empty key finds nothing, and of several matches the lowest ProductID (or
// stock row ID) wins, so a run gives the same result on both database kinds.
namespace OrderProductLink {

struct Product {
    qint64 id = 0;
    QString code, name, numIid, provider, stockAddr;
    double weight = 0, cost = 0;
};

// Stock row of a merchant code: the item it belongs to and its stock place.
struct StockPlace {
    QString numIid, stockAddr;
};

bool HasAnyProduct();
std::optional<Product> FindProductByTitle(const QString &title);
std::optional<Product> FindProductByNumIid(const QString &numIid);
std::optional<Product> FindProductByCode(const QString &code);
// The variant code of an item's colour and size (either may be empty: not compared).
QString FindSkuForLine(const QString &numIid, const QString &color, const QString &size);
std::optional<StockPlace> FindStockPlace(const QString &code);

// The line's product columns and profit. byTitle: a non-empty `code` replaces
// the line's merchant code and an empty short name keeps the line's; by code
// the short name is always copied. `stockAddr` is the place written.
void FillLineFromProduct(DataSet &line, const Product &product, bool byTitle, const QString &code,
                         const QString &stockAddr);

// The lines of the last collection run, for a link run on its own query.
QString CollectedLinesSql();

} // namespace OrderProductLink
