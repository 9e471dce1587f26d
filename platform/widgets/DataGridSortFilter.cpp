// DataGrid: title sorting, the filter row and the column menu.
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridFilter.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/UiError.h"
#include <QLineEdit>
#include <QMenu>

// ---- sorting ---------------------------------------------------------------------

void DataGrid::sectionClicked(int section, Qt::KeyboardModifiers modifiers)
{
    // Only a click on a section that maps to a column sorts. Ctrl adds the column as a further key
    // instead of replacing the current sort.
    if (const DataGridColumn *c = columnForSection(section))
        sortByColumn(c->index(), modifiers & Qt::ControlModifier);
}

void DataGrid::sortByColumn(int column, bool addKey)
{
    DataGridColumn &c = this->column(column);
    const Field *f = c.field();
    if (!f || f->kind() == Field::Calculated)
        return;   // calculated values have nothing to sort the records by
    // The marker flips between the two directions: NotSorted or Descending becomes Ascending, and
    // Ascending becomes Descending. So the first click sorts ascending and each later click
    // reverses it.
    const DataGridColumn::SortMarker next =
        c.m_sortMarker == DataGridColumn::Ascending ? DataGridColumn::Descending : DataGridColumn::Ascending;
    // Without addKey, every earlier key is dropped and its marker reset, so the clicked column
    // becomes the single key.
    if (!addKey) {
        for (int i : m_sortColumns)
            m_columns[size_t(i)]->m_sortMarker = DataGridColumn::NotSorted;
        m_sortColumns.clear();
    }
    c.m_sortMarker = next;
    // A column already among the keys keeps its place in the key order. For example, keys [2,5]
    // with a Ctrl-click on 2 stay [2,5], with column 2 reversed.
    if (!m_sortColumns.contains(column))
        m_sortColumns.append(column);
    applySort();
}

void DataGrid::clearSort()
{
    for (int i : m_sortColumns)
        m_columns[size_t(i)]->m_sortMarker = DataGridColumn::NotSorted;
    m_sortColumns.clear();
    applySort();
}

