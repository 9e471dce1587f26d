#include "foundation/CapitalNumerals.h"
#include "foundation/DataModule.h"

QString TDM::AmountToCapitals(const QString &amountText)
{
    return ::AmountToCapitals(amountText);
}

QString TDM::YearToCapitals(const QDate &date)
{
    return ::YearToCapitals(date);
}

QString TDM::MonthToCapitals(const QDate &date)
{
    return ::MonthToCapitals(date);
}

QString TDM::DayToCapitals(const QDate &date)
{
    return ::DayToCapitals(date);
}

QString TDM::GetNextChequeNO()
{
    ADOTemp.close();
    ADOTemp.setSql(dialect().limit(QStringLiteral("SELECT BillNO FROM [Check]\nORDER BY ID DESC"), 1));
    ADOTemp.open();
    const QString last = ADOTemp.isEmpty() ? QStringLiteral("0") : ADOTemp.fieldByName(QStringLiteral("BillNO")).asString();
    ADOTemp.close();
    return IncCodeNumber(last, 1);
}
