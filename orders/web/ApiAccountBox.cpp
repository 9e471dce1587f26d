#include "orders/web/ApiAccountBox.h"
#include "foundation/DataModule.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include <QComboBox>
#include <QLineEdit>

namespace {
// Shown in place of the chosen account's AppSecret.
const QString kSecretMask = QStringLiteral("********");
} // namespace

ApiAccountBox::ApiAccountBox(QObject *parent) : QObject(parent)
{
    RzComboBoxTaoID = new QComboBox;
    RzComboBoxTaoID->setObjectName(QStringLiteral("RzComboBoxTaoID"));
    RzEditAppKey = new QLineEdit;
    RzEditAppKey->setObjectName(QStringLiteral("RzEditAppKey"));
    RzEditAppSecret = new QLineEdit;
    RzEditAppSecret->setObjectName(QStringLiteral("RzEditAppSecret"));
    RzEditAppSecret->setEchoMode(QLineEdit::Password);
    RzEditAppSecret->setReadOnly(true);
    connect(RzComboBoxTaoID, &QComboBox::currentTextChanged, this, [this] { RzComboBoxTaoIDChange(); });
}

void ApiAccountBox::FillAccountList()
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT UserName FROM [Account]\nWHERE AppKey<>") + Sql::quote(QString())
             + QStringLiteral(" ORDER BY ID"));
    q.open();
    const QString current = RzComboBoxTaoID->currentText();
    {
        const QSignalBlocker quiet(RzComboBoxTaoID);
        RzComboBoxTaoID->clear();
        for (q.first(); !q.eof(); q.next())
            RzComboBoxTaoID->addItem(q.fieldByName(QStringLiteral("UserName")).asString());
        // The account chosen before stays; else the first one is ready to use.
        const int index = RzComboBoxTaoID->findText(current);
        RzComboBoxTaoID->setCurrentIndex(index >= 0 || RzComboBoxTaoID->count() == 0 ? index : 0);
    }
    if (RzComboBoxTaoID->currentText() != current || current.isEmpty())
        RzComboBoxTaoIDChange();
}

void ApiAccountBox::RzComboBoxTaoIDChange()
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT AppKey, AppSecret, SessionKey FROM [Account] WHERE UserName=")
             + Sql::quote(RzComboBoxTaoID->currentText()));
    q.open();
    if (q.eof()) {
        RzEditAppKey->clear();
        RzEditAppSecret->clear();
        return;
    }
    RzEditAppKey->setText(q.fieldByName(QStringLiteral("AppKey")).asString());
    // The secret never comes to the screen, not even enciphered.
    RzEditAppSecret->setText(q.fieldByName(QStringLiteral("AppSecret")).asString().isEmpty() ? QString() : kSecretMask);
}
