/*
 * Keeps the text of an editor within the size of a string field of a dataset. The field is looked
 * up again on each edit, and only a String field with a positive size in an active dataset sets a
 * limit. A line edit, including the one inside a combo box, gets a validator. A plain-text edit
 * gets a textChanged handler instead. Both paths trim the text through keep, which relies on the
 * field's fitText to tell how much of the text fits.
 */
#include "platform/widgets/TextLimit.h"
#include "platform/db/DataSet.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace {

const Field *textField(DataSet *dataSet, const QString &name)
{
    if (!dataSet || !dataSet->isActive())
        return nullptr;
    const Field *f = dataSet->findField(name);
    return f && f->type() == Field::String && f->size() > 0 ? f : nullptr;
}

} // namespace

FieldTextLimit::FieldTextLimit(DataSet *dataSet, const QString &fieldName, QObject *parent)
    : QValidator(parent), m_dataSet(dataSet), m_fieldName(fieldName)
{
}

QString FieldTextLimit::keep(const Field &field, QString text, int &pos)
{
    // The cursor is clamped first, so the removals below never index outside the text.
    pos = std::clamp(pos, 0, int(text.size()));
    // Characters before the cursor go one at a time, or one surrogate pair at a time, until
    // fitText no longer shortens the text. For example, with a 5-character limit, the text
    // "abcdXYZ" and pos 7, first Z and then Y are removed, which leaves "abcdX" with pos 5.
    while (pos > 0 && field.fitText(text).size() < text.size()) {
        // A surrogate pair is one character and goes whole.
        const int len = pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate() ? 2 : 1;
        text.remove(pos - len, len);
        pos -= len;
    }
    // If the cursor reached 0 and the text still does not fit, fitText cuts the rest from the end,
    // and pos is then held within the shortened text.
    text = field.fitText(text);
    pos = std::min(pos, int(text.size()));
    return text;
}

QValidator::State FieldTextLimit::validate(QString &input, int &pos) const
{
    // The result is always Acceptable: overlong input is trimmed in place rather than refused, so
    // a paste is never rejected as a whole.
    if (const Field *f = textField(m_dataSet, m_fieldName); f && f->fitText(input).size() < input.size())
        input = keep(*f, input, pos);
    return Acceptable;
}

void FieldTextLimit::install(QWidget *editor, DataSet *dataSet, const QString &fieldName)
{
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    if (auto *box = qobject_cast<QComboBox *>(editor))
        line = box->lineEdit();
    if (line) {
        // An editor that already has a validator keeps it and gets no limit from here.
        if (!line->validator())
            line->setValidator(new FieldTextLimit(dataSet, fieldName, line));
        return;
    }
    auto *plain = qobject_cast<QPlainTextEdit *>(editor);
    if (!plain)
        return;
    // The QPointer turns a deleted dataset into null, and textField treats null as no limit.
    QPointer<DataSet> ds(dataSet);
    QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [plain, ds, fieldName] {
        const Field *f = textField(ds, fieldName);
        if (!f || plain->isReadOnly())
            return;
        const QString text = plain->toPlainText();
        if (f->fitText(text).size() == text.size())
            return;
        int pos = plain->textCursor().position();
        const QString kept = keep(*f, text, pos);
        // Signals are blocked so that setPlainText does not run this handler again.
        const QSignalBlocker block(plain);
        plain->setPlainText(kept);
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(pos);
        plain->setTextCursor(cursor);
    });
}
