#pragma once
#include "foundation/forms/Base1.h"

class QAction;

// "账户设置": the shop accounts with their login and open-API keys. The login
// password is enciphered as it is typed, the API secrets too (behind a marker),
// so neither the grid, the print-out nor an export ever holds them in clear.
class TfrmAccount : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 502;
    explicit TfrmAccount(QWidget *parent = nullptr);

    QAction *bbOpenTop, *bbGetSession, *bbSaveToExcel;

    void AdoItemAfterOpen() override;
    void bbOpenTopExecute();
    void bbGetSessionExecute();
    void bbSaveToExcelExecute();

    static QStringList AccountTypes();   // "淘宝", "拍拍", "有啊"
    // Typed into AccountType: a number n from 1 to the number of types means the n-th.
    static QString AccountTypeFromTyped(const QString &typed);
    // The authorisation container's address for an AppKey.
    static QString SessionKeyAddress(const QString &appKey);
    // A typed API secret as stored: at most 100 characters, enciphered.
    static QString StoredSecret(const QString &typed);

private:
    void AdoItemBeforePost();
};
