#pragma once
#include <QObject>

class QComboBox;
class QLineEdit;

// "淘宝ID：" with the accounts that have API keys, and the chosen one's
// "AppKey：" and "AppSecret：" (masked). The window lays the three out.
class ApiAccountBox : public QObject {
    Q_OBJECT
public:
    explicit ApiAccountBox(QObject *parent = nullptr);

    QComboBox *RzComboBoxTaoID;
    QLineEdit *RzEditAppKey, *RzEditAppSecret;

    // The accounts with an AppKey; the one chosen before stays, else the first.
    void FillAccountList();
    void RzComboBoxTaoIDChange();
};
