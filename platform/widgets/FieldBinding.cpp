/*
 * Moves values between one editor widget and one dataset field in both directions. The constructor
 * picks the editor's kind, connects the signal that ends an edit to commit, and connects the
 * dataset's signals to refresh or refreshKeepingTyped. refresh fills the editor through showValue
 * and stores both what the editor then shows and the field value it came from, so commit can tell
 * a user change and refreshKeepingTyped can tell a new field value from a mere state change.
 * Read-only state is recomputed after each refresh and applied by kind. LookupComboBox fills
 * itself from a second dataset and keeps its chosen key across refills.
 */
#include "platform/widgets/FieldBinding.h"
#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/CommandGate.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/TextLimit.h"
#include "platform/widgets/UiError.h"
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

QString fieldEditText(const QVariant &value)
{
    // Null and invalid values give an empty text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time whose time is exactly midnight is written in the date format only, so a date
        // kept as a date-time reads back without a time.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double: return FieldValue::numberText(value.toDouble());
    default: return value.toString();
    }
}

// ---- LookupComboBox -----------------------------------------------------------

LookupComboBox::LookupComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Only a pick by the user records the key; index changes made in code do not, so reload can
    // restore what the user chose.
    connect(this, &QComboBox::activated, this, [this] { m_key = currentData(); });
}

void LookupComboBox::setList(DataSet *list, const QString &keyField, const QString &listField)
{
    // Drops every connection from the previous list to this box, so an old list no longer triggers
    // refills.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    if (list) {
        connect(list, &DataSet::layoutReset, this, &LookupComboBox::reload);
        connect(list, &DataSet::recordChanged, this, &LookupComboBox::reload);
        connect(list, &DataSet::rowInserted, this, &LookupComboBox::reload);
        connect(list, &DataSet::rowRemoved, this, &LookupComboBox::reload);
    }
    reload();
}

void LookupComboBox::reload()
{
    // While an item is selected its data becomes the remembered key; with none selected, as after
    // a closed list emptied the box, the earlier key stays, which is how the choice survives the
    // list being reopened.
    if (currentIndex() >= 0)
        m_key = currentData();
    const QVariant key = m_key;
    // Signals are blocked during clear and refill so the passing index changes reach no listener.
    QSignalBlocker block(this);
    clear();
    // A closed list, or a key or list field it lacks, leaves the box empty while m_key is kept.
    if (!m_list || !m_list->isActive())
        return;
    const Field *k = m_list->findField(m_keyField);
    const Field *t = m_list->findField(m_listField);
    if (!k || !t)
        return;
    for (int r = 0; r < m_list->recordCount(); ++r)
        addItem(m_list->displayTextAt(r, t->index()), m_list->valueAt(r, k->index()));
    // findData gives -1 when the key is no longer listed, so nothing is selected then.
    setCurrentIndex(key.isValid() ? findData(key) : -1);
}

void LookupComboBox::setCurrentKey(const QVariant &key)
{
    m_key = key;
    // A null key, as from an empty field, selects nothing, but it is still stored so a later
    // reload selects the key once the list holds it.
    setCurrentIndex(key.isValid() && !key.isNull() ? findData(key) : -1);
}

// ---- FieldBinding -----------------------------------------------------------------

