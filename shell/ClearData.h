#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "系统初始化": asks for the administrator's password before the business
// tables are emptied. Closes with InitialiseResult when the password is right.
class TfrmClearData : public QDialog {
    Q_OBJECT
public:
    // The dialog's result for a confirmed password (the "ignore" result the caller tests for).
    static constexpr int InitialiseResult = 5;

    explicit TfrmClearData(QWidget *owner = nullptr);
    void BitBtn1Click();

    QLineEdit *txtPassWord;
    QCheckBox *CheckBox1;   // "系统初始化时保留基础设置数据"
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;   // FormActivate: focus to the password
};
