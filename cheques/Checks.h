#pragma once
#include "foundation/forms/Base1.h"

class LookupComboBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// "支票管理": the register of written cheques, one shown at a time drawn like
// the bank's form, printed through the stored design "支票" or the fixed layout.
class TfrmChecks : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 601;
    explicit TfrmChecks(QWidget *parent = nullptr);

    // The commands for a rights string where only "0" denies, editing or browsing.
    static ListCommands Commands(const QString &rights, bool editing);
    // What stops a cheque from being posted, as the message to show; empty when none.
    static QString CheckProblem(const DataSet &cheque);

    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2;
    Query *ADOBank;
    QAction *bbPrintCheck, *bbBank;
    QLineEdit *RzDBEdit1;          // BillNO
    QDateEdit *edDate;
    QComboBox *cbCheckType, *cbPayee, *cbPurpose;
    LookupComboBox *cbPayBank, *cbFactAccountNO;
    QLineEdit *edMoney;
    QPlainTextEdit *mmSubjoinInfo;
    QLabel *lbYear, *lbMonth, *lbDay, *lbCNMoney;
    QList<QLabel *> amountCells;   // 亿 ... 分, left to right
    QString FListSQL;

    void FormShow() override;
    void RefreshData() override;
    void UpdateButtons(bool editing) override;
    bool Granted(int position) const override;
    void AdoItemAfterOpen() override;
    void bbAddClick() override;
    void bbEditClick() override;
    void bbDelClick() override;
    void bbSaveClick() override;
    void bbCancelClick() override;
    void bbRefreshClick() override;
    void bbFindClick() override;
    void bbPrintCheckClick();
    void bbBankClick();
    void AdoItemBeforePost(DataSet &ds);

    // The next number after the last cheque, past numbers already taken.
    QString NextFreeNumber();

private:
    void AdoItemCalcFields(DataSet &ds);
    void showCalculated();
    bool numberTaken(const QString &billNO, bool skipCurrent) const;
    void SetDetailReadOnly(bool value);
    void buildDetail();
};
