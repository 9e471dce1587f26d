#include "admin/User.h"
#include "admin/AdminRights.h"
#include "foundation/DataModule.h"
#include "foundation/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// A password cell is typed blind and starts empty; leaving it unchanged keeps
// the stored password. What is being typed stays when the row changes under
// it (its own commit before a command does that): an empty editor would
// otherwise be taken for the password on the next commit.
class PasswordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setEchoMode(QLineEdit::Password);
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &) const override
    {
        auto *e = static_cast<QLineEdit *>(editor);
        if (!e->isModified())
            e->clear();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *e = static_cast<QLineEdit *>(editor);
        if (e->isModified())
            model->setData(index, e->text(), Qt::EditRole);
    }
};

} // namespace

TfrmUser::TfrmUser(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("用户管理"));
    // The record's session key is no one's to see or type over.
    AdoItem->setSql(QStringLiteral("select UserId, UserName, UserPassword, isKDPrint\nfrom UserInfo"));
    setFieldDisplay(QStringLiteral("UserId"), QStringLiteral("用户编码"), 10);
    setFieldDisplay(QStringLiteral("UserName"), QStringLiteral("用户名"), 10);
    setFieldDisplay(QStringLiteral("UserPassword"), QStringLiteral("密码"), 12);
    setFieldDisplay(QStringLiteral("isKDPrint"), QStringLiteral("打单员"), 6);

    // Deleting users must leave someone who can manage users and roles; the
    // deletions of this batch count as done.
    AdoItem->beforeDelete = [this](DataSet &ds) {
        const QString id = ds.fieldByName(QStringLiteral("UserId")).asString();
        QStringList gone{Sql::quote(id)};
        for (const QString &d : std::as_const(m_deleted))
            gone << Sql::quote(d);
        Connection &c = DM->ADOConnection1;
        const int left = c.scalar(AdminRights::administratorsSql(DM->dialect()) + QStringLiteral(" AND u.UserId NOT IN (")
                                  + gone.join(QLatin1Char(',')) + QLatin1Char(')'))
                             .toInt();
        if (left == 0 && AdminRights::administratorCount(c) > 0) {
            Dialogs::warning(AdminRights::noAdministratorMessage(), Dialogs::defaultCaption(), this);
            throw AbortOperation();
        }
        m_deleted << id;
    };
    AdoItem->alsoWrite = [this](DataSet::UpdateStatus status, const QVector<QVariant> &original,
                                const QVector<QVariant> &values) {
        const int at = AdoItem->fieldByName(QStringLiteral("UserId")).index();
        const QString was = original.value(at).toString();
        Connection &c = DM->ADOConnection1;
        // A later user of the same id must not find the roles waiting for him.
        if (status == DataSet::Deleted)
            c.exec(QStringLiteral("DELETE FROM Popedom WHERE UserId=:id"), {{QStringLiteral("id"), was}});
        else if (status == DataSet::Modified && was != values.value(at).toString())
            c.exec(QStringLiteral("UPDATE Popedom SET UserId=:now WHERE UserId=:was"),
                   {{QStringLiteral("now"), values.value(at)}, {QStringLiteral("was"), was}});
    };
}

QString TfrmUser::PasswordDisplay(const QString &stored)
{
    return stored.isEmpty() ? QString() : QStringLiteral("******");
}

void TfrmUser::bbCancelClick()
{
    TfrmBase1::bbCancelClick();
    m_deleted.clear();
}

void TfrmUser::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    m_deleted.clear();
    if (Field *f = AdoItem->findField(QStringLiteral("UserPassword"))) {
        f->secret = true;
        f->onGetText = [](const Field &field) { return PasswordDisplay(field.asString()); };
        f->onSetText = [this](Field &field, const QString &text) { AdoItemUserPasswordSetText(field, text); };
    }
    if (Field *f = AdoItem->findField(QStringLiteral("UserId")))
        f->onChange = [this](Field &field) { AdoItemUserIdChange(field); };
    const int column = DBGrid1->columnIndex(QStringLiteral("UserPassword"));
    if (column >= 0 && !DBGrid1->itemDelegateForColumn(column))
        DBGrid1->setItemDelegateForColumn(column, new PasswordDelegate(DBGrid1));
}

void TfrmUser::AdoItemUserPasswordSetText(Field &field, const QString &text)
{
    // Trimmed as the login and the password dialog trim what is typed, so the
    // password set here is the one that logs in.
    field.setValue(PasswordHash::make(text.trimmed()));
}

void TfrmUser::AdoItemUserIdChange(Field &field)
{
    Field &password = field.dataSet()->fieldByName(QStringLiteral("UserPassword"));
    if (password.asString().isEmpty())
        password.setValue(PasswordHash::make(QString()));
}
