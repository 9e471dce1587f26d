/*
 * A read-only table model presents sheet rows with row 0 as the column titles and the remaining
 * rows as data, shortening long cell texts for display only. Helpers build the preview grid with
 * its model and the bottom tab bar the import dialogs share, cap column widths, and open a file
 * dialog through a replaceable function.
 */
#include "orders/imports/forms/SheetPreview.h"
#include "orders/imports/OrderLineSink.h"
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>

namespace {

// A cell's text is laid out whole to size its column and again at each paint,
// and a column shows 18 characters: a long text (an address of millions of
// characters) is shown by its start, and the rows keep it whole.
QString shown(const QVariant &cell)
{
    // For example, a 300-character address shows its first 256 characters followed by "…".
    constexpr qsizetype Shown = 256;
    const QString text = ImportValues::text(cell);
    return text.size() <= Shown ? text : text.left(Shown) + QStringLiteral("…");
}

} // namespace

void SheetPreviewModel::setRows(const QList<QVariantList> &rows)
{
    beginResetModel();
    m_rows = rows;
    // The column count is that of the longest row, so shorter rows get blank cells in data.
    m_columns = 0;
    for (const QVariantList &r : m_rows)
        m_columns = qMax(m_columns, int(r.size()));
    endResetModel();
}

int SheetPreviewModel::rowCount(const QModelIndex &parent) const
{
    // The title row is not counted: 3 rows give 2 data rows, and no rows give 0 rather than -1.
    return parent.isValid() || m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
}

int SheetPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetPreviewModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // The +1 skips the title row.
    const QVariantList &row = m_rows.at(index.row() + 1);
    return index.column() < row.size() ? shown(row.at(index.column())) : QString();
}

QVariant SheetPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    // value(0) gives an empty list when there are no rows, so every title is then empty.
    const QVariantList titles = m_rows.value(0);
    return section < titles.size() ? shown(titles.at(section)) : QString();
}

void limitColumnWidths(QTableView *view)
{
    // The cap is the width of 18 zeros in the view's own font.
    const int limit = view->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18;
    // Columns are fitted first and then capped, so narrow columns keep their fitted width.
    view->resizeColumnsToContents();
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->columnWidth(c) > limit)
            view->setColumnWidth(c, limit);
}

QString chooseFileWithDialog(QWidget *parent, const QString &caption, const QString &filter)
{
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = filter.split(QStringLiteral(";;"));
    // Only the "从Excel中导入" dialog opens on its second filter; every other dialog opens on the
    // first.
    if (filters.size() > 1 && caption == QStringLiteral("从Excel中导入"))
        dlg.selectNameFilter(filters.at(1));
    // An empty string stands for a cancelled dialog.
    return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
}

ChooseFile fileDialogOf(QWidget *parent)
{
    // The function holds the raw parent pointer, so it must not be called after that widget is
    // gone.
    return [parent](const QString &caption, const QString &filter) { return chooseFileWithDialog(parent, caption, filter); };
}

QTableView *previewGrid(QWidget *parent, SheetPreviewModel *&model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model belongs to the parent, not to the grid; the caller receives it through the
    // reference.
    model = new SheetPreviewModel(parent);
    grid->setModel(model);
    return grid;
}

QTabBar *previewTabs(QWidget *parent)
{
    auto *tabs = new QTabBar(parent);
    tabs->setObjectName(QStringLiteral("TabSet1"));
    tabs->setShape(QTabBar::RoundedSouth);
    return tabs;
}
