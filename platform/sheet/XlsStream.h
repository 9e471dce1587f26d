#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The sheets of an .xls workbook, read by the program XlsRead in a process of
// its own (see XlsDump.h), so that a fault of the library it uses can neither end
// nor corrupt this one. The process has limits on memory and time, and what it
// writes is checked like any outside input: the work here follows the cells the
// file holds, never the dimensions it claims.
struct XlsBook {
    QStringList names;
    QList<QList<QVariantList>> sheets;
    QStringList sheetErrors;   // per sheet: empty, or why it cannot be read
    QList<qint64> laidOut;     // per sheet: the cells it holds against the budget
};

class WorkBudget;

namespace XlsStream {

// The program's output taken apart; throws SheetError with the reason. The
// sheets' cells are held against `budget`, the workbook's, which they share.
XlsBook decode(const QByteArray &stream, WorkBudget *budget = nullptr);
// Runs the program (XlsRead beside the running one) on the file and decodes what
// it writes; throws SheetError with the reason (the caller names the file).
XlsBook read(const QString &path, WorkBudget *budget = nullptr);
XlsBook read(const QString &path, const QString &program, int timeLimitMs, WorkBudget *budget = nullptr);

} // namespace XlsStream
