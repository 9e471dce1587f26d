#pragma once
#include "tests/fakes/FakeHttpServer.h"
#include <QSet>
#include <QStringList>

// The shop platform's seller pages as the system relies on them: the main login
// (with its remembered-account view), the second platform's login entry, the
// sold-orders list in pages with flags and relative detail links, detail pages
// that need the session, item pictures. Switches make it misbehave the ways the
// real site does. FakeSellerRules.h holds collection rules for these pages.
class FakeSellerSite : public QObject {
public:
    // How an order's detail page answers: whole; without the order number's
    // label; with the page of order `other`; empty at first and filled by its
    // script a moment after loading, the completion sign in the script's text;
    // or whole, its completion sign only in a script's text.
    enum class Detail { Whole, WithoutNumberLabel, OfOtherOrder, FilledByScript, SignOnlyInScript };
    struct Order {
        QString no;
        int flag = 0;
        QString buyer;
        QString title;
        QString price;
        bool withDetail = true;
        Detail detail = Detail::Whole;
        QString other;
    };
    struct Login {
        QString user;
        QString password;
        bool ok = false;
    };

    static inline const QString LoginPath = QStringLiteral("/member/login.jhtml");
    static inline const QString SecondLoginPath = QStringLiteral("/cgi-bin/login_entry");
    static inline const QString ListPath = QStringLiteral("/trade/itemlist/list_sold_items.htm");
    static inline const QString DetailPath = QStringLiteral("/trade/detail/trade_item_detail.htm");
    static inline const QString PicturePath = QStringLiteral("/pic/");
    static inline const QString MemoPath = QStringLiteral("/trade/memo/update_sell_memo.htm");

    // Items on sale (FakeSellerItems.cpp): the list in pages with "下一页", and
    // each item's page with its SKUs, its picture and a completion sign "id=itemdone".
    struct Sku {
        QString id, code, color, size;
        int qty = 0;
    };
    struct Item {
        QString numIid, title, code, picture;   // picture: the file name under /pic/
        QList<Sku> skus;
        bool completes = true;   // false: the page is never answered
    };
    static inline const QString ItemListPath = QStringLiteral("/auction/goods/goods_on_sale.htm");
    static inline const QString ItemPath = QStringLiteral("/item/item.htm");
    void setItems(const QList<Item> &items, int perPage);
    // Items numbered from 4000001, each with two SKUs.
    static QList<Item> numberedItems(int count);
    int itemRequests(const QString &numIid) const;

    explicit FakeSellerSite(QObject *parent = nullptr);
    bool listen();
    // "http://127.0.0.1:<port>"
    QString host() const;
    QString url(const QString &pathAndQuery) const { return host() + pathAndQuery; }
    FakeHttpServer &server() { return m_server; }

    void addAccount(const QString &user, const QString &password) { m_accounts.insert(user, password); }
    // A session without logging in (as after an earlier login in the same profile).
    void setOrders(const QList<Order> &orders, int perPage);
    // Orders numbered from `first`, flags cycling 0..5.
    static QList<Order> numberedOrders(int count, int first = 1001);

    // Switches
    void setOpenSession(bool open) { m_openSession = open; }       // pages need no login
    void stall(const QString &path) { m_stalled.insert(path); }    // never answered
    // List pages from `page` on are never answered: later than any wait.
    void stallListPagesFrom(int page) { m_listStallFrom = page; }
    void unstall()
    {
        m_stalled.clear();
        m_listStallFrom = 0;
    }
    void expireSessionAfterDetails(int n) { m_expireAfter = n; }   // -1: never
    void setSelfLinkingLastPage(bool on) { m_selfLinkingLast = on; }
    void setScriptPaging(bool on) { m_scriptPaging = on; }        // "下一页" as href="#" with a script

    // The seller-memo page of a trade: its flag (0 unless set), the form "编辑备忘"
    // with the radio boxes flag0..flag5 in form1; without the form when not editable.
    struct MemoSubmission {
        QString tradeId;
        int flag = 0;
    };
    void setMemoFlag(const QString &tradeId, int flag) { m_memoFlags.insert(tradeId, flag); }
    int memoFlag(const QString &tradeId) const { return m_memoFlags.value(tradeId); }
    void setMemoEditable(bool on) { m_memoEditable = on; }
    const QList<MemoSubmission> &memoSubmissions() const { return m_memoSubmissions; }
    int memoPageRequests() const { return m_memoPages; }

    // Records
    void resetRecords();   // also ends every session
    const QList<Login> &logins() const { return m_logins; }
    int detailRequests(const QString &orderNo) const { return m_details.count(orderNo); }
    int detailRequestCount() const { return m_details.size(); }
    QList<int> listPagesServed() const { return m_listPages; }

private:
    FakeHttpServer::Response page(const FakeHttpServer::Request &r, const QString &body) const;
    bool loggedIn(const FakeHttpServer::Request &r) const;
    FakeHttpServer::Response loginPage(const QString &redirect, const QString &error) const;
    FakeHttpServer::Response login(const FakeHttpServer::Request &r);
    FakeHttpServer::Response list(const FakeHttpServer::Request &r);
    FakeHttpServer::Response detail(const FakeHttpServer::Request &r);
    FakeHttpServer::Response itemList(const FakeHttpServer::Request &r);
    FakeHttpServer::Response item(const FakeHttpServer::Request &r);
    FakeHttpServer::Response memo(const FakeHttpServer::Request &r);
    FakeHttpServer::Response guarded(const FakeHttpServer::Request &r,
                                     const std::function<FakeHttpServer::Response()> &answer);

    FakeHttpServer m_server;
    QHash<QString, QString> m_accounts;
    QSet<QString> m_sessions;
    QList<Order> m_orders;
    int m_perPage = 40;
    bool m_openSession = false;
    QSet<QString> m_stalled;
    int m_listStallFrom = 0;   // 0: none
    int m_expireAfter = -1;
    bool m_selfLinkingLast = false;
    bool m_scriptPaging = false;
    QList<Login> m_logins;
    QStringList m_details;
    QList<int> m_listPages;
    QList<Item> m_items;
    int m_itemsPerPage = 20;
    QStringList m_itemRequests;
    bool m_itemRoutes = false;
    QHash<QString, int> m_memoFlags;
    bool m_memoEditable = true;
    QList<MemoSubmission> m_memoSubmissions;
    int m_memoPages = 0;
};
