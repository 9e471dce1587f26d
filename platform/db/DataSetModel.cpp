/*
 * Shows a DataSet as a table model: each column maps to a field index chosen by buildColumns, and
 * each row is a position in the dataset's visible records. The dataset's insert and remove signals
 * drive the model's begin/end insert and remove calls, with m_rows counting the rows as announced,
 * while layoutReset rebuilds columns and count. A cell edit moves the dataset to the row, puts it
 * in edit state and writes the field. AbortOperation refuses quietly, and a DbError message goes
 * out through editFailed.
 */
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(DataSet *dataSet)
{
    // The old dataset is disconnected inside the reset bracket, so its signals no longer reach
    // this model once it shows another dataset.
    beginResetModel();
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::layoutReset, this, &DataSetModel::reset);
        connect(dataSet, &DataSet::recordChanged, this, [this](int row) {
            // A row of -1 means every row changed. Example: with 10 rows, -1 marks rows 0 to 9,
            // while a row at or past the count is ignored.
            if (m_columns.isEmpty() || rowCount() == 0)
                return;
            const int first = row < 0 ? 0 : row, last = row < 0 ? rowCount() - 1 : row;
            if (first < rowCount())
                emit dataChanged(index(first, 0), index(qMin(last, rowCount() - 1), columnCount() - 1));
        });
        connect(dataSet, &DataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
        connect(dataSet, &DataSet::rowInserted, this, [this] {
            // m_rows follows the signals rather than recordCount, so between begin and end the
            // views see the count they were told.
            ++m_rows;
            endInsertRows();
        });
        connect(dataSet, &DataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
        connect(dataSet, &DataSet::rowRemoved, this, [this] {
            --m_rows;
            endRemoveRows();
        });
        connect(dataSet, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged);
    }
    buildColumns();
    m_rows = dataSet ? dataSet->recordCount() : 0;
    endResetModel();
}

void DataSetModel::setFieldNames(const QStringList &names)
{
    m_names = names;
    refreshColumns();
}

void DataSetModel::refreshColumns()
{
    reset();
}

void DataSetModel::reset()
{
    beginResetModel();
    buildColumns();
    m_rows = m_dataSet ? m_dataSet->recordCount() : 0;
    endResetModel();
}

void DataSetModel::buildColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    // Without names, the visible fields are used in field order. With names, unknown names are
    // skipped and a name given twice makes two columns.
    if (m_names.isEmpty()) {
        for (const Field *f : m_dataSet->fields())
            if (f->visible)
                m_columns << f->index();
    } else {
        for (const QString &name : std::as_const(m_names))
            if (const Field *f = m_dataSet->findField(name))
                m_columns << f->index();
    }
}

Field *DataSetModel::fieldAt(int column) const
{
    // The stored index is checked against the field count, since fields can change after the
    // columns were built.
    if (!m_dataSet || column < 0 || column >= m_columns.size() || m_columns.at(column) >= m_dataSet->fieldCount())
        return nullptr;
    return &m_dataSet->field(m_columns.at(column));
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    const Field *f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    // indexOf gives -1 when the field exists but is not a column.
    return f ? int(m_columns.indexOf(f->index())) : -1;
}

int DataSetModel::currentRow() const
{
    // recNo is one-based, so record 1 is row 0.
    return m_dataSet ? m_dataSet->recNo() - 1 : -1;
}

// Leaving a new record nobody typed into drops it, which moves the rows below it
// up one: the row asked for is the one the view showed before that.
bool DataSetModel::moveTo(int row)
{
    // Example: an untouched new record at row 3 and a move to row 5. The cancel drops row 3, the
    // record shown at 5 moves up to 4, and recNo is set to 5.
    if (m_dataSet->state() == DataSet::Insert && !m_dataSet->modified()) {
        const int newRow = m_dataSet->recNo() - 1;
        if (row == newRow)
            return true;
        m_dataSet->cancel();
        if (row > newRow)
            --row;
    }
    m_dataSet->setRecNo(row + 1);
    // The move counts only if recNo ended where it was asked to.
    return m_dataSet->recNo() == row + 1;
}