void DataGrid::applySort()
{
    // Both headers repaint before the dataset check, so the markers change even when there is no
    // active dataset to sort.
    m_header->viewport()->update();
    m_frozen->header()->viewport()->update();
    if (!m_dataSet || !m_dataSet->isActive())
        return;
    QList<DataSet::SortKey> keys;
    for (int i : m_sortColumns) {
        const DataGridColumn &c = *m_columns[size_t(i)];
        const Field *f = c.field();
        if (!f)
            continue;
        const bool desc = c.m_sortMarker == DataGridColumn::Descending;
        // Each non-empty part of keyFields split on ';' becomes a trimmed key with the column's
        // direction. For example, "CustId; Branch" gives two keys.
        if (f->kind() == Field::Lookup) {
            // A looked-up value sorts by the key it was looked up with.
            for (const QString &k : f->keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                keys.append({k.trimmed(), desc});
        } else {
            keys.append({f->fieldName(), desc});
        }
    }
    // A pending edit or insert is posted before the new sort is set. m_sorting is raised just
    // before setSort and lowered after the guarded block.
    UiError::guard([&] {
        if (m_dataSet->state() == DataSet::Edit || m_dataSet->state() == DataSet::Insert)
            m_dataSet->post();
        m_sorting = true;
        m_dataSet->setSort(keys);
    });
    m_sorting = false;
}

void DataGrid::syncSortMarkers()
{
    // The markers are rebuilt from the dataset's own sort. Each key marks the first column whose
    // field name matches it case-insensitively, or a lookup column whose keyFields list it.
    for (const auto &c : m_columns)
        c->m_sortMarker = DataGridColumn::NotSorted;
    m_sortColumns.clear();
    if (!m_dataSet)
        return;
    for (const DataSet::SortKey &key : m_dataSet->sort()) {
        for (const auto &c : m_columns) {
            const Field *f = c->field();
            const bool byKey = f && f->kind() == Field::Lookup
                && f->keyFields.split(QLatin1Char(';')).contains(key.field, Qt::CaseInsensitive);
            if (c->fieldName().compare(key.field, Qt::CaseInsensitive) == 0 || byKey) {
                const int i = c->index();
                // A column matched by a second key, such as both keys of one lookup, keeps the
                // first key's direction and a single entry.
                if (!m_sortColumns.contains(i)) {
                    m_sortColumns.append(i);
                    c->m_sortMarker = key.descending ? DataGridColumn::Descending : DataGridColumn::Ascending;
                }
                break;
            }
        }
    }
    m_header->viewport()->update();
}

// ---- filter row --------------------------------------------------------------------

void DataGrid::setFilterRowVisible(bool visible)
{
    // A filter nobody can see would hide records for good (F5 keeps it too).
    if (!visible) {
        // typed records whether any editor held text, so the filter is re-applied only when
        // clearing really removes one.
        bool typed = false;
        for (QLineEdit *e : m_filterEditors) {
            typed = typed || !e->text().isEmpty();
            e->clear();
        }
        if (typed)
            applyFilter();
    }
    m_filterRowVisible = visible;
    const int h = visible ? filterRowHeight() : 0;
    m_header->setFilterHeight(h);
    m_frozen->header()->setFilterHeight(h);
    // The geometry is updated before the editors are placed, because placing reads the header's
    // section positions and filter height.
    updateGeometries();
    placeFilterEditors();
}

void DataGrid::placeFilterEditors()
{
    // Editor i belongs to m_columns[i]. An editor is hidden when the row is off or its column is
    // hidden. Otherwise it sits in the bottom filter strip of the header that shows its section,
    // frozen or not, and is reparented only when it changes header.
    for (size_t i = 0; i < m_filterEditors.size(); ++i) {
        QLineEdit *e = m_filterEditors[i];
        const int s = m_columns[i]->section();
        if (!m_filterRowVisible || isColumnHidden(s)) {
            e->hide();
            continue;
        }
        DataGridHeader *h = isSectionFrozen(s) ? m_frozen->header() : m_header;
        if (e->parentWidget() != h->viewport())
            e->setParent(h->viewport());
        const int fh = h->filterHeight();
        e->setGeometry(h->sectionViewportPosition(s), h->viewport()->height() - fh, h->sectionSize(s), fh);
        e->show();
    }
}

void DataGrid::setFilterText(int column, const QString &text)
{
    // column() is called only for its range check, before the editor vector is indexed; its result
    // is unused.
    this->column(column);   // range check
    m_filterEditors[size_t(column)]->setText(text);
    applyFilter();
}

QString DataGrid::filterText(int column) const
{
    this->column(column);
    return m_filterEditors[size_t(column)]->text();
}

QLineEdit *DataGrid::filterEditor(int column) const
{
    this->column(column);
    return m_filterEditors[size_t(column)];
}

void DataGrid::clearFilters()
{
    for (QLineEdit *e : m_filterEditors)
        e->clear();
    applyFilter();
}

void DataGrid::setBaseFilter(std::function<bool(const DataSet &)> predicate)
{
    m_baseFilter = std::move(predicate);
    m_gridFilterActive = true;   // so applyFilter installs the base filter alone as well
    applyFilter();
}

void DataGrid::applyFilter()
{
    if (!m_dataSet)
        return;
    QList<DataGridFilter> filters;
    for (size_t i = 0; i < m_filterEditors.size(); ++i) {
        // Only trimmed, non-empty texts of visible columns filter. A hidden column keeps its text,
        // but that text is ignored.
        const QString text = m_filterEditors[i]->text().trimmed();
        if (!text.isEmpty() && !isColumnHidden(m_columns[i]->section()))
            filters.append(DataGridFilter(m_columns[i]->fieldName(), text));
    }
    // The dataset's own filter stays untouched until the filter row is used.
    if (filters.isEmpty() && !m_gridFilterActive)
        return;
    std::function<bool(const DataSet &)> predicate;
    if (!filters.isEmpty()) {
        // The filters and the base predicate are captured by value, so the installed predicate
        // does not change until applyFilter runs again.
        predicate = [filters, base = m_baseFilter](const DataSet &ds) {
            return (!base || base(ds)) && DataGridFilter::matchAll(filters, ds);
        };
    } else {
        predicate = m_baseFilter;
    }
    // Example: typing "a" installs the row filter and sets the flag. Clearing it runs once more,
    // installing the base filter alone or none, and clears the flag. Later calls with no text
    // return early.
    m_gridFilterActive = !filters.isEmpty();
    UiError::guard([&] {
        if (m_dataSet->state() == DataSet::Edit || m_dataSet->state() == DataSet::Insert)
            m_dataSet->post();
        const bool on = bool(predicate);
        m_dataSet->setFilter(predicate);
        // Filtered follows whether a predicate exists, and it is only set when it differs.
        if (m_dataSet->filtered() != on)
            m_dataSet->setFiltered(on);
    });
}

// ---- column menu ---------------------------------------------------------------------

QList<QAction *> DataGrid::fillColumnMenu(QMenu *menu)
{
    QList<QAction *> actions;
    const QList<DataGridColumn *> order = visualColumns();
    for (int pos = 0; pos < order.size(); ++pos) {
        DataGridColumn *c = order[pos];
        auto *a = menu->addAction(c->title());
        a->setObjectName(QStringLiteral("Pinor_") + QString::number(pos));
        a->setToolTip(c->fieldName());
        a->setStatusTip(c->fieldName());
        a->setCheckable(true);
        a->setChecked(c->isVisible());
        const QString field = c->fieldName();
        // The lambda captures the field name, not the index, so a toggle after columns move still
        // reaches the right column, or nothing when the name is gone.
        connect(a, &QAction::toggled, this, [this, field](bool shown) {
            const int i = columnIndex(field);
            if (i < 0)
                return;
            setColumnVisible(i, shown);
            emit columnMenuToggled(i, shown);
            emit columnsChanged();
        });
        actions.append(a);
    }
    return actions;
}

void DataGrid::showHeaderMenu(const QPoint &pos)
{
    // The menu lives on the stack; exec blocks until it closes, and the actions go with it.
    QMenu menu(this);
    fillColumnMenu(&menu);
    menu.exec(mapToGlobal(pos));
}
