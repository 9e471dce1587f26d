// DataGrid: frozen columns and the footer row, and the geometry that makes room for them.
#include "platform/widgets/DataGrid.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/DataGridParts.h"
#include <QAbstractButton>
#include <QScrollBar>

// ---- frozen columns ------------------------------------------------------------

void DataGrid::setFrozenCount(int count)
{
    // A count of zero, a negative count, or one that would cover every shown column turns freezing
    // off. For example, with 5 shown columns, 2 freezes two columns and 5 freezes none.
    m_frozenCount = count > 0 && count < shownColumnCount() ? count : 0;
    syncFrozen();
}

bool DataGrid::isSectionFrozen(int section) const
{
    return m_frozenSections.contains(section);
}

// This is the sum of the main header's widths of the frozen sections. syncFrozen copies these same
// widths into the frozen header, so the two agree.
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
        // The frozen sections are the first m_frozenCount sections in visual order that have a
        // grid column and are not hidden. Sections without a column, and hidden ones, are passed
        // over and do not use up the count.
        int left = m_frozenCount;
        for (int v = 0; v < m_header->count() && left > 0; ++v) {
            const int s = m_header->logicalIndex(v);
            if (columnForSection(s) && !m_header->isSectionHidden(s)) {
                m_frozenSections.insert(s);
                --left;
            }
        }
        // This flag marks the moves, resizes and hides below as this method's own work.
        m_syncingFrozen = true;
        for (int v = 0; v < m_header->count(); ++v) {
            const int s = m_header->logicalIndex(v);
            // Each section is put at the same visual place as in the main header, so the frozen
            // view keeps the grid's column order. Only the frozen sections get their width copied;
            // all the others are hidden.
            fh->moveSection(fh->visualIndex(s), v);
            const bool frozen = m_frozenSections.contains(s);
            if (frozen)
                fh->resizeSection(s, m_header->sectionSize(s));
            fh->setSectionHidden(s, !frozen);
        }
        m_syncingFrozen = false;
    }
    // These calls run even when nothing is frozen, so unfreezing hides the frozen view, moves the
    // filter editors back and repaints the footer's clip.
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
    // The frozen view also covers the header strip: its top sits hh above the viewport, and its
    // own header has the same height, so the titles line up. With the main header hidden, hh is 0
    // and the frozen header is hidden too.
    const int hh = m_header->isHidden() ? 0 : m_header->height();
    m_frozen->horizontalHeader()->setFixedHeight(hh);
    // The frozen view uses the same row height so its rows stay level with the grid's.
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setVisible(hh > 0);
    m_frozen->setGeometry(vg.left(), vg.top() - hh, frozenWidth(), vg.height() + hh);
    m_frozen->show();
    m_frozen->raise();
    // Copying the grid's vertical scroll makes the frozen rows start at the same record.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// ---- footer ----------------------------------------------------------------------

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    invalidateFooter();
    // The footer's row comes out of the viewport's bottom margin, so the whole layout must be
    // redone.
    updateGeometries();
}

void DataGrid::invalidateFooter()
{
    // The totals are only marked stale here. They are recomputed on the next footerValue call, so
    // one recompute serves every column of a paint.
    m_footerDirty = true;
    m_footer->update();
}

QString DataGrid::footerValue(int column) const
{
    if (m_footerDirty)
        recomputeFooter();
    // value() gives an empty string for a column past the list.
    return m_footerValues.value(column);
}

void DataGrid::recomputeFooter() const
{
    m_footerDirty = false;
    m_footerValues.clear();
    const bool open = m_dataSet && m_dataSet->isActive();
    // A missing or closed dataset counts 0 rows and leaves sums and averages empty.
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
            int n = 0;
            // sumOf reports in n how many values it summed. The average divides by n, not by the
            // row count, and is 0 when n is 0. For example, a sum of 12 with n of 4 gives 3.
            const double sum = m_dataSet->sumOf(f->index(), &n);
            const bool avg = c->footer() == DataGridColumn::FooterAvg;
            const double value = avg ? (n ? sum / n : 0) : sum;
            // A column's display format wins. Otherwise an Integer or AutoInc sum is shown as a
            // whole number (truncated by qint64), and averages and all other types go through
            // numberText.
            const QString format = c->displayFormat();
            if (!format.isEmpty())
                text = FieldValue::formatNumber(value, format);
            else if (!avg && (f->type() == Field::Integer || f->type() == Field::AutoInc))
                text = QString::number(qint64(value));
            else
                text = FieldValue::numberText(value);
            break;
        }
        }
        // An entry is appended even when empty, so m_footerValues holds one entry per column, in
        // m_columns order.
        m_footerValues.append(text);
    }
}

void DataGrid::placeFooter()
{
    if (!m_footerVisible)
        return;
    const QRect vg = viewport()->geometry();
    // The footer sits just under the viewport, in the bottom margin updateGeometries reserved. It
    // runs from the frame's left edge, so it also spans the indicator column.
    m_footer->setGeometry(frameWidth(), vg.bottom() + 1, vg.right() + 1 - frameWidth(), m_footer->rowHeight());
    m_footer->raise();
}

