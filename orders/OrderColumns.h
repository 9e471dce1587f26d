#pragma once
#include "platform/db/Field.h"
#include <QList>
#include <QString>
#include <QStringList>

// The order line, the [Order] row, as the order window loads it: each column
// with its kind, label (grid title, spreadsheet column name on import,
// placeholder name of the template export), display width and whether it is a
// hidden technical column. The order of the list is the default column order.
struct OrderColumn {
    QString name;
    Field::Type kind;
    QString label;   // empty: the column has no label
    int width;       // characters
    bool hidden;     // never shown in the grid (the column menu does not offer it)
};

const QList<OrderColumn> &orderColumns();
const OrderColumn *findOrderColumn(const QString &name);   // case-insensitive; nullptr when missing

// Columns of the catalogue that the list shows only when the user asks for them.
const QStringList &orderColumnsHiddenByDefault();

// Name of a flag colour (SellTag): 0 "灰" ... 5 "紫"; empty for other values.
QString flagColourName(int sellTag);
// The flag filter's items: an empty item, then the six colour names.
QStringList flagFilterItems();

// The full address of a line from its parts: province, city and district each
// followed by a blank when given, then the detail, fitted to `addr`'s column
// (its size and database kind) by cutting the detail, never the parts before it.
QString composedAddress(const QString &sheng, const QString &shi, const QString &qu, const QString &detail,
                        const Field &addr);
