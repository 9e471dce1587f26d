#pragma once
#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QVariant>

class DataSet;
class Field;
class QFormLayout;
class QLineEdit;

// The text an editor shows for a field value (unformatted, so it parses back):
// dates as "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", numbers in full.
QString fieldEditText(const QVariant &value);

// A drop-down whose items come from a dataset: it shows `listField` and stands
// for `keyField` (the value a FieldBinding writes). Refilled when the list's
// records change.
class LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget *parent = nullptr);
    void setList(DataSet *list, const QString &keyField, const QString &listField);
    QVariant currentKey() const { return currentData(); }
    void setCurrentKey(const QVariant &key);   // no item selected when the key is not listed
    // Refilled from the list; the key chosen stays chosen, also over the list
    // being closed and opened again.
    void reload();

private:
    QPointer<DataSet> m_list;
    QString m_keyField, m_listField;
    QVariant m_key;   // the key chosen, kept while the list is closed
};

// Binds one editor to one field of a dataset, by name: the editor shows the
// field's value on the current record and follows the record as it moves; when
// the user finishes an edit (Enter, leaving the editor, ticking, picking an
// item) a changed value is written into the field, putting the dataset into
// edit state; posting stays with the dataset. The editor is read-only while the
// dataset is closed or empty, the dataset or field is read-only, or the user may
// not edit the record it shows (DataSet::permits).
//
// Editors: QLineEdit, QComboBox (its text), LookupComboBox (its key), QCheckBox,
// QDateEdit / QDateTimeEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox. The
// binding is a child of the editor and goes with it.
//   FieldBinding::bind(ui->editName, query, "SystemName");
class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(QWidget *editor, DataSet *dataSet, const QString &fieldName);
    static FieldBinding *bind(QWidget *editor, DataSet *dataSet, const QString &fieldName)
    {
        return new FieldBinding(editor, dataSet, fieldName);
    }
    // A row of a detail page: a line editor named "ed" + the field name, added
    // to `form` under `caption` and bound to the field.
    static QLineEdit *addLineEdit(QFormLayout *form, const QString &caption, DataSet *dataSet, const QString &fieldName);
    // Every binding on the editors inside `container` (a detail page) at once.
    static void setReadOnly(QWidget *container, bool readOnly);
    // Every binding inside `window`, now and made later, is read-only for good,
    // whatever the window tells it: the window is held to showing its records.
    static void holdReadOnly(QWidget *window);
    static bool heldReadOnly(const QWidget *widget);   // inside a held window

    QWidget *editor() const { return m_editor; }
    DataSet *dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_fieldName; }
    Field *field() const;

    // Read-only by the window, besides the dataset's and the field's own setting
    // and a hold on the window.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;   // in effect now

    void refresh();   // shows the current record's value
    void commit();    // writes the editor's value when the user changed it

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Kind { LineEdit, Combo, Lookup, Check, DateTime, PlainText, Spin, DoubleSpin, Unsupported };
    QVariant editorValue() const;
    void showValue(const Field *field);
    void applyReadOnly();
    void refreshKeepingTyped();   // the record changed for another editor

    QWidget *m_editor;
    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
    Kind m_kind = Unsupported;
    bool m_readOnly = false;
    bool m_showing = false;
    QVariant m_shown;        // what refresh put into the editor, to tell a user change
    QVariant m_shownField;   // the field value it showed, to tell a new value
};
