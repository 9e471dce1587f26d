/*
 * Each column keeps its own settings beside a field name, and the field itself is looked up by
 * that name in the grid's current dataset on each call. Title, alignment and display format use
 * the column's value once set, and otherwise the field's. Width and visibility are routed through
 * the grid, which owns the header. Most setters call changed() so the grid reacts; setReadOnly,
 * setPickList and setTag only store their value.
 */
#include "platform/widgets/DataGridColumn.h"
#include "platform/db/DataSet.h"
#include "platform/widgets/DataGrid.h"
#include <QHeaderView>

DataGridColumn::DataGridColumn(DataGrid *grid, const QString &fieldName, int section)
    : m_grid(grid), m_fieldName(fieldName), m_section(section)
{
    // The check box default is decided once, from the field present at construction; with no
    // dataset or field yet it stays off.
    if (const Field *f = field())
        m_checkBox = f->type() == Field::Boolean;
}

Field *DataGridColumn::field() const
{
    // Null both when the grid has no dataset and when the dataset lacks the field.
    return m_grid->dataSet() ? m_grid->dataSet()->findField(m_fieldName) : nullptr;
}

int DataGridColumn::index() const
{
    // Found by name in the grid, so it follows moves and rebuilds rather than being stored.
    return m_grid->columnIndex(m_fieldName);
}

void DataGridColumn::changed()
{
    m_grid->columnSettingsChanged();
}

QString DataGridColumn::title() const
{
    if (m_titleSet)
        return m_title;
    const Field *f = field();
    // An empty display label counts as none and falls back to the field name; a title set here
    // wins even when empty.
    return f && !f->displayLabel.isEmpty() ? f->displayLabel : m_fieldName;
}

DataGridColumn &DataGridColumn::setTitle(const QString &title)
{
    m_title = title;
    m_titleSet = true;
    changed();
    return *this;
}

int DataGridColumn::width() const
{
    // The header reports 0 for a hidden section, so the width kept in m_width is returned instead.
    return isVisible() ? m_grid->horizontalHeader()->sectionSize(m_section) : m_width;
}

DataGridColumn &DataGridColumn::setWidth(int width)
{
    m_grid->resizeColumn(*this, width);
    return *this;
}

bool DataGridColumn::isVisible() const
{
    return !m_grid->isColumnHidden(m_section);
}

DataGridColumn &DataGridColumn::setVisible(bool visible)
{
    // The grid applies the change to the header and its frozen and filter parts.
    m_grid->setColumnVisible(index(), visible);
    return *this;
}

Qt::Alignment DataGridColumn::alignment() const
{
    if (m_alignmentSet)
        return m_alignment;
    const Field *f = field();
    return f ? f->alignment : Qt::AlignLeft | Qt::AlignVCenter;
}

DataGridColumn &DataGridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_alignmentSet = true;
    changed();
    return *this;
}

QString DataGridColumn::displayFormat() const
{
    // An empty format means no format of the column's own, so setting "" returns to the field's
    // format.
    if (!m_displayFormat.isEmpty())
        return m_displayFormat;
    const Field *f = field();
    return f ? f->displayFormat : QString();
}

DataGridColumn &DataGridColumn::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    changed();
    return *this;
}

DataGridColumn &DataGridColumn::setColor(const QColor &color)
{
    m_color = color;
    changed();
    return *this;
}

DataGridColumn &DataGridColumn::setFooter(Footer kind, const QString &text)
{
    m_footer = kind;
    m_footerText = text;
    changed();
    return *this;
}

DataGridColumn &DataGridColumn::setFooterColor(const QColor &color)
{
    m_footerColor = color;
    changed();
    return *this;
}

bool DataGridColumn::isReadOnly() const
{
    if (m_readOnly)
        return true;
    const Field *f = field();
    // Calculated fields are never editable in the grid.
    return f && (f->readOnly || f->kind() == Field::Calculated);
}

DataGridColumn &DataGridColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    return *this;
}

DataGridColumn &DataGridColumn::setCheckBox(bool on)
{
    m_checkBox = on;
    changed();
    return *this;
}

DataGridColumn &DataGridColumn::setPickList(const QStringList &items)
{
    m_pickList = items;
    return *this;
}

DataGridColumn &DataGridColumn::setTag(int tag)
{
    m_tag = tag;
    return *this;
}
