#pragma once
#include "platform/db/Field.h"
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class WorkBudget;

class Dialect;
class RowStore;

// Thrown by an event handler to stop the operation quietly (no message shown).
struct AbortOperation {};

// Rows held in memory with a current record, the way every window of the program
// reads and edits data. Query (SQL) and MemTable (in memory) derive from it.
//
// Batch mode: posts stay in memory with a row status until applyUpdates() writes
// them all in one transaction or cancelUpdates() drops them.
//
// Handlers run in the order the forms were written for: insert/append fire
// beforeInsert, beforeScroll, onNewRecord, afterInsert, afterScroll; edit fires
// beforeEdit, afterEdit; post beforePost, afterPost; delete beforeDelete,
// beforeScroll, afterDelete, afterScroll; moving fires beforeScroll and, when the
// record changed, afterScroll; open ends with afterOpen and afterScroll. Moving away
// from an edited record posts it first (a new record nobody typed into is cancelled
// instead). AbortOperation thrown by a handler stops the operation and leaves the
// dataset as it was; it propagates to the caller, whose top-level action ignores it.
//
// onCalcFields sets the calculated fields (setValue) of the record it is called
// for: as a record becomes current, and when a model reads a record; the values
// are kept until that record changes. Lookup fields are read from their dataset
// each time.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    enum UpdateStatus { Unmodified, Modified, Inserted, Deleted };
    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)
    struct SortKey {
        QString field;
        bool descending = false;
    };
    using Bookmark = quint64;
    using Handler = std::function<void(DataSet &)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Fields
    int fieldCount() const;
    Field &field(int index) const;
    Field &fieldByName(const QString &name) const;   // throws DbError when missing
    Field *findField(const QString &name) const;     // case-insensitive, nullptr when missing
    QList<Field *> fields() const;
    QStringList fieldNames() const;
    // The database kind whose columns the fields stand for (how a text width
    // counts); SQLite's for a dataset that belongs to no database.
    virtual const Dialect &dialect() const;
    Field &addCalculatedField(const QString &name, Field::Type type, int size = 0);
    // Declares, on a closed dataset, the settings of a data field that a later
    // open binds to the column of that name (a run-time column of a query).
    Field &declareDataField(const QString &name, Field::Type type, int size = 0);
    Field &addLookupField(const QString &name, Field::Type type, int size, DataSet *lookup,
                          const QString &keyFields, const QString &lookupKeyFields, const QString &resultField);

    // Lifecycle (open throws DbError when the rows cannot be read)
    void open();
    void close();
    bool isActive() const { return m_state != Inactive; }
    State state() const { return m_state; }
    // Reopens (pending changes are dropped) and returns to the same record where it
    // still exists: by key for a query, else by position.
    void refresh();

    // Navigation over the visible (filtered, sorted) records
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const;            // 1-based, 0 when empty
    void setRecNo(int recNo);
    // keyFields "A;B" with one value each. Without options values compare typed
    // (text exactly); with options as text (asString), ignoring case or by prefix.
    bool locate(const QString &keyFields, const QVariantList &values, LocateOptions options = NoLocateOptions);
    // Value of resultField in the first record matching exactly; does not move.
    QVariant lookup(const QString &keyFields, const QVariantList &values, const QString &resultField) const;
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    bool gotoBookmark(Bookmark b);

    // Editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void appendRecord(const QVariantList &values);   // data fields in order; invalid values skipped
    bool modified() const;        // the current record has unposted changes
    bool canModify() const { return !readOnly; }
    bool readOnly = false;
    // Whether the user may make a change of this kind (his rights), asked before
    // a record is added, edited or deleted: a refusal ends the call with
    // AbortOperation and changes nothing. Unset: every change is allowed.
    enum Change { Adding, Editing, Deleting };
    std::function<bool(Change)> mayChange;
    bool permits(Change change) const { return !readOnly && (!mayChange || mayChange(change)); }

    // Filter and sort. The predicate reads the candidate record through the fields.
    // Sorting is stable; NULL comes first ascending; numbers and dates compare as
    // such, text ignoring case like the database's NOCASE columns.
    // A record edited later keeps its place until the filter or sort is set again.
    void setFilter(std::function<bool(const DataSet &)> predicate);
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setSort(const QList<SortKey> &keys);
    void setSort(const QString &sortText);   // "A, B DESC"; empty removes the sort
    QList<SortKey> sort() const { return m_sort; }

    // Batch mode. Outside it, post and deleteRecord write the row at once.
    void setBatchMode(bool on) { m_batchMode = on; }
    bool batchMode() const { return m_batchMode; }
    UpdateStatus updateStatus() const;   // of the current record
    int changeCount() const;             // pending inserted, modified and deleted rows
    bool hasPendingUpdates() const { return changeCount() > 0; }
    void applyUpdates();                 // one transaction; throws DbError and keeps the changes on failure
    void cancelUpdates();

    // Screen updates
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // Recordset files of our own format (all rows with their update status).
    // Loading counts against `budget` (RecordsetFile::read).
    void saveToFile(const QString &path) const;
    void loadFromFile(const QString &path, WorkBudget *budget = nullptr);

    // Raw row access for models and printing: value of visible record `row` (0-based),
    // as Field::value and Field::displayText would give it on that record.
    QVariant valueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    // A field's non-NULL values over the visible records, added with compensation
    // (59.9 added 100,000 times stays exact to the cent); `count` gets how many.
    double sumOf(int fieldIndex, int *count = nullptr) const;
    UpdateStatus statusAt(int row) const;

    // Events, in the order the forms rely on
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, onNewRecord;
    Handler beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll, onCalcFields;