// QTableView lays its headers and scroll bars out with no room under the rows,
// and the footer's room then moved the viewport again: the two set the bottom
// margin in turn, a scroll bar came and went with it, and each time posted the
// next layout, for good. The whole layout is here instead, footer included, so
// that a pass ends where the next one would: the margins are set once, and
// whether rows or columns fit is judged on the room they really have.
void DataGrid::updateGeometries()
{
    // The guard stops re-entry, since setViewportMargins and the scroll-bar changes below would
    // call back into this method.
    if (m_inGeometry || !m_footer)   // still being built
        return;
    m_inGeometry = true;
    QHeaderView *hh = horizontalHeader();
    QHeaderView *vh = verticalHeader();
    // Each header's size is its size hint clamped to its minimum and maximum; a hidden header
    // takes no room.
    const int left = vh->isHidden() ? 0 : qMin(qMax(vh->minimumWidth(), vh->sizeHint().width()), vh->maximumWidth());
    const int top = hh->isHidden() ? 0 : qMin(qMax(hh->minimumHeight(), hh->sizeHint().height()), hh->maximumHeight());
    const QMargins margins(left, top, 0, m_footerVisible ? m_footer->rowHeight() : 0);
    // The margins are set only when they change, because setting them moves the viewport and asks
    // for another layout.
    if (viewportMargins() != margins)
        setViewportMargins(margins);

    const QRect vg = viewport()->geometry();
    vh->setGeometry(vg.left() - left, vg.top(), left, vg.height());
    if (vh->isHidden())
        QMetaObject::invokeMethod(vh, "updateGeometries");
    hh->setGeometry(vg.left(), vg.top() - top, vg.width(), top);
    if (hh->isHidden())
        QMetaObject::invokeMethod(hh, "updateGeometries");
    for (QAbstractButton *corner : findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        // QTableView's corner button is a private class, so it is found by class name. It shows
        // only while both headers do.
        if (!corner->inherits("QTableCornerButton"))
            continue;
        corner->setHidden(hh->isHidden() || vh->isHidden());
        corner->setGeometry(vg.left() - left, vg.top() - top, left, top);
    }

    // All of it fits without scroll bars, or the room is what the bars leave.
    QSize room = viewport()->size();
    const QSize most = maximumViewportSize();
    if (most.width() >= hh->length() && most.height() >= vh->length())
        room = most;
    fitScrollBar(horizontalScrollBar(), hh, room.width(), horizontalScrollMode());
    fitScrollBar(verticalScrollBar(), vh, room.height(), verticalScrollMode());
    QScrollBar *vbar = verticalScrollBar();
    // In per-item mode, a bar at its maximum pins the last section to the bottom edge, so the last
    // row shows whole.
    if (verticalScrollMode() == ScrollPerPixel)
        vh->setOffset(vbar->value());
    else if (vbar->maximum() > 0 && vbar->value() == vbar->maximum())
        vh->setOffsetToLastSection();
    else
        vh->setOffsetToSectionPosition(vbar->value());
    m_inGeometry = false;
    // This goes straight to QAbstractItemView, skipping QTableView's version so the header layout
    // above is not redone. It runs after the guard is cleared, then the footer, frozen view and
    // filter editors follow the final viewport.
    QAbstractItemView::updateGeometries();
    placeFooter();
    placeFrozen();
    placeFilterEditors();
}

// The range of `bar` over the sections of `header` in `room` pixels, as
// QTableView sets it: by whole sections, or by pixels.
void DataGrid::fitScrollBar(QScrollBar *bar, QHeaderView *header, int room, ScrollMode mode)
{
    int inView = 0;
    // The loop counts the whole sections that fit in room, walking back from the last visual
    // section and skipping hidden ones. For example, rows of 30 px with room 100 give inView 3.
    for (int size = 0, v = header->count() - 1; v >= 0; --v) {
        const int s = header->logicalIndex(v);
        if (header->isSectionHidden(s))
            continue;
        size += header->sectionSize(s);
        if (size > room)
            break;
        ++inView;
    }
    // inView is at least one, so a section taller than room still pages by one.
    inView = qMax(inView, 1);
    if (mode == ScrollPerItem) {
        const int shown = header->count() - header->hiddenSectionCount();
        // For example, 20 shown rows with 3 in view give a range of 0 to 17 and a page step of 3.
        bar->setRange(0, shown - inView);
        bar->setPageStep(inView);
        bar->setSingleStep(1);
        // When everything fits, the header goes back to its start so no row stays scrolled out.
        if (inView >= shown)
            header->setOffset(0);
    } else {
        bar->setPageStep(room);
        bar->setRange(0, header->length() - room);
        // In pixel mode, the single step is about one section, and at least 2 px. For example,
        // room 300 with inView 9 gives a step of 30.
        bar->setSingleStep(qMax(room / (inView + 1), 2));
    }
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (!m_footer)
        return;
    // m_footer is null while the grid is still being built. After the base resize, the footer and
    // frozen view follow the new viewport.
    placeFooter();
    placeFrozen();
}
