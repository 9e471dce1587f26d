#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class Dialect;

// The SQL of the order window, composed without widgets: the quick query from
// the condition panel and the filter groups, the combined query, ticking and
// the bulk commands. Every value typed by the user goes through Sql::quote.

// What the condition panel and the filter groups hold.
struct OrderQueryPanel {
    bool dateRange = false;   // "购买日期" ticked
    QDate from, to;
    QString orderNO, memo, addr, taobaoName, productText;
    QString stateName;        // the state box's text
    QString stateNO;          // its number (TDM::GetOrderStateNO, exact), "0" when no state has that name
    QString sheng;
    int flagIndex = 0;        // item of the flag box: 0 the empty item, 1 "灰" ... 6 "紫"
    QString seller;
    QString batch;            // used as typed, "%" included
    int orderKind = 0;        // 0 "全部", 1 "淘宝", 2 "淘分销", 3 "拍拍", 4 "外部", 5 "汇款"
    int printState = 1;       // 0 "全部", 1 "未打快递", 2 "已打快递", 3 "未打清单", 4 "已打清单"
};

struct OrderListQuery {
    QString listSql;   // the SELECT the list runs
    QString where;     // its WHERE part, which unticking and select-all reuse
};

namespace OrderQuery {

// Restriction of a waybill-print operator to the lines assigned to him; empty
// for other users.
QString operatorClause(bool isKDPrint, const QString &userId);

QString printStateFilter(int printState, const Dialect &dialect);

// Throws DbError when the state number is not a number. `extra` (" AND ...")
// narrows the list further.
OrderListQuery quickQuery(const OrderQueryPanel &panel, const QString &operatorClause, const Dialect &dialect,
                          const QString &extra = {});

// The combined query: the search dialog's condition ("Where ...") kept whole in
// parentheses, the operator's restriction and the print-state filter; no order.
OrderListQuery combinedQuery(const QString &findWhere, const QString &operatorClause, int printState, const Dialect &dialect);

// Unticks every ticked line of a condition ("" unticks the whole table).
QString untickSql(const QString &where);

// Select-all: ticks or unticks every line of the list's condition.
QString selectAllSql(bool tick, const QString &where, const QString &extraWhere, const QString &tickedIds);

// The day's largest manual order number: "yyyymmdd-" and a serial, largest
// serial first (a longer serial is a larger one).
QString lastExternalOrderNOSql(const QDate &day, const Dialect &dialect);
// The next manual number after `last` (empty: the day's first).
QString nextExternalOrderNO(const QString &last, const QDate &day);

// Bulk commands.
QStringList clearAllSql(const Dialect &dialect);   // [Address] first, then [Order]
QString deleteBeforeSql(const QDate &day);
QString deleteBeforeText(const QDate &day);        // the day as the log shows it: "yyyy-m-d h:n:s"
QString assignOperatorSql(const QString &userId);
QString resetUnprintedSql();
QString deleteTickedSql();

} // namespace OrderQuery
