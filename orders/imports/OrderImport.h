#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Order lines from files. Rows are a sheet as SheetFile gives it (row 0: the
// titles). Each import is one transaction: on ImportError or DbError nothing
// is written.
namespace OrderImport {

using Progress = std::function<void(int done, int total)>;

// A column of the order list a workbook may fill: its name and its title (the
// label, or the name when it has none).
struct ListColumn {
    QString name;
    QString title;
};

struct Result {
    int lines = 0;          // lines written
    int skipped = 0;        // orders already present (platform files)
    int skippedLines = 0;   // sheet lines whose order number is present, left out
    QStringList cut;        // the places whose text was longer than its column
};
// What an import tells the user at its end.
QString summary(const Result &result);

// Columns an import never fills.
const QStringList &systemFields();
bool isImportableField(const QString &name);

// (column name, sheet column index) for every importable list column whose
// title is a title of the sheet (compared trimmed).
QList<QPair<QString, int>> sheetMapping(const QVariantList &titles, const QList<ListColumn> &columns);

// What a sheet's titles come to, said before anything is stored.
struct SheetTitles {
    QStringList notTaken;   // the sheet's titles no importable column has
    QStringList captions;   // the titles a column is taken by, in the list's order
    bool hasKey = false;    // a title fills the order number, the receiver's name or the address
    // Refuses a sheet without a key: which titles were not taken and which are.
    QString refusal() const;
    // Asks whether to go on without the titles not taken; empty when every title is taken.
    QString question() const;
};
SheetTitles sheetTitles(const QVariantList &titles, const QList<ListColumn> &columns);

// The sheet's order numbers (订单号) that the table holds already, each once,
// in sheet order; and the question whether to store their lines again.
QStringList storedOrderNumbers(const QList<QVariantList> &rows, const QList<ListColumn> &columns);
QString storedQuestion(const QStringList &numbers);

// One line per non-empty sheet row, but for rows whose order number is in
// `leaveOut` (compared as the table compares, letter case aside). Throws
// ImportError when no title fills the order number, the receiver's name or the
// address (SheetTitles::refusal).
Result importSheet(const QList<QVariantList> &rows, const QList<ListColumn> &columns, const Progress &progress = {},
                   const QStringList &leaveOut = {});

// The platform's order and item files: one line per item of each order whose
// "宝贝总数量" is above 0 and that is not in the table yet.
Result importPlatformFiles(const QList<QVariantList> &orderRows, const QList<QVariantList> &itemRows,
                           const QString &batch, const Progress &progress = {});
const QStringList &platformOrderTitles();
const QStringList &platformItemTitles();

// True when the table holds a line of this trade number (ListNO or OrderNO the
// number, or OrderNO the number, "-" and digits).
bool findImportedOrder(const QString &orderNumber);

// "颜色分类：黑色;尺码：L" -> colour "黑色", spec "L"; pairs without "：" are left out.
void parseProperties(const QString &properties, QString &color, QString &spec);

// "No:" removed in any letter case.
QString waybillNumber(const QString &text);

} // namespace OrderImport
