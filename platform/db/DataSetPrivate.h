#pragma once
// Internals of DataSet shared by its source files; not for use outside platform/db.
#include "platform/db/DataSet.h"
#include "platform/db/RecordsetFile.h"
#include "platform/db/RowStore.h"
#include <QHash>
#include <optional>
#include <vector>

class DataSet::Private {
public:
    explicit Private(DataSet *owner) : q(owner) {}
    ~Private();

    DataSet *q;

    // Data fields first, in row-value order, then calculated and lookup fields.
    QList<Field *> fields;
    int dataCount = 0;
    QHash<QString, Field *> byName;    // case-folded names
    QHash<QString, Field *> bySpelling;   // names as declared: most look-ups spell them so, unfolded
    QList<Field *> staleFields;        // data fields of the last open, reused by name
    void reindex();

    // Rows: `rows` only grows while open, so a row's index is stable and its id
    // (index + 1) serves as bookmark. `order` is the natural order (it may still
    // hold removed rows, skipped), `view` the visible rows, filtered and sorted.
    std::vector<Row> rows;
    RowStore store;                    // the values of row i are the store's row i
    std::vector<int> order;
    std::vector<int> view;
    int cur = -1;                      // position in view
    bool eof = true, bof = true;

    // Editing of the current record.
    bool modified = false;
    QVector<QVariant> backupValues, backupOriginal;
    UpdateStatus backupStatus = Unmodified;
    int rowBeforeInsert = -1;

    std::function<bool(const DataSet &)> filter;

    // The record that field reads look at while a filter, a model or onCalcFields
    // looks at a record other than the current one.
    int ctxRow = -1;
    QVector<QVariant> *ctxCalc = nullptr;   // calculated values being filled
    QHash<int, QVector<QVariant>> calcCache;

    State stateAtDisable = Inactive;
    std::optional<RecordsetFile::Content> pendingLoad;

    int currentRow() const { return cur >= 0 && cur < int(view.size()) ? view[size_t(cur)] : -1; }
    int activeRow() const { return ctxRow >= 0 ? ctxRow : currentRow(); }
    bool editing() const { return q->m_state == Edit || q->m_state == Insert; }

    // The store's columns for the data fields, while it holds no row.
    void shapeStore();
    int addStoreRow();
    // A data field's value in row r, wherever the row keeps it.
    QVariant cell(int r, int field) const
    {
        const Row &row = rows[size_t(r)];
        return row.values.isEmpty() ? store.value(r, field) : row.values.at(field);
    }
    QVector<QVariant> rowValues(int r) const;
    // The row's values taken out of the store, to be changed.
    QVector<QVariant> &loose(int r);
    // An unchanged row's values back into the store.
    void settle(int r);

    // Field values in stored form (see FieldValue.h) of the active record.
    QVariant read(const Field &f);
    QVariant readOld(const Field &f);
    void write(Field &f, const QVariant &v);
    QVector<QVariant> calcValues(int row);
    QVariant lookupValue(const Field &f);

    void fire(const Handler &h) { if (h) h(*q); }
    void setState(State s);
    void checkActive() const;
    void checkCanModify() const;
    void checkPermits(DataSet::Change change) const;
    void checkBrowseMode();
    // After the current record may have moved from `oldRow`: tells the controls and
    // runs afterScroll when it did.
    void scrolled(int oldRow);
    void moveTo(int pos, bool atEof = false, bool atBof = false);

    void rebuildView();
    void applyView();
    void clearRows(bool keepBlocks = false);
    void insertRow(bool atEnd);
    void discardNewRow();
    void writeOne(Row &row);

    bool quiet() const { return q->m_controlsDisabled > 0; }
    void emitReset() { if (!quiet()) emit q->layoutReset(); }
    void emitRecord(int pos) { if (!quiet()) emit q->recordChanged(pos); }
    void emitCurrent() { if (!quiet()) emit q->currentChanged(cur); }

    // Points field reads at another record for the lifetime of the object.
    class RowContext {
    public:
        RowContext(Private *d, int row, QVector<QVariant> *calc = nullptr)
            : m_d(d), m_row(d->ctxRow), m_calc(d->ctxCalc)
        {
            d->ctxRow = row;
            d->ctxCalc = calc;
        }
        ~RowContext()
        {
            m_d->ctxRow = m_row;
            m_d->ctxCalc = m_calc;
        }
        RowContext(const RowContext &) = delete;
        RowContext &operator=(const RowContext &) = delete;

    private:
        Private *m_d;
        int m_row;
        QVector<QVariant> *m_calc;
    };
};