FieldBinding::FieldBinding(QWidget *editor, DataSet *dataSet, const QString &fieldName)
    : QObject(editor), m_editor(editor), m_dataSet(dataSet), m_fieldName(fieldName)
{
    // The order of the casts matters: LookupComboBox is a QComboBox and must be tested before the
    // plain combo to get the Lookup kind; QDateTimeEdit also catches QDateEdit.
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        m_kind = LineEdit;
        connect(e, &QLineEdit::editingFinished, this, &FieldBinding::commit);
    } else if (auto *l = qobject_cast<LookupComboBox *>(editor)) {
        m_kind = Lookup;
        connect(l, &QComboBox::activated, this, &FieldBinding::commit);
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        m_kind = Combo;
        connect(c, &QComboBox::activated, this, &FieldBinding::commit);
        if (c->lineEdit())
            connect(c->lineEdit(), &QLineEdit::editingFinished, this, &FieldBinding::commit);
    } else if (auto *b = qobject_cast<QCheckBox *>(editor)) {
        m_kind = Check;
        connect(b, &QCheckBox::clicked, this, &FieldBinding::commit);
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(editor)) {
        m_kind = DateTime;
        // The minimum stands for "no date".
        d->setSpecialValueText(QStringLiteral(" "));
        // Paired with showValue, which shows an invalid date-time as the minimum, and editorValue,
        // which reads the minimum back as a null QVariant.
        connect(d, &QDateTimeEdit::editingFinished, this, &FieldBinding::commit);
    } else if (qobject_cast<QPlainTextEdit *>(editor)) {
        m_kind = PlainText;
        // A plain text editor has no editing-finished signal, so losing the focus, caught in
        // eventFilter, is what commits its text.
        editor->installEventFilter(this);
    } else if (auto *s = qobject_cast<QSpinBox *>(editor)) {
        m_kind = Spin;
        connect(s, &QSpinBox::editingFinished, this, &FieldBinding::commit);
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(editor)) {
        m_kind = DoubleSpin;
        connect(s, &QDoubleSpinBox::editingFinished, this, &FieldBinding::commit);
    } else {
        // An unsupported editor keeps the Unsupported kind: it is never filled, written or made
        // read-only.
        qWarning("FieldBinding: no binding for %s", editor->metaObject()->className());
    }
    // A command hands on what is typed here and not yet left.
    CommandGate::install();
    // Never more text than the column holds.
    if (m_kind == LineEdit || m_kind == Combo || m_kind == PlainText)
        FieldTextLimit::install(editor, dataSet, fieldName);
    // Without a dataset the editor only ever shows empty, because field() returns nullptr.
    if (dataSet) {
        connect(dataSet, &DataSet::currentChanged, this, &FieldBinding::refresh);
        connect(dataSet, &DataSet::layoutReset, this, &FieldBinding::refresh);
        // Going into edit stays on the record: only a new value or another record
        // replaces what the user typed here and has not committed yet.
        connect(dataSet, &DataSet::stateChanged, this, [this](DataSet::State state) {
            if (state == DataSet::Edit)
                refreshKeepingTyped();
            else
                refresh();
        });
        connect(dataSet, &DataSet::recordChanged, this, [this](int row) {
            // Only a change on the current record matters: the row is compared with recNo() - 1,
            // and a negative row is taken as the current record.
            if (row < 0 || row == m_dataSet->recNo() - 1)
                refreshKeepingTyped();
        });
    }
    // Shows the current value at once and sets the starting read-only state.
    refresh();
}

QLineEdit *FieldBinding::addLineEdit(QFormLayout *form, const QString &caption, DataSet *dataSet, const QString &fieldName)
{
    auto *e = new QLineEdit;
    // The object name lets a page find the editor by its field name.
    e->setObjectName(QStringLiteral("ed") + fieldName);
    form->addRow(caption, e);
    bind(e, dataSet, fieldName);
    return e;
}

void FieldBinding::setReadOnly(QWidget *container, bool readOnly)
{
    // findChildren searches recursively, so bindings on editors in nested widgets of the container
    // are included.
    for (FieldBinding *b : container->findChildren<FieldBinding *>())
        b->setReadOnly(readOnly);
}

namespace {
const char *const HeldReadOnly = "qn_bindingsHeldReadOnly";
}

void FieldBinding::holdReadOnly(QWidget *window)
{
    // The flag is a dynamic property on the window, so bindings made later see it through
    // heldReadOnly when they apply their state.
    window->setProperty(HeldReadOnly, true);
    for (FieldBinding *b : window->findChildren<FieldBinding *>())
        b->applyReadOnly();
}

