#pragma once
#include <QObject>

class QComboBox;
class QLineEdit;

// "淘宝ID：" with the accounts that have API keys, and the chosen one's
// "AppKey：" and "AppSecret：" (masked). The window lays the three out.
// The AppKey is 账户设置's to show: a user whose role may not look at that
// module sees it masked too, and collects with the chosen account all the same.
class ApiAccountBox : public QObject {
    Q_OBJECT
public:
    explicit ApiAccountBox(QObject *parent = nullptr);

    QComboBox *RzComboBoxTaoID;
    QLineEdit *RzEditAppKey, *RzEditAppSecret;

    // The accounts with an AppKey; the one chosen before stays, else the first.
    void FillAccountList();
    void RzComboBoxTaoIDChange();
    // The AppKey to collect with: as typed where it is shown, else the chosen account's.
    QString appKey() const;

private:
    bool m_showKey;
    QString m_appKey;   // the chosen account's
};
