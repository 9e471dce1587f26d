#pragma once
#include "orders/queries/OrderQueryForm.h"
#include "platform/db/MemTable.h"

class QLineEdit;

// "客服业绩统计": the order lines with the shop's commission and the staff's share of it.
class TfrmSellTotal : public OrderQueryForm {
    Q_OBJECT
public:
    // The rights of its menu module: no role can be given rights on any other number.
    static constexpr int ModuleNO = 712;
    explicit TfrmSellTotal(QWidget *parent = nullptr);

    struct Criteria {
        QString dateRange;   // on OrderDate
        QString seller, salesMan;
        int flagIndex = 0;
        QString buyMemo, memo, product, color, spec, namedSeller, batch;
    };
    static QString BuildQuery(const Criteria &c);
    // The shop's commission of a line: per piece (shopType 1) or on the goods amount.
    static double Commission(double shopRate, int shopType, double qty, double goodsAmount);
    // A rate as the dictionary holds it: text that is no number is 0.
    static double RateOf(const QString &text);

    QComboBox *RzComboBox1, *RzComboBox2, *RzComboBox3, *RzComboBox5, *RzComboBox6;
    QLineEdit *RzEdit3, *RzEdit4, *RzEdit5, *RzEdit6, *RzEdit7;
    MemTable cdsShop;   // SellerID, Rate, SType
    MemTable cdsKF;     // SalesMan, Rate

    QString listSql() const override;
    void bbFindClick() override;
    void AdoItemAfterOpen() override;
    void LoadRates();

protected:
    void fillLists() override;
};
