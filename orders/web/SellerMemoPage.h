#pragma once
#include <QObject>
#include <QString>

class Browser;

// The seller-memo page behind the engine's "旗子": reads a collected trade's
// flag in the hidden memo browser and, while SysParams.isUpdateSellTag is on,
// ticks the green flag of a trade without one and submits the page's form. A
// request always comes back within the page waits (PageWaitSeconds a round,
// four reloads): the flag number, or empty when it cannot be told; after the
// last round "网速太慢，打开网页失败，请重试！" and CollectRun.StopCollect.
class SellerMemoPage : public QObject {
    Q_OBJECT
public:
    explicit SellerMemoPage(Browser *browser, QObject *parent = nullptr);

    // The memo page of a collected link carrying "biz_order_id=" and "seller_id="
    // (values up to "&", at most 30 characters, percent-encoded); empty without both.
    static QString BuildMemoUrl(const QString &text);
    QString RequestFlag(const QString &text);

    bool FMemoPageComplete = true;

private:
    // Waits until the page completed or shows sign1 (and sign2 when given); false
    // when it was given up or the run was stopped.
    bool OpenMemoPage(const QString &sign1, const QString &sign2, QString &page);
    void ClickMemoField(const QString &id);
    void SubmitMemoForm(const QString &id);

    Browser *WebBrowser3;
    bool m_loadOk = false;
};
