#include "platform/widgets/DataGrid.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/CommandGate.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <climits>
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
    // A frozen title resized by the user resizes the column; hiding the other
    // sections in the overlay must not.
    connect(m_frozen->header(), &QHeaderView::sectionResized, this, [this](int s, int, int size) {
        if (!m_syncingFrozen && size > 0 && m_frozenSections.contains(s) && columnWidth(s) != size)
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
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::focusMoved);
}

DataGrid::~DataGrid()
{
    // Closing the widget lays the titles out once more, after the columns are gone.
    m_header->detach();
    m_frozen->header()->detach();
}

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
    m_modelChanging = 0;
    if (m_model) {
        // While rows come and go the view moves its current cell by itself; that
        // must not move the dataset, which sends where its record went afterwards.
        // Connected before the view's own handlers so the flag is up first.
        // A cell editor whose row goes (a cancelled new row or batch) goes first,
        // its typing with it: the view would write it into the row on its way out.
        connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { ++m_modelChanging; });
        connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
            ++m_modelChanging;
            dropEditorsInRows(first, last);
        });
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            ++m_modelChanging;
            dropEditorsInRows(0, INT_MAX);
        });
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
    // Other fields: the filter row starts empty, so its filter goes too (after
    // this reset, not inside it).
    if (m_gridFilterActive)
        QMetaObject::invokeMethod(this, [this] { applyFilter(); }, Qt::QueuedConnection);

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
        int width = qMax(chars * charWidth + 8, titleWidth);
        if (f.type() == Field::DateTime || f.type() == Field::Date) {
            // A date shows whole, with its time where the field keeps one.
            const QDateTime sample(QDate(2000, 12, 28), QTime(20, 58, 58));
            const QString shown = FieldValue::display(f.type(), FieldValue::dateTimeText(sample), f.displayFormat);
            width = qMax(width, fontMetrics().horizontalAdvance(shown) + 16);
        }
        setColumnHidden(s, false);
        setColumnWidth(s, width);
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

void DataGrid::setMultiLineTitles(bool on)
{
    m_multiLineTitles = on;
    columnSettingsChanged();
}

