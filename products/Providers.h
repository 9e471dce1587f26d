#pragma once
#include "foundation/forms/Base1_Page.h"

class QLineEdit;
class QTextEdit;

// "供应商资料": the shop's suppliers, listed on one page and edited one at a
// time on the other; a posted supplier is written at once.
class TfrmProviders : public TfrmBase1_Page {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 511;
    explicit TfrmProviders(QWidget *parent = nullptr);

    QLineEdit *edProviderNO, *edProviderName, *edRecoll, *edAddr, *edManager, *edLinkman, *edMovePhone, *edPhone1,
        *edPhone2, *edFax, *edWeb, *edEMail, *edBank, *edAccounts, *edTaxNO;
    QTextEdit *edMemo;

    void FormShow() override;
    void AdoItemAfterOpen() override;
    // The preview switch is down at every opening and not kept per user.
    void bbIsPrintPreviewClick() override {}
    void UpdateButtons(bool editing) override;
    void DataSource1DataChange() override;
    void bbAddClick() override;
    void bbEditClick() override;
    void bbDelClick() override;
    void bbSaveClick() override;
    void bbFindClick() override;
    void DiscardOnClose() override;

private:
    void AdoItemBeforePost(DataSet &ds);
    void refuse(const QString &text, QWidget *focus);
};

// Shows the rows of a supplier lookup and lets the user pick one.
void installProviderPicker();
