#pragma once
#include <QDialog>

class QRadioButton;

// The kind of a new condition control: 0 label, 1 edit, 2 date, 3 combo.
extern int ChosenKind;

class TfrmCType : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCType(QWidget *parent = nullptr);
    void Btn_ApplyClick();
    void btnCancelClick();
    QRadioButton *item(int index) const { return m_items[index]; }

private:
    QRadioButton *m_items[4];
};
