#pragma once
#include <QDialog>

class DataGrid;
class DataSet;
class QLineEdit;
class QPushButton;

// "查找资料...": picks one supplier from the rows of a lookup; the filter edit
// narrows them by mnemonic or name.
class TfrmFindProviders : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindProviders(QWidget *parent = nullptr);
    ~TfrmFindProviders() override;

    DataGrid *DBGrid1;
    QPushButton *btRefresh, *btSelect, *btClose;
    QLineEdit *Edit1;

    void setDataSet(DataSet *rows);
    void Edit1Change();
    void btRefreshClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataSet *m_rows = nullptr;
};
