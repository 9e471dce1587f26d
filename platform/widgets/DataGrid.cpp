#include "platform/widgets/DataGrid.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/DataGridFilter.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/UiError.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <cmath>
#include <stdexcept>

const QColor DataGrid::MoneyGreen(192, 220, 192);
const QColor DataGrid::ModifiedColor(198, 0, 198);

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
{
    m_header = new DataGridHeader(this, this);
    setHorizontalHeader(m_header);
    m_header->setSectionsMovable(true);
    m_indicator = new DataGridIndicator(this);
    setVerticalHeader(m_indicator);
    m_indicator->setDefaultSectionSize(fontMetrics().height() + 6);

    setItemDelegate(new DataGridDelegate(this, this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    m_statusColors.insert(DataSet::Modified, ModifiedColor);

    m_frozen = new DataGridFrozenView(this);
    m_frozen->verticalHeader()->setDefaultSectionSize(m_indicator->defaultSectionSize());
    m_frozen->setSelectionBehavior(SelectRows);
    m_frozen->setEditTriggers(editTriggers());
    m_footer = new DataGridFooter(this);
    m_footer->hide();

    for (DataGridHeader *h : {m_header, m_frozen->header()}) {
        connect(h, &QHeaderView::sectionClicked, this, [this, h](int s) { sectionClicked(s, h->pressModifiers()); });
        connect(h, &QWidget::customContextMenuRequested, this,
                [this, h](const QPoint &pos) { showHeaderMenu(h->mapTo(this, pos)); });
    }
    connect(m_header, &QHeaderView::sectionResized, this, [this](int s, int, int size) {
        if (DataGridColumn *c = columnForSection(s); c && size > 0)
            c->m_width = size;
        m_frozen->setColumnWidth(s, size);
        invalidateFooter();
        placeFrozen();
        placeFilterEditors();
        if (!m_arranging)
            emit columnsChanged();
    });
    connect(m_frozen->header(), &QHeaderView::sectionResized, this, [this](int s, int, int size) {
        if (columnWidth(s) != size)
            setColumnWidth(s, size);
    });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        syncFrozen();
        if (!m_arranging)
            emit columnsChanged();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeFilterEditors();
        m_footer->update();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
}

DataGrid::~DataGrid() = default;

// ---- data set and columns ----------------------------------------------------

void DataGrid::setDataSet(DataSet *dataSet)
{
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    DataSetModel *old = m_model;
    m_dataSet = dataSet;
    m_model = dataSet ? new DataSetModel(dataSet, this) : nullptr;
    if (m_model)
        m_model->setReadOnly(m_readOnly);
    m_fieldNames.clear();
    m_gridFilterActive = false;
    if (m_model) {
        // While rows come and go the view moves its current cell by itself; that
        // must not move the dataset, which sends where its record went afterwards.
        // Connected before the view's own handlers so the flag is up first.
        for (auto about : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
            connect(m_model, about, this, [this] { ++m_modelChanging; });
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_modelChanging; });
        connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { ++m_modelChanging; });
    }
    setModel(m_model);
    m_frozen->setModel(m_model);
    m_frozen->setSelectionModel(selectionModel());
    delete old;
    if (!m_model) {
        rebuildColumns();
        return;
    }

    // The header forgets widths, order and hidden sections on a model reset
    // (the dataset sends one for every sort, filter and reopen); keep them.
    auto sections = std::make_shared<QList<std::tuple<int, int, bool>>>();
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, sections] {
        sections->clear();
        for (int v = 0; v < m_header->count(); ++v) {
            const int s = m_header->logicalIndex(v);
            const DataGridColumn *c = columnForSection(s);
            sections->append({s, c ? c->width() : m_header->sectionSize(s), m_header->isSectionHidden(s)});
        }
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, sections] {
        --m_modelChanging;
        if (modelFieldNames() == m_fieldNames && sections->size() == m_header->count()) {
            m_arranging = true;
            for (int v = 0; v < sections->size(); ++v) {
                const auto &[s, size, hidden] = sections->at(v);
                m_header->moveSection(m_header->visualIndex(s), v);
                m_header->resizeSection(s, size);
                m_header->setSectionHidden(s, hidden);
            }
            m_arranging = false;
            syncFrozen();
        } else {
            rebuildColumns();
        }
        syncSortMarkers();
        if (!m_sorting)   // a new order of the same records keeps the sums
            invalidateFooter();
        followDataSet(m_dataSet->recNo() - 1);
    });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] {
            --m_modelChanging;
            invalidateFooter();
        });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { invalidateFooter(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        --m_modelChanging;
        invalidateFooter();
    });
    connect(m_model, &DataSetModel::editFailed, this,
            [](const QString &message) { UiError::report(std::make_exception_ptr(DbError(message))); });
    connect(dataSet, &DataSet::currentChanged, this, &DataGrid::followDataSet);
    connect(dataSet, &DataSet::stateChanged, this, [this] { m_indicator->viewport()->update(); });
    rebuildColumns();
    syncSortMarkers();
    followDataSet(dataSet->recNo() - 1);
}

