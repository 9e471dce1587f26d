#pragma once
#include "foundation/SysParams.h"
#include <QHash>
#include <QString>
#include <QStringList>

class TDM;
class MemTable;
class Query;

// The database side of a waybill or packing-list run over the ticked lines:
// the counts the run asks about, the parcels (RecNO by the merge mode) with the
// lines' print texts, and the data sets the templates print.
//
// `extra` holds the run's exclusions (" AND ..."), built only from constants.
class PrintPreparation {
public:
    PrintPreparation(TDM &dm, const TSysParams &params, const QString &tickedIds);

    // The state number of lines awaiting shipment, as SQL text.
    static QString waitShipNumber();

    QString tickedIds() const { return m_ids; }
    QString extra() const { return m_extra; }
    void exclude(const QString &condition) { m_extra += condition; }
    // "WHERE OrderID IN(...)" and the exclusions: the lines of the run.
    QString printWhere() const;

    // Lines of the run meeting `condition` (" AND ...").
    int count(const QString &condition = {}) const;
    // A buyer of the ticked lines who has paid lines awaiting shipment that are not ticked.
    bool buyerWithUnprintedOrders(QString &buyer) const;
    // A buyer whose lines in the run fall into more than one parcel, and how many.
    bool buyerWithSeveralAddresses(QString &buyer, int &count) const;

    // Gives every line of the run its parcel key and its print texts; one transaction.
    void rekeyParcels();
    bool rekeyed() const { return m_rekeyed; }

    // One receiver row per parcel (its lowest line) with the parcel's item list
    // and totals (产品, 数量, 金额), ordered by RecNO; the sender row beside it.
    // The tables get their fields on first use and are refilled after.
    void buildWaybillData(MemTable &receivers, MemTable &sender) const;
    // The sender: the default one, else the one with the lowest ID; no row
    // without one, or when `withRow` is false (nothing to print).
    void fillSender(MemTable &sender, const QString &advert, bool withRow = true) const;
    // The OrderIDs of a parcel's lines in the run (after buildWaybillData), comma-separated.
    QString parcelLineIds(int recNO) const { return m_parcelLines.value(recNO).join(QLatin1Char(',')); }
    // The lines of the run ordered by parcel: the packing list's rows.
    void openLines(Query &lines) const;

private:
    TDM &m_dm;
    const TSysParams &m_params;
    QString m_ids;
    QString m_extra;
    bool m_rekeyed = false;
    mutable QHash<int, QStringList> m_parcelLines;
};
