#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Connection;
class DataSet;

// An order line that has left the shop: its waybill or packing list printed
// (isPrint, isOut) or its trade in a shipped state (已发货, 交易成功). What its
// waybill says and what the platform was told stay as they left: the courier,
// the waybill number, the postage and the consignee's address; a shipped
// trade keeps its money too. A run that writes order lines (a collection, the
// express choice, an import, a waybill-number fill) leaves them and names what
// it would have written; an empty courier or number that a page or a sheet
// gives is taken. Only the clerk's own edit of the line changes them.
//
// Every run that writes order lines asks here, and is listed in runs().
namespace PrintedOrShipped {

enum class Run { PageCollect, ApiCollect, ExpressChoice, SheetImport, PlatformImport, AddressPaste, WaybillImport, WaybillFill };
struct RunName {
    Run run;
    QString name;   // as the clerk knows the command
};
// Every run that writes order lines.
const QList<RunName> &runs();

// What such a line keeps, in groups of columns.
enum class Kept { Courier, WaybillNO, Postage, Address, Money };
// The columns of a group; the address's hold the parcel key too.
const QStringList &columns(Kept group);
// The groups a printed line keeps; a shipped one keeps its money as well.
QList<Kept> keptOf(bool shipped);

// The numbers of the shop's shipped states, read once for a run.
QSet<QString> shippedStates(Connection &c);
// Whether a line with these stored marks has left the shop.
bool hasLeft(bool printed, const QString &stateNO, const QSet<QString> &shipped);
// The same of a dataset's current line, as stored (before any change of this edit).
bool hasLeft(const DataSet &line);
bool isShipped(const DataSet &line);
// The lines that have left, as a condition on [Order].
QString condition();
// Whether one of the lines `ids` (OrderIDs joined by ",") has left.
bool anyHasLeft(Connection &c, const QString &ids);
// The lines not in a shipped state, as a condition on [Order] (NULL counts as not shipped).
QString notShippedCondition();

// Puts back on the dataset's current line (in edit) what `groups` keep and this
// edit changed; an empty stored courier or waybill number is filled.
// Returns what was left, each as "label old→new" ("快递公司圆通→申通").
QStringList keep(DataSet &line, const QList<Kept> &groups);
// "label old→new" as keep() words it; an empty value reads "空".
QString change(const QString &column, const QString &stored, const QString &would);

// The sentence a run names the lines it left under, one line each: the
// parcel and what it left ("7141（快递公司圆通→申通）").
QString heading();
QString item(const QString &parcel, const QStringList &changes);
// The heading and the items, one a line, as a message box holds them; empty for no items.
QString message(const QStringList &items);
// A parcel as the clerk finds it: its trade, or the consignee and parcel key
// of a line without an order number (a pasted address).
QString parcelName(const QString &orderNO, const QString &listNO, const QString &consignee, qint64 recNo);

} // namespace PrintedOrShipped
