#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <utility>

class Dialect;

// The statements of user reports: the check that lets only one query through,
// and the WHERE clause the viewer composes from the condition panel.
namespace ReportSql {

// Shown when a report statement is anything but one query.
QString refusedText();        // "报表只能执行查询语句，已拒绝！"
QString notNumberText();      // "查询值必须是数字，请重新输入！"
// A condition control built without its default, named for the user.
QString badDateDefaultText(const QString &control, const QString &def);
QString comboFailedText(const QString &control, const QString &error);

// True for exactly one statement that begins with SELECT or WITH and, outside
// literals, comments and bracketed or quoted names, holds none of the words that
// write, define, execute or reconfigure.
bool isQueryOnly(const QString &sql);

// One condition control as the panel holds it. Labels never take part.
struct Condition {
    enum Kind { Label = 0, Edit = 1, Date = 2, Combo = 3 };
    int kind = Edit;
    QString cs;          // column or expression compared; the trailing "=" asks for equality
    bool isNum = false;  // edit: comma-separated numbers compared with IN
    QString operSign;    // date: "=", "<", ">", "<=", ">="; empty takes no part
    QString text;        // edit and combo value
    QDate date;          // date value
};

struct Composed {
    QString sql;
    QString error;       // a message for the user; sql is empty then
};

// front + one condition per filled-in control + " " + last. The connector is
// " AND " when the front SQL holds "WHERE" anywhere (reports are written for it).
Composed compose(const QString &frontSql, const QString &lastSql, const QList<Condition> &conditions,
                 const Dialect &dialect);

// A date range of the conditions that ends before it starts: a lower bound
// (">", ">=") and an upper bound ("<", "<=") of one column whose upper date
// comes before the lower one. Their indices in `conditions`; -1, -1 when none.
std::pair<int, int> reversedRange(const QList<Condition> &conditions);

// The initial text of an edit: "YEAR"/"MONTH" in any case give the current year
// or month number, anything else its trimmed self.
QString editDefault(const QString &def, const QDate &today);
// The initial date of a date control: empty gives today, "0" the first day of
// the month, a whole number that many days from today; ok is false otherwise.
QDate dateDefault(const QString &def, const QDate &today, bool *ok);

} // namespace ReportSql
