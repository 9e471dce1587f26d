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
// A range of a query whose end comes before its start: the clerk is told
// ("购买日期的结束日期不能早于开始日期，请重新选择！" with the range's `name`)
// and the focus goes to the end box. True when it was refused.
bool refuseRange(QDateEdit *from, QDateEdit *to, const QString &name, QWidget *parent);
} // namespace DateEntry

// What every typed date box answers, whatever its Qt class (the command gate
// asks it before a command of its window runs).
class DateEntryBox {
public:
    // The date box `w` is, or is part of; nullptr when none.
    static DateEntryBox *of(QWidget *w);
    // Typed text that is no date, in a box that shows and takes typing.
    virtual bool holdsNoDate() const = 0;
    // Refuses such a text: the message, the text kept, the focus back in the
    // box. True when it did.
    virtual bool refuseTyped() = 0;

protected:
    ~DateEntryBox() = default;
};

// A date box whose date is typed as text, the way the shop's clerks type it
// ("2026-2-28", "2026-02-28"), or picked from the calendar. A text that is no
// date is never turned into another date: leaving the box (Tab, Enter, a click
// elsewhere) or a command of its window refuses it and the focus stays. With a
// special value text (the "no date" of a data-aware box) an empty box means no date.
template <class Box>
class TypedDateBox : public Box, public DateEntryBox {
public:
    explicit TypedDateBox(QWidget *parent = nullptr);
    explicit TypedDateBox(const QDate &date, QWidget *parent = nullptr);
    // Whether the text is a date within the box's range, or "no date".
    bool hasAcceptableText() const;
    bool holdsNoDate() const override;
    bool refuseTyped() override { return refused(); }

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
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
