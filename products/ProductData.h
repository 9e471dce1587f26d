#pragma once
#include <QString>

class TDM;

// What the product window writes besides its rows: deletions, the mnemonic
// fill and the save checks that ask the database. No widgets.
namespace ProductData {

// The list of one type, or of a search condition ("Where ..." or empty).
QString TypeListSql(const QString &typeId);
QString SearchListSql(const QString &findWhere);

// Gives every product without a mnemonic the pinyin initials of its code, in
// one transaction. Returns the rows filled.
int FillMnemonics(TDM &dm);
// The mnemonic of a merchant code, cut to the column.
QString Mnemonic(TDM &dm, const QString &productNO);

// Deletes the stock and picture rows of a product about to be deleted (an empty
// item id or list number owns none) and logs it; the caller holds the
// transaction that also deletes the product row.
void DeleteOwnedRows(TDM &dm, const QString &moduleName, const QString &productNO, const QString &numIid,
                     const QString &listNO);
// Empties the product tables in one transaction.
void ClearAll(TDM &dm, const QString &moduleName);
// Deletes the products that were not collected (no item id); returns how many.
int DeleteNotCollected(TDM &dm, const QString &moduleName);

// Save check 1: the unit of a product that order lines use may not change.
bool UnitChangeRefused(TDM &dm, qint64 productID, const QString &unit);
// Save check 4: another product already has this merchant code.
bool CodeTaken(TDM &dm, const QString &productNO, qint64 productID);

} // namespace ProductData