void DataGrid::rebuildColumns()
{
    m_arranging = true;
    m_columns.clear();
    m_columnBySection.clear();
    m_sortColumns.clear();
    for (QLineEdit *e : m_filterEditors)
        delete e;
    m_filterEditors.clear();
    m_frozenCount = 0;
    m_fieldNames = modelFieldNames();

    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int s = 0; s < m_fieldNames.size(); ++s) {
        const Field &f = *m_model->fieldAt(s);
        m_columnBySection.insert(s, int(m_columns.size()));
        m_columns.emplace_back(new DataGridColumn(this, f.fieldName(), s));
        const DataGridColumn &c = *m_columns.back();
        int chars = f.displayWidth;
        if (chars <= 0) {
            switch (f.type()) {
            case Field::String: chars = qBound(4, f.size() > 0 ? f.size() : 20, 30); break;
            case Field::Memo: chars = 30; break;
            case Field::DateTime: chars = 19; break;
            case Field::Date: chars = 10; break;
            case Field::Boolean: chars = 4; break;
            default: chars = 10; break;
            }
        }
        const int titleWidth = fontMetrics().horizontalAdvance(c.title()) + 24;
        setColumnHidden(s, false);
        setColumnWidth(s, qMax(chars * charWidth + 8, titleWidth));
        m_columns.back()->m_width = columnWidth(s);

        auto *editor = new QLineEdit(m_header->viewport());
        editor->setObjectName(QStringLiteral("filter_") + f.fieldName());
        editor->hide();
        connect(editor, &QLineEdit::editingFinished, this, [this, editor] {
            if (editor->isModified()) {
                editor->setModified(false);
                applyFilter();
            }
        });
        m_filterEditors.push_back(editor);
    }
    m_arranging = false;
    m_header->setFilterHeight(m_filterRowVisible ? filterRowHeight() : 0);
    syncFrozen();
    invalidateFooter();
}

QStringList DataGrid::modelFieldNames() const
{
    QStringList names;
    for (int s = 0; m_model && s < m_model->columnCount(); ++s)
        names.append(m_model->fieldAt(s)->fieldName());
    return names;
}

int DataGrid::filterRowHeight() const
{
    QLineEdit probe;
    return probe.sizeHint().height();
}

DataGridColumn &DataGrid::column(int index) const
{
    if (index < 0 || index >= columnCount())
        throw std::out_of_range("DataGrid::column: no column " + std::to_string(index));
    return *m_columns[size_t(index)];
}

DataGridColumn &DataGrid::column(const QString &fieldName) const
{
    const int i = columnIndex(fieldName);
    if (i < 0)
        throw std::out_of_range("DataGrid::column: no column for field " + fieldName.toStdString());
    return *m_columns[size_t(i)];
}

DataGridColumn *DataGrid::findColumn(const QString &fieldName) const
{
    const int i = columnIndex(fieldName);
    return i < 0 ? nullptr : m_columns[size_t(i)].get();
}

int DataGrid::columnIndex(const QString &fieldName) const
{
    const QString name = fieldName.trimmed();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i]->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

