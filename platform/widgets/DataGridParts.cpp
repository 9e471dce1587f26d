/*
 * Draws and edits the parts of a DataGrid: a title header with wrapped titles, sort markers and a
 * strip for filter editors, a record indicator, a view for frozen columns, a footer of totals, and
 * the cell delegate. Each part keeps a pointer to its grid and asks it for columns, sort keys,
 * dataset state and footer values rather than keeping copies. The delegate builds a line edit or
 * combo box per column and writes text to the model only when it differs from what the editor was
 * given. Its event filter keeps a date cell whose text is no date from being left by key or focus.
 */
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/CommandGate.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/TextLimit.h"
#include "platform/widgets/UiError.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

// ---- DataGridHeader ---------------------------------------------------------

DataGridHeader::DataGridHeader(DataGrid *grid, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // With a custom policy, right clicks emit customContextMenuRequested instead of showing a
    // default menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void DataGridHeader::setFilterHeight(int height)
{
    // An unchanged height returns early. Otherwise updateGeometry makes the layout read the new
    // sizeHint, and the strip is repainted.
    if (m_filterHeight == height)
        return;
    m_filterHeight = height;
    updateGeometry();
    viewport()->update();
}

QSize DataGridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The height is the titles' part plus the filter strip, so the filter editors fit inside the
    // header under the titles.
    s.setHeight(titleHeight() + m_filterHeight);
    return s;
}

void DataGridHeader::mousePressEvent(QMouseEvent *event)
{
    // The modifiers are kept for pressModifiers(), because the sectionClicked signal that follows
    // carries only the section.
    m_pressModifiers = event->modifiers();
    QHeaderView::mousePressEvent(event);
}

QString DataGridHeader::titleOf(int logicalIndex) const
{
    const DataGridColumn *column = m_grid->columnForSection(logicalIndex);
    // Sections without a grid column fall back to the model's header text.
    return column ? column->title() : model()->headerData(logicalIndex, Qt::Horizontal).toString();
}

QRect DataGridHeader::labelRect(const QRect &titleRect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = titleRect;
    opt.section = logicalIndex;
    opt.text = titleOf(logicalIndex);
    const DataGridColumn *column = m_grid->columnForSection(logicalIndex);
    // Any sort marker reserves the indicator's room, so this label width matches what paintSection
    // leaves for the text; the direction does not change the width.
    if (column && column->sortMarker() != DataGridColumn::NotSorted)
        opt.sortIndicator = QStyleOptionHeader::SortUp;
    return style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
}

int DataGridHeader::titleHeight() const
{
    // This is one line's height. With multi-line titles off, no grid or no model, it is the whole
    // result.
    const int oneLine = QHeaderView::sizeHint().height();
    if (!m_grid || !m_grid->multiLineTitles() || !model())
        return oneLine;
    const QFontMetrics fm = fontMetrics();
    const int flags = int(Qt::AlignCenter | Qt::TextWordWrap);
    int extra = 0;
    for (int s = 0; s < count(); ++s) {
        if (isSectionHidden(s) || sectionSize(s) <= 0)
            continue;
        const QString title = titleOf(s);
        const QRect label = labelRect(QRect(0, 0, sectionSize(s), oneLine), s);
        // The extra height is how much taller a title is when wrapped to its label width than on
        // one line, and the tallest over all shown sections counts. For example, with 16 px lines,
        // a title wrapping to three lines adds 32.
        const int wrapped = fm.boundingRect(QRect(0, 0, qMax(1, label.width()), 100000), flags, title).height();
        const int single = fm.boundingRect(QRect(0, 0, 100000, 100000), flags, title).height();
        extra = qMax(extra, wrapped - single);
    }
    return oneLine + extra;
}

void DataGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!m_grid)
        return;
    // The filter strip is the bottom m_filterHeight pixels of each section; the title goes above
    // it.
    const QRect titleRect = rect.adjusted(0, 0, 0, -m_filterHeight);
    const DataGridColumn *column = m_grid->columnForSection(logicalIndex);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = titleRect;
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::Middle;
    opt.textAlignment = Qt::AlignCenter;
    // A wrapped title is drawn here; the style draws one line only.
    const bool wrap = m_grid->multiLineTitles();
    opt.text = wrap ? QString() : titleOf(logicalIndex);
    // The marker points up for ascending order and down for descending.
    if (column && column->sortMarker() != DataGridColumn::NotSorted) {
        opt.sortIndicator = column->sortMarker() == DataGridColumn::Ascending ? QStyleOptionHeader::SortUp
                                                                               : QStyleOptionHeader::SortDown;
    }
    // The style leaves an empty clip region behind when there was none; keep it
    // from swallowing what is drawn after the title.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
    if (wrap) {
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        // The text is drawn into the same label rect titleHeight measured with, so it fits the
        // height reserved for it.
        painter->drawText(labelRect(titleRect, logicalIndex), int(Qt::AlignCenter | Qt::TextWordWrap), titleOf(logicalIndex));
        painter->restore();
    }

    // With several sort keys each marked title shows its place among them.
    const QList<int> keys = m_grid->sortColumns();
    if (column && keys.size() > 1) {
        // The place is the column's index among the grid's sort keys, shown counting from 1. A
        // single key shows no number, and an unsorted column shows none either.
        const int place = keys.indexOf(column->index());
        if (place >= 0) {
            QFont f = font();
            // The font is scaled to three quarters: by points when it has a point size, otherwise
            // by pixels with a floor of 6.
            if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * 0.75);
            else
                f.setPixelSize(qMax(6, f.pixelSize() * 3 / 4));
            painter->setFont(f);
            painter->setPen(palette().color(QPalette::ButtonText));
            painter->drawText(titleRect.adjusted(3, 1, -3, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(place + 1));
        }
    }
    // The strip under the titles is cleared to the base colour for the filter editors.
    if (m_filterHeight > 0)
        painter->fillRect(QRect(rect.left(), titleRect.bottom() + 1, rect.width(), m_filterHeight), palette().base());
}

// ---- DataGridIndicator ------------------------------------------------------

DataGridIndicator::DataGridIndicator(DataGrid *grid)
    : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    // Rows keep a fixed height and cannot be resized from the indicator.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize DataGridIndicator::sizeHint() const
{
    // The width is three quarters of a line height plus 4 px, enough for the arrow or one
    // character.
    return QSize(fontMetrics().height() * 3 / 4 + 4, QHeaderView::sizeHint().height());
}

void DataGridIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::Middle;
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();

    const QModelIndex current = m_grid->currentIndex();
    // Only the current row's section gets a mark; the others show the plain header face.
    if (!current.isValid() || current.row() != logicalIndex)
        return;
    const DataSet *ds = m_grid->dataSet();
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setRenderHint(QPainter::Antialiasing);
    if (ds && (ds->state() == DataSet::Insert || ds->state() == DataSet::Edit)) {
        painter->drawText(rect, Qt::AlignCenter, ds->state() == DataSet::Insert ? QStringLiteral("*") : QStringLiteral("I"));
        return;
    }
    // h is half the shorter side. For example, a 16 by 20 section gives h 8, which makes an 8 px
    // tall triangle pointing right from the centre.
    const int h = qMin(rect.height(), rect.width()) / 2;
    const QPointF c = QRectF(rect).center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - h / 3.0, c.y() - h / 2.0);
    arrow.lineTo(c.x() + h / 2.0, c.y());
    arrow.lineTo(c.x() - h / 3.0, c.y() + h / 2.0);
    arrow.closeSubpath();
    painter->fillPath(arrow, palette().color(QPalette::ButtonText));
}

// ---- DataGridFrozenView -----------------------------------------------------

