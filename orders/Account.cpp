/*
 * The window of shop accounts. Field hooks installed after each opening encipher what is typed:
 * the login password as DES hex under the user key, and AppSecret and SessionKey through
 * EncipherSecret, cut to 100 characters. Before each post, an empty password is replaced by the
 * cipher of the empty text, and any secret still in clear is enciphered. Three actions, bound to
 * shortcuts for this window, open the open platform, open the SessionKey authorisation page for
 * the current AppKey, and export the list.
 */
#include "orders/Account.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/Field.h"
#include "platform/os/ShellOpen.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <QUrl>

namespace {
// Only the first 100 characters of a typed secret are kept before enciphering.
constexpr int kSecretLength = 100;
const QString kSecretFields[] = {QStringLiteral("AppSecret"), QStringLiteral("SessionKey")};
} // namespace

TfrmAccount::TfrmAccount(QWidget *parent)
    : TfrmBase1(ModuleNO, parent)
{
    setWindowTitle(QStringLiteral("账户设置"));
    AdoItem->setSql(QStringLiteral("SELECT *\nFROM Account"));
    setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    setFieldDisplay(QStringLiteral("AccountType"), QStringLiteral("账户种类"), 9);
    setFieldDisplay(QStringLiteral("UserName"), QStringLiteral("登录账号"), 20);
    setFieldDisplay(QStringLiteral("Password"), QStringLiteral("登录密码"), 36);
    setFieldDisplay(QStringLiteral("AppKey"), QStringLiteral("AppKey"), 14);
    setFieldDisplay(QStringLiteral("AppSecret"), QStringLiteral("AppSecret"), 30);
    setFieldDisplay(QStringLiteral("SessionKey"), QStringLiteral("SessionKey"), 36);
    DBGrid1->setToolTip(QStringLiteral("1、打开淘宝Top开放平台  [Ctrl+Alt+O]\n2、获取SessionKey授权码  [Ctrl+Alt+K]"));

    auto action = [this](const char *name, const QString &text, const QKeySequence &key, void (TfrmAccount::*slot)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        // The shortcuts only fire while focus is in this window or one of its children.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        // Each action calls its member function through run(), with the member pointer captured.
        connect(a, &QAction::triggered, this, [this, slot] { run([this, slot] { (this->*slot)(); }); });
        return a;
    };
    bbOpenTop = action("bbOpenTop", QStringLiteral("打开淘宝Top开放平台"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O),
                       &TfrmAccount::bbOpenTopExecute);
    bbGetSession = action("bbGetSession", QStringLiteral("获取SessionKey授权码"),
                          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K), &TfrmAccount::bbGetSessionExecute);
    bbSaveToExcel = action("bbSaveToExcel", QStringLiteral("导出"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                           &TfrmAccount::bbSaveToExcelExecute);
    AdoItem->beforePost = [this](DataSet &) { AdoItemBeforePost(); };
}

QStringList TfrmAccount::AccountTypes()
{
    return {QStringLiteral("淘宝"), QStringLiteral("拍拍"), QStringLiteral("有啊")};
}

QString TfrmAccount::AccountTypeFromTyped(const QString &typed)
{
    const QStringList types = AccountTypes();
    bool ok = false;
    const int n = typed.trimmed().toInt(&ok);
    // With the three types, "2" or " 2 " gives 拍拍, while "0", "4" or "x" comes back exactly as
    // typed, spaces included.
    return ok && n >= 1 && n <= types.size() ? types.at(n - 1) : typed;
}

QString TfrmAccount::SessionKeyAddress(const QString &appKey)
{
    // The AppKey is percent-encoded so that characters such as & or spaces cannot change the
    // query.
    return SiteHosts::address(SiteHosts::Container, QStringLiteral("/container?appkey="))
        + QString::fromLatin1(QUrl::toPercentEncoding(appKey));
}

QString TfrmAccount::StoredSecret(const QString &typed)
{
    return EncipherSecret(typed.left(kSecretLength));
}

void TfrmAccount::AdoItemAfterOpen()
{
    TfrmBase1::AdoItemAfterOpen();
    if (DataGridColumn *type = DBGrid1->findColumn(QStringLiteral("AccountType")))
        type->setPickList(AccountTypes());
    if (Field *type = AdoItem->findField(QStringLiteral("AccountType")))
        type->onSetText = [](Field &f, const QString &text) { f.setValue(AccountTypeFromTyped(text)); };
    if (Field *password = AdoItem->findField(QStringLiteral("Password")))
        password->onSetText = [](Field &f, const QString &text) { f.setValue(DesEncryptHex(text, DesUserKeyText())); };
    for (const QString &name : kSecretFields) {
        if (Field *secret = AdoItem->findField(name))
            secret->onSetText = [](Field &f, const QString &text) { f.setValue(StoredSecret(text)); };
    }
}

void TfrmAccount::AdoItemBeforePost()
{
    // Every row holds an enciphered password, the empty one too.
    Field &password = AdoItem->fieldByName(QStringLiteral("Password"));
    if (password.asString().isEmpty())
        password.setValue(DesEncryptHex(QString(), DesUserKeyText()));
    // A secret an older version stored in clear is enciphered once its row is saved.
    for (const QString &name : kSecretFields) {
        Field &secret = AdoItem->fieldByName(name);
        const QString value = secret.asString();
        // IsEncipheredSecret keeps a value that is already enciphered from being enciphered a
        // second time.
        if (!value.isEmpty() && !IsEncipheredSecret(value))
            secret.setValue(EncipherSecret(value));
    }
}

void TfrmAccount::bbOpenTopExecute()
{
    ShellOpen::open(SiteHosts::host(SiteHosts::OpenPlatform));
}

void TfrmAccount::bbGetSessionExecute()
{
    // A closed or empty list counts as an empty AppKey and gets the same prompt.
    const QString appKey = AdoItem->isActive() && !AdoItem->isEmpty()
        ? AdoItem->fieldByName(QStringLiteral("AppKey")).asString().trimmed()
        : QString();
    if (appKey.isEmpty()) {
        Dialogs::information(QStringLiteral("AppKey不能为空，请先输入！"), QStringLiteral("提示"), this);
        return;
    }
    ShellOpen::open(SessionKeyAddress(appKey));
}

void TfrmAccount::bbSaveToExcelExecute()
{
    // The export reads its rows from dsPrintItem, so that is pointed at this list before AC.txt is
    // written in the program folder.
    DM->dsPrintItem = AdoItem;
    DM->ExportPrintItemsToXls(AppPath + QStringLiteral("AC.txt"), false);
}