DataGridColumn *DataGrid::columnForSection(int section) const
{
    const auto it = m_columnBySection.constFind(section);
    return it == m_columnBySection.cend() ? nullptr : m_columns[size_t(*it)].get();
}

void DataGrid::columnSettingsChanged()
{
    invalidateFooter();
    m_header->viewport()->update();
    m_frozen->header()->viewport()->update();
    viewport()->update();
    m_frozen->viewport()->update();
}

// ---- arrangement ---------------------------------------------------------------

QList<DataGridColumn *> DataGrid::visualColumns() const
{
    QList<DataGridColumn *> result;
    for (int v = 0; v < m_header->count(); ++v) {
        if (DataGridColumn *c = columnForSection(m_header->logicalIndex(v)))
            result.append(c);
    }
    return result;
}

int DataGrid::visualPosition(int column) const
{
    return int(visualColumns().indexOf(&this->column(column)));
}

void DataGrid::moveColumn(int column, int toPosition)
{
    const QList<DataGridColumn *> order = visualColumns();
    const DataGridColumn &c = this->column(column);
    toPosition = qBound(0, toPosition, int(order.size()) - 1);
    // Positions count grid columns; the header also holds sections of fields
    // without a column, so move to the section now at that position.
    const int target = m_header->visualIndex(order.at(toPosition)->section());
    m_arranging = true;
    m_header->moveSection(m_header->visualIndex(c.section()), target);
    m_arranging = false;
    syncFrozen();
}

void DataGrid::resizeColumn(DataGridColumn &column, int width)
{
    if (width <= 0)
        return;
    column.m_width = width;
    m_arranging = true;
    setColumnWidth(column.section(), width);   // a hidden section keeps it for when shown
    m_arranging = false;
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    DataGridColumn &c = this->column(column);
    if (isColumnHidden(c.section()) == !visible)
        return;
    m_arranging = true;
    setColumnHidden(c.section(), !visible);
    if (visible && columnWidth(c.section()) <= 0)
        setColumnWidth(c.section(), c.m_width > 0 ? c.m_width : 60);
    m_arranging = false;
    if (m_frozenCount >= shownColumnCount())
        m_frozenCount = 0;
    syncFrozen();
    invalidateFooter();
}

int DataGrid::shownColumnCount() const
{
    int n = 0;
    for (const auto &c : m_columns)
        n += isColumnHidden(c->section()) ? 0 : 1;
    return n;
}

int DataGrid::currentColumn() const
{
    const QModelIndex cur = currentIndex();
    const DataGridColumn *c = cur.isValid() ? columnForSection(cur.column()) : nullptr;
    return c ? c->index() : -1;
}

void DataGrid::setCurrentColumn(int column)
{
    const DataGridColumn &c = this->column(column);
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (m_model && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, c.section()));
}

QList<DataGrid::ColumnState> DataGrid::columnStates() const
{
    QList<ColumnState> states;
    for (const DataGridColumn *c : visualColumns())
        states.append({c->fieldName(), c->width(), c->isVisible()});
    return states;
}

bool DataGrid::applyColumnStates(const QList<ColumnState> &states)
{
    bool allFound = true;
    int position = 0;
    for (const ColumnState &st : states) {
        const int i = columnIndex(st.fieldName);
        if (i < 0) {
            allFound = false;
            continue;
        }
        moveColumn(i, position++);
        resizeColumn(*m_columns[size_t(i)], st.width);
        setColumnVisible(i, st.visible);
    }
    return allFound;
}

// ---- frozen columns ------------------------------------------------------------

void DataGrid::setFrozenCount(int count)
{
    m_frozenCount = count > 0 && count < shownColumnCount() ? count : 0;
    syncFrozen();
}

bool DataGrid::isSectionFrozen(int section) const
{
    return m_frozenSections.contains(section);
}

int DataGrid::frozenWidth() const
{
    int w = 0;
    for (int s : m_frozenSections)
        w += m_header->sectionSize(s);
    return w;
}

