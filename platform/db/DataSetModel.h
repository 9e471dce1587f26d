#pragma once
#include "platform/db/DataSet.h"
#include <QAbstractTableModel>
#include <QPointer>

// A dataset as a table model for QTableView and the data grid. Columns are the
// dataset's visible fields (or the fields named with setFieldNames); rows are its
// visible records. Reads go straight to the rows, so a reset costs nothing per row.
//
// Editing a cell moves the dataset to that record, puts it into edit state and
// sets the value (text typed in goes through the field's setText hook); the
// record is posted when the dataset moves on, as in the forms.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        UpdateStatusRole = Qt::UserRole + 1,   // DataSet::UpdateStatus of the row, as int
        FieldNameRole,                         // the column's field name (data and header)
    };

    explicit DataSetModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }

    // Explicit columns by field name; empty: the visible fields, in field order.
    void setFieldNames(const QStringList &names);
    QStringList fieldNames() const { return m_names; }
    // Reads the columns again (after fields were added or their visibility changed).
    void refreshColumns();

    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

    Field *fieldAt(int column) const;
    // A cell of this field takes typed values: data fields that are not read-only,
    // and lookup fields whose key fields are (a chosen text writes the keys of
    // the list row that shows it).
    bool isEditable(const Field &field) const;
    int columnOf(const QString &fieldName) const;   // -1 when not shown

    // The grid's current row is the dataset's current record.
    int currentRow() const;
    // Moves the dataset; false when the move was refused (a handler aborted it or
    // posting the edited record failed, which editFailed reports).
    bool setCurrentRow(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentRowChanged(int row);
    // An edit or a move failed with a database message (shown by the grid's owner).
    void editFailed(const QString &message);

private:
    void reset();
    void buildColumns();
    bool moveTo(int row);

    QPointer<DataSet> m_dataSet;
    QStringList m_names;
    QList<int> m_columns;   // field index per column
    int m_rows = 0;         // as last announced to the views
    bool m_readOnly = false;
};
