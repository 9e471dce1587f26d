#pragma once
#include "foundation/forms/FBase1.h"

class QCheckBox;

// "多店库存同步": the stock of each SKU (merchant code, colour, size) side by
// side for every shop that lists it, one quantity column per shop.
class TfrmStockUpdate : public TfrmFBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 805;
    explicit TfrmStockUpdate(QWidget *parent = nullptr);

    QCheckBox *CheckBox1;   // only SKUs that more than one shop has
    QCheckBox *CheckBox2;   // no SKUs whose average stock is 0

    QString listSql() const override;
    void AdoItemAfterOpen() override;

    // The shops, one row each (column Name); onlyShared keeps the shops of SKUs
    // listed more than once.
    static QString ShopListSql(bool onlyShared);
    // The comparison: Times, Qty (the average) and Qty1..QtyN, the SKU's average
    // quantity at shop n of `shops`, empty where the shop does not list it.
    static QString StockSql(const QStringList &shops, bool onlyShared, bool hideZero);
};
