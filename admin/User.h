#pragma once
#include "foundation/forms/Base1.h"

// "用户管理": the users with their passwords and the waybill-printer flag.
// The password column never shows, exports or prints what is stored; a typed
// password is stored as its salted hash. A user's role rows go with him, and
// follow a changed id.
class TfrmUser : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 103;
    explicit TfrmUser(QWidget *parent = nullptr);

    void AdoItemAfterOpen() override;
    void bbCancelClick() override;
    void AdoItemUserIdChange(Field &field);
    void AdoItemUserPasswordSetText(Field &field, const QString &text);
    // What the password column shows for a stored value.
    static QString PasswordDisplay(const QString &stored);

private:
    QStringList m_deleted;   // users deleted in the pending batch
};
