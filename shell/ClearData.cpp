/*
 * Asks for the administrator's password before a system initialisation. The dialog closes with
 * InitialiseResult only when DM->CheckUserPassword accepts the password for the id System. A wrong
 * password shows a warning and leaves the dialog open for another try. Cancel rejects the dialog,
 * and the checkbox, checked by default, is not read here.
 */
#include "shell/ClearData.h"
#include "foundation/DataModule.h"
#include "platform/widgets/Dialogs.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmClearData::TfrmClearData(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("系统初始化"));
    auto *grid = new QGridLayout(this);
    auto *warning = new QLabel(QStringLiteral("严重警告：本项操作极具危险性，将删除系统内所有数据！！"), this);
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    grid->addWidget(warning, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("只有在初次使用本系统时才能进行本项操作，请谨慎行事！"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("管理员密码："), this), 2, 0);
    txtPassWord = new QLineEdit(this);
    txtPassWord->setEchoMode(QLineEdit::Password);
    grid->addWidget(txtPassWord, 2, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("系统初始化时保留基础设置数据"), this);
    CheckBox1->setChecked(true);
    grid->addWidget(CheckBox1, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmClearData::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmClearData::showEvent(QShowEvent *event)
{
    // Focus is set after the base show, so the password field gets it once the dialog is visible.
    QDialog::showEvent(event);
    txtPassWord->setFocus();
}

void TfrmClearData::BitBtn1Click()
{
    // The administrator's id matches whatever its letter case in the table. The
    // check must not hand the administrator's print restriction to the user.
    const bool kdPrint = CurrentUserIsKDPrint;
    // Spaces around the typed password are trimmed before the check, so " abc " is checked as
    // "abc".
    const bool ok = DM->CheckUserPassword(QStringLiteral("System"), txtPassWord->text().trimmed());
    CurrentUserIsKDPrint = kdPrint;
    if (ok) {
        done(InitialiseResult);
        return;
    }
    // The field keeps its text after a failure.
    Dialogs::warning(QStringLiteral("管理员密码输入错误，请重试！  "), QStringLiteral("密码错误"), this);
}
