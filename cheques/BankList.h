#pragma once
#include "foundation/forms/Base1.h"

// "银行账户": the paying accounts the cheques draw on (bank name, account number).
class TfrmBank : public TfrmBase1 {
    Q_OBJECT
public:
    // The cheque register's rights serve its accounts too.
    static constexpr int ModuleNO = 601;
    explicit TfrmBank(QWidget *parent = nullptr);
};
