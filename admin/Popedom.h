#pragma once
#include "admin/RightsForm.h"

// "用户权限": which roles each user holds.
class TfrmPopedom : public RightsForm {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 104;
    explicit TfrmPopedom(QWidget *parent = nullptr);
    ~TfrmPopedom() override { releaseGrid(); }

    Query ADOUser, ADORole;

    void FormShow() override;
    void bbRefreshClick() override;
    void TreeView1Click();
    void RefreshData();
    void FillUserTree();
    void SyncUserRoles();
    // The user id in a node's text "[id] name".
    static QString UserIdOfNode(const QString &text);

private:
    void setUserFilter(const QString &userId);
};
