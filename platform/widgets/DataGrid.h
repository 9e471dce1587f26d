#pragma once
#include "platform/db/DataSet.h"
#include "platform/widgets/DataGridColumn.h"
#include <QAbstractItemDelegate>
#include <QHash>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class DataSetModel;
class DataGridHeader;
class DataGridFooter;
class DataGridFrozenView;
class DataGridIndicator;
class QLineEdit;
class QMenu;
class QScrollBar;

// The list grid of every list window: one column per visible field of a dataset,
// titles that sort (Ctrl+click adds a sort key), a filter row under the titles,
// a footer row with sums, frozen columns on the left, a column menu on the titles,
// pending changes coloured, and Enter moving to the next cell.
//
// The grid's current row is the dataset's current record, both ways. Sorting and
// filtering go through the dataset, so navigation, printing and export see the
// same records in the same order as the screen.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    static const QColor MoneyGreen;      // RGB(192, 220, 192), money columns and their footers
    static const QColor ModifiedColor;   // RGB(198, 0, 198), text of rows with pending changes

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *dataModel() const { return m_model; }

    // Columns, in design order: one per field that is visible when the dataset
    // opens with a new set of fields (hide a column later with setVisible, not
    // through the field). Reopening with the same fields keeps the columns with
    // their settings, widths, order and visibility.
    int columnCount() const { return int(m_columns.size()); }
    DataGridColumn &column(int index) const;
    DataGridColumn &column(const QString &fieldName) const;   // throws std::out_of_range when missing
    DataGridColumn *findColumn(const QString &fieldName) const;
    int columnIndex(const QString &fieldName) const;          // -1 when missing

    // Run-time arrangement: positions count all columns, hidden ones included.
    QList<DataGridColumn *> visualColumns() const;   // left to right
    int visualPosition(int column) const;
    void moveColumn(int column, int toPosition);
    void setColumnVisible(int column, bool visible);
    int shownColumnCount() const;
    int currentColumn() const;                       // design index of the current cell's column, -1
    void setCurrentColumn(int column);

    // The arrangement as the layout file and the print column list read it.
    struct ColumnState {
        QString fieldName;
        int width = 0;
        bool visible = true;
    };
    QList<ColumnState> columnStates() const;   // in visual order
    // Applies states in the given order as positions 0, 1, ...; columns not named
    // keep their relative order after them. False when a field has no column
    // (the others are applied).
    bool applyColumnStates(const QList<ColumnState> &states);

    // Frozen columns: the first `count` shown columns stay put while the rest
    // scrolls. A count that is not smaller than the number of shown columns
    // freezes nothing.
    void setFrozenCount(int count);
    int frozenCount() const { return m_frozenCount; }

    // Footer row.
    void setFooterVisible(bool visible);
    bool footerVisible() const { return m_footerVisible; }
    QString footerValue(int column) const;   // the text the footer shows under a column

    // Title sorting. A title click does sortByColumn(column, ctrl held).
    void sortByColumn(int column, bool addKey);
    void clearSort();
    QList<int> sortColumns() const { return m_sortColumns; }   // in the order marked

    // Filter row: typed text narrows the records. Text fields match what contains
    // the text; number, date and Boolean fields match equal values. A leading
    // "=", "<>", ">", "<", ">=" or "<=" compares instead. Hiding the row clears
    // its filter: no hidden condition may keep records out of sight.
    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return m_filterRowVisible; }
    void setFilterText(int column, const QString &text);
    QString filterText(int column) const;
    void clearFilters();
    QLineEdit *filterEditor(int column) const;
    // A filter of the window's own that the filter row narrows further. Set it here
    // instead of on the dataset while the filter row may be used.
    void setBaseFilter(std::function<bool(const DataSet &)> predicate);

    // One checkable item per column in visual order, named "Pinor_" + position,
    // captioned with the title, the field name as tool tip; toggling shows or
    // hides the column and emits columnMenuToggled and columnsChanged.
    QList<QAction *> fillColumnMenu(QMenu *menu);

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Moving below the last row (Down, or Enter/Tab past the last cell) appends a
    // record when the grid and the dataset are editable and this is on.
    void setAppendAllowed(bool allowed) { m_appendAllowed = allowed; }
    bool appendAllowed() const { return m_appendAllowed; }
    void setMultiSelect(bool on);
    // Ctrl+Del deletes the current record, or the selected ones, after asking
    // (off by default). Only where deleting is allowed: a window without the
    // delete right says so with setDeleteAllowed(false).
    void setCtrlDeleteEnabled(bool on) { m_ctrlDelete = on; }
    bool ctrlDeleteEnabled() const { return m_ctrlDelete; }
    void setDeleteAllowed(bool allowed) { m_deleteAllowed = allowed; }
    bool deleteAllowed() const { return m_deleteAllowed; }
    // Leaving the grid for another control of its window drops a new record
    // nothing was typed into (off by default).
    void setCancelOnExit(bool on) { m_cancelOnExit = on; }
    bool cancelOnExit() const { return m_cancelOnExit; }
    // Titles too wide for their column wrap onto more lines, the title row
    // growing to the tallest; on by default.
    void setMultiLineTitles(bool on);
    bool multiLineTitles() const { return m_multiLineTitles; }
    // Enter (in a cell or its editor) goes on to the next cell like Tab; on by default.
    void setEnterMovesToNextCell(bool on) { m_enterMoves = on; }
    bool enterMovesToNextCell() const { return m_enterMoves; }

    // Text colour of rows by their pending update status; invalid = default.
    void setStatusColor(DataSet::UpdateStatus status, const QColor &color);
    QColor statusColor(DataSet::UpdateStatus status) const { return m_statusColors.value(status); }

    // Window hook to colour single cells (row, column), after the grid's own colours.
    std::function<void(int row, const DataGridColumn &column, QStyleOptionViewItem &option)> cellParams;

    // How a cell is drawn (colours, text, check state), for tests and printing.
    QStyleOptionViewItem cellOption(int row, int column) const;

    // Keeps a scrolled-to cell out from under the frozen columns.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Internal wiring of the grid's parts.
    DataGridColumn *columnForSection(int section) const;
    bool isSectionFrozen(int section) const;
    int frozenWidth() const;
    bool isColumnEditable(const DataGridColumn &column) const;
    void moveToNextCell();
    // Around closing a cell editor: whether the typing had the focus, and giving
    // it back to the grid's current cell (a refused value's message took it away).
    bool editorHasFocus(const QWidget *editor) const;
    void keepFocusAfterEditor(bool editorHadFocus);
    // The typing in a cell editor (`editor`: the widget typed in, or inside it),
    // for the command gate: whether it is text that is no date for a date cell;
    // refusing it (the message, the text and the focus kept in the cell); handing
    // it to its cell. A widget that is no cell editor of a grid holds nothing.
    static bool cellHoldsNoDate(QWidget *editor);
    static void refuseCellText(QWidget *editor);
    static void commitCellEditor(QWidget *editor);
    // Ctrl+Del, from the grid or from a cell editor; closeEditor drops the typing
    // once the user agreed.
    void deleteWithConfirmation(const std::function<void()> &closeEditor = {});