bool FieldBinding::heldReadOnly(const QWidget *widget)
{
    // Walks up the parent chain, so a hold on any ancestor counts.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(HeldReadOnly).toBool())
            return true;
    return false;
}

Field *FieldBinding::field() const
{
    // A closed dataset yields no field, which makes the editor empty and read-only.
    return m_dataSet && m_dataSet->isActive() ? m_dataSet->findField(m_fieldName) : nullptr;
}

void FieldBinding::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyReadOnly();
}

bool FieldBinding::isReadOnly() const
{
    const Field *f = field();
    // A record shown, not being changed, takes typing only from a user who may edit it.
    const bool mayEdit = m_dataSet && (m_dataSet->state() != DataSet::Browse || m_dataSet->permits(DataSet::Editing));
    // An empty dataset is read-only except while a record is being inserted; a non-null f implies
    // an active dataset, so m_dataSet is only dereferenced after f is known.
    return m_readOnly || heldReadOnly(m_editor) || !f || (m_dataSet->isEmpty() && m_dataSet->state() != DataSet::Insert) || m_dataSet->readOnly
        || !mayEdit || f->readOnly || f->kind() == Field::Calculated;
}

void FieldBinding::applyReadOnly()
{
    const bool ro = isReadOnly();
    switch (m_kind) {
    case LineEdit: static_cast<QLineEdit *>(m_editor)->setReadOnly(ro); break;
    case PlainText: static_cast<QPlainTextEdit *>(m_editor)->setReadOnly(ro); break;
    case DateTime:
    case Spin:
    case DoubleSpin: static_cast<QAbstractSpinBox *>(m_editor)->setReadOnly(ro); break;
    // Combos and check boxes have no read-only mode, so they are disabled instead.
    case Combo:
    case Lookup:
    case Check: m_editor->setEnabled(!ro); break;
    case Unsupported: break;
    }
}

void FieldBinding::refresh()
{
    // m_showing makes commit ignore the signals the editor emits while showValue fills it.
    m_showing = true;
    const Field *f = field();
    // An empty dataset that is not inserting shows a blank editor, as a missing field does.
    const bool onRecord = f && !(m_dataSet->isEmpty() && m_dataSet->state() != DataSet::Insert);
    showValue(onRecord ? f : nullptr);
    // The value is read back after filling, so what the editor made of it, such as a combo that
    // found no matching item, is what a later change is compared with.
    m_shown = editorValue();
    m_shownField = onRecord ? f->value() : QVariant();
    m_showing = false;
    applyReadOnly();
}

void FieldBinding::refreshKeepingTyped()
{
    const Field *f = field();
    // When the user has typed something (the editor differs from what refresh put in) and the
    // field still holds the value shown then, the typing stays and only the read-only state is
    // updated; otherwise the editor is refilled.
    if (f && editorValue() != m_shown && f->value() == m_shownField) {
        applyReadOnly();
        return;
    }
    refresh();
}

void FieldBinding::showValue(const Field *f)
{
    const QVariant v = f ? f->value() : QVariant();
    switch (m_kind) {
    case LineEdit:
        // A field with an onGetText handler shows its display text; otherwise fieldEditText gives
        // the unformatted text that parses back.
        static_cast<QLineEdit *>(m_editor)->setText(f && f->onGetText ? f->displayText() : fieldEditText(v));
        break;
    case PlainText: static_cast<QPlainTextEdit *>(m_editor)->setPlainText(f ? f->asString() : QString()); break;
    case Combo: {
        auto *c = static_cast<QComboBox *>(m_editor);
        const QString text = f ? f->asString() : QString();
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
        break;
    }
    case Lookup: static_cast<LookupComboBox *>(m_editor)->setCurrentKey(v); break;
    case Check: static_cast<QCheckBox *>(m_editor)->setChecked(f && f->asBoolean()); break;
    case DateTime: {
        auto *d = static_cast<QDateTimeEdit *>(m_editor);
        const QDateTime dt = f ? f->asDateTime() : QDateTime();
        // An empty or invalid date shows as the minimum, which the special value text displays as
        // a blank.
        d->setDateTime(dt.isValid() ? dt : d->minimumDateTime());
        break;
    }
    // An empty field shows 0 in a spin box, and that 0 is what a user change is measured against.
    case Spin: static_cast<QSpinBox *>(m_editor)->setValue(f ? int(f->asInteger()) : 0); break;
    case DoubleSpin: static_cast<QDoubleSpinBox *>(m_editor)->setValue(f ? f->asFloat() : 0); break;
    case Unsupported: break;
    }
}

