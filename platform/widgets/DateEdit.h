#pragma once
#include <QDateEdit>
#include <QDateTime>

// The one reading of a typed date, for every date box and grid cell, and what
// the clerk is told when the text is no date.
namespace DateEntry {
// The date (and time) a typed text stands for, as the data layer reads it;
// invalid when it is none ("2026-02-30", "abc").
QDateTime read(const QString &text);
// "'2026-02-30' 不是一个有效的日期，请重新输入！" with the form to use.
QString refusal(const QString &typed);
// Tells the clerk; the caller keeps the focus where the date is typed.
void refuse(const QString &typed, QWidget *parent);
} // namespace DateEntry

// A date box whose date is typed as text, the way the shop's clerks type it
// ("2026-2-28", "2026-02-28"), or picked from the calendar. A text that is no
// date is never turned into another date: leaving the box (Tab, Enter, a click
// elsewhere) refuses it and the focus stays. With a special value text (the "no
// date" of a data-aware box) an empty box means no date.
template <class Box>
class TypedDateBox : public Box {
public:
    using Box::Box;
    // Whether the text is a date within the box's range, or "no date".
    bool hasAcceptableText() const;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QDateTime typed(const QString &text) const;   // invalid when no date
    bool noDate(const QString &text) const;
    bool refused();   // refuses a text that is no date; true when it did
    bool m_refusing = false;
};

class DateEdit : public TypedDateBox<QDateEdit> {
public:
    explicit DateEdit(QWidget *parent = nullptr);
    explicit DateEdit(const QDate &date, QWidget *parent = nullptr);
};

class DateTimeEdit : public TypedDateBox<QDateTimeEdit> {
public:
    explicit DateTimeEdit(QWidget *parent = nullptr);
};
