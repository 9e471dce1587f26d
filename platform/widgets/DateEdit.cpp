#include "platform/widgets/DateEdit.h"
#include "platform/db/FieldValue.h"
#include "platform/widgets/CommandGate.h"
#include "platform/widgets/Dialogs.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace DateEntry {

QDateTime read(const QString &text)
{
    return FieldValue::parseDateTime(text.trimmed());
}

QString refusal(const QString &typed)
{
    return QStringLiteral("'%1' 不是一个有效的日期，请重新输入！\r  正确格式：2011-10-01").arg(typed.trimmed());
}

void refuse(const QString &typed, QWidget *parent)
{
    Dialogs::message(refusal(typed), Dialogs::defaultCaption(), Dialogs::Information, Dialogs::Ok, Dialogs::Ok, parent);
}

bool refuseRange(QDateEdit *from, QDateEdit *to, const QString &name, QWidget *parent)
{
    if (to->date() >= from->date())
        return false;
    Dialogs::warning((name.isEmpty() ? QString() : name + QStringLiteral("的"))
                         + QStringLiteral("结束日期不能早于开始日期，请重新选择！"),
                     Dialogs::defaultCaption(), parent);
    to->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace DateEntry

namespace {

// The text is typed whole: the cursor does not jump from part to part.
void typeWhole(QAbstractSpinBox *box, QLineEdit *edit)
{
    QObject::disconnect(edit, SIGNAL(cursorPositionChanged(int,int)), box,
                        SLOT(_q_editorCursorPositionChanged(int,int)));
}

} // namespace

DateEntryBox *DateEntryBox::of(QWidget *w)
{
    // The focus may sit in the box's own line editor.
    for (int up = 0; w && up < 2; w = w->parentWidget(), ++up) {
        if (auto *box = dynamic_cast<DateEntryBox *>(w))
            return box;
    }
    return nullptr;
}

template <class Box>
TypedDateBox<Box>::TypedDateBox(QWidget *parent) : Box(parent)
{
    CommandGate::install();
}

template <class Box>
TypedDateBox<Box>::TypedDateBox(const QDate &date, QWidget *parent) : Box(date, parent)
{
    CommandGate::install();
}

template <class Box>
QDateTime TypedDateBox<Box>::typed(const QString &text) const
{
    QDateTime dt = DateEntry::read(text);
    // A box may show its own form ("2024年3月5日").
    if (!dt.isValid())
        dt = QDateTime::fromString(text.trimmed(), this->displayFormat());
    return dt.isValid() && dt >= this->minimumDateTime() && dt <= this->maximumDateTime() ? dt : QDateTime();
}

template <class Box>
bool TypedDateBox<Box>::noDate(const QString &text) const
{
    return !this->specialValueText().isEmpty() && (text.trimmed().isEmpty() || text == this->specialValueText());
}

template <class Box>
bool TypedDateBox<Box>::hasAcceptableText() const
{
    const QString t = this->text();
    return noDate(t) || typed(t).isValid();
}

template <class Box>
bool TypedDateBox<Box>::holdsNoDate() const
{
    return !this->isReadOnly() && this->isVisible() && this->isEnabled() && !hasAcceptableText();
}

template <class Box>
QValidator::State TypedDateBox<Box>::validate(QString &input, int &) const
{
    // Anything may stand while it is typed; it is judged when the box is left.
    return noDate(input) || typed(input).isValid() ? QValidator::Acceptable : QValidator::Intermediate;
}

template <class Box>
void TypedDateBox<Box>::fixup(QString &) const
{
    // A text that is no date is refused, never made into another date.
}

template <class Box>
QDateTime TypedDateBox<Box>::dateTimeFromText(const QString &text) const
{
    if (noDate(text))
        return this->minimumDateTime();
    const QDateTime dt = typed(text);
    if (!dt.isValid())
        return this->dateTime();
    // A date-only box keeps its time of day.
    return this->displayedSections() & QDateTimeEdit::TimeSections_Mask ? dt : QDateTime(dt.date(), this->time());
}

template <class Box>
bool TypedDateBox<Box>::refused()
{
    if (m_refusing || !holdsNoDate())
        return false;
    m_refusing = true;
    DateEntry::refuse(this->text(), this);
    this->setFocus(Qt::OtherFocusReason);
    m_refusing = false;
    this->lineEdit()->selectAll();
    return true;
}

template <class Box>
void TypedDateBox<Box>::focusInEvent(QFocusEvent *event)
{
    // Back after a refusal, or after the focus went round through the window
    // (a click on a tool button of an MDI child): a text that is no date stays
    // to be mended, not replaced by the last date.
    if (m_refusing || !hasAcceptableText())
        QAbstractSpinBox::focusInEvent(event);
    else
        Box::focusInEvent(event);
}

template <class Box>
void TypedDateBox<Box>::hideEvent(QHideEvent *event)
{
    // Hidden (another page, the window minimised), the box would put its last
    // date in place of a text that is no date.
    if (hasAcceptableText())
        Box::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

template <class Box>
void TypedDateBox<Box>::showEvent(QShowEvent *event)
{
    // Shown again (its window brought back), the box would show its last date.
    if (hasAcceptableText())
        Box::showEvent(event);
    else
        QWidget::showEvent(event);
}

template <class Box>
void TypedDateBox<Box>::changeEvent(QEvent *event)
{
    // Its window losing the activation (another window, the side bar), the box
    // would put its last date in place of a text that is no date.
    if (event->type() == QEvent::ActivationChange && !hasAcceptableText())
        QWidget::changeEvent(event);
    else
        Box::changeEvent(event);
}

template <class Box>
void TypedDateBox<Box>::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (refused()) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Editing the text, not stepping the date's parts.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    default: {
        const QString t = event->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
            QAbstractSpinBox::keyPressEvent(event);
            return;
        }
    }
    }
    Box::keyPressEvent(event);
}

template <class Box>
bool TypedDateBox<Box>::focusNextPrevChild(bool next)
{
    if (refused())
        return true;
    // Tab leaves the box rather than walking the parts of the date.
    return QWidget::focusNextPrevChild(next);
}

template <class Box>
void TypedDateBox<Box>::focusOutEvent(QFocusEvent *event)
{
    if (this->isReadOnly() || hasAcceptableText()) {
        Box::focusOutEvent(event);
        return;
    }
    // A text that is no date is never handed on: the box's own leaving would
    // put the last date in its place and pass that on as typed. The message,
    // a pop-up or another window taking the focus is no leaving.
    const Qt::FocusReason reason = event->reason();
    if (!m_refusing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] {
            // Unless the focus came back at once, a command refused it already,
            // or the clerk went to another window: it waits there to be mended.
            if (!this->hasFocus() && CommandGate::focusMovedWithin(this))
                refused();
        });
}

template class TypedDateBox<QDateEdit>;
template class TypedDateBox<QDateTimeEdit>;

DateEdit::DateEdit(QWidget *parent) : TypedDateBox<QDateEdit>(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    typeWhole(this, lineEdit());
}

DateEdit::DateEdit(const QDate &date, QWidget *parent) : TypedDateBox<QDateEdit>(date, parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    typeWhole(this, lineEdit());
}

DateTimeEdit::DateTimeEdit(QWidget *parent) : TypedDateBox<QDateTimeEdit>(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    typeWhole(this, lineEdit());
}
