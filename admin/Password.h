#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "修改密码": the logged-in user changes his own password.
class TfrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;   // old password
    QLineEdit *Edit2;   // new password
    QLineEdit *Edit3;   // confirmation
    QPushButton *Btn_Apply;
    QPushButton *btnCancel;

    void FormActivate();
    void Btn_ApplyClick();
    void Btn_cancelClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
};
