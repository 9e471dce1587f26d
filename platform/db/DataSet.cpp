// DataSet: fields, opening and closing, navigation, row access for models.
// Editing and batches are in DataSetEdit.cpp; filter, sort and search in DataSetView.cpp.
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/db/DataSetPrivate.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include <cmath>

// The private part owns every Field object, both the current ones and those set aside from an
// earlier open, so both lists are deleted here.
DataSet::Private::~Private()
{
    qDeleteAll(fields);
    qDeleteAll(staleFields);
}

// Rebuilds both name maps and each field's index from the order of the fields list: byName is
// keyed by the case-folded name, bySpelling by the exact one. It must run after any change to that
// list, or lookups and Field::index would point at old positions.
void DataSet::Private::reindex()
{
    byName.clear();
    bySpelling.clear();
    for (int i = 0; i < fields.size(); ++i) {
        fields[i]->m_index = i;
        byName.insert(fields[i]->fieldName().toCaseFolded(), fields[i]);
        bySpelling.insert(fields[i]->fieldName(), fields[i]);
    }
}

void DataSet::Private::checkActive() const
{
    if (!q->isActive())
        throw DbError(QStringLiteral("数据集未打开，不能执行此操作"));
}

void DataSet::Private::checkCanModify() const
{
    if (q->readOnly)
        throw DbError(QStringLiteral("数据集为只读，不能修改"));
}

void DataSet::Private::checkPermits(DataSet::Change change) const
{
    if (q->mayChange && !q->mayChange(change))
        throw AbortOperation();
}

// No signal when the state is unchanged, nor while quiet() holds.
void DataSet::Private::setState(State s)
{
    if (q->m_state == s)
        return;
    q->m_state = s;
    if (!quiet())
        emit q->stateChanged(s);
}

// Leaves Edit or Insert before anything moves the cursor: changed values are posted, and an
// untouched record is cancelled, so an empty new record never gets written. Throws when the
// dataset is closed.
void DataSet::Private::checkBrowseMode()
{
    checkActive();
    if (!editing())
        return;
    if (modified)
        q->post();
    else
        q->cancel();
}

// Compares the underlying row before and after the move. Only when it differs are the new row's
// calculated values dropped, currentChanged sent and afterScroll fired; next() on the last record
// keeps the same row and fires nothing.
void DataSet::Private::scrolled(int oldRow)
{
    const int now = currentRow();
    if (now == oldRow)
        return;
    // Calculated fields are worked out afresh as a record becomes current.
    calcCache.remove(now);
    emitCurrent();
    fire(q->afterScroll);
}

// The position is clamped into the view. With 5 visible records, pos 7 gives cur 4. An empty view
// gives cur -1, with eof and bof both true.
void DataSet::Private::moveTo(int pos, bool atEof, bool atBof)
{
    const int n = int(view.size());
    cur = n == 0 ? -1 : qBound(0, pos, n - 1);
    eof = n == 0 || atEof;
    bof = n == 0 || atBof;
}

// Rebuilds the store with one column per data field, typed like its field. This happens only when
// the column count no longer matches and the store holds no rows; a store with rows is never
// reshaped.
void DataSet::Private::shapeStore()
{
    if (store.columnCount() == dataCount || store.rowCount() > 0)
        return;
    QVector<int> types;
    for (int i = 0; i < dataCount; ++i)
        types << fields.at(i)->type();
    store = RowStore(types);
}

// Store rows and the rows vector are parallel: store row r is rows[r]. The assert checks that the
// two grew together.
int DataSet::Private::addStoreRow()
{
    shapeStore();
    const int r = store.addRow();
    Q_ASSERT(size_t(r) == rows.size());
    return r;
}

