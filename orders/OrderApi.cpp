// The order window's side of the open API: the tab "API高速接口", the seller
// memo page that answers the engine's flag requests, "同步" on the detail tab
// and the account form behind "API设定" and "预设一个账号".
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/ShopApi.h"
#include "foundation/forms/ModuleRegistry.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/web/PageCollector.h"
#include "orders/web/SellerMemoPage.h"
#include "orders/web/WebShopTab.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/web/Browser.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

void TfrmOrder::buildApiTab()
{
    ApiCollect = new OrderApiCollect(WebShop->Collector);
    ApiCollect->setObjectName(QStringLiteral("TabSheet4"));
    const int index = RzPageControl1->indexOf(TabSheet4);
    RzPageControl1->removeTab(index);
    delete TabSheet4;
    TabSheet4 = ApiCollect;
    RzPageControl1->insertTab(index, TabSheet4, QStringLiteral("API高速接口"));
    ApiCollect->openAccounts = [this] { OpenAccountForm(); };
    WebShop->openAccounts = [this] { OpenAccountForm(); };

    MemoPage = new SellerMemoPage(WebShop->WebBrowser3, this);
    WebShop->Collector->host.requestFlag = [this](const QString &request) { return MemoPage->RequestFlag(request); };

    RadioGroup3->setEnabled(true);
    SpeedButton2->setEnabled(true);
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { run([this] { SpeedButton2Click(); }); });
}

void TfrmOrder::OpenAccountForm()
{
    if (m_accountForm) {
        m_accountForm->activateWindow();
        m_accountForm->raise();
        return;
    }
    // The accounts hold the shop's keys: the form follows 账户设置's own rights.
    if (!ModuleRegistry::mayOpen(TfrmAccount::ModuleNO, this))
        return;
    auto *form = new TfrmAccount;
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_accountForm = form;
    // Inside the main window's frame when this window lives in one; else a window of its own.
    QMdiArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea *>(w);
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(form, &QObject::destroyed, sub, &QWidget::close, Qt::QueuedConnection);
        sub->show();
        area->setActiveSubWindow(sub);
    } else {
        form->setParent(this, Qt::Window);
        form->show();
    }
    form->FormActivate();
    // Accounts added there are offered here once it closes.
    // (The tab as the receiver: the connection goes when the tab goes first.)
    connect(form, &QObject::destroyed, ApiCollect, [tab = ApiCollect] { tab->FillAccountList(); });
}

void TfrmOrder::SpeedButton2Click()
{
    if (!Permitted(bbEdit))
        return;
    if (!AdoItem->isActive() || AdoItem->isEmpty())
        return;
    const Field &kind = AdoItem->fieldByName(QStringLiteral("OrderKind"));
    // Only the main platform's trades have a memo to write back.
    if (kind.isNull() || kind.asString().trimmed() != QLatin1String("0"))
        return;
    const QString seller = AdoItem->fieldByName(QStringLiteral("SellerID")).asString();
    const int flag = qMax(0, RadioGroup3->itemIndex());
    ApiCollect->RzComboBoxTaoID->setCurrentIndex(ApiCollect->RzComboBoxTaoID->findText(seller));
    // Signed with the keys of the line's own shop, whatever the API tab shows.
    DM->OpenApiKeyBySeller(seller);
    if (DM->ADOApiKey.isEmpty()) {
        Dialogs::information(QStringLiteral("未找到卖家“%1”的API账户（AppKey），请先在“API设定”中设置！").arg(seller),
                             QStringLiteral("提示"), this);
        return;
    }
    const QString memo = RzDBMemo2 ? RzDBMemo2->toPlainText() : AdoItem->fieldByName(QStringLiteral("Memo")).asString();
    TApi api = ShopApi::updateMemo(AdoItem->fieldByName(QStringLiteral("ListNO")).asString(), flag, memo);
    QString answer;
    api.Execute(answer);
    // No answer: the client has told the user already.
    if (answer.isEmpty())
        return;
    QString message;
    if (DM->GetApiError(answer, message)) {
        Dialogs::warning(message, QStringLiteral("提示"), this);
        return;
    }
    if (AdoItem->state() == DataSet::Browse)
        AdoItem->edit();
    AdoItem->fieldByName(QStringLiteral("SellTag")).setValue(flag);
    AdoItem->post();
}
