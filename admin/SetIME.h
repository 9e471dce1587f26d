#pragma once
#include <QDialog>

class QComboBox;
class QPushButton;

// "设置输入法": the input method the forms switch to.
class TfrmSetIME : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetIME(QWidget *parent = nullptr);

    QComboBox *ComboBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_shown = false;
};