// A row holding its own values vector (edited or with pending changes) is returned from it.
// Otherwise the values are read column by column out of the compact store into a copy.
QVector<QVariant> DataSet::Private::rowValues(int r) const
{
    const Row &row = rows[size_t(r)];
    if (!row.values.isEmpty())
        return row.values;
    QVector<QVariant> out(dataCount);
    for (int i = 0; i < dataCount; ++i)
        out[i] = store.value(r, i);
    return out;
}

// Gives the row its own values vector, copied from the store on first use, so that edits land
// there and the compact store keeps the unchanged values.
QVector<QVariant> &DataSet::Private::loose(int r)
{
    Row &row = rows[size_t(r)];
    if (row.values.isEmpty())
        row.values = rowValues(r);
    return row.values;
}

// The reverse of loose: an unchanged, not removed row writes any differing values back to the
// store and drops its vectors. Rows with a pending status keep them, because writing them needs
// both current and original values.
void DataSet::Private::settle(int r)
{
    Row &row = rows[size_t(r)];
    if (row.values.isEmpty() || row.removed || row.status != Unmodified)
        return;
    for (int i = 0; i < dataCount; ++i)
        if (!store.holds(r, i, row.values.at(i)))
            store.setValue(r, i, row.values.at(i));
    row.values = {};
    row.original = {};
}

// keepBlocks goes to the store, which may keep its memory. The cursor returns to the empty
// position (cur -1, eof and bof true), and the edit backups are dropped with the rows.
void DataSet::Private::clearRows(bool keepBlocks)
{
    rows.clear();
    store.clearRows(keepBlocks);
    order.clear();
    view.clear();
    calcCache.clear();
    cur = -1;
    eof = bof = true;
    modified = false;
    backupValues.clear();
    backupOriginal.clear();
}

// Reads the field on the active row, and gives an invalid value when there is none. Calculated and
// lookup fields follow the data fields, so a non-data field's slot is its index minus dataCount:
// with 3 data fields, index 4 is slot 1. Inside onCalcFields, ctxCalc is the vector being filled,
// so reads see the values set so far.
QVariant DataSet::Private::read(const Field &f)
{
    checkActive();
    const int r = activeRow();
    if (r < 0)
        return {};
    switch (f.kind()) {
    case Field::Data:
        return cell(r, f.index());
    case Field::Calculated:
        if (ctxCalc)
            return ctxCalc->value(f.index() - dataCount);
        return calcValues(r).value(f.index() - dataCount);
    case Field::Lookup:
        return lookupValue(f);
    }
    return {};
}

// The old value is the row's original vector when it has one. Otherwise the row is unchanged and
// its stored cell is both old and current. Non-data fields have no old value, so their current one
// is returned.
QVariant DataSet::Private::readOld(const Field &f)
{
    if (f.kind() != Field::Data)
        return read(f);
    checkActive();
    const int r = activeRow();
    if (r < 0)
        return {};
    const Row &row = rows[size_t(r)];
    return row.original.isEmpty() ? cell(r, f.index()) : row.original.value(f.index());
}

// Misses run onCalcFields with a RowContext aimed at this row and at `out`; the handler's setValue
// calls reach `out` through write(). Every row's result is cached, including an all-invalid one
// when no handler is set.
QVector<QVariant> DataSet::Private::calcValues(int row)
{
    const auto it = calcCache.constFind(row);
    if (it != calcCache.constEnd())
        return *it;
    QVector<QVariant> out(fields.size() - dataCount);
    if (q->onCalcFields) {
        RowContext ctx(this, row, &out);
        q->onCalcFields(*q);
    }
    // Screens read a few dozen rows; a sort on a calculated field must not keep them all.
    if (calcCache.size() >= 10000)
        calcCache.clear();
    calcCache.insert(row, out);
    return out;
}