DataGridFrozenView::DataGridFrozenView(DataGrid *grid)
    : QTableView(grid), m_grid(grid)
{
    // Its own DataGridHeader makes the frozen titles, sort markers and filter strip look as they
    // do in the grid.
    setHorizontalHeader(new DataGridHeader(grid, this));
    // The frozen view needs no indicator of its own; the grid's indicator lies to its left.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameStyle(QFrame::NoFrame);
    // The frozen view has no bars: placeFrozen copies the vertical scroll from the grid, and the
    // frozen columns never scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus is passed to the grid, so keys keep going to the grid.
    setFocusProxy(grid);
    setItemDelegate(new DataGridDelegate(grid, this));
    setWordWrap(false);
    // The view stays hidden until placeFrozen finds frozen sections.
    hide();
}

DataGridHeader *DataGridFrozenView::header() const
{
    // The cast holds because the constructor installs a DataGridHeader.
    return static_cast<DataGridHeader *>(horizontalHeader());
}

void DataGridFrozenView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter (SubmitModelCache) moves on only when the grid is set so, while EditNextItem always
    // moves on. Both reach QTableView as NoHint so it does not move by itself, and the grid moves
    // instead.
    const bool moveOn = (hint == QAbstractItemDelegate::SubmitModelCache && m_grid->enterMovesToNextCell())
        || hint == QAbstractItemDelegate::EditNextItem;
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    // This is read before closing, since closing the editor takes its focus.
    const bool hadFocus = m_grid->editorHasFocus(editor);
    QTableView::closeEditor(editor, moveOn || enter ? QAbstractItemDelegate::NoHint : hint);
    if (moveOn)
        m_grid->moveToNextCell();
    m_grid->keepFocusAfterEditor(hadFocus);
}

// ---- DataGridFooter ---------------------------------------------------------

DataGridFooter::DataGridFooter(DataGrid *grid)
    : QWidget(grid), m_grid(grid)
{
    setAutoFillBackground(false);
}

int DataGridFooter::rowHeight() const
{
    // The height is one text line plus 8 px; updateGeometries also uses it as the viewport's
    // bottom margin.
    return fontMetrics().height() + 8;
}

void DataGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QColor line = palette().color(QPalette::Mid);
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);

    // ox turns header viewport positions into footer coordinates. For example, a viewport left of
    // 30 and a footer x of 2 give an ox of 28.
    const int ox = m_grid->viewport()->geometry().left() - x();   // viewport x in footer coordinates
    const int frozenRight = ox + m_grid->frozenWidth();
    const QHeaderView *main = m_grid->horizontalHeader();
    const QHeaderView *frozen = m_grid->m_frozen->horizontalHeader();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        const DataGridColumn &c = m_grid->column(i);
        const int s = c.section();
        if (main->isSectionHidden(s))
            continue;
        const bool isFrozen = m_grid->isSectionFrozen(s);
        // Frozen columns take their place from the frozen header, which does not scroll sideways;
        // the others take it from the main header, which does.
        const int cx = ox + (isFrozen ? frozen->sectionViewportPosition(s) : main->sectionViewportPosition(s));
        const QRect r(cx, 1, main->sectionSize(s), height() - 1);
        p.save();
        // Scrolled columns are clipped to the right of the frozen ones so they never draw beneath
        // them.
        if (!isFrozen)
            p.setClipRect(QRect(frozenRight, 0, width() - frozenRight, height()));
        if (c.footerColor().isValid())
            p.fillRect(r.adjusted(0, 0, -1, 0), c.footerColor());
        p.setPen(palette().color(QPalette::WindowText));
        const Qt::Alignment h = c.alignment() & Qt::AlignHorizontal_Mask;
        // The text is inset 3 px on the left and 4 on the right, uses the column's horizontal
        // alignment, and is centred vertically.
        p.drawText(r.adjusted(3, 0, -4, 0), int(h | Qt::AlignVCenter), m_grid->footerValue(i));
        p.setPen(line);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.restore();
    }
}

// ---- DataGridDelegate -------------------------------------------------------

DataGridDelegate::DataGridDelegate(DataGrid *grid, QObject *parent)
    : QStyledItemDelegate(parent), m_grid(grid)
{
    // This runs before any editor exists, because the focus-out check in eventFilter asks
    // CommandGate.
    CommandGate::install();
}