signals:
    // The user moved, resized, hid or showed columns (the layout code saves them).
    void columnsChanged();
    // Ctrl+Del deleted records (pending in a batch until it is written).
    void recordsDeleted();
    void columnMenuToggled(int column, bool shown);

protected:
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class DataGridColumn;
    friend class DataGridFooter;
    void rebuildColumns();
    void syncSortMarkers();
    void applySort();
    void applyFilter();
    void syncFrozen();
    void placeFrozen();
    void placeFilterEditors();
    void placeFooter();
    static void fitScrollBar(QScrollBar *bar, QHeaderView *header, int room, ScrollMode mode);
    void invalidateFooter();
    void recomputeFooter() const;
    void followDataSet(int row);
    void columnSettingsChanged();
    void sectionClicked(int section, Qt::KeyboardModifiers modifiers);
    void showHeaderMenu(const QPoint &pos);
    void resizeColumn(DataGridColumn &column, int width);
    bool canAppend() const;
    void focusMoved(QWidget *from, QWidget *to);
    void dropEditorsInRows(int first, int last);
    int firstShownSection() const;
    int nextShownSection(int section) const;
    int filterRowHeight() const;
    QStringList modelFieldNames() const;

    DataSet *m_dataSet = nullptr;
    DataSetModel *m_model = nullptr;
    DataGridHeader *m_header = nullptr;
    DataGridIndicator *m_indicator = nullptr;
    DataGridFrozenView *m_frozen = nullptr;
    DataGridFooter *m_footer = nullptr;
    std::vector<std::unique_ptr<DataGridColumn>> m_columns;
    QStringList m_fieldNames;   // the model's columns the grid columns were built for
    QHash<int, int> m_columnBySection;
    QSet<int> m_frozenSections;
    QList<int> m_sortColumns;
    std::vector<QLineEdit *> m_filterEditors;
    std::function<bool(const DataSet &)> m_baseFilter;
    bool m_gridFilterActive = false;
    QHash<int, QColor> m_statusColors;
    int m_frozenCount = 0;
    bool m_footerVisible = false;
    bool m_filterRowVisible = false;
    bool m_readOnly = false;
    bool m_appendAllowed = true;
    bool m_enterMoves = true;
    bool m_ctrlDelete = false;
    bool m_deleteAllowed = true;
    bool m_cancelOnExit = false;
    bool m_multiLineTitles = true;
    bool m_syncingCurrent = false;
    bool m_sorting = false;
    bool m_syncingFrozen = false;
    int m_modelChanging = 0;      // inside a row insert/remove or reset of the model
    int m_lastSection = -1;       // column of the current cell, kept across model resets
    bool m_arranging = false;     // programmatic column changes: no columnsChanged
    bool m_inGeometry = false;
    mutable bool m_footerDirty = true;
    mutable QStringList m_footerValues;
};
