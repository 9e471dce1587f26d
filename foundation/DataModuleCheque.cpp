/*
 * Forwards amount and date conversions to capital numerals to the free functions of the same
 * names, and derives the next cheque number from the newest cheque row.
 */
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
    const QStringList last = ADOConnection1.column(dialect().limit(QStringLiteral("SELECT BillNO FROM [Check]\nORDER BY ID DESC"), 1));
    // Newest means highest ID, not highest BillNO; with no rows "0" is raised to "1", and a BillNO
    // without trailing digits gives an empty result.
    return IncCodeNumber(last.isEmpty() ? QStringLiteral("0") : last.first(), 1);
}