// keyFields is split on ';' (empty parts skipped, names trimmed), and each part is read from this
// dataset's current record. The other dataset's match is converted to this field's type by
// tryStore. A missing or closed lookup dataset yields an invalid value.
QVariant DataSet::Private::lookupValue(const Field &f)
{
    DataSet *other = f.lookupDataSet;
    if (!other || !other->isActive())
        return {};
    QVariantList keys;
    for (const QString &name : f.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys << q->fieldByName(name.trimmed()).value();
    return FieldValue::tryStore(f.type(), other->lookup(f.lookupKeyFields, keys, f.lookupResultField));
}

// Inside onCalcFields only calculated fields accept values, and they go to the vector being
// filled. Otherwise the dataset must be active and editing, and the field must be a writable data
// field. The value is converted to the field's type before it is stored, so bad text throws and
// nothing changes.
void DataSet::Private::write(Field &f, const QVariant &v)
{
    if (ctxCalc) {
        // Inside onCalcFields only calculated fields take values.
        if (f.kind() != Field::Calculated)
            throw DbError(QStringLiteral("计算字段事件中不能修改字段 %1").arg(f.fieldName()));
        (*ctxCalc)[f.index() - dataCount] = FieldValue::store(f.type(), v);
        return;
    }
    checkActive();
    if (f.kind() != Field::Data)
        throw DbError(QStringLiteral("字段 %1 不能修改").arg(f.fieldName()));
    if (!editing())
        throw DbError(QStringLiteral("数据集不在编辑或插入状态"));
    if (f.readOnly)
        throw DbError(QStringLiteral("字段 %1 为只读，不能修改").arg(f.fieldName()));
    const QVariant stored = FieldValue::store(f.type(), v);
    const int r = currentRow();
    // loose() first, so the write goes to the row's own vector and not into the shared store.
    loose(r)[f.index()] = stored;
    modified = true;
    calcCache.remove(r);
    // The row's calculated values are dropped so that they are recomputed from the new value;
    // onChange runs only after the value is stored.
    emitRecord(cur);
    if (f.onChange)
        f.onChange(f);
}

// ---------------------------------------------------------------------------

DataSet::DataSet(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

DataSet::~DataSet() = default;

// The base dataset belongs to no database, so it counts text widths the SQLite way.
const Dialect &DataSet::dialect() const
{
    return Dialect::sqlite();
}

int DataSet::fieldCount() const
{
    return d->fields.size();
}

// Throws on an index outside 0..fieldCount()-1 rather than returning a null reference.
Field &DataSet::field(int index) const
{
    if (index < 0 || index >= d->fields.size())
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return *d->fields.at(index);
}

Field &DataSet::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return *f;
}

// The exact spelling is tried first, and the case-folded map only when that misses.
Field *DataSet::findField(const QString &name) const
{
    // Names are unique when folded, so a field found as spelled is the one folding finds.
    if (Field *f = d->bySpelling.value(name))
        return f;
    return d->byName.value(name.toCaseFolded());
}

QList<Field *> DataSet::fields() const
{
    return d->fields;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const Field *f : d->fields)
        out << f->fieldName();
    return out;
}

int DataSet::dataFieldCount() const
{
    return d->dataCount;
}

// Appended after every field, so it takes the next calculated slot. Cached calculated vectors are
// one slot short after this, so the cache is cleared. There is no active check, so it works on an
// open dataset.
Field &DataSet::addCalculatedField(const QString &name, Field::Type type, int size)
{
    if (findField(name))
        throw DbError(QStringLiteral("字段名 %1 重复").arg(name));
    auto *f = new Field(this, d->fields.size(), name, type, size, Field::Calculated);
    d->fields.append(f);
    d->reindex();
    d->calcCache.clear();
    d->emitReset();
    return *f;
}

// Only on a closed dataset. A field of that name that is already set aside (compared
// case-insensitively) or current is returned unchanged, type and size included. Otherwise a new
// field waits among the stale ones until defineField meets a column of that name.
Field &DataSet::declareDataField(const QString &name, Field::Type type, int size)
{
    if (isActive())
        throw DbError(QStringLiteral("数据集已打开，不能增加字段"));
    for (Field *f : std::as_const(d->staleFields))
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *f;
    if (Field *f = findField(name))
        return *f;
    // Kept with the fields of the last open, which the next open reuses by name.
    auto *f = new Field(this, 0, name, type, size, Field::Data);
    d->staleFields.append(f);
    return *f;
}

