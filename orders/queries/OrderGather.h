#pragma once
#include "orders/queries/OrderQueryForm.h"

class QLineEdit;

// "订单汇总查询": quantities summed per supplier, product, colour, size, pictures and unit.
class TfrmOrderGather : public OrderQueryForm {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 711;
    explicit TfrmOrderGather(QWidget *parent = nullptr);

    struct Criteria {
        QString dateRange;   // from OrderQuerySql::dateRange, on a.OrderDate
        QString ownRows;     // from OrderQuerySql::ownRows, on a.UserId
        QString productNO, productName, color, spec, provider, title, seller, batch;
    };
    static QString BuildQuery(const Criteria &c);

    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5, *RzEdit6;
    QComboBox *RzComboBox5, *RzComboBox6;

    QString listSql() const override;
    void AdoItemAfterOpen() override;

protected:
    void fillLists() override;
};