QVariant FieldBinding::editorValue() const
{
    switch (m_kind) {
    case LineEdit: return static_cast<QLineEdit *>(m_editor)->text();
    case PlainText: return static_cast<QPlainTextEdit *>(m_editor)->toPlainText();
    case Combo: return static_cast<QComboBox *>(m_editor)->currentText();
    case Lookup: return static_cast<LookupComboBox *>(m_editor)->currentKey();
    case Check: return static_cast<QCheckBox *>(m_editor)->isChecked();
    case DateTime: {
        auto *d = static_cast<QDateTimeEdit *>(m_editor);
        // The minimum reads back as a null QVariant, so a blank date commits as a cleared field.
        return d->dateTime() == d->minimumDateTime() ? QVariant() : QVariant(d->dateTime());
    }
    case Spin: return static_cast<QSpinBox *>(m_editor)->value();
    case DoubleSpin: return static_cast<QDoubleSpinBox *>(m_editor)->value();
    case Unsupported: break;
    }
    return {};
}

void FieldBinding::commit()
{
    // Signals during a refresh and edits on a read-only binding are dropped.
    if (m_showing || isReadOnly())
        return;
    // Text that is no date is refused by the box; its last date is not what was typed.
    if (const DateEntryBox *box = DateEntryBox::of(m_editor); box && box->holdsNoDate())
        return;
    const QVariant value = editorValue();
    // An unchanged value writes nothing, so leaving an untouched editor does not put the dataset
    // into edit state.
    if (value == m_shown)
        return;
    Field *f = field();
    UiError::guard([&] {
        // Only Browse is switched into edit; in Insert or Edit the record is written as it stands.
        if (m_dataSet->state() == DataSet::Browse)
            m_dataSet->edit();
        switch (m_kind) {
        case LineEdit:
        case PlainText:
        case Combo: f->setText(value.toString()); break;
        case Check:
            // A tick is written as a boolean, as 1 or 0 for numeric fields, or as the text True or
            // False for any other field.
            if (f->type() == Field::Boolean)
                f->setValue(value.toBool());
            else if (f->isNumeric())
                f->setValue(value.toBool() ? 1 : 0);
            else
                f->setValue(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
            break;
        case DateTime: {
            QDateTime dt = value.toDateTime();
            auto *d = static_cast<QDateTimeEdit *>(m_editor);
            // A date-only editor keeps the time the value had.
            if (dt.isValid() && !(d->displayedSections() & QDateTimeEdit::TimeSections_Mask)) {
                const QDateTime old = f->asDateTime();
                dt.setTime(old.isValid() ? old.time() : QTime(0, 0));
            }
            if (!dt.isValid())
                f->clear();
            else if (f->type() == Field::Date)
                f->setValue(dt.date());
            else
                f->setValue(dt);
            break;
        }
        // Spin values are written as they are.
        default: f->setValue(value); break;
        }
    });
    // The record now holds what was written (or, after a refusal, what it had).
    refresh();
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    // Only the editor's own focus loss commits; the event is passed on, so the editor still
    // handles it.
    if (watched == m_editor && event->type() == QEvent::FocusOut)
        commit();
    return QObject::eventFilter(watched, event);
}