// Like a calculated field, it is appended after all fields; its value comes from `lookup` at each
// read (see lookupValue).
Field &DataSet::addLookupField(const QString &name, Field::Type type, int size, DataSet *lookup,
                               const QString &keyFields, const QString &lookupKeyFields, const QString &resultField)
{
    if (findField(name))
        throw DbError(QStringLiteral("字段名 %1 重复").arg(name));
    auto *f = new Field(this, d->fields.size(), name, type, size, Field::Lookup);
    f->lookupDataSet = lookup;
    f->keyFields = keyFields;
    f->lookupKeyFields = lookupKeyFields;
    f->lookupResultField = resultField;
    d->fields.append(f);
    d->reindex();
    d->emitReset();
    return *f;
}

// Data fields move to the stale list, where defineField can reuse them by name; calculated and
// lookup fields stay, now right at the front.
void DataSet::clearFields()
{
    if (isActive())
        throw DbError(QStringLiteral("数据集已打开，不能重新定义字段"));
    QList<Field *> rest;
    for (Field *f : std::as_const(d->fields))
        (f->kind() == Field::Data ? d->staleFields : rest).append(f);
    d->fields = rest;
    d->dataCount = 0;
    d->reindex();
}

// Duplicates of data fields are renamed: a second "Name" becomes "Name_1", a third "Name_2". An
// empty name with two data fields already defined becomes "Column3". A clash with a calculated or
// lookup field throws instead.
Field &DataSet::defineField(const QString &name, Field::Type type, int size)
{
    if (isActive())
        throw DbError(QStringLiteral("数据集已打开，不能增加字段"));
    // Duplicate column names of a join become Name_1, Name_2, ...
    QString unique = name.isEmpty() ? QStringLiteral("Column%1").arg(d->dataCount + 1) : name;
    for (int n = 1; Field *other = findField(unique); ++n) {
        if (other->kind() != Field::Data)
            throw DbError(QStringLiteral("字段名 %1 重复").arg(unique));
        unique = name + QLatin1Char('_') + QString::number(n);
    }
    Field *f = nullptr;
    // A stale field of that name is reused, keeping its object and settings such as readOnly and
    // onChange. It takes the new spelling, type and size, and its origin becomes unknown.
    for (int i = 0; i < d->staleFields.size(); ++i)
        if (d->staleFields.at(i)->fieldName().compare(unique, Qt::CaseInsensitive) == 0) {
            f = d->staleFields.takeAt(i);
            f->m_name = unique;
            f->m_type = type;
            f->m_size = size;
            f->m_originKnown = false;
            f->m_originTable.clear();
            f->m_originColumn.clear();
            break;
        }
    if (!f) {
        f = new Field(this, 0, unique, type, size, Field::Data);
        // Auto numbers belong to the database.
        f->readOnly = type == Field::AutoInc;
    }
    // Opening a query defines every column: the index is kept up to date here
    // rather than rebuilt each time.
    f->m_index = d->dataCount;
    // Inserted at dataCount, so data fields always come before calculated and lookup ones; the
    // fields after it shift up by one.
    d->fields.insert(d->dataCount++, f);
    for (int i = d->dataCount; i < d->fields.size(); ++i)
        d->fields[i]->m_index = i;
    d->byName.insert(unique.toCaseFolded(), f);
    d->bySpelling.insert(unique, f);
    return *f;
}

// Values beyond the data fields are ignored, and missing ones are left as the store holds them.
// The bookmark is the row's position plus one, the rule bookmarkValid and gotoBookmark rely on.
void DataSet::addLoadedRow(QVector<QVariant> values)
{
    const int r = d->addStoreRow();
    for (int i = 0; i < d->dataCount && i < values.size(); ++i)
        d->store.setValue(r, i, values.at(i));
    Row row;
    row.id = d->rows.size() + 1;
    d->rows.push_back(std::move(row));
}

