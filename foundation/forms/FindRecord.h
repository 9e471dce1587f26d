#pragma once
#include <QDialog>

class DataSet;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "查找记录": moves a list's current record to the next one whose chosen
// column equals or contains a text. The search starts with the current record,
// so searching again without moving finds the same one.
class TfrmFindRecord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindRecord(DataSet *dataSet, QWidget *parent = nullptr);

    QLineEdit *Edit1;
    QComboBox *ComboBox1;   // display names
    QComboBox *ComboBox2;   // field names, hidden
    QCheckBox *CheckBox1;   // whole word
    QCheckBox *CheckBox2;   // from the first row
    QPushButton *Find;
    QPushButton *Cancel;

    void FormActivate();
    void FindClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DataSet *m_dataSet;
};
