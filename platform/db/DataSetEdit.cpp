// DataSet: editing records and batches of changes.
#include "platform/db/DataSet.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"

void DataSet::Private::insertRow(bool atEnd)
{
    checkBrowseMode();
    checkCanModify();
    checkPermits(Adding);
    fire(q->beforeInsert);
    fire(q->beforeScroll);
    // The current row is kept in rowBeforeInsert, so discardNewRow can return to it if the new
    // record is dropped.
    const int old = currentRow();
    // The store row and the rows entry share the index r, and the id r + 1 is the record's
    // bookmark: row 0 gets bookmark 1.
    const int r = addStoreRow();
    Row row;
    row.values.resize(dataCount);
    row.status = Inserted;
    row.id = Bookmark(r + 1);
    rows.push_back(std::move(row));
    int pos;
    // With no current record the new one goes to the end. Example: view [5, 2, 7] with cur 1 (row
    // 2) and new row 8. Row 8 goes before 2 in order, pos is 1, and the view becomes [5, 8, 2, 7].
    if (atEnd || old < 0) {
        order.push_back(r);
        pos = int(view.size());
    } else {
        // In the natural order and on screen a new record goes before the current one.
        order.insert(std::find(order.begin(), order.end(), old), r);
        pos = cur;
    }
    // The about-to and done signals bracket the view change, so a model can wrap it in
    // begin/endInsertRows. Both are skipped while controls are disabled.
    if (!quiet())
        emit q->rowAboutToBeInserted(pos);
    view.insert(view.begin() + pos, r);
    if (!quiet())
        emit q->rowInserted(pos);
    rowBeforeInsert = old;
    moveTo(pos);
    modified = false;
    setState(Insert);
    emitCurrent();
    // If onNewRecord throws, the half-made record is removed and the state goes back to Browse
    // before the exception goes on. This way no Insert state is left that nobody will post or
    // cancel.
    try {
        fire(q->onNewRecord);
    } catch (...) {
        discardNewRow();
        setState(Browse);
        throw;
    }
    // Defaults alone do not make a record worth keeping.
    modified = false;
    fire(q->afterInsert);
    fire(q->afterScroll);
}

// The row stays in rows, marked removed with its values dropped, so the indexes and bookmarks of
// other rows never shift.
void DataSet::Private::discardNewRow()
{
    const int r = currentRow();
    rows[size_t(r)].removed = true;
    rows[size_t(r)].values = {};
    calcCache.remove(r);
    const int pos = cur;
    if (!quiet())
        emit q->rowAboutToBeRemoved(pos);
    view.erase(view.begin() + pos);
    if (!quiet())
        emit q->rowRemoved(pos);
    // Goes back to the record that was current before the insert, or stays at the same position if
    // that record is not visible. In the example above, erasing pos 1 gives [5, 2, 7], and row 2
    // is found again at position 1.
    const auto it = std::find(view.begin(), view.end(), rowBeforeInsert);
    moveTo(it != view.end() ? int(it - view.begin()) : pos);
    emitCurrent();
}

void DataSet::Private::writeOne(Row &row)
{
    // A failed write leaves the row as it was, generated numbers included.
    const QVector<QVariant> saved = row.values;
    q->beginWrite();
    try {
        q->writeRow(row);
        q->commitWrite();
    } catch (...) {
        q->rollbackWrite();
        row.values = saved;
        throw;
    }
    // Status and original change only after the commit, so a failing write leaves them for the
    // caller to restore.
    row.status = Unmodified;
    row.original.clear();
}

void DataSet::append()
{
    d->insertRow(true);
}

void DataSet::insert()
{
    d->insertRow(false);
}

void DataSet::edit()
{
    d->checkActive();
    if (d->editing())
        return;
    // On an empty dataset, edit starts a new record instead.
    if (isEmpty()) {
        insert();
        return;
    }
    d->checkCanModify();
    d->checkPermits(Editing);
    d->fire(beforeEdit);
    const int r = d->currentRow();
    const QVector<QVariant> &values = d->loose(r);
    Row &row = d->rows[size_t(r)];
    // The values, original and status are kept so that cancel, or deleteRecord during an edit, can
    // put the row back exactly.
    d->backupValues = values;
    d->backupOriginal = row.original;
    d->backupStatus = row.status;
    // Only an unchanged row takes its current values as original. A row already Modified keeps its
    // older original, so cancelUpdates can still revert to it.
    if (row.status == Unmodified)
        row.original = values;
    d->modified = false;
    d->setState(Edit);
    d->fire(afterEdit);
}