void DataSet::reserveRows(int n)
{
    d->rows.reserve(size_t(qMax(0, n)));
}

// Accepted only when nothing is loaded yet and the column count matches the data fields. Row r
// gets bookmark r+1, as in addLoadedRow.
void DataSet::adoptRows(RowStore &&rows)
{
    if (rows.columnCount() != d->dataCount || !d->rows.empty())
        throw DbError(QStringLiteral("读出的列与数据集的字段不一致"));
    d->store = std::move(rows);
    d->store.finishLoad();
    const int n = d->store.rowCount();
    d->rows.resize(size_t(n));
    for (int r = 0; r < n; ++r)
        d->rows[size_t(r)].id = Bookmark(r + 1);
}

QVariant DataSet::storedValue(Field::Type type, const QVariant &v)
{
    return FieldValue::store(type, v);
}

// ---------------------------------------------------------------------------

void DataSet::open()
{
    // Opening an open dataset does nothing, and beforeOpen does not fire.
    if (isActive())
        return;
    d->fire(beforeOpen);
    d->clearRows();
    // A store without columns, so shapeStore builds it for the fields this open defines.
    d->store = RowStore();   // shaped for the fields this open defines
    try {
        // Set by loadFromFile: the fields come from the file's columns. Each record is added with
        // its values, original and status, then settled so unchanged rows go back to the compact
        // store.
        if (d->pendingLoad) {
            const RecordsetFile::Content content = std::move(*d->pendingLoad);
            d->pendingLoad.reset();
            clearFields();
            for (const auto &c : content.columns)
                defineField(c.name, c.type, c.size);
            d->rows.reserve(content.records.size());
            for (const auto &rec : content.records) {
                const int r = d->addStoreRow();
                Row row;
                row.values = rec.values;
                row.values.resize(d->dataCount);
                row.original = rec.original;
                row.status = rec.status;
                row.id = d->rows.size() + 1;
                d->rows.push_back(std::move(row));
                d->settle(r);
            }
        } else {
            doOpen();
        }
    } catch (...) {
        // The fields wait for the next open: forms hold them and their settings.
        d->clearRows();
        throw;
    }
    d->shapeStore();
    // Stale fields that no column of the new result claimed are deleted now.
    qDeleteAll(d->staleFields);
    d->staleFields.clear();
    // order starts as load order; rebuildView then filters and sorts it into the view.
    d->order.resize(d->rows.size());
    for (size_t i = 0; i < d->rows.size(); ++i)
        d->order[i] = int(i);
    // A sort on a column the new result lacks is dropped.
    QList<SortKey> keys;
    for (const SortKey &k : std::as_const(m_sort))
        if (findField(k.field))
            keys << k;
    m_sort = keys;
    // The state is set before the view is built, so isActive() holds for filters that read fields.
    d->setState(Browse);
    d->rebuildView();
    // Starts on the first record with bof set.
    d->moveTo(0, false, true);
    d->emitReset();
    d->emitCurrent();
    d->fire(afterOpen);
    if (!isEmpty())
        d->fire(afterScroll);
}

void DataSet::close()
{
    if (!isActive())
        return;
    d->fire(beforeClose);
    doClose();
    d->clearRows();
    d->setState(Inactive);
    d->emitReset();
    d->fire(afterClose);
}

// The key values and the record number are taken before closing; an edited record is first posted
// or cancelled. After reopening, the keys find the record; without keys, or when they fail, the
// old number is used, which moveTo clamps.
void DataSet::refresh()
{
    if (!isActive()) {
        open();
        return;
    }
    d->checkBrowseMode();
    const QStringList keys = identityFields();
    QVariantList values;
    for (const QString &k : keys)
        values << fieldByName(k).value();
    const int oldRecNo = recNo();
    close();
    open();
    if (keys.isEmpty() || !locate(keys.join(QLatin1Char(';')), values))
        setRecNo(oldRecNo);
}

