#pragma once
#include "foundation/forms/Base1.h"

class Field;

// "快递自动选择设定": which express company each flag colour asks for, or
// "让系统推荐" for the cheapest by the postage rules.
class TfrmChooseExpress : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 506;
    explicit TfrmChooseExpress(QWidget *parent = nullptr);

    // The flag names in flag-number order.
    static QStringList flagNames();
    void AdoItemAfterOpen() override;
    void AdoItemSellTag_NameSetText(Field &field, const QString &text);
};
