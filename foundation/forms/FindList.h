#pragma once
#include "foundation/FindListSql.h"
#include <QDialog>

class DataGrid;
class DataSet;
class MemTable;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "组合查找": conditions on several fields joined by And or Or, built into the
// WHERE clause FindWhere that the caller runs against its table:
//
//   TfrmFindList dlg(this);
//   dlg.SetFieldList(nullptr, AdoItem);
//   dlg.exec();
//   if (!FindWhere.isEmpty()) ... "Select * From [Order] " + FindWhere ...
//
// FindWhere is empty unless the dialog was closed with Find.
class TfrmFindList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindList(QWidget *parent = nullptr);
    ~TfrmFindList() override;

    QComboBox *ComboBox1;          // field (display names)
    QComboBox *ComboBox2;          // operator
    QLineEdit *Edit1;              // value
    QDateEdit *DateTimePicker1;    // value of date fields
    QRadioButton *RadioButton1;    // "并且 (AND)"
    QRadioButton *RadioButton2;    // "或者 (OR)"
    QPushButton *btAdd, *btDel, *btClear, *btFind, *btCancel;
    MemTable *FieldCDS;            // searchable fields: ID, FieldName, FieldMiaoShu, FieldType
    MemTable *ClientDataSet1;      // conditions: BoolType, FieldsName, OsType, FieldsValue, SQL
    DataGrid *DBGrid1;

    // The searchable fields: the data fields of aQuery that are shown and not
    // tagged 1 or 8, then those of aDataSet (when given) not tagged 1.
    void SetFieldList(DataSet *aDataSet, DataSet *aQuery);
    static QString GetOperator(int index) { return findOperatorText(index); }

    void FormActivate();
    void ComboBox1Change();
    // The condition for the controls as they stand; empty when no field is
    // chosen. Throws DbError when a numeric field's value is no number.
    QString BuildCondition();
    void btAddClick();
    void btDelClick();
    void btClearClick();
    bool btFindClick();   // false when a value was refused
    void btCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FindValueKind currentKind() const;
    bool valueRefused();   // shows the message when the value of a numeric field is no number
    void addField(const Field &f, int id);
};