// Only data fields are saved. Rows go in load order, so filtered-out rows are included and removed
// ones are left out.
void DataSet::saveToFile(const QString &path) const
{
    d->checkActive();
    RecordsetFile::Content c;
    for (int i = 0; i < d->dataCount; ++i) {
        const Field *f = d->fields.at(i);
        c.columns << RecordsetFile::Column{f->fieldName(), f->type(), f->size()};
    }
    // The file holds posted rows: a record being edited goes as it was before the edit.
    const int editedRow = d->editing() ? d->currentRow() : -1;
    c.records.reserve(d->rows.size());
    for (const int r : d->order) {
        const Row &row = d->rows[size_t(r)];
        if (row.removed)
            continue;
        RecordsetFile::Record rec{d->rowValues(r), row.original, row.status};
        if (r == editedRow) {
            if (m_state == Insert)
                continue;
            rec = {d->backupValues, d->backupOriginal, d->backupStatus};
        }
        c.records.push_back(std::move(rec));
    }
    RecordsetFile::write(path, c);
}

// close() runs only after the read succeeds; if open then fails, the pending content is dropped.
void DataSet::loadFromFile(const QString &path, WorkBudget *budget)
{
    // Read first, so a bad file leaves the dataset as it was.
    RecordsetFile::Content content = RecordsetFile::read(path, budget);
    close();
    d->pendingLoad = std::move(content);
    try {
        open();
    } catch (...) {
        d->pendingLoad.reset();
        throw;
    }
}

// ---------------------------------------------------------------------------

void DataSet::first()
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    d->fire(beforeScroll);
    d->moveTo(0, false, true);
    d->scrolled(old);
}

void DataSet::last()
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    d->fire(beforeScroll);
    d->moveTo(int(d->view.size()) - 1, true, false);
    d->scrolled(old);
}

// next() on the last record stays there and sets eof.
void DataSet::next()
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    d->fire(beforeScroll);
    if (d->cur + 1 < int(d->view.size()))
        d->moveTo(d->cur + 1);
    else
        d->moveTo(d->cur, true, false);
    d->scrolled(old);
}

// prior() on the first record stays there and sets bof.
void DataSet::prior()
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    d->fire(beforeScroll);
    if (d->cur > 0)
        d->moveTo(d->cur - 1);
    else
        d->moveTo(d->cur, false, true);
    d->scrolled(old);
}

bool DataSet::eof() const
{
    // A closed dataset reports both eof and bof.
    return !isActive() || d->eof;
}

bool DataSet::bof() const
{
    return !isActive() || d->bof;
}

bool DataSet::isEmpty() const
{
    return d->view.empty();
}

int DataSet::recordCount() const
{
    return int(d->view.size());
}

int DataSet::recNo() const
{
    return d->cur + 1;
}

// Nothing moves when the position and the row are both unchanged. Other numbers are clamped: on 5
// records, 0 goes to the first and 9 to the last.
void DataSet::setRecNo(int recNo)
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    if (isEmpty() || (recNo == d->cur + 1 && d->currentRow() == old))
        return;
    d->fire(beforeScroll);
    d->moveTo(recNo - 1);
    d->scrolled(old);
}

DataSet::Bookmark DataSet::bookmark() const
{
    const int r = d->currentRow();
    return r < 0 ? 0 : d->rows[size_t(r)].id;
}

// A bookmark is valid only while its row is in the view, so a row hidden by the filter fails. The
// view is searched linearly.
bool DataSet::bookmarkValid(Bookmark b) const
{
    if (b == 0 || b > d->rows.size())
        return false;
    const int r = int(b - 1);
    return std::find(d->view.begin(), d->view.end(), r) != d->view.end();
}

