#pragma once
#include "tests/fakes/FakeHttpServer.h"
#include <QHash>
#include <QList>
#include <QString>

// The platform's consign pages (/user/consign.htm?trade_id=N) on a fake site's
// server: per trade the consign form with its no-logistics button, the
// "自己联系物流" link, a number box and confirm button per listed company and
// the other-companies selector; or the page of a trade already shipped, of
// another shop, the login page, or a page that never completes. A submitted
// form answers "操作成功", or <p class=error> with the reason.
class FakeConsignPages {
public:
    enum Kind { Form, Shipped, OtherShop, Login, Never };
    struct Submission {
        QString trade;
        QString mode;       // "none", "offline:<code>" or "other"
        QList<QPair<QString, QString>> fields;
        QString field(const QString &name) const;
    };

    static inline const QString Path = QStringLiteral("/user/consign.htm");

    explicit FakeConsignPages(FakeHttpServer &server);

    // Trades not set show the form.
    void setKind(const QString &trade, Kind kind) { m_kinds.insert(trade, kind); }
    // The platform refuses the trade's submission with this text.
    void refuse(const QString &trade, const QString &reason) { m_refusals.insert(trade, reason); }
    void reset();

    const QList<Submission> &submissions() const { return m_submissions; }
    QStringList visits() const { return m_visits; }   // trade of every page request

private:
    FakeHttpServer::Response answer(const FakeHttpServer::Request &r);
    static FakeHttpServer::Response page(const QString &body);
    static QString formPage(const QString &trade);

    QHash<QString, Kind> m_kinds;
    QHash<QString, QString> m_refusals;
    QList<Submission> m_submissions;
    QStringList m_visits;
};
