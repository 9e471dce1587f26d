#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QVariant>
#include <functional>

class QTableView;

// Read-only view of sheet rows as SheetFile gives them: row 0 are the titles.
class SheetPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(const QList<QVariantList> &rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QVariantList> m_rows;
    int m_columns = 0;
};

// Columns wider than 18 characters are shown 18 wide.
void limitColumnWidths(QTableView *view);

// A file dialog of the imports; tests replace it.
using ChooseFile = std::function<QString(const QString &caption, const QString &filter)>;
QString chooseFileWithDialog(QWidget *parent, const QString &caption, const QString &filter);
ChooseFile fileDialogOf(QWidget *parent);

// The read-only preview grid "DBGridEh1" over a new model, and the tab set
// "TabSet1" under it, as both import dialogs show them.
QTableView *previewGrid(QWidget *parent, SheetPreviewModel *&model);
class QTabBar;
QTabBar *previewTabs(QWidget *parent);