namespace {

// createEditor sets this property on each editor it builds, and discardText clears it.
const char *const DateCell = "qn_dateCell";

QString editorText(const QWidget *editor)
{
    // A combo box's text is read first; editors of other kinds give empty text.
    if (const auto *box = qobject_cast<const QComboBox *>(editor))
        return box->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(editor))
        return edit->text();
    return {};
}

// A date cell reads its text as every date box does.
bool isDateCell(const Field *f)
{
    // A field with onSetText is left out, so its text is not checked as a date.
    return f && (f->type() == Field::DateTime || f->type() == Field::Date) && !f->onSetText;
}

} // namespace

bool DataGridDelegate::holdsNoDate(const QWidget *editor) const
{
    const QString text = editorText(editor);
    // Only a marked editor whose text is not blank and cannot be read as a date counts, so
    // clearing the cell is allowed.
    return editor && editor->property(DateCell).toBool() && !text.trimmed().isEmpty() && !DateEntry::read(text).isValid();
}

void DataGridDelegate::refuseText(QWidget *editor)
{
    // The flag stops re-entry: the refusal message may take the focus, and the focus-out check
    // skips while the flag is set.
    if (m_refusing)
        return;
    m_refusing = true;
    DateEntry::refuse(editorText(editor), editor);
    m_refusing = false;
    // The focus returns to the cell with all its text selected, ready to be typed over.
    editor->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->selectAll();
    else if (auto *box = qobject_cast<QComboBox *>(editor); box && box->lineEdit())
        box->lineEdit()->selectAll();
}

void DataGridDelegate::discardText(QWidget *editor)
{
    // With the mark cleared, holdsNoDate is false for this editor, so neither the key check nor
    // the focus check refuses it again.
    editor->setProperty(DateCell, false);
}

void DataGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const DataGridColumn *column = m_grid->columnForSection(index.column());
    if (!column)
        return;
    option->displayAlignment = column->alignment();
    if (column->isCheckBox()) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        // A check box cell draws its indicator from the EditRole value, with no text, centred.
        option->checkState = index.data(Qt::EditRole).toBool() ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
        option->displayAlignment = Qt::AlignCenter;
    } else if (column->hasOwnDisplayFormat()) {
        if (const Field *f = column->field()) {
            // The value is first converted to the field's stored type and then formatted with the
            // column's own format.
            const QVariant stored = FieldValue::tryStore(f->type(), index.data(Qt::EditRole));
            option->text = FieldValue::display(f->type(), stored, column->displayFormat());
        }
    }
    if (column->color().isValid())
        option->backgroundBrush = column->color();
    // The text colour comes from the row's update status when the grid has a colour for that
    // status.
    const QColor statusColor = m_grid->statusColor(DataSet::UpdateStatus(index.data(DataSetModel::UpdateStatusRole).toInt()));
    if (statusColor.isValid())
        option->palette.setColor(QPalette::Text, statusColor);
    // The grid's cellParams callback, when set, has the last word on the option.
    if (m_grid->cellParams)
        m_grid->cellParams(index.row(), *column, *option);
}

QWidget *DataGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const DataGridColumn *column = m_grid->columnForSection(index.column());
    // There is no editor for check boxes (editorEvent toggles them), sections without a column, or
    // columns that cannot be edited.
    if (!column || column->isCheckBox() || !m_grid->isColumnEditable(*column))
        return nullptr;
    const Field *lookup = column->field() && column->field()->kind() == Field::Lookup ? column->field() : nullptr;
    if (lookup || !column->pickList().isEmpty()) {
        auto *box = new QComboBox(parent);
        box->setFrame(false);
        if (lookup) {
            // Each item is the result field's display text for one record of the lookup dataset. A
            // closed dataset or a missing result field leaves the list empty, and the box is not
            // editable.
            const DataSet &list = *lookup->lookupDataSet;
            const Field *result = list.isActive() ? list.findField(lookup->lookupResultField) : nullptr;
            for (int r = 0; result && r < list.recordCount(); ++r)
                box->addItem(list.displayTextAt(r, result->index()));
        } else {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->addItems(column->pickList());
            if (column->field())
                FieldTextLimit::install(box, column->field()->dataSet(), column->field()->fieldName());
        }
        // A choice from the list is the value at once, as if typed and left.
        auto *self = const_cast<DataGridDelegate *>(this);
        // self needs const_cast because createEditor is const and commitData is a signal of the
        // delegate.
        connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
        box->setProperty(DateCell, isDateCell(column->field()));
        return box;
    }
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (const Field *f = column->field())
        FieldTextLimit::install(edit, f->dataSet(), f->fieldName());
    edit->setProperty(DateCell, isDateCell(column->field()));
    return edit;
}

void DataGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = fieldEditText(index.data(Qt::EditRole));
    // A fixed list selects the item matching the display text, and no match gives index -1, so
    // nothing is selected. An editable box gets the edit text.
    if (auto *box = qobject_cast<QComboBox *>(editor); box && !box->isEditable())
        box->setCurrentIndex(box->findText(index.data(Qt::DisplayRole).toString()));
    else if (box)
        box->setEditText(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(text);
}

void DataGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *box = qobject_cast<QComboBox *>(editor))
        text = box->currentText();
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        text = edit->text();
    else
        return;
    // Leaving a cell without changing it must not start an edit of the record.
    const auto *box = qobject_cast<QComboBox *>(editor);
    // The comparison is with what setEditorData put in the editor: the display text for a fixed
    // list, the edit text otherwise.
    const QString shown = box && !box->isEditable() ? index.data(Qt::DisplayRole).toString()
                                                   : fieldEditText(index.data(Qt::EditRole));
    const DataGridColumn *column = m_grid->columnForSection(index.column());
    const Field *f = column ? column->field() : nullptr;
    // Nor does an older value longer than its column, which the editor showed cut.
    if (text == shown || (f && text == f->fitText(shown)))
        return;
    // A date cell holding no date is refused and the model is left unchanged.
    if (holdsNoDate(editor)) {
        DateEntry::refuse(text, editor);
        return;
    }
    UiError::guard([&] { model->setData(index, text, Qt::EditRole); });
}

bool DataGridDelegate::eventFilter(QObject *editor, QEvent *event)
{
    // A date cell holding text that is no date is not left: the text and the
    // focus stay, as in a date box.
    if (auto *w = qobject_cast<QWidget *>(editor); w && holdsNoDate(w)) {
        // Every listed key would leave the cell, so each is swallowed after the refusal.
        if (event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                refuseText(w);
                return true;
            default: break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The message, a pop-up or another window taking the focus is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_refusing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, w, [this, w] {
                    if (!w->hasFocus() && CommandGate::focusMovedWithin(w) && w->isVisible() && holdsNoDate(w))
                        refuseText(w);
                });
            // The focus-out itself passes on; the delayed refusal brings the focus back.
            return false;
        }
    }
    // Ctrl+Del in a cell deletes the record, as on the grid itself.
    if (event->type() == QEvent::KeyPress && m_grid->ctrlDeleteEnabled() && m_grid->deleteAllowed()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            auto *w = qobject_cast<QWidget *>(editor);
            // The callback closes the editor with RevertModelCache, dropping its text.
            m_grid->deleteWithConfirmation([this, w] { emit closeEditor(w, RevertModelCache); });
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

bool DataGridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const DataGridColumn *column = m_grid->columnForSection(index.column());
    // Other columns keep the default handling; check boxes are toggled here without an editor.
    if (!column || !column->isCheckBox())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!m_grid->isColumnEditable(*column))
        return false;
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A toggle happens only on a left-button release inside the cell.
        toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick: return true;   // the release before it toggled already
    case QEvent::KeyPress: toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space; break;
    default: break;
    }
    if (!toggle)
        return false;
    // The cell is set to the opposite of its current EditRole value.
    const bool checked = index.data(Qt::EditRole).toBool();
    UiError::guard([&] { model->setData(index, !checked, Qt::EditRole); });
    return true;
}