void DataGrid::syncFrozen()
{
    m_frozenSections.clear();
    QHeaderView *fh = m_frozen->horizontalHeader();
    if (m_frozenCount > 0 && m_model) {
        int left = m_frozenCount;
        for (int v = 0; v < m_header->count() && left > 0; ++v) {
            const int s = m_header->logicalIndex(v);
            if (columnForSection(s) && !m_header->isSectionHidden(s)) {
                m_frozenSections.insert(s);
                --left;
            }
        }
        for (int v = 0; v < m_header->count(); ++v) {
            const int s = m_header->logicalIndex(v);
            fh->moveSection(fh->visualIndex(s), v);
            fh->setSectionHidden(s, !m_frozenSections.contains(s));
            fh->resizeSection(s, m_header->sectionSize(s));
        }
    }
    placeFrozen();
    placeFilterEditors();
    m_footer->update();
}

void DataGrid::placeFrozen()
{
    if (m_frozenSections.isEmpty()) {
        m_frozen->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    const int hh = m_header->isHidden() ? 0 : m_header->height();
    m_frozen->horizontalHeader()->setFixedHeight(hh);
    m_frozen->horizontalHeader()->setVisible(hh > 0);
    m_frozen->setGeometry(vg.left(), vg.top() - hh, frozenWidth(), vg.height() + hh);
    m_frozen->show();
    m_frozen->raise();
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// ---- footer ----------------------------------------------------------------------

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    invalidateFooter();
    updateGeometries();
}

void DataGrid::invalidateFooter()
{
    m_footerDirty = true;
    m_footer->update();
}

QString DataGrid::footerValue(int column) const
{
    if (m_footerDirty)
        recomputeFooter();
    return m_footerValues.value(column);
}

void DataGrid::recomputeFooter() const
{
    m_footerDirty = false;
    m_footerValues.clear();
    const bool open = m_dataSet && m_dataSet->isActive();
    const int rows = open ? m_dataSet->recordCount() : 0;
    for (const auto &c : m_columns) {
        QString text;
        switch (c->footer()) {
        case DataGridColumn::NoFooter: break;
        case DataGridColumn::FooterText: text = c->footerText(); break;
        case DataGridColumn::FooterCount: text = QString::number(rows); break;
        case DataGridColumn::FooterSum:
        case DataGridColumn::FooterAvg: {
            const Field *f = c->field();
            if (!open || !f)
                break;
            // Compensated summation: amounts like 59.9 added 100,000 times stay
            // exact to the cent instead of showing binary rounding noise.
            double sum = 0, carry = 0;
            int n = 0;
            for (int r = 0; r < rows; ++r) {
                const QVariant v = m_dataSet->valueAt(r, f->index());
                if (v.isValid() && !v.isNull()) {
                    const double x = v.toDouble();
                    const double t = sum + x;
                    carry += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
                    sum = t;
                    ++n;
                }
            }
            sum += carry;
            const bool avg = c->footer() == DataGridColumn::FooterAvg;
            const double value = avg ? (n ? sum / n : 0) : sum;
            const QString format = c->displayFormat();
            if (!format.isEmpty())
                text = FieldValue::formatNumber(value, format);
            else if (!avg && (f->type() == Field::Integer || f->type() == Field::AutoInc))
                text = QString::number(qint64(value));
            else
                text = QString::number(value, 'g', 15);
            break;
        }
        }
        m_footerValues.append(text);
    }
}

void DataGrid::placeFooter()
{
    if (!m_footerVisible)
        return;
    const QRect vg = viewport()->geometry();
    m_footer->setGeometry(frameWidth(), vg.bottom() + 1, vg.right() + 1 - frameWidth(), m_footer->rowHeight());
    m_footer->raise();
}

void DataGrid::updateGeometries()
{
    if (m_inGeometry || !m_footer)   // still being built
        return;
    m_inGeometry = true;
    QTableView::updateGeometries();
    if (m_footerVisible) {
        // Room for the footer under the rows; QTableView lays out without it.
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), m_footer->rowHeight());
        const QRect vg = viewport()->geometry();
        QHeaderView *vh = verticalHeader();
        if (!vh->isHidden())
            vh->setGeometry(vg.left() - vh->width(), vg.top(), vh->width(), vg.height());
        const int rows = vh->count() - vh->hiddenSectionCount();
        int inView = 0;
        for (int height = 0, v = vh->count() - 1; v >= 0; --v) {
            const int s = vh->logicalIndex(v);
            if (vh->isSectionHidden(s))
                continue;
            height += vh->sectionSize(s);
            if (height > vg.height())
                break;
            ++inView;
        }
        inView = qMax(inView, 1);
        verticalScrollBar()->setRange(0, qMax(0, rows - inView));
        verticalScrollBar()->setPageStep(inView);
    }
    m_inGeometry = false;
    placeFooter();
    placeFrozen();
    placeFilterEditors();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (!m_footer)
        return;
    placeFooter();
    placeFrozen();
}

