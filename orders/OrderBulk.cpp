// Commands on many order lines at once, and their two small dialogs.
#include "orders/OrderBulk.h"
#include "foundation/DataModule.h"
#include "orders/Order.h"
#include "foundation/forms/ListFormBase.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }

// Builds the OK/Cancel row with Chinese captions and wires it to the dialog's accept and reject,
// so exec() returns Accepted only through OK. The box has no parent until the caller adds it to a
// layout, which then owns it.
QDialogButtonBox *okCancel(QDialog *d)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(s("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(s("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}
} // namespace

TfrmChooseDlg::TfrmChooseDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(s("提示"));
    auto *grid = new QGridLayout(this);
    RzDateTimeEdit1 = new DateEdit;
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setDisplayFormat(s("yyyy年M月d日"));
    RzDateTimeEdit1->setCalendarPopup(true);
    // The date edit sits between the two labels, so the row reads as one question about the orders
    // before that day.
    grid->addWidget(new QLabel(s("确认要删除")), 0, 0);
    grid->addWidget(RzDateTimeEdit1, 0, 1);
    grid->addWidget(new QLabel(s("之前的订单吗？")), 0, 2);
    grid->addWidget(okCancel(this), 1, 0, 1, 3);
}

TfrmChooseUser::TfrmChooseUser(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(s("选取操作员"));
    auto *grid = new QGridLayout(this);
    RzComboBox1 = new QComboBox;
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    grid->addWidget(new QLabel(s("操作员：")), 0, 0);
    grid->addWidget(RzComboBox1, 0, 1);
    grid->addWidget(okCancel(this), 1, 0, 1, 2);
    // The list is filled in the constructor, so it is ready before the caller runs exec().
    FormShow();
}

void TfrmChooseUser::FormShow()
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT UserId, UserName FROM UserInfo"));
    q.open();
    RzComboBox1->clear();
    // The leading empty item lets the user choose no operator; the caller then receives an empty
    // text.
    RzComboBox1->addItem(QString());
    for (q.first(); !q.eof(); q.next())
        RzComboBox1->addItem(q.fieldByName(QStringLiteral("UserId")).asString());
    // Index 1 is the first user when the table has any rows; with no users only the empty item is
    // left and it stays chosen.
    RzComboBox1->setCurrentIndex(RzComboBox1->count() > 1 ? 1 : 0);
}

void TfrmOrder::bbDelAllClick()
{
    if (!Permitted(bbDelAll))
        return;
    if (Dialogs::message(s("真的要清空所有订单记录吗？"), s("删除全部"), Dialogs::Warning, Dialogs::Yes | Dialogs::No, Dialogs::No,
                         this)
        != Dialogs::Yes)
        return;
    // One transaction: the address book never empties while the orders stay.
    execInTransaction(OrderQuery::clearAllSql(DM->dialect()));
    DM->WriteOperationLog(Caption(), QLatin1Char('[') + CurrentUserName + s("]清空了所有的订单记录"));
    AdoItem->refresh();
}

void TfrmOrder::dxBarLargeButton3Click()
{
    if (!Permitted(dxBarLargeButton3))
        return;
    // The default is taken from the date seven days before today through TDM::FirstDayOfMonth, so
    // on the first days of a month it can fall in the previous month.
    QDate day = TDM::FirstDayOfMonth(QDate::currentDate().addDays(-7));
    bool ok = false;
    // When the chooseDate hook is set it replaces the dialog: it may change `day` and returns
    // whether to go on.
    if (chooseDate) {
        ok = chooseDate(day);
    } else {
        TfrmChooseDlg dlg(this);
        dlg.RzDateTimeEdit1->setDate(day);
        ok = dlg.exec() == QDialog::Accepted;
        // The date is read even after Cancel, but `ok` is false then and the function returns
        // before using it.
        day = dlg.RzDateTimeEdit1->date();
    }
    if (!ok)
        return;
    execInTransaction({OrderQuery::deleteBeforeSql(day)});
    DM->WriteOperationLog(Caption(), QLatin1Char('[') + CurrentUserName + s("]删除了") + OrderQuery::deleteBeforeText(day)
                                         + s("之前所有的订单"));
    AdoItem->refresh();
}

void TfrmOrder::N1Click()
{
    if (!Permitted(N1))
        return;
    QString userId;
    bool ok = false;
    // The chooseUser hook, when set, replaces the dialog the same way, filling `userId` and
    // returning whether to go on.
    if (chooseUser) {
        ok = chooseUser(userId);
    } else {
        TfrmChooseUser dlg(this);
        ok = dlg.exec() == QDialog::Accepted;
        userId = dlg.RzComboBox1->currentText();
    }
    if (!ok)
        return;
    // The assignment runs as a single statement outside execInTransaction. The list is then read
    // again, so the new operator shows.
    DM->ADOConnection1.exec(OrderQuery::assignOperatorSql(userId));
    RequeryOrders(false);
}

void TfrmOrder::N6Click()
{
    if (!Permitted(N6))
        return;
    if (Dialogs::message(s("是否要将当前勾选行设成“未打印”状态？"), s("提示"), Dialogs::Question, Dialogs::Ok | Dialogs::Cancel,
                         Dialogs::Ok, this)
        != Dialogs::Ok)
        return;
    // The statement takes no arguments, so which lines it resets is decided inside OrderQuery; the
    // list is read again afterwards.
    DM->ADOConnection1.exec(OrderQuery::resetUnprintedSql());
    RequeryOrders(false);
}
