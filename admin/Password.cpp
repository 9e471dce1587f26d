/*
 * Modal dialog in which the current user changes his password: three masked fields, Enter moving
 * from one field to the next, and a confirm button. The confirm checks that the two new entries
 * match, checks the old password with CheckUserPassword, and then stores the new one. The fields
 * are cleared each time the dialog is shown, and errors thrown from the confirm go through
 * UiError::guard.
 */
#include "admin/Password.h"
#include "foundation/DataModule.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Caption of every message box this dialog shows.
const QString kCaption = QStringLiteral("Tollan网店管理系统");
}

TfrmPassword::TfrmPassword(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(QStringLiteral("该功能主要应用于密码的修改,新改密码和验证密码必须一致."), this);
    Label1->setWordWrap(true);
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原来密码："), Edit1);
    form->addRow(QStringLiteral("新改密码："), Edit2);
    form->addRow(QStringLiteral("验证密码："), Edit3);
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        e->setEchoMode(QLineEdit::Password);
    Btn_Apply = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // Enter moves on through the fields; in the last one it confirms.
    Btn_Apply->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_Apply);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Enter in each field passes focus on; in the third it clicks confirm, which runs the same
    // guarded handler as a mouse click.
    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, Edit3, [this] { Edit3->setFocus(); });
    connect(Edit3, &QLineEdit::returnPressed, this, [this] { Btn_Apply->click(); });
    connect(Btn_Apply, &QPushButton::clicked, this, [this] { UiError::guard([this] { Btn_ApplyClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Btn_cancelClick(); });
}

void TfrmPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs after the base show, so the cleared first field can take focus each time the
    // dialog appears.
    FormActivate();
}

void TfrmPassword::FormActivate()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit1->setFocus();
}

void TfrmPassword::Btn_ApplyClick()
{
    // All entries are compared and stored trimmed, so spaces typed at either end are dropped.
    if (Edit3->text().trimmed() != Edit2->text().trimmed()) {
        Dialogs::warning(QStringLiteral("输入的新密码不相符，请重新输入！"), kCaption, this);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    // The mismatch check comes first, so a typo in the new password needs no database check.
    if (!DM->CheckUserPassword(CurrentUserId, Edit1->text().trimmed())) {
        Dialogs::error(QStringLiteral("原密码输入错误，请您重新输入！"), kCaption, this);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    // Edit3 is what gets stored; after trimming it equals Edit2.
    if (DM->ChangePassword(CurrentUserId, Edit3->text().trimmed()))
        Dialogs::information(QStringLiteral("密码已修改成功！"), kCaption, this);
    else
        Dialogs::error(QStringLiteral("修改密码失败，请重新修改！"), kCaption, this);
    // The dialog closes after any attempt, whether the change succeeded or not; only the two input
    // errors keep it open.
    accept();
}