void DataSet::post()
{
    d->checkActive();
    if (!d->editing())
        return;
    d->fire(beforePost);
    // Required values are checked only on the data fields (the first dataCount). The message falls
    // back to the field name when there is no label.
    for (int i = 0; i < d->dataCount; ++i) {
        const Field *f = d->fields.at(i);
        if (f->required && f->isNull())
            throw DbError(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel.isEmpty() ? f->fieldName() : f->displayLabel));
    }
    const int r = d->currentRow();
    Row &row = d->rows[size_t(r)];
    const UpdateStatus statusBefore = row.status;
    bool write = false;
    // A new record is already Inserted. In batch mode, new and changed rows are not written here
    // and stay pending for applyUpdates.
    if (m_state == Insert) {
        write = !m_batchMode;
    } else if (!d->modified) {
        row.original = d->backupOriginal;   // nothing changed
    } else {
        if (row.status == Unmodified)
            row.status = Modified;
        write = !m_batchMode;
    }
    if (write) {
        try {
            d->writeOne(row);
        } catch (...) {
            // Only the status is rolled back here, since writeOne restores the values. The state
            // stays Edit or Insert, so the record can be corrected and posted again.
            row.status = statusBefore;   // still editing, changes kept
            throw;
        }
    }
    d->modified = false;
    d->backupValues.clear();
    d->backupOriginal.clear();
    d->calcCache.remove(r);
    d->settle(r);
    d->setState(Browse);
    d->emitRecord(d->cur);
    d->fire(afterPost);
}

void DataSet::cancel()
{
    d->checkActive();
    if (!d->editing())
        return;
    d->fire(beforeCancel);
    // A new record is removed outright; an existing one gets back the values, original and status
    // saved by edit.
    if (m_state == Insert) {
        d->discardNewRow();
    } else {
        const int r = d->currentRow();
        Row &row = d->rows[size_t(r)];
        row.values = d->backupValues;
        row.original = d->backupOriginal;
        row.status = d->backupStatus;
        d->settle(r);
        d->calcCache.remove(r);
        d->emitRecord(d->cur);
    }
    d->modified = false;
    d->backupValues.clear();
    d->backupOriginal.clear();
    d->setState(Browse);
    d->fire(afterCancel);
}

