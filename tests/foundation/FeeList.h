#pragma once
// 经营费用登记's columns as its list shows them: dates without their time,
// amounts with two decimals, the type as text; an expense in the morning and
// one at midnight.
#include "platform/db/MemTable.h"
#include <QDateTime>
#include <memory>

inline std::unique_ptr<MemTable> feeList()
{
    auto fees = std::make_unique<MemTable>();
    Field &day = fees->addField(QStringLiteral("Create_Date"), Field::DateTime);
    day.displayLabel = QStringLiteral("日期");
    day.displayFormat = QStringLiteral("yyyy-MM-dd");
    Field &money = fees->addField(QStringLiteral("Money"), Field::Float);
    money.displayLabel = QStringLiteral("金额");
    money.displayFormat = QStringLiteral("0.00");
    fees->addField(QStringLiteral("Type"), Field::String, 20).displayLabel = QStringLiteral("类型");
    fees->createDataSet();
    fees->appendRecord({QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30)), 0.07, QStringLiteral("房租")});
    fees->appendRecord({QDateTime(QDate(2026, 3, 2), QTime(0, 0)), 1.5, QStringLiteral("水电")});
    fees->first();
    return fees;
}
