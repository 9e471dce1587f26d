/*
 * Login dialog built in code. The first showing fills in the date and the last user id from the
 * settings file, and OK checks the password through DM. A match takes the stored id, saves it and,
 * when auto-login is ticked, the encrypted password, then loads the user's name and accepts. A
 * database error is shown and leaves the dialog open; a wrong password counts as an attempt, and
 * the third one rejects the dialog.
 */
#include "shell/Login.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "shell/ExceptionTranslator.h"
#include "shell/MakerInfo.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统登录"));
    // Without a close-button hint the title bar offers no close box, so Cancel or Esc is the way
    // out.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = new QLabel(QStringLiteral("欢迎您使用本软件,请输入用户名称及用户密码:"), this);
    Image1 = new QLabel(this);
    Image1->setFixedSize(48, 48);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    Label4 = new QLabel(QStringLiteral("当前日期:"), this);
    Label5 = new QLabel(this);
    Label2 = new QLabel(QStringLiteral("用户名："), this);
    txtUserId = new QLineEdit(this);
    QFont bold = txtUserId->font();
    bold.setBold(true);
    txtUserId->setFont(bold);
    Label3 = new QLabel(QStringLiteral("密码："), this);
    txtUserPW = new QLineEdit(this);
    txtUserPW->setEchoMode(QLineEdit::Password);
    RzCheckBox1 = new QCheckBox(QStringLiteral("自动登录"), this);
    BitBtnlogin = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtnlogin->setDefault(true);
    BitBtnExit = new QPushButton(QStringLiteral("取消(&C)"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(Image1);
    auto *topText = new QVBoxLayout;
    topText->addWidget(Label1);
    auto *date = new QHBoxLayout;
    date->addWidget(Label4);
    date->addWidget(Label5);
    date->addStretch();
    topText->addLayout(date);
    top->addLayout(topText);

    auto *grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(txtUserId, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(txtUserPW, 1, 1);
    grid->addWidget(RzCheckBox1, 2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnlogin);
    buttons->addWidget(BitBtnExit);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(grid);
    all->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtnlogin, &QPushButton::clicked, this, &TfrmLogin::BitBtnloginClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmLogin::DateText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per showing: a message box of the dialog must not reset the typed id.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

void TfrmLogin::FormActivate()
{
    Label5->setText(DateText(QDate::currentDate()));
    // With no stored id the field proposes "system"; focus goes to the password because the id
    // comes prefilled.
    txtUserId->setText(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("UserId"), QStringLiteral("system")));
    txtUserPW->setFocus();
}

void TfrmLogin::BitBtnloginClick()
{
    // The typed id is set before the check, so after a refusal CurrentUserId holds what was typed.
    CurrentUserId = txtUserId->text().trimmed();
    const QString password = txtUserPW->text().trimmed();
    bool accepted = false;
    try {
        QString storedId;
        accepted = DM->CheckUserPassword(CurrentUserId, password, &storedId);
        if (accepted) {
            // The user's files and rights follow the stored id, not the letter case typed.
            CurrentUserId = storedId;
            // accepted tells the catch below whether this cursor was set and must be restored; a
            // throw from CheckUserPassword leaves it false.
            QApplication::setOverrideCursor(Qt::BusyCursor);
            IniFile ini(SettingFilePath());
            ini.writeString(SettingKeys::UserSection, QStringLiteral("UserID"), CurrentUserId);
            if (RzCheckBox1->isChecked())
                ini.writeString(SettingKeys::UserSection, QStringLiteral("UserPW"), DesEncryptHex(password, DesUserKeyText()));
            CurrentUserName = DM->GetUserName(CurrentUserId);
            QApplication::restoreOverrideCursor();
        }
    } catch (const DbError &) {
        // Shown, and not counted as a failed attempt: the dialog stays open.
        if (accepted)
            QApplication::restoreOverrideCursor();
        AppException(std::current_exception(), this);
        return;
    }
    if (accepted) {
        accept();
        return;
    }
    // Any false answer from CheckUserPassword gets this message.
    Dialogs::message(QStringLiteral("请重新输入密码，密码的字母必须使用正确的大小写！"), MakerInfo::productName(), Dialogs::Critical,
                     Dialogs::Ok, Dialogs::Ok, this);
    // The password is selected so the next attempt types over it.
    txtUserPW->setFocus();
    txtUserPW->selectAll();
    // Only refusals count, not database errors, and the third refusal rejects the dialog.
    if (++FLoginAttempts >= 3)
        reject();
}