void DataSet::deleteRecord()
{
    d->checkActive();
    // Deleting while inserting just cancels the new record.
    if (m_state == Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw DbError(QStringLiteral("数据集为空，不能删除记录"));
    d->checkCanModify();
    d->checkPermits(Deleting);
    d->fire(beforeDelete);
    d->fire(beforeScroll);
    const int r = d->currentRow();
    Row &row = d->rows[size_t(r)];
    if (m_state == Edit) {
        // Unposted changes go with the record.
        row.values = d->backupValues;
        row.original = d->backupOriginal;
        row.status = d->backupStatus;
        d->modified = false;
        d->setState(Browse);
    }
    // A record added in this batch and never written is simply marked removed.
    if (row.status == Inserted) {
        // Never written: nothing to delete in the store.
        row.removed = true;
    } else {
        // Original and status are kept to roll back if the write fails. A row without original
        // values takes its current ones, so the Deleted row carries them.
        const QVector<QVariant> original = row.original;
        const UpdateStatus status = row.status;
        if (row.original.isEmpty())
            row.original = d->loose(r);
        row.status = Deleted;
        // In batch mode the row stays in rows as Deleted, for applyUpdates to write or
        // cancelUpdates to restore. In both modes it leaves the view at once.
        if (!m_batchMode) {
            try {
                d->writeOne(row);
            } catch (...) {
                row.original = original;
                row.status = status;
                d->settle(r);
                throw;
            }
            row.removed = true;
        }
    }
    d->calcCache.remove(r);
    const int pos = d->cur;
    if (!d->quiet())
        emit rowAboutToBeRemoved(pos);
    d->view.erase(d->view.begin() + pos);
    if (!d->quiet())
        emit rowRemoved(pos);
    // Deleting the last record leaves Eof set, so "until Eof" loops that delete end.
    const bool wasLast = pos >= int(d->view.size());
    // Example: with a view of 3 records, deleting pos 2 leaves a size of 2, so wasLast is true.
    d->moveTo(pos, wasLast, false);
    d->emitCurrent();
    d->fire(afterDelete);
    d->fire(afterScroll);
}

void DataSet::appendRecord(const QVariantList &values)
{
    append();
    try {
        // Invalid values leave a field at its default, and values beyond the data fields are
        // ignored. On any failure the new record is cancelled, if still editing, before the
        // exception goes on.
        for (int i = 0; i < values.size() && i < d->dataCount; ++i)
            if (values.at(i).isValid())
                d->fields.at(i)->setValue(values.at(i));
        post();
    } catch (...) {
        if (d->editing())
            cancel();
        throw;
    }
}

bool DataSet::modified() const
{
    // Outside Edit and Insert this is always false.
    return d->editing() && d->modified;
}

// ---------------------------------------------------------------------------

DataSet::UpdateStatus DataSet::updateStatus() const
{
    const int r = d->currentRow();
    // With no current record the status reads as Unmodified.
    return r < 0 ? Unmodified : d->rows[size_t(r)].status;
}

int DataSet::changeCount() const
{
    // The record being inserted already has status Inserted, but it is not counted until it is
    // posted.
    const int pendingNew = m_state == Insert ? d->currentRow() : -1;
    int n = 0;
    for (size_t r = 0; r < d->rows.size(); ++r) {
        const Row &row = d->rows[r];
        if (!row.removed && row.status != Unmodified && int(r) != pendingNew)
            ++n;
    }
    return n;
}

void DataSet::applyUpdates()
{
    d->checkBrowseMode();
    // Deletions first, then changes, then new rows, each in the order they arose, so
    // a key freed by a deletion can be taken by a new row of the same batch.
    std::vector<int> pending;
    for (const UpdateStatus s : {Deleted, Modified, Inserted})
        for (size_t r = 0; r < d->rows.size(); ++r)
            if (!d->rows[r].removed && d->rows[r].status == s)
                pending.push_back(int(r));
    if (pending.empty())
        return;
    // Values are saved because writeRow may change them. On failure the whole batch rolls back,
    // every row gets its values back, and statuses stay as they were, so the batch can be applied
    // again.
    std::vector<QVector<QVariant>> saved;
    saved.reserve(pending.size());
    for (const int r : pending)
        saved.push_back(d->rows[size_t(r)].values);
    beginWrite();
    try {
        for (const int r : pending)
            writeRow(d->rows[size_t(r)]);
        commitWrite();
    } catch (...) {
        rollbackWrite();
        for (size_t i = 0; i < pending.size(); ++i)
            d->rows[size_t(pending[i])].values = saved[i];
        throw;
    }
    // Statuses change only after the commit: deleted rows become removed and lose their values,
    // and all the others become Unmodified.
    for (const int r : pending) {
        Row &row = d->rows[size_t(r)];
        if (row.status == Deleted) {
            row.removed = true;
            row.values = {};
        }
        row.status = Unmodified;
        row.original.clear();
        d->settle(r);
    }
    d->calcCache.clear();
    d->emitRecord(-1);
}

void DataSet::cancelUpdates()
{
    d->checkActive();
    // An open edit or insert is cancelled first. Then new rows are removed, changed and deleted
    // rows get their original values back, and every status returns to Unmodified.
    cancel();
    const int old = d->currentRow();
    for (Row &row : d->rows) {
        if (row.removed)
            continue;
        switch (row.status) {
        case Inserted:
            row.removed = true;
            row.values = {};
            break;
        case Modified:
        case Deleted:
            row.values = row.original;
            break;
        case Unmodified:
            break;
        }
        row.status = Unmodified;
        row.original.clear();
    }
    for (size_t r = 0; r < d->rows.size(); ++r)
        d->settle(int(r));
    // Rebuilding the view brings back rows deleted in the batch and drops new ones. So the current
    // row may change, and afterScroll runs only then.
    d->rebuildView();
    d->calcCache.clear();
    d->emitReset();
    d->emitCurrent();
    if (d->currentRow() != old)
        d->fire(afterScroll);
}
