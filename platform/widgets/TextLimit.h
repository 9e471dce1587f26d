#pragma once
#include <QPointer>
#include <QValidator>

class DataSet;
class Field;
class QWidget;

// Keeps the text of an editor of a text field within what the field's column
// holds, counted as its database counts (characters on SQLite, GBK bytes on SQL
// Server): what is typed or pasted beyond it is left out, the text that was
// there stays. The field is looked up at each edit, so the limit follows the
// dataset as it opens.
class FieldTextLimit : public QValidator {
public:
    FieldTextLimit(DataSet *dataSet, const QString &fieldName, QObject *parent);
    State validate(QString &input, int &pos) const override;

    // On a line edit (also a combo box's) that has no validator of its own, or
    // on a plain-text edit.
    static void install(QWidget *editor, DataSet *dataSet, const QString &fieldName);
    // `text` as it fits the field: characters just before `pos` (what was just
    // typed or pasted) go first, then from the end; `pos` follows.
    static QString keep(const Field &field, QString text, int &pos);

private:
    QPointer<DataSet> m_dataSet;
    QString m_fieldName;
};
