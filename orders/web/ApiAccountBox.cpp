/*
 * Offers the accounts that have an AppKey in a combo box, and shows the chosen account's keys in
 * two line edits that the window lays out. FillAccountList fills the combo. A change of choice,
 * whether from the user or from FillAccountList, calls RzComboBoxTaoIDChange, which reads that
 * account's keys. The key is shown only if the user may browse the accounts module, a right
 * checked once when the box is built. appKey() returns either the typed text or the stored key,
 * depending on that right.
 */
#include "orders/web/ApiAccountBox.h"
#include "foundation/DataModule.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include <QComboBox>
#include <QLineEdit>

namespace {
// Shown in place of the chosen account's AppSecret, and of its AppKey to whom
// 账户设置 is closed.
const QString kSecretMask = QStringLiteral("********");
// 账户设置, whose rights govern the accounts' keys.
constexpr int kAccountsModule = 502;
} // namespace

// m_showKey is read once here, so a later change of rights takes effect only in a new box.
ApiAccountBox::ApiAccountBox(QObject *parent) : QObject(parent), m_showKey(DM->MayBrowse(kAccountsModule))
{
    RzComboBoxTaoID = new QComboBox;
    RzComboBoxTaoID->setObjectName(QStringLiteral("RzComboBoxTaoID"));
    RzEditAppKey = new QLineEdit;
    RzEditAppKey->setObjectName(QStringLiteral("RzEditAppKey"));
    RzEditAppSecret = new QLineEdit;
    RzEditAppSecret->setObjectName(QStringLiteral("RzEditAppSecret"));
    RzEditAppSecret->setEchoMode(QLineEdit::Password);
    RzEditAppSecret->setReadOnly(true);
    // Where the key is shown, its edit stays writable, and appKey() returns what was typed there.
    if (!m_showKey) {
        RzEditAppKey->setEchoMode(QLineEdit::Password);
        RzEditAppKey->setReadOnly(true);
    }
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
        // Blocking signals keeps clear() and each addItem from running an account query per
        // change. At most one call to RzComboBoxTaoIDChange follows below.
        const QSignalBlocker quiet(RzComboBoxTaoID);
        RzComboBoxTaoID->clear();
        for (q.first(); !q.eof(); q.next())
            RzComboBoxTaoID->addItem(q.fieldByName(QStringLiteral("UserName")).asString());
        // The account chosen before stays; else the first one is ready to use.
        const int index = RzComboBoxTaoID->findText(current);
        // With an empty list, index is -1 and nothing is chosen.
        RzComboBoxTaoID->setCurrentIndex(index >= 0 || RzComboBoxTaoID->count() == 0 ? index : 0);
    }
    // The keys are reloaded when the choice moved, or when nothing was chosen before, so the first
    // fill always loads them.
    if (RzComboBoxTaoID->currentText() != current || current.isEmpty())
        RzComboBoxTaoIDChange();
}

void ApiAccountBox::RzComboBoxTaoIDChange()
{
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT AppKey, AppSecret, SessionKey FROM [Account] WHERE UserName=")
             + Sql::quote(RzComboBoxTaoID->currentText()));
    q.open();
    // The key is cleared first, so an account that is no longer found leaves a hidden appKey()
    // empty.
    m_appKey.clear();
    if (q.eof()) {
        RzEditAppKey->clear();
        RzEditAppSecret->clear();
        return;
    }
    m_appKey = q.fieldByName(QStringLiteral("AppKey")).asString();
    // An empty key stays empty rather than masked, so a missing key can be seen.
    RzEditAppKey->setText(m_showKey || m_appKey.isEmpty() ? m_appKey : kSecretMask);
    // The secret never comes to the screen, not even enciphered.
    RzEditAppSecret->setText(q.fieldByName(QStringLiteral("AppSecret")).asString().isEmpty() ? QString() : kSecretMask);
}

QString ApiAccountBox::appKey() const
{
    return m_showKey ? RzEditAppKey->text().trimmed() : m_appKey;
}
