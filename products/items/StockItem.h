#pragma once
#include "foundation/forms/FBase1.h"

// "宝贝库存明细": every SKU stock row of every shop.
class TfrmStockItem : public TfrmFBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 807;
    explicit TfrmStockItem(QWidget *parent = nullptr);

    void AdoItemAfterOpen() override;
};
