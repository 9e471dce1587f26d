/*
 * Lets the user pick a default input method name and stores it under the user section of the
 * settings file. The combo lists the names the session environment gives, but it is editable, so
 * any name can be typed. On the first show the list is filled and preset to the shared
 * CurrentImeName. Confirming trims the text, puts it into CurrentImeName and the ini file, and
 * then accepts.
 */
#include "admin/SetIME.h"
#include "foundation/DataModule.h"
#include "platform/ini/IniFile.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The input-method frameworks the desktop session names; the program itself
// never switches between them.
QStringList installedInputMethods()
{
    QStringList names;
    // Each of the three variables can add one name. An unset or blank variable adds nothing.
    for (const char *var : {"QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS"}) {
        QString v = qEnvironmentVariable(var).trimmed();
        // A value of the form "@im=abc" is listed as "abc".
        if (v.startsWith(QStringLiteral("@im=")))
            v = v.mid(4);
        // A name given by more than one variable is listed once.
        if (!v.isEmpty() && !names.contains(v))
            names << v;
    }
    return names;
}

} // namespace

TfrmSetIME::TfrmSetIME(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("设置输入法"));
    auto *hint = new QLabel(QStringLiteral("设置您习惯的输入法，可以使您在输入\r中文的编辑匡中自动切换\r注意：设置后确认立即生效"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    BitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    BitBtn1->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("默认输入法："), this));
    row->addWidget(ComboBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        BitBtn1Click();
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetIME::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is filled only on the first show, so a text the user typed survives if the dialog
    // is shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmSetIME::FormShow()
{
    ComboBox1->clear();
    ComboBox1->addItems(installedInputMethods());
    // The combo is editable, so a stored name that no variable gives still shows as its text.
    ComboBox1->setCurrentText(CurrentImeName);
}

void TfrmSetIME::BitBtn1Click()
{
    CurrentImeName = ComboBox1->currentText().trimmed();
    IniFile ini(SettingFilePath());
    ini.writeString(SettingKeys::UserSection, QStringLiteral("ImeName"), CurrentImeName);
}
