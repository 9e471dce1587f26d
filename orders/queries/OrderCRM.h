#pragma once
#include "orders/queries/OrderQueryForm.h"

class DataGrid;
class QLineEdit;

// "客户信息分析": each buyer address of the chosen lines once, with how often it bought.
class TfrmOrderCRM : public OrderQueryForm {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 731;
    explicit TfrmOrderCRM(QWidget *parent = nullptr);

    struct Criteria {
        QString dateRange;   // on OrderDate
        QString orderNO, memo, addr, buyer, title, sheng;
    };
    // The filter clause " WHERE 1=1 ..." shared by the list and the purchase history.
    static QString WhereClause(const Criteria &c);
    static QString BuildQuery(const QString &whereClause);
    static QString HistorySql(const QString &whereClause, qint64 recNO);

    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5;
    QComboBox *RzComboBox2;
    QWidget *Panel2;          // the purchase history, floating over the list
    DataGrid *DBGrid2;
    Query *ADOQuery2;

    QString listSql() const override;
    void DataSource1DataChange() override;
    void ShowPurchaseHistory();

protected:
    void fillLists() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanel2();
    mutable QString FWhereClause;
};