void DataGrid::columnSettingsChanged()
{
    updateGeometries();   // a new title may need more lines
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
        && column.field() && m_model->isEditable(*column.field());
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
    // A paste on a cell not being edited goes into it, as typed text would: the
    // cell opens with its text selected and takes the paste.
    if (event->matches(QKeySequence::Paste) && state() != EditingState && currentIndex().isValid()
        && edit(currentIndex(), AnyKeyPressed, event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        if (m_ctrlDelete && event->modifiers() == Qt::ControlModifier) {
            deleteWithConfirmation();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_enterMoves)
            break;
        [[fallthrough]];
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
    const QModelIndex cur = currentIndex();
    const DataGridColumn *column = cur.isValid() ? columnForSection(cur.column()) : nullptr;
    const bool editable = column && !column->isCheckBox() && isColumnEditable(*column) && state() != EditingState;
    const auto editorOf = [&] { return isSectionFrozen(cur.column()) ? m_frozen->indexWidget(cur) : indexWidget(cur); };
    // A click on a cell of the current row opens its editor only once no double
    // click can follow; what is typed meanwhile opens it at once and goes in.
    const bool typed = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && !event->text().isEmpty() && event->text().at(0).isPrint();
    if (typed && editable && (editTriggers() & AnyKeyPressed)) {
        if (edit(cur, AnyKeyPressed, event)) {
            event->accept();
            return;
        }
        // Refused only while that editor waits: open it now (no double click follows a key).
        if (edit(cur, DoubleClicked, nullptr)) {
            if (QWidget *editor = editorOf())
                QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
            event->accept();
            return;
        }
    }
    // Ctrl+V on a cell pastes into it, as typing into it would.
    if (event->matches(QKeySequence::Paste) && editable && edit(cur, EditKeyPressed, nullptr)) {
        QWidget *editor = editorOf();
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (auto *box = qobject_cast<QComboBox *>(editor))
            line = box->lineEdit();
        // A list of fixed entries takes no pasted text: it is open to choose from.
        if (line) {
            line->selectAll();
            line->paste();
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // A tick cell does its work at the click: a row half in sight is not scrolled
    // into view after it, which would put another row under the next click.
    const QModelIndex index = indexAt(event->position().toPoint());
    const DataGridColumn *column = index.isValid() ? columnForSection(index.column()) : nullptr;
    const bool tick = column && column->isCheckBox();
    const bool scrolls = hasAutoScroll();
    if (tick)
        setAutoScroll(false);
    QTableView::mousePressEvent(event);
    if (tick)
        setAutoScroll(scrolls);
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
    const bool moveOn = (hint == QAbstractItemDelegate::SubmitModelCache && m_enterMoves)
        || hint == QAbstractItemDelegate::EditNextItem;
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    const bool hadFocus = editorHasFocus(editor);
    QTableView::closeEditor(editor, moveOn || enter ? QAbstractItemDelegate::NoHint : hint);
    if (moveOn)
        moveToNextCell();
    keepFocusAfterEditor(hadFocus);
}

bool DataGrid::editorHasFocus(const QWidget *editor) const
{
    // The window's focus widget, not the application's: while a message about
    // the typed value is up, the window still remembers the editor.
    const QWidget *fw = window()->focusWidget();
    return editor && fw && (fw == editor || editor->isAncestorOf(fw));
}

void DataGrid::keepFocusAfterEditor(bool editorHadFocus)
{
    if (editorHadFocus && window()->focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
}

void DataGrid::dropEditorsInRows(int first, int last)
{
    // Editors are the shown children of the viewports, and only ever on the current row.
    const int row = currentIndex().row();
    if (row < first || row > last)
        return;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(this), static_cast<QAbstractItemView *>(m_frozen)}) {
        for (QWidget *w : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            if (auto *delegate = qobject_cast<DataGridDelegate *>(view->itemDelegate()))
                delegate->discardText(w);
            // Closing gives the focus back to the grid (closeEditor).
            emit view->itemDelegate()->closeEditor(w, QAbstractItemDelegate::RevertModelCache);
        }
    }
}

void DataGrid::focusMoved(QWidget *from, QWidget *to)
{
    if (!m_cancelOnExit || !from || !to || !m_dataSet || !m_dataSet->isActive())
        return;
    auto inGrid = [this](const QWidget *w) {
        for (; w; w = w->parentWidget()) {
            if (w == this)
                return true;
        }
        return false;
    };
    // Only leaving for another control of the same form counts: a message box
    // or another window taking the focus is no exit, nor is the grid's page
    // giving way to a detail page (the new row is to be typed there).
    if (!inGrid(from) || inGrid(to) || CommandGate::formOf(to) != CommandGate::formOf(this) || !isVisible())
        return;
    // Nor is the frame of an MDI child taking it on a click on the child's tool
    // bar, nor a date cell holding no date: it is refused and its row stays.
    if (to == CommandGate::formOf(this) || cellHoldsNoDate(from))
        return;
    if (m_dataSet->state() == DataSet::Insert && !m_dataSet->modified())
        UiError::guard([&] { m_dataSet->cancel(); });
}

namespace {

// The cell editor `w` is or is part of, with its grid's delegate.
std::pair<DataGridDelegate *, QWidget *> cellEditorOf(QWidget *w)
{
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (view && view->viewport() == viewport) {
            if (auto *delegate = qobject_cast<DataGridDelegate *>(view->itemDelegate()))
                return {delegate, w};
            break;
        }
    }
    return {nullptr, nullptr};
}

} // namespace

bool DataGrid::cellHoldsNoDate(QWidget *editor)
{
    const auto [delegate, cell] = cellEditorOf(editor);
    return delegate && delegate->holdsNoDate(cell);
}

void DataGrid::refuseCellText(QWidget *editor)
{
    if (const auto [delegate, cell] = cellEditorOf(editor); delegate)
        delegate->refuseText(cell);
}

void DataGrid::commitCellEditor(QWidget *editor)
{
    if (const auto [delegate, cell] = cellEditorOf(editor); delegate)
        emit delegate->commitData(cell);
}

void DataGrid::deleteWithConfirmation(const std::function<void()> &closeEditor)
{
    if (!m_ctrlDelete || !m_deleteAllowed || m_readOnly || !m_dataSet || !m_dataSet->isActive()
        || !m_dataSet->canModify() || m_dataSet->isEmpty())
        return;
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes()) {
        if (!rows.contains(i.row()))
            rows.append(i.row());
    }
    const bool several = rows.size() > 1;
    const QString question = several ? QStringLiteral("删除所有选中的记录吗？") : QStringLiteral("删除记录吗？");
    if (!Dialogs::confirm(question, Dialogs::defaultCaption(), this)) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (closeEditor)
        closeEditor();
    UiError::guard([&] {
        if (!several) {
            m_dataSet->deleteRecord();
            return;
        }
        // Rows move up as records go: find each by its bookmark.
        if (m_dataSet->state() == DataSet::Edit || m_dataSet->state() == DataSet::Insert)
            m_dataSet->post();
        QList<DataSet::Bookmark> marks;
        for (int row : std::as_const(rows)) {
            m_dataSet->setRecNo(row + 1);
            marks.append(m_dataSet->bookmark());
        }
        for (DataSet::Bookmark mark : std::as_const(marks)) {
            if (m_dataSet->bookmarkValid(mark)) {
                m_dataSet->gotoBookmark(mark);
                m_dataSet->deleteRecord();
            }
        }
    });
    clearSelection();
    setFocus(Qt::OtherFocusReason);
    emit recordsDeleted();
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
    // The row comes into view; the columns stay where the user left them, so
    // a new query does not push the first column half out of sight.
    const int x = horizontalScrollBar()->value();
    selectionModel()->setCurrentIndex(m_model->index(row, section),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    horizontalScrollBar()->setValue(x);
    m_syncingCurrent = false;
}