bool DataSet::gotoBookmark(Bookmark b)
{
    const int old = d->currentRow();
    d->checkBrowseMode();
    if (b == 0 || b > d->rows.size())
        return false;
    const auto it = std::find(d->view.begin(), d->view.end(), int(b - 1));
    if (it == d->view.end())
        return false;
    d->fire(beforeScroll);
    d->moveTo(int(it - d->view.begin()));
    d->scrolled(old);
    return true;
}

// ---------------------------------------------------------------------------

void DataSet::disableControls()
{
    // Calls nest: the state is remembered only at the first one, and only the matching last
    // enableControls sends signals.
    if (m_controlsDisabled++ == 0)
        d->stateAtDisable = m_state;
}

void DataSet::enableControls()
{
    // An extra enableControls does nothing. stateChanged is sent only when the state differs from
    // the one at the first disable.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    d->calcCache.clear();
    if (m_state != d->stateAtDisable)
        emit stateChanged(m_state);
    emit layoutReset();
    emit currentChanged(d->cur);
}

// `row` is a visible position, mapped through the view. Non-data fields are read with a RowContext
// on that row, so they are computed for it rather than for the current record.
QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->view.size()) || fieldIndex < 0 || fieldIndex >= d->fields.size())
        return {};
    const Field *f = d->fields.at(fieldIndex);
    const int r = d->view[size_t(row)];
    if (f->kind() == Field::Data)
        return FieldValue::external(f->type(), d->cell(r, fieldIndex));
    Private::RowContext ctx(d.get(), r);
    return FieldValue::external(f->type(), d->read(*f));
}

// Compensated summation: carry collects the low-order part lost by each addition, which is worked
// out from whichever of sum and x is larger in magnitude, and it is added back at the end.
double DataSet::sumOf(int fieldIndex, int *count) const
{
    double sum = 0, carry = 0;
    int n = 0;
    const auto add = [&](double x) {
        const double t = sum + x;
        carry += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
        ++n;
    };
    if (fieldIndex >= 0 && fieldIndex < d->fields.size()) {
        // Stored numbers are read where they lie: a footer over 100,000 rows
        // made a QVariant a value.
        const bool stored = d->fields.at(fieldIndex)->kind() == Field::Data;
        for (int row = 0; row < int(d->view.size()); ++row) {
            const int r = d->view[size_t(row)];
            // Rows still in the compact store are read straight from it: NULLs are skipped and
            // numbers added. Any other kind, and every row with its own values, goes through
            // valueAt.
            if (stored && d->rows[size_t(r)].values.isEmpty()) {
                double x = 0;
                const RowStore::NumberKind kind = d->store.number(r, fieldIndex, x);
                if (kind == RowStore::Null)
                    continue;
                if (kind == RowStore::Number) {
                    add(x);
                    continue;
                }
            }
            const QVariant v = valueAt(row, fieldIndex);
            if (v.isValid() && !v.isNull())
                add(v.toDouble());
        }
    }
    if (count)
        *count = n;
    return sum + carry;
}

// Sets a context on the row so that the field's displayText formats that visible record instead of
// the current one.
QString DataSet::displayTextAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->view.size()) || fieldIndex < 0 || fieldIndex >= d->fields.size())
        return {};
    Private::RowContext ctx(d.get(), d->view[size_t(row)]);
    return d->fields.at(fieldIndex)->displayText();
}

DataSet::UpdateStatus DataSet::statusAt(int row) const
{
    if (row < 0 || row >= int(d->view.size()))
        return Unmodified;
    return d->rows[size_t(d->view[size_t(row)])].status;
}

// cancel() first ends any edit, so the backups cleared next belong to no open edit.
void DataSet::clearRows()
{
    d->checkActive();
    cancel();
    // Still open: a small table emptied and filled again for every record (an
    // address being split) reuses its blocks instead of allocating them anew.
    d->clearRows(true);
    d->emitReset();
    d->emitCurrent();
}