signals:
    // None of these is sent while controls are disabled; enableControls sends one layoutReset.
    void layoutReset();              // records or fields changed wholesale
    void recordChanged(int row);     // values of visible record `row` changed; -1: of every record
    // Around a record coming into or leaving the view at visible position `row`
    // (the pairs of Qt's models).
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void currentChanged(int row);    // current record moved
    void stateChanged(DataSet::State state);

protected:
    // The values of an unchanged row live in the dataset's compact store (values
    // empty); a row being edited or with changes to write holds them here, one
    // per data field, as do the rows writeRow is given.
    struct Row {
        QVector<QVariant> values;
        QVector<QVariant> original;
        UpdateStatus status = Unmodified;
        Bookmark id = 0;
        bool removed = false;   // gone for good (written delete, cancelled insert)
    };

    // Subclasses load their rows here (defineField then addLoadedRow for each row).
    virtual void doOpen() = 0;
    virtual void doClose() {}
    // Writes one changed row to the store; for Inserted rows the store may fill
    // generated values into row.values. Called inside applyUpdates' transaction
    // or, outside batch mode, at each post/delete.
    virtual void writeRow(Row &row) { Q_UNUSED(row); }
    virtual void beginWrite() {}
    virtual void commitWrite() {}
    virtual void rollbackWrite() {}
    // Fields whose values find the current record again after refresh().
    virtual QStringList identityFields() const { return {}; }

    // doOpen defines the data fields: clearFields() once, then defineField per column;
    // a field of the same name as before keeps its object and settings.
    Field &defineField(const QString &name, Field::Type type, int size = 0);
    void clearFields();
    // One loaded row, values in data-field order, each already in the field's type
    // (see storedValue).
    void addLoadedRow(QVector<QVariant> values);
    void reserveRows(int n);
    // All loaded rows at once, a column per data field in the fields' types.
    void adoptRows(RowStore &&rows);
    // Drops every row (pending changes too); the dataset stays open.
    void clearRows();
    // A value in the form rows hold for a field of `type`; throws DbError on bad text.
    static QVariant storedValue(Field::Type type, const QVariant &v);
    int dataFieldCount() const;

private:
    friend class Field;
    class Private;
    std::unique_ptr<Private> d;
    State m_state = Inactive;
    bool m_filtered = false;
    bool m_batchMode = false;
    int m_controlsDisabled = 0;
    QList<SortKey> m_sort;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)
