#pragma once
// Collection rules and pages for the engine tests, built in a few lines each.
#include "foundation/DataModule.h"
#include "orders/collect/CollectData.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TestSupport.h"
#include <QFile>
#include <QVariantMap>
#include <QtTest>

namespace CollectFixture {

inline void insertRow(const QString &table, const QVariantMap &values)
{
    QStringList names, marks;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << QLatin1Char('[') + it.key() + QLatin1Char(']');
        marks << QLatin1Char(':') + it.key();
    }
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                            values);
}

// A rule of an order page unless the columns say otherwise; returns its ID.
inline int addRule(QVariantMap columns)
{
    const int id = DM->ADOConnection1.scalar(QStringLiteral("SELECT MAX(ID) FROM CJRule")).toInt() + 1;
    const QVariantMap defaults{{"ID", id},          {"Name", QStringLiteral("规则%1").arg(id)},
                               {"FatherId", 0},     {"TableName", "[Order]"},
                               {"TableType", 0},    {"KeyWordName", "OrderNO"},
                               {"isMaster", 0},     {"CheckColorExist", 0},
                               {"isCjHuoHao", 0}};
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!columns.contains(it.key()))
            columns.insert(it.key(), it.value());
    insertRow(QStringLiteral("CJRule"), columns);
    return id;
}

// One field row; Long1 defaults to 50 so that tests read whole values.
inline void addField(int ruleId, const QString &fieldName, QVariantMap columns)
{
    static int order = 0;
    columns.insert(QStringLiteral("GroupID"), ruleId);
    columns.insert(QStringLiteral("FieldName"), fieldName);
    columns.insert(QStringLiteral("OrderID"), ++order);
    if (!columns.contains(QStringLiteral("Long1")))
        columns.insert(QStringLiteral("Long1"), 50);
    insertRow(QStringLiteral("CJRuleConfig"), columns);
}

inline QString fixture(const QString &name)
{
    QFile f(TestSupport::sourceDir() + QStringLiteral("/tests/orders/collect/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return QString::fromUtf8(f.readAll());
}

// Runs a fresh engine over the page, with the data module's field query.
inline void collect(const QString &page, bool refresh = false, bool keepList = true, const QString &subValues = {},
                    TCollectServices services = {})
{
    TCollect engine(CollectRun, std::move(services));
    engine.Setup(&DM->AdoCJDetail, page, subValues, false, refresh, keepList);
    engine.Run();
}

// The rows of a SELECT, each as its values joined by "|" ("" for NULL).
inline QStringList rows(const QString &sql)
{
    Query q(&DM->ADOConnection1);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << q.field(i).asString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace CollectFixture
