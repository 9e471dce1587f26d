#pragma once
#include "platform/db/MemTable.h"
#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// "报表设置": per waybill template whether it is offered, the printer offsets,
// the next waybill number and a remark.
class TfrmKDMove : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKDMove(const QStringList &templates, QWidget *parent = nullptr);
    ~TfrmKDMove() override;

    MemTable cdsKDList;
    DataGrid *DBGrid1;
    QLabel *Label1;

    void bbOKClick();
    void bbPresetClick();
    // The designer is another window's; the order form connects it.
    std::function<void(const QString &templateName)> designTemplate;
};

// "选用模板": the waybill template for an express company, remembered on request.
class TfrmKDList : public QDialog {
    Q_OBJECT
public:
    TfrmKDList(const QStringList &templates, const QString &company, QWidget *parent = nullptr);
    ~TfrmKDList() override;

    MemTable cdsKDList;
    QTabWidget *RzPageControl1;
    DataGrid *DBGrid1, *DBGrid2;
    QComboBox *RzComboBox1;
    QCheckBox *CheckBox1;
    QLabel *Label1;
    QPushButton *bbPrint;

    void filterByCompany();
    void choose();
    QString chosen() const { return m_chosen; }

private:
    void updatePrintButton();
    QString m_chosen;
};
