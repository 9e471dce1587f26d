/*
 * User-rights window: a tree of users on the left, and on the right the Popedom rows of the
 * selected user, one per role, each with an IsHave tick and a role name looked up in ADORole. On
 * show, the tree is filled, every user is given a row for every role in one transaction, and the
 * rows are reopened and filtered to the first user. Selecting a node narrows the rows to that
 * user. Edits stay in the batch that RightsForm writes.
 */
#include "admin/Popedom.h"
#include "foundation/DataModule.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include <QTreeWidget>

TfrmPopedom::TfrmPopedom(QWidget *parent)
    : RightsForm(ModuleNO, parent), ADOUser(&DM->ADOConnection1), ADORole(&DM->ADOConnection1)
{
    setWindowTitle(QStringLiteral("用户权限"));
    ADOUser.setSql(QStringLiteral("SELECT * FROM UserInfo order by UserId"));
    ADORole.setSql(QStringLiteral("select * from Role"));
    AdoListData.setSql(QStringLiteral("SELECT * FROM Popedom\norder by UserID,RoleID"));
    // The two ids form each row's key and are hidden, leaving IsHave and the role name in the
    // grid.
    AdoListData.setKeyFields({QStringLiteral("UserId"), QStringLiteral("RoleID")});
    AdoListData.declareDataField(QStringLiteral("UserId"), Field::String, 10).visible = false;
    AdoListData.declareDataField(QStringLiteral("RoleID"), Field::Integer).visible = false;
    Field &have = AdoListData.declareDataField(QStringLiteral("IsHave"), Field::Boolean);
    have.displayLabel = QStringLiteral("担当");
    have.displayWidth = 6;
    Field &role = AdoListData.addCalculatedField(QStringLiteral("RoleName"), Field::String, 50);
    role.displayLabel = QStringLiteral("角色");
    role.displayWidth = 40;
    role.readOnly = true;
    // RoleName is computed for each row by looking up its RoleID in ADORole; while ADORole is
    // closed the field is left unset.
    AdoListData.onCalcFields = [this](DataSet &ds) {
        if (ADORole.isActive())
            ds.fieldByName(QStringLiteral("RoleName"))
                .setValue(ADORole.lookup(QStringLiteral("RoleID"), {ds.fieldByName(QStringLiteral("RoleID")).value()},
                                         QStringLiteral("RoleName")));
    };
    // A click and a change of the current item both refilter; FillUserTree blocks these signals
    // while it rebuilds.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { run([this] { TreeView1Click(); }); });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Click(); }); });
    setCentral(DBGrid1);
}

void TfrmPopedom::FormShow()
{
    FillUserTree();
    SyncUserRoles();
    RefreshData();
    UpdateButtons(false);
}

void TfrmPopedom::bbRefreshClick()
{
    FormShow();
}

void TfrmPopedom::FillUserTree()
{
    // The blocker keeps clear() and setCurrentItem from running TreeView1Click on a half-built
    // tree.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    m_root = new QTreeWidgetItem(TreeView1, {QStringLiteral("操作员列表")});
    ADOUser.close();
    ADOUser.open();
    // Each node's text is "[id] name", and UserIdOfNode reads the id back out of it.
    for (ADOUser.first(); !ADOUser.eof(); ADOUser.next())
        new QTreeWidgetItem(m_root, {QLatin1Char('[') + ADOUser.fieldByName(QStringLiteral("UserId")).asString() + QStringLiteral("] ")
                                     + ADOUser.fieldByName(QStringLiteral("UserName")).asString()});
    if (m_root->childCount() > 0)
        TreeView1->setCurrentItem(m_root->child(0));
    TreeView1->expandAll();
}

void TfrmPopedom::SyncUserRoles()
{
    // The sync runs after the tree is filled and before the rows are reopened, so rows added for
    // new users or roles appear in AdoListData.
    Connection &c = DM->ADOConnection1;
    const QStringList users = c.column(QStringLiteral("select UserID from UserInfo"));
    Transaction t(c);
    for (const QString &sql : AdminRights::syncUserRolesSql(users))
        c.exec(sql);
    t.commit();
}

void TfrmPopedom::RefreshData()
{
    AdoListData.close();
    ADORole.close();
    ADORole.open();
    AdoListData.open();
    // The rows start filtered to the first user, which is the node FillUserTree made current; with
    // no users, the filter matches only an empty id.
    ADOUser.first();
    setUserFilter(ADOUser.isEmpty() ? QString() : ADOUser.fieldByName(QStringLiteral("UserId")).asString());
}

QString TfrmPopedom::UserIdOfNode(const QString &text)
{
    const int end = text.indexOf(QLatin1Char(']'));
    // The id runs from position 1 up to the first ']', so "[u01] name" gives "u01". A ']' at
    // position 0, or none at all, gives an empty id.
    return end < 1 ? QString() : text.mid(1, end - 1);
}

void TfrmPopedom::TreeView1Click()
{
    QTreeWidgetItem *node = TreeView1->currentItem();
    // The root node and a row set not yet opened are ignored.
    if (!node || node == m_root || node->text(0).isEmpty() || !AdoListData.isActive())
        return;
    setUserFilter(UserIdOfNode(node->text(0)));
}

void TfrmPopedom::setUserFilter(const QString &userId)
{
    // An edit in progress is posted before the filter changes, so the change is held with the
    // other pending rows.
    if (AdoListData.state() != DataSet::Browse)
        AdoListData.post();
    AdoListData.setFilter([userId](const DataSet &ds) {
        // Ids compare case-insensitively, so "U01" in the tree matches "u01" in Popedom.
        return ds.fieldByName(QStringLiteral("UserId")).asString().compare(userId, Qt::CaseInsensitive) == 0;
    });
    AdoListData.setFiltered(true);
    AdoListData.first();
    showCount();
}
