#pragma once
#include <QDialog>

class QComboBox;
class QDateEdit;

// "提示": asks for the day before which the orders are deleted. The caller
// sets and reads the date.
class TfrmChooseDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseDlg(QWidget *parent = nullptr);
    QDateEdit *RzDateTimeEdit1;
};

// "选取操作员": an empty item, then every user; the first user is chosen.
class TfrmChooseUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChooseUser(QWidget *parent = nullptr);
    QComboBox *RzComboBox1;
    void FormShow();
};