bool DataSetModel::setCurrentRow(int row)
{
    if (!m_dataSet || !m_dataSet->isActive() || row < 0 || row >= m_dataSet->recordCount())
        return false;
    // Exceptions other than AbortOperation and DbError go on to the caller.
    try {
        if (!moveTo(row))
            return false;
    } catch (const AbortOperation &) {
        return false;
    } catch (const DbError &e) {
        emit editFailed(e.message());
        return false;
    }
    return true;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const Field *f = fieldAt(index.column());
    // Rows are checked against the dataset's own count as well as fieldAt's column check.
    if (!f || index.row() >= m_dataSet->recordCount())
        return {};
    // A failing display hook must not take the view down with it.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return m_dataSet->displayTextAt(index.row(), f->index());
        case Qt::EditRole:
            return m_dataSet->valueAt(index.row(), f->index());
        case Qt::TextAlignmentRole:
            return int(f->alignment);
        case UpdateStatusRole:
            return int(m_dataSet->statusAt(index.row()));
        case FieldNameRole:
            return f->fieldName();
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const Field *f = fieldAt(section);
        if (!f)
            return {};
        if (role == Qt::DisplayRole)
            return f->displayLabel.isEmpty() ? f->fieldName() : f->displayLabel;
        if (role == FieldNameRole)
            return f->fieldName();
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::isEditable(const Field &f) const
{
    if (m_readOnly || !m_dataSet || m_dataSet->readOnly || f.readOnly)
        return false;
    if (f.kind() == Field::Data)
        return true;
    // A lookup field is editable only with a list, key lists of the same nonzero length, and every
    // key a writable data field, since choosing a text writes those keys.
    if (f.kind() != Field::Lookup || !f.lookupDataSet)
        return false;
    const QStringList keys = f.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (keys.isEmpty() || keys.size() != f.lookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts).size())
        return false;
    for (const QString &k : keys) {
        const Field *key = m_dataSet->findField(k.trimmed());
        if (!key || key->kind() != Field::Data || key->readOnly)
            return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    const Field *f = fieldAt(index.column());
    if (!f)
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isEditable(*f))
        fl |= Qt::ItemIsEditable;
    return fl;
}

namespace {

// Choosing a looked-up text writes the keys of the first list row showing it;
// an empty text clears the keys.
void chooseLookup(DataSet &ds, const Field &f, const QString &text)
{
    // Keys pair by position: keyFields "a;b" with lookupKeyFields "x;y" sets a from x and b from
    // y.
    const QStringList keys = f.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList listKeys = f.lookupKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (text.isEmpty()) {
        for (const QString &k : keys)
            ds.fieldByName(k.trimmed()).clear();
        return;
    }
    const DataSet &list = *f.lookupDataSet;
    const int result = list.fieldByName(f.lookupResultField).index();
    // An inactive list matches nothing, so the text is then reported as not in the list.
    for (int r = 0; list.isActive() && r < list.recordCount(); ++r) {
        if (list.displayTextAt(r, result) != text)
            continue;
        for (int i = 0; i < keys.size(); ++i)
            ds.fieldByName(keys.at(i).trimmed()).setValue(list.valueAt(r, list.fieldByName(listKeys.at(i).trimmed()).index()));
        return;
    }
    throw DbError(QStringLiteral("“%1”不在 %2 的可选列表中").arg(text, f.displayLabel.isEmpty() ? f.fieldName() : f.displayLabel));
}

} // namespace

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Field *f = fieldAt(index.column());
    // Only edit-role writes to editable cells of existing rows are taken. The flag test also
    // covers a read-only model, dataset or field.
    if (role != Qt::EditRole || !f || !(flags(index) & Qt::ItemIsEditable) || index.row() >= m_dataSet->recordCount())
        return false;
    try {
        // The dataset moves only when the cell is on another record, and a refused move ends the
        // edit. edit then starts editing the target record, or returns at once if it is already
        // being edited.
        if (m_dataSet->recNo() != index.row() + 1 && !moveTo(index.row()))
            return false;
        m_dataSet->edit();
        if (f->kind() == Field::Lookup)
            chooseLookup(*m_dataSet, *f, value.toString());
        else if (value.typeId() == QMetaType::QString)
            f->setText(value.toString());
        else
            f->setValue(value);
    } catch (const AbortOperation &) {
        return false;
    } catch (const DbError &e) {
        emit editFailed(e.message());
        return false;
    }
    return true;
}
