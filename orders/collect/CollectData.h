#pragma once
#include "orders/collect/CollectOperationNames.h"
#include "orders/collect/CollectRun.h"
#include "platform/db/Query.h"
#include <QHash>
#include "platform/text/GbkString.h"
#include "platform/text/WorkBudget.h"
#include <QElapsedTimer>
#include <QList>
#include <QVariant>
#include <QSet>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

class DataSet;
class Field;
class MemTable;
class Transaction;

// A collection run that cannot go on: a rule naming what the table lacks, a value
// an operation cannot read as a number. The text is for the user as it stands.
class CollectError : public std::runtime_error {
public:
    explicit CollectError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Applies the collection rule of a page text (a seller page's address and HTML, or
// an open-API answer) and writes its records into the rule's table, or into the data
// module's ClientDataSet1 for the list pass of a list rule. One object serves one
// page or one series of detail pages: set it up, run it, set it up again.
//
// Each record is written whole or not at all, in a savepoint of its own: a run that
// stops half-way keeps the records before it and nothing of the one it stopped in.
// A commit a record cost more than the record itself, so the records written are
// committed together: before anything lets the user act (events, a memo page's
// answer), at most CommitIntervalMs apart, and when the run ends. A failure that
// ends the whole transaction in the database (a full disk) takes the records since
// the last commit with it; collecting the page again writes them.
class TCollect {
public:
    static constexpr int CommitIntervalMs = 50;
    // Characters a value of the value set holds.
    static constexpr int ValueWidth = 300;

    // The markers that cut a page into records (or a record into its lines).
    struct RecordSigns {
        GbkString sign[4];   // CycSign1..CycSign4, tried in order
        GbkString anchor;    // TDSign
        GbkString anchor1;   // TDSign1, tried when TDSign leads to no record
    };

    explicit TCollect(TCollectRun &run = CollectRun, TCollectServices services = {});
    ~TCollect();
    TCollect(const TCollect &) = delete;
    TCollect &operator=(const TCollect &) = delete;

    // fieldQuery: the query the rule's field rows are read into (usually the data
    // module's AdoCJDetail). subValues: name=value pairs, each ended by "|",
    // inherited from a list row.
    void Setup(Query *fieldQuery, const QString &pageText, const QString &subValues, bool flagSwitch,
               bool refresh, bool keepList);
    // Collects the page. Throws CollectError or DbError when the run cannot go on;
    // the records written before stay.
    void Run();

    // The record texts: with a marker, the parts of a record at each marker; without
    // one, the records at the first of the four signs that occurs.
    static QList<GbkString> SplitRecords(const GbkString &text, const GbkString &marker, const RecordSigns &signs);
    // True when a section of the item page after "J_sell-property" names a colour.
    static bool PageHasColorProperty(const QString &text);

    // Applies one post-processing operation to value (see CollectOperationNames.h);
    // values derived under other names go to the value set (toValueSet) or onto
    // the line being written.
    void ApplyOperation(QString &value, const QString &operation, bool toValueSet, bool flagSwitch);
    // The value set's value of a field of the current record; empty when none.
    QString StoredValue(const QString &name) const;

    // The detail page of a listed order whose `field` is `key`: when the rule's
    // key is that field, a record of another order on it is not written
    // (otherKey() names it). Cleared by Setup.
    void ExpectKey(const QString &field, const QString &key)
    {
        m_expectedKeyField = field;
        m_expectedKey = key;
    }
    QString otherKey() const { return m_otherKey; }
    // After Run: whether the page gave a record (written, found or passed over
    // by its rule), and else the first part of the rule it did not match.
    bool gaveRecord() const { return m_pageGaveRecord; }
    QString missReason() const { return m_missReason; }

    int noRuleCount() const { return m_noRuleCount; }
    QString cache() const { return m_cache; }

private:
    // As SplitRecords; with borrow the records share text's bytes without copying
    // them, so they are valid only while text lives.
    static QList<GbkString> SplitRecords(const GbkString &text, const GbkString &marker, const RecordSigns &signs,
                                         bool borrow);

    struct FieldRule;
    struct ValueRow {
        QString name;
        QString value;
        bool toSub = false;
        bool oneTimes = false;
    };
    enum class FieldFilter { All, NotGlobal, ListOnly, ListSaved };
    enum class Rows { Key, NotKey, All };
    struct PendingFlag {
        QString field;
        QString request;
        int line = -1;     // the record's part; -1: every line of the record
    };

    // Rule and fields (CollectData.cpp)
    void RunPage();
    // The first part of the rule that did not match this page; kept for the run
    // when the page gives no record at all.
    void Missed(const QString &reason);
    QString SignsMissed(const GbkString &text) const;
    // Lets events through, at most every CommitIntervalMs, after committing the
    // records written; within another transaction (a nested run) it does neither.
    void Pump();
    void CommitBatch();
    bool LoadRule();
    void LoadRuleFields(const QString &ruleId);
    void CheckRuleColumns(FieldFilter tableFilter);
    // The rows passing filter; loop -1 any, 0 record-level, 1 loop fields. A list
    // rule's key row serves both of its passes.
    std::vector<const FieldRule *> FieldRows(FieldFilter filter, Rows rows, int loop) const;
    const FieldRule *NamedRow(const QString &name, FieldFilter filter, int loop) const;
    // The text the field's marks find, before anything else is done to it;
    // `cutBy` is set to "Long1" or "Long2" when that length cut it short.
    static QString RawValue(const FieldRule &f, const GbkString &text, QString *cutBy = nullptr);
    // The field's value after its exception list, default and operations; also CurrentFieldValue.
    QString ExtractField(const FieldRule &f, bool &skip, const GbkString &text, bool toValueSet, bool flagSwitch);
    void StoreValue(const QString &name, const QString &value, bool isAdd, bool isCalcu, bool toSub,
                    bool toValueSet, bool oneTimes);
    void CollectItemNumber(const QString &numIid, const QString &text);

    // Records (CollectRecord.cpp)
    void ProcessRecord(DataSet &target, const GbkString &recordText, FieldFilter filter);
    // False when the record was dropped before its end step.
    bool WriteRecord(DataSet &target, const GbkString &recordText, FieldFilter filter);
    bool LocateRecord(DataSet &target, const FieldRule &keyRow, const GbkString &text, FieldFilter filter, int loop);
    bool FindExistingRecord(const QString &keyField, const QString &keyValue, bool refresh, const QString &extra);
    // The loop fields of one part onto the current line; false when the part is rejected.
    // The record being written is a trade collected before, collected again with refresh.
    bool RecollectedTrade() const;
    // A trade collected before that the rule now passes over takes the state the page shows.
    void TakePageState(DataSet &target, const GbkString &recordText, FieldFilter filter, int loop);
    bool ExtractLine(DataSet &target, const GbkString &part, const std::vector<const FieldRule *> &fields);
    // Defaults, inherited values and money of the current line, then posted.
    void FinishLine(DataSet &target, const QString &fieldsSet, bool lastLine);
    // A line of the table written again, before it is posted: a printed or
    // shipped line keeps its courier, waybill number, postage and address; a
    // shipped trade's line keeps its goods and money and never goes back to a
    // waiting state; a printed line takes the page's goods and state and is
    // named when they changed.
    void GuardWrittenLine(DataSet &target);
    // Printed (waybill or packing list) or in a shipped state: the run keeps it
    // when it leaves the page.
    static bool LineIsMarked(const DataSet &target);
    // Whether the current line holds other values than the table did.
    static bool LineChanged(const DataSet &target);
    // The orders of `records` from `from` on, which a stop left unwritten, in the run's message.
    void NoteNotCollected(const QList<GbkString> &records, int from);
    // The lines of a trade already in the table, each matched to its stored line by
    // its goods (title, colour, size; the place only among the same goods): a
    // matched line is edited and keeps its key and marks, a new one takes a number
    // the trade does not use, a stored line that left the page goes unless printed
    // or shipped (kept, and the trade named at the run's end).
    void WriteRecollectedLines(DataSet &target, const QList<GbkString> &parts,
                               const std::vector<const FieldRule *> &lineFields, FieldFilter filter);
    void EditOrAppendLine(DataSet &target, const QString &lineKey);
    // The list row of a key, found by the engine's own index of the list: a page
    // of thousands of records does not search the list once per record.
    bool LocateListRow(DataSet &list, const QString &key);
    QString FittedKey(DataSet &target, const QString &key) const;
    // A trade collected again holds exactly the page's lines: its lines other than
    // `staying` go, unless printed or shipped (kept, and the trade named at the run's end).
    void RemoveLinesGoneFromPage(DataSet &target, const QStringList &staying);
    // The columns a fresh line of the record would get from the rule: its fields
    // that can hold a value, what their operations derive, the inherited names.
    QStringList CollectedColumns(FieldFilter filter) const;
    // A line written before, written again: the columns the rule collects start as
    // on a fresh line, so that a value the page no longer gives is gone.
    void ResetCollectedColumns(DataSet &target);
    void SetNewRecordDefaults(DataSet &target, const QString &fieldsSet);
    void ApplySubValues(DataSet &target, const QString &subValues);
    void MoneyStep(DataSet &target, bool lastLine);
    void PostLine(DataSet &target);
    void HandOverFlags();
    bool Counts() const;
    Field &Column(DataSet &target, const QString &name) const;
    void SetColumn(DataSet &target, const QString &name, const QVariant &value);
    double Number(const QString &text, const QString &field) const;

    // Operations (CollectOperations.cpp, CollectLookups.cpp)
    // What an operation writes under other names, whatever the page holds, and
    // whether its field keeps a value of its own. Columns that other commands fill
    // as well (product names, express, service account) are not listed: a page
    // that no longer gives them does not take them from the line.
    struct OperationOutputs {
        QStringList derived;
        bool keepsValue = true;
    };
    static OperationOutputs Outputs(const QString &operation);
    void KeepDerived(const QString &name, const QString &value, bool toValueSet);
    QString DerivedOrColumn(const QString &name, bool toValueSet) const;
    void QueuePicture(const QString &fileName, const QString &url);
    void Pictures(QString &value, bool paipai, bool toValueSet);
    void SplitSpec(QString &value, CollectOp op, bool toValueSet);
    void SplitAddress(QString &value, const QString &parameter, bool toValueSet);
    // A consignee text of more parts than `names` (split at `separator`): its
    // extra empty parts dropped, and the order named either way.
    void FitAddressParts(QString &value, const QString &separator, const QString &names);
    // The parcel key the stored lines of the trade being collected have; 0 for none.
    int StoredParcelKey() const;
    void SplitSkuProperties(QString &value, bool toValueSet);
    void TranslateSkuProperties(QString &value, bool toValueSet);
    void SumAmounts(QString &value);
    void Flag(QString &value, bool toValueSet, bool flagSwitch);
    double ParseTrailingNumber(const QString &text) const;
    void FetchTradeNotes(const QString &tid);
    QString ExecuteApi(TApi &api);
    // A nested engine collects the answer with the rule of its method.
    void CollectApiAnswer(TApi &api);

    TCollectRun &m_run;
    TCollectServices m_services;

    // Set up by the caller
    Query *m_fieldQuery = nullptr;
    GbkString m_page;
    QString m_pageText;
    QString m_subValues;
    bool m_flagSwitch = false;
    bool m_refresh = false;
    bool m_keepList = false;
    QString m_expectedKeyField, m_expectedKey;
    QString m_otherKey;
    bool m_wholePageRecord = false;
    bool m_decodeDerived = false;     // an operation is reading a value that is markup   // the rule makes one record of the whole page

    // The rule
    QString m_ruleId;
    QString m_ruleName;
    QString m_tableText;   // as the rule writes it
    QString m_tableName;   // as checked, without brackets
    QString m_keyField, m_keyField1;
    int m_tableType = 0;
    bool m_isMaster = false;
    RecordSigns m_signs;
    GbkString m_loopSign;
    std::vector<FieldRule> m_fields;
    QStringList m_tableColumns;
    QVariantHash m_tableDefaults;   // what a new row holds in its columns with defaults

    // The record being written
    QList<ValueRow> m_values;
    QString m_fieldsSet;
    QString m_keyValue, m_keyValue1;
    bool m_skip = false;
    bool m_moneyOn = false;
    bool m_hasColor = false;
    bool m_targetIsList = false;
    DataSet *m_target = nullptr;
    const FieldRule *m_currentField = nullptr;
    WorkBudget m_budget;            // the page's: every line written counts
    QStringList m_writtenKeys;
    QSet<QString> m_writtenFolded;  // the same, case-folded: a line is never looked for among them one by one
    QString m_lineKey;
    QString m_recordKey;            // the record's own key; empty when only its lines have keys
    int m_linePart = -1;            // the part being extracted
    QStringList m_partKeys;         // the key each part was written under; empty when skipped
    QStringList m_collected;        // with refresh: the columns a line written again starts without
    QStringList *m_writtenColumns = nullptr;   // columns set while a part is extracted
    bool m_linesPriced = false;     // the rule collects a Price
    bool m_lineWithoutPrice = false;
    bool m_lineIsNew = false;       // the line being written was appended
    bool m_keepMoney = false;       // the line being written is of a shipped trade: its money stays
    bool m_tradeFound = false;      // the record's own key found lines written before
    bool m_recordChanged = false;   // the record's rows in the table differ from what they held
    QString m_runKey;               // the order's table and key, among the run's WrittenTrades once written
    // What the page says otherwise of a trade in a shipped state, named at the record's end.
    QStringList m_shippedChanges;
    // Counted once the record is in the table: a record undone counts nothing.
    bool m_recordCounted = false;
    int m_pendingRepeats = 0;
    QList<PendingFlag> m_pendingFlags;

    QHash<QString, DataSet::Bookmark> m_listRows;   // list rows by their case-folded key
    int m_listRowsCounted = -1;                    // rows the index was made of; -1: to be made

    QString m_cache;
    int m_noRuleCount = 0;
    bool m_pageGaveRecord = false;   // a record of this page was written, found or rejected by its rule
    QString m_missReason;
    std::unique_ptr<Query> m_targetQuery;   // for orders in batch mode: a record's lines go in together
    std::unique_ptr<Transaction> m_batch;   // records written and not yet committed
    QElapsedTimer m_sincePump;
    bool m_targetReusable = false;
    std::unique_ptr<Query> m_itemPropsQuery;
    std::unique_ptr<Query> m_nestedFieldQuery;
    QString m_cachedPid;
};