// ---- sorting ---------------------------------------------------------------------

void DataGrid::sectionClicked(int section, Qt::KeyboardModifiers modifiers)
{
    if (const DataGridColumn *c = columnForSection(section))
        sortByColumn(c->index(), modifiers & Qt::ControlModifier);
}

void DataGrid::sortByColumn(int column, bool addKey)
{
    DataGridColumn &c = this->column(column);
    const Field *f = c.field();
    if (!f || f->kind() == Field::Calculated)
        return;   // calculated values have nothing to sort the records by
    const DataGridColumn::SortMarker next =
        c.m_sortMarker == DataGridColumn::Ascending ? DataGridColumn::Descending : DataGridColumn::Ascending;
    if (!addKey) {
        for (int i : m_sortColumns)
            m_columns[size_t(i)]->m_sortMarker = DataGridColumn::NotSorted;
        m_sortColumns.clear();
    }
    c.m_sortMarker = next;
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
        if (f->kind() == Field::Lookup) {
            // A looked-up value sorts by the key it was looked up with.
            for (const QString &k : f->keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                keys.append({k.trimmed(), desc});
        } else {
            keys.append({f->fieldName(), desc});
        }
    }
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
    m_filterRowVisible = visible;
    const int h = visible ? filterRowHeight() : 0;
    m_header->setFilterHeight(h);
    m_frozen->header()->setFilterHeight(h);
    updateGeometries();
    placeFilterEditors();
}

void DataGrid::placeFilterEditors()
{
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
        const QString text = m_filterEditors[i]->text().trimmed();
        if (!text.isEmpty() && !isColumnHidden(m_columns[i]->section()))
            filters.append(DataGridFilter(m_columns[i]->fieldName(), text));
    }
    // The dataset's own filter stays untouched until the filter row is used.
    if (filters.isEmpty() && !m_gridFilterActive)
        return;
    std::function<bool(const DataSet &)> predicate;
    if (!filters.isEmpty()) {
        predicate = [filters, base = m_baseFilter](const DataSet &ds) {
            return (!base || base(ds)) && DataGridFilter::matchAll(filters, ds);
        };
    } else {
        predicate = m_baseFilter;
    }
    m_gridFilterActive = !filters.isEmpty();
    UiError::guard([&] {
        if (m_dataSet->state() == DataSet::Edit || m_dataSet->state() == DataSet::Insert)
            m_dataSet->post();
        const bool on = bool(predicate);
        m_dataSet->setFilter(predicate);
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
    QMenu menu(this);
    fillColumnMenu(&menu);
    menu.exec(mapToGlobal(pos));
}

// ---- editing and navigation -------------------------------------------------------

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (m_model)
        m_model->setReadOnly(readOnly);
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
}

void DataGrid::setStatusColor(DataSet::UpdateStatus status, const QColor &color)
{
    m_statusColors.insert(status, color);
    viewport()->update();
}

bool DataGrid::isColumnEditable(const DataGridColumn &column) const
{
    return !m_readOnly && m_dataSet && m_dataSet->isActive() && m_dataSet->canModify() && !column.isReadOnly()
        && column.field() && column.field()->kind() != Field::Calculated;
}

