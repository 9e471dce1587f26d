#pragma once
#include "orders/queries/OrderQueryForm.h"

class Dialect;
class QLineEdit;

// "订单明细查询": the order lines themselves, with the order-line export.
class TfrmOrderItem : public OrderQueryForm {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 710;
    explicit TfrmOrderItem(QWidget *parent = nullptr);

    struct Criteria {
        QString dateRange;   // on OrderDate
        QString ownRows;     // on UserId
        QString orderNO, memo, addr, buyer, title, expressNO;
        QString stateNO;     // empty: any state
        int flagIndex = 0;
        QString sheng, express, seller, batch, printBatch;
    };
    static QString BuildQuery(const Criteria &c);
    // The two statements of the print-batch list: days, then batches.
    static QStringList PrintBatchSql(const Dialect &dialect, const QString &waitShipStateNO);

    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit5, *RzEdit6;
    QComboBox *RzComboBox1, *RzComboBox2, *RzComboBox3, *RzComboBox4, *RzComboBox5, *RzComboBox6, *RzComboBox7;

    QString listSql() const override;
    void FormShow() override;
    void bbFindClick() override;
    void bbSaveAsClick() override;
    void AdoItemAfterOpen() override;
    void FillPrintBatchList();
    // Writes (or reads back) the state and flag chosen, per window caption in Setting.INI.
    void RememberFilters(bool write);

    // Writes the lines of `lines` in the order-line layout; throws SheetError.
    static void WriteOrderLines(DataSet &lines, const QString &path);

protected:
    void fillLists() override;
};
