// DataGrid: frozen columns and the footer row, and the geometry that makes room for them.
#include "platform/widgets/DataGrid.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/DataGridParts.h"
#include <QScrollBar>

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
        m_syncingFrozen = true;
        for (int v = 0; v < m_header->count(); ++v) {
            const int s = m_header->logicalIndex(v);
            fh->moveSection(fh->visualIndex(s), v);
            const bool frozen = m_frozenSections.contains(s);
            if (frozen)
                fh->resizeSection(s, m_header->sectionSize(s));
            fh->setSectionHidden(s, !frozen);
        }
        m_syncingFrozen = false;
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
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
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
            int n = 0;
            const double sum = m_dataSet->sumOf(f->index(), &n);
            const bool avg = c->footer() == DataGridColumn::FooterAvg;
            const double value = avg ? (n ? sum / n : 0) : sum;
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