QStyleOptionViewItem DataGrid::cellOption(int row, int column) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = m_model->index(row, this->column(column).section());
    option.rect = visualRect(index);
    static_cast<DataGridDelegate *>(itemDelegate())->initStyleOption(&option, index);
    return option;
}

bool DataGrid::canAppend() const
{
    return m_appendAllowed && !m_readOnly && m_dataSet && m_dataSet->isActive() && m_dataSet->canModify();
}

int DataGrid::firstShownSection() const
{
    for (int v = 0; v < m_header->count(); ++v) {
        const int s = m_header->logicalIndex(v);
        if (columnForSection(s) && !m_header->isSectionHidden(s))
            return s;
    }
    return -1;
}

int DataGrid::nextShownSection(int section) const
{
    for (int v = m_header->visualIndex(section) + 1; v < m_header->count(); ++v) {
        const int s = m_header->logicalIndex(v);
        if (columnForSection(s) && !m_header->isSectionHidden(s))
            return s;
    }
    return -1;
}

void DataGrid::moveToNextCell()
{
    if (!m_model)
        return;
    const QModelIndex cur = currentIndex();
    const int first = firstShownSection();
    if (first < 0)
        return;
    if (!cur.isValid()) {
        if (m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0, first));
        return;
    }
    const int next = nextShownSection(cur.column());
    if (next >= 0) {
        setCurrentIndex(m_model->index(cur.row(), next));
    } else if (cur.row() + 1 < m_model->rowCount()) {
        setCurrentIndex(m_model->index(cur.row() + 1, first));
    } else if (canAppend()) {
        if (UiError::guard([&] { m_dataSet->append(); }) && currentIndex().isValid())
            setCurrentIndex(m_model->index(currentIndex().row(), first));
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (plain && state() != EditingState) {
            moveToNextCell();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        // Moving below the last record starts a new one, as in every editable list.
        if (plain && m_model && currentIndex().isValid() && currentIndex().row() == m_model->rowCount() - 1
            && canAppend()) {
            UiError::guard([&] { m_dataSet->append(); });
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A frozen cell lies under the overlay: edit it there.
    if (index.isValid() && isSectionFrozen(index.column()) && trigger != AllEditTriggers && !m_frozen->isHidden())
        return m_frozen->editIndex(index, trigger, event);
    return QTableView::edit(index, trigger, event);
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter and Tab in a cell editor go on to the next cell without opening its editor.
    const bool moveOn = hint == QAbstractItemDelegate::SubmitModelCache || hint == QAbstractItemDelegate::EditNextItem;
    QTableView::closeEditor(editor, moveOn ? QAbstractItemDelegate::NoHint : hint);
    if (moveOn)
        moveToNextCell();
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    if (isSectionFrozen(index.column())) {
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    if (!m_frozenSections.isEmpty()) {
        // Keep the cell out from under the frozen columns.
        const int x = columnViewportPosition(index.column());
        const int fw = frozenWidth();
        if (x < fw)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fw);
    }
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_indicator->viewport()->update();
    if (current.isValid())
        m_lastSection = current.column();
    if (m_syncingCurrent || m_modelChanging > 0 || !m_dataSet || !current.isValid() || !m_dataSet->isActive())
        return;
    if (current.row() == m_dataSet->recNo() - 1)
        return;
    // A refused move (a post that failed) leaves the dataset where it was.
    if (!m_model->setCurrentRow(current.row()))
        QMetaObject::invokeMethod(this, [this] { followDataSet(m_dataSet->recNo() - 1); }, Qt::QueuedConnection);
}

void DataGrid::followDataSet(int row)
{
    if (!m_model || m_syncingCurrent || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && cur.row() == row) {
        m_indicator->viewport()->update();
        return;
    }
    int section = cur.isValid() ? cur.column() : m_lastSection;
    if (!columnForSection(section) || isColumnHidden(section))
        section = firstShownSection();
    if (section < 0)
        return;
    m_syncingCurrent = true;
    selectionModel()->setCurrentIndex(m_model->index(row, section),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncingCurrent = false;
}
