#pragma once
#include "foundation/forms/Base1.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;

// "发件信息": the shops and senders printed on waybills. The grid only lists;
// the current row is edited in the right panel, and every posted row is
// written at once. One row is the default sender.
class TfrmCompany : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 503;
    explicit TfrmCompany(QWidget *parent = nullptr);

    QAction *bbSetDefult;
    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3, *RzDBEdit4, *RzDBEdit5, *RzDBEdit6, *RzDBEdit7, *RzDBEdit8,
        *RzDBEdit9, *RzDBEdit10, *RzDBEdit11;
    QPlainTextEdit *RzDBMemo1;

    void bbAddClick() override;
    void bbEditClick() override;
    void bbDelClick() override;
    // Writes DefaultCompanyID into Setting.INI: a change, so it needs 修改.
    void bbSetDefultClick();
    void UpdateButtons(bool editing) override;
    void DataSource1DataChange() override;
    void AdoItemAfterOpen() override;

    // The colour of the default sender's row.
    static QColor defaultRowColor() { return QColor(0xC0, 0xDC, 0xC0); }

private:
    void AdoItemBeforePost(DataSet &ds);
};
