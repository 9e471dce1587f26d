#pragma once
#include "foundation/forms/Base1.h"

// "订单状态设置": the system's order states, each with the platform texts that
// belong to it. A plain editable list.
class TfrmOrderState : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 504;
    explicit TfrmOrderState(QWidget *parent = nullptr);
};
