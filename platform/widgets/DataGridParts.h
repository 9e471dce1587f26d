#pragma once
// The pieces a DataGrid is made of; only DataGrid uses them.
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class DataGrid;

// Column titles: the column's own title, sort markers of several columns, and
// room for the filter row's editors under the titles.
class DataGridHeader : public QHeaderView {
    Q_OBJECT
public:
    DataGridHeader(DataGrid *grid, QWidget *parent);
    void setFilterHeight(int height);
    int filterHeight() const { return m_filterHeight; }
    Qt::KeyboardModifiers pressModifiers() const { return m_pressModifiers; }
    QSize sizeHint() const override;
    int titleHeight() const;   // the titles' part, wrapped titles included
    void detach() { m_grid = nullptr; }   // the grid is going: ask it nothing more

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString titleOf(int logicalIndex) const;
    QRect labelRect(const QRect &titleRect, int logicalIndex) const;
    DataGrid *m_grid;
    int m_filterHeight = 0;
    Qt::KeyboardModifiers m_pressModifiers;
};

// The indicator column left of the rows: an arrow at the current record, "*"
// while it is being inserted, "I" while edited.
class DataGridIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit DataGridIndicator(DataGrid *grid);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    DataGrid *m_grid;
    bool m_refusing = false;
};

// The frozen columns: a second view over the same model laid on the left of the
// grid, sharing its selection and vertical scrolling, showing only those columns.
class DataGridFrozenView : public QTableView {
    Q_OBJECT
public:
    explicit DataGridFrozenView(DataGrid *grid);
    bool editIndex(const QModelIndex &index, EditTrigger trigger, QEvent *event) { return edit(index, trigger, event); }
    DataGridHeader *header() const;

protected:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    DataGrid *m_grid;
    bool m_refusing = false;
};

// The footer row under the rows: sums, counts, averages or fixed texts, in step
// with the columns' widths and horizontal scrolling.
class DataGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit DataGridFooter(DataGrid *grid);
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
    bool m_refusing = false;
};

// Cells: column colours, status colours, check boxes, the column's display
// format, and a text editor for every type: a drop-down of the pick list's
// items (other text may be typed) or of a lookup field's list (only its items).
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DataGridDelegate(DataGrid *grid, QObject *parent);
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Whether the editor of a date cell holds text that is no date.
    bool holdsNoDate(const QWidget *editor) const;
    // Tells the clerk; the text and the focus stay in the cell.
    void refuseText(QWidget *editor);
    // The editor's text goes with its row (cancelled): nothing is left to refuse.
    void discardText(QWidget *editor);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    DataGrid *m_grid;
    bool m_refusing = false;
};
