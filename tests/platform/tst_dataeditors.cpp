/*
 * Drives Qt editor widgets bound by FieldBinding to in-memory MemTable datasets and checks both
 * directions. The record's values must show in the editors as the cursor moves, and typed values
 * must be written back through the dataset's edit state when an edit is finished or committed.
 * init installs a UiError handler that counts reported errors into m_errors, and cleanup removes
 * it, so each test can assert how many refusals it caused. Further tests cover read-only holds,
 * lookup combos, Enter moving to the next control, named tool bar commands, column-width limits
 * per dialect and typed dates refused through a modal message.
 */
#include "platform/db/Dialect.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/EnterMovesFocus.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/UiError.h"
#include "tests/support/TypeText.h"
#include "tests/support/WhenModal.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Name, Qty, Price, Done (Boolean), Flag (text "True"/"False"), Day (DateTime), Note (Memo), TypeID.
void fill(MemTable &t)
{
    t.addField("Name", Field::String, 20);
    t.addField("Qty", Field::Integer);
    t.addField("Price", Field::Float);
    t.addField("Done", Field::Boolean);
    t.addField("Flag", Field::String, 5);
    t.addField("Day", Field::DateTime);
    t.addField("Note", Field::Memo);
    t.addField("TypeID", Field::Integer);
    t.createDataSet();
    // Record one has a 09:30 date and TypeID 2. Record two has no date, an empty note and TypeID
    // 1. The tests below lean on these values.
    t.appendRecord({"first", 3, 1.5, true, "True", "2024-05-01 09:30:00", "line one", 2});
    t.appendRecord({"second", 8, 2.25, false, "False", QVariant(), "", 1});
    // The tests expect the cursor on the first record when binding starts.
    t.first();
}

// Types 1 "房租", 2 "电费".
void fillTypes(MemTable &t)
{
    t.addField("ID", Field::Integer);
    t.addField("TypeName", Field::String, 20);
    t.createDataSet();
    t.appendRecord({1, QString::fromUtf8("房租")});
    t.appendRecord({2, QString::fromUtf8("电费")});
}

// A table whose text columns count as SQL Server's do: GBK bytes.
class ServerTable : public MemTable {
public:
    // Only the dialect changes, so the same varchar(6) column is measured the server's way in
    // textKeptToItsColumn.
    const Dialect &dialect() const override { return Dialect::sqlServer(); }
};

} // namespace

class TestDataEditors : public QObject {
    Q_OBJECT
private slots:
    // Each refusal reported through UiError adds one to m_errors, which is reset before every
    // test.
    void init() { UiError::setHandler([this](std::exception_ptr) { ++m_errors; }); m_errors = 0; }
    // Removes the counting handler so it does not outlive the test.
    void cleanup() { UiError::setHandler({}); }

    void showsAndFollowsRecord();
    void writesBackOnFinish_data();
    void writesBackOnFinish();
    void unchangedEditorLeavesRecordAlone();
    void refusedTextRestoresValue();
    void typedTextSurvivesOtherEditorsCommit();
    void numbersInPlainDigits_data();
    void numbersInPlainDigits();
    void readOnlyWhenDataOrBindingIs();
    void heldWindowTakesNoTyping();
    void lookupComboWritesKey();
    void enterMovesToNextControl();
    void toolBarCommandsByName();
    void textKeptToItsColumn_data();
    void textKeptToItsColumn();
    void dateBoxReadsTypedText_data();
    void dateBoxReadsTypedText();

private:
    int m_errors = 0;
};

void TestDataEditors::showsAndFollowsRecord()
{
    MemTable t;
    fill(t);
    QLineEdit name;
    QSpinBox qty;
    QCheckBox done;
    QDateEdit day;
    QPlainTextEdit note;
    FieldBinding::bind(&name, &t, "Name");
    FieldBinding::bind(&qty, &t, "Qty");
    FieldBinding::bind(&done, &t, "Done");
    FieldBinding::bind(&day, &t, "Day");
    FieldBinding::bind(&note, &t, "Note");
    // Binding shows the current record at once, without any move.
    QCOMPARE(name.text(), QString("first"));
    QCOMPARE(qty.value(), 3);
    QVERIFY(done.isChecked());
    QCOMPARE(day.date(), QDate(2024, 5, 1));
    QCOMPARE(note.toPlainText(), QString("line one"));

    t.next();
    QCOMPARE(name.text(), QString("second"));
    QCOMPARE(qty.value(), 8);
    QVERIFY(!done.isChecked());
    // A missing date shows as the editor's minimum date-time.
    QCOMPARE(day.dateTime(), day.minimumDateTime());   // no date
    QCOMPARE(note.toPlainText(), QString());

    // A value changed by the program shows at once.
    t.edit();
    // setValue on the record in edit shows in the bound editor without a commit.
    t.fieldByName("Name").setValue("changed");
    QCOMPARE(name.text(), QString("changed"));
    // Cancelling brings the stored name back into the editor too.
    t.cancel();
    QCOMPARE(name.text(), QString("second"));
}

void TestDataEditors::writesBackOnFinish_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("line edit") << "line" << "Name" << QVariant("typed");
    QTest::newRow("line edit into a number") << "line" << "Qty" << QVariant(42);
    QTest::newRow("spin box") << "spin" << "Qty" << QVariant(42);
    QTest::newRow("double spin box") << "double" << "Price" << QVariant(4.75);
    QTest::newRow("check box, Boolean field") << "check" << "Done" << QVariant(false);
    QTest::newRow("check box, text field") << "check" << "Flag" << QVariant("False");
    QTest::newRow("date edit keeps the time") << "date" << "Day" << QVariant(QDateTime(QDate(2024, 6, 2), QTime(9, 30)));
    QTest::newRow("plain text") << "plain" << "Note" << QVariant("two\nlines");
    QTest::newRow("combo box") << "combo" << "Name" << QVariant("picked");
}

void TestDataEditors::writesBackOnFinish()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    MemTable t;
    fill(t);
    // With batch mode on, post keeps the change in the batch and marks the record Modified, which
    // the end of the test checks.
    t.setBatchMode(true);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *editor = nullptr;
    // The second editor gives the plain text edit a place to lose focus to, and that loss is how
    // its change is finished.
    QLineEdit *other = new QLineEdit;   // somewhere for the focus to go
    if (kind == "line") {
        auto *e = new QLineEdit;
        editor = e;
    } else if (kind == "spin") {
        editor = new QSpinBox;
    } else if (kind == "double") {
        editor = new QDoubleSpinBox;
    } else if (kind == "check") {
        editor = new QCheckBox;
    } else if (kind == "date") {
        editor = new QDateEdit;
    } else if (kind == "plain") {
        editor = new QPlainTextEdit;
    } else {
        auto *c = new QComboBox;
        c->addItems({"first", "picked"});
        editor = c;
    }
    layout->addWidget(editor);
    layout->addWidget(other);
    FieldBinding::bind(editor, &t, field);
    window.show();
    // Keyboard input needs an active window with the focus on the editor.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    editor->setFocus();
    QVERIFY(editor->hasFocus());

    if (kind == "line") {
        auto *e = static_cast<QLineEdit *>(editor);
        e->selectAll();
        QTest::keyClicks(e, expected.toString());
        // Return finishes the edit, which writes the text into the field. '42' typed for the Qty
        // field arrives as integer 42.
        QTest::keyClick(e, Qt::Key_Return);
    } else if (kind == "spin" || kind == "double") {
        auto *s = static_cast<QAbstractSpinBox *>(editor);
        s->selectAll();
        QTest::keyClicks(s, expected.toString());
        QTest::keyClick(s, Qt::Key_Return);
    } else if (kind == "check") {
        // Space toggles the check box: Done goes from true to false, and Flag from the text True
        // to the text False.
        QTest::keyClick(editor, Qt::Key_Space);
    } else if (kind == "date") {
        auto *d = static_cast<QDateEdit *>(editor);
        // Only the date is set, and the record's 09:30 time is expected to survive.
        d->setDate(QDate(2024, 6, 2));
        QTest::keyClick(d, Qt::Key_Return);
    } else if (kind == "plain") {
        auto *p = static_cast<QPlainTextEdit *>(editor);
        p->selectAll();
        QTest::keyClicks(p, "two");
        // Return inside a plain text edit makes a new line and does not finish the edit.
        QTest::keyClick(p, Qt::Key_Return);
        QTest::keyClicks(p, "lines");
        // Losing focus is what finishes a multi-line edit.
        other->setFocus();
    } else {
        auto *c = static_cast<QComboBox *>(editor);
        c->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal a user's pick would send is
        // emitted by hand.
        emit c->activated(1);
    }

    // Finishing the edit puts the dataset into edit state with the new value;
    // posting writes it into the batch.
    QCOMPARE(t.state(), DataSet::Edit);
    QCOMPARE(t.fieldByName(field).value(), expected);
    t.post();
    // Modified is the batch's mark for a changed record that was posted.
    QCOMPARE(t.updateStatus(), DataSet::Modified);
    QCOMPARE(t.fieldByName(field).value(), expected);
    QCOMPARE(m_errors, 0);
}

void TestDataEditors::unchangedEditorLeavesRecordAlone()
{
    MemTable t;
    fill(t);
    t.next();   // a record with no date: the empty date editor must not write one
    QLineEdit name;
    QDateEdit day;
    FieldBinding *b = FieldBinding::bind(&name, &t, "Name");
    FieldBinding *d = FieldBinding::bind(&day, &t, "Day");
    // Finishing and committing editors whose text matches the record must leave the dataset
    // browsing.
    emit name.editingFinished();
    emit day.editingFinished();
    b->commit();
    d->commit();
    QCOMPARE(t.state(), DataSet::Browse);
    QVERIFY(t.fieldByName("Day").isNull());
}

void TestDataEditors::refusedTextRestoresValue()
{
    MemTable t;
    fill(t);
    QLineEdit qty;
    FieldBinding *b = FieldBinding::bind(&qty, &t, "Qty");
    qty.setText("many");
    // 'many' is not an integer, so the commit is refused once through UiError. The field keeps 3,
    // and the editor shows it again.
    b->commit();
    QCOMPARE(m_errors, 1);
    QCOMPARE(t.fieldByName("Qty").asInteger(), 3);
    QCOMPARE(qty.text(), QString("3"));
}

// Text typed and not yet committed stays while another editor writes its value
// (the record goes into edit for it); a new value of its own field, a cancel and
// a move to another record still replace it.
void TestDataEditors::typedTextSurvivesOtherEditorsCommit()
{
    MemTable t;
    fill(t);
    QLineEdit name, qty;
    QPlainTextEdit note;
    FieldBinding::bind(&name, &t, "Name");
    FieldBinding::bind(&qty, &t, "Qty");
    FieldBinding::bind(&note, &t, "Note");
    name.setText("typed");
    note.setPlainText("typed note");
    qty.setText("7");
    // Finishing qty puts the record into edit, and that change of state must not reset the
    // uncommitted texts in name and note.
    emit qty.editingFinished();
    QCOMPARE(t.state(), DataSet::Edit);
    QCOMPARE(t.fieldByName("Qty").asInteger(), 7);
    QCOMPARE(name.text(), QString("typed"));
    QCOMPARE(note.toPlainText(), QString("typed note"));
    // Name's typed text is committed only now, after it survived qty's edit.
    emit name.editingFinished();
    QCOMPARE(t.fieldByName("Name").asString(), QString("typed"));

    // A new value of note's own field replaces its typed text.
    t.fieldByName("Note").setValue("set by the window");
    QCOMPARE(note.toPlainText(), QString("set by the window"));

    name.setText("again");
    // cancel undoes the whole edit, name's commit included, so the stored 'first' returns.
    t.cancel();
    QCOMPARE(name.text(), QString("first"));
    name.setText("again");
    // After cancel the record is browsing again, and moving on shows the next record's name over
    // the typed text.
    t.next();
    QCOMPARE(name.text(), QString("second"));
    QCOMPARE(m_errors, 0);
}

void TestDataEditors::numbersInPlainDigits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // empty: refused, the old value stays
    // Fifteen digits are accepted for a Float field; sixteen are refused below.
    QTest::newRow("15 digits") << "Price" << "123456789012345" << "123456789012345";
    QTest::newRow("small fraction") << "Price" << "0.0000001" << "0.0000001";
    // Exponent input is shown back in plain digits: -1.5e-8 is -0.000000015.
    QTest::newRow("negative small") << "Price" << "-1.5e-8" << "-0.000000015";
    QTest::newRow("float too large") << "Price" << "1e23" << "";
    QTest::newRow("float 16 digits") << "Price" << "1234567890123456" << "";
    // An exponent that gives a whole number is accepted for the Integer field: 1e3 is 1000.
    QTest::newRow("integer by exponent") << "Qty" << "1e3" << "1000";
    QTest::newRow("integer too large") << "Qty" << "1e23" << "";
    QTest::newRow("integer digits too many") << "Qty" << "99999999999999999999" << "";
    // The largest 64-bit integer is accepted, while twenty nines exceed it and are refused.
    QTest::newRow("largest integer") << "Qty" << "9223372036854775807" << "9223372036854775807";
}

void TestDataEditors::numbersInPlainDigits()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    MemTable t;
    fill(t);
    QLineEdit edit;
    FieldBinding *b = FieldBinding::bind(&edit, &t, field);
    const QString before = edit.text();
    edit.setText(typed);
    b->commit();
    // A refused row reports one error and leaves the editor, the value and the display text as
    // they were.
    QCOMPARE(m_errors, shown.isEmpty() ? 1 : 0);
    QCOMPARE(edit.text(), shown.isEmpty() ? before : shown);
    QCOMPARE(t.fieldByName(field).asString(), shown.isEmpty() ? before : shown);
    QCOMPARE(t.fieldByName(field).displayText(), shown.isEmpty() ? before : shown);

    // A large value that got in some other way shows in plain digits too.
    if (t.state() == DataSet::Browse)
        t.edit();
    // An accepted commit has already put the record into edit; otherwise edit is started so
    // setValue can write. 1e23 shows as 1 and 23 zeros.
    t.fieldByName("Price").setValue(1e23);
    // fieldEditText gives the same plain-digit text the editor would show.
    QCOMPARE(fieldEditText(t.fieldByName("Price").value()), QString("100000000000000000000000"));
    QCOMPARE(t.fieldByName("Price").displayText(), QString("100000000000000000000000"));
}

void TestDataEditors::readOnlyWhenDataOrBindingIs()
{
    MemTable t;
    fill(t);
    QWidget page;
    auto *name = new QLineEdit(&page);
    auto *done = new QCheckBox(&page);
    FieldBinding *bn = FieldBinding::bind(name, &t, "Name");
    FieldBinding::bind(done, &t, "Done");
    QVERIFY(!name->isReadOnly());
    QVERIFY(done->isEnabled());

    // setReadOnly on a parent reaches the bound editors under it: line edits become read-only and
    // check boxes disabled.
    FieldBinding::setReadOnly(&page, true);   // a detail page without the edit right
    QVERIFY(name->isReadOnly());
    QVERIFY(!done->isEnabled());
    name->setText("nope");
    // Text set by the program is not written either, so the commit leaves the dataset browsing.
    bn->commit();
    QCOMPARE(t.state(), DataSet::Browse);
    FieldBinding::setReadOnly(&page, false);
    QVERIFY(!name->isReadOnly());

    t.fieldByName("Name").readOnly = true;
    // A field's own readOnly flag is read on refresh, so refresh is called after changing it.
    bn->refresh();
    QVERIFY(name->isReadOnly());
    t.fieldByName("Name").readOnly = false;

    // With the dataset closed there is no record, so the editor is emptied and held read-only.
    t.close();   // nothing to show
    QVERIFY(name->isReadOnly());
    QVERIFY(name->text().isEmpty());
}

// A window held to showing its records: its boxes, those it makes later and
// those it tells otherwise take no typing and write nothing.
void TestDataEditors::heldWindowTakesNoTyping()
{
    MemTable t;
    fill(t);
    QWidget window;
    auto *page = new QWidget(&window);
    auto *name = new QLineEdit(page);
    FieldBinding *bn = FieldBinding::bind(name, &t, "Name");
    // holdReadOnly on the window is expected to win over a later setReadOnly(false) on a page
    // under it and to cover bindings made afterwards.
    FieldBinding::holdReadOnly(&window);
    QVERIFY(name->isReadOnly());

    FieldBinding::setReadOnly(page, false);   // the window forgets its rights
    QVERIFY(name->isReadOnly());
    auto *later = new QLineEdit(page);
    auto *done = new QCheckBox(page);
    FieldBinding *bl = FieldBinding::bind(later, &t, "Name");
    FieldBinding::bind(done, &t, "Done");
    QVERIFY(later->isReadOnly());
    // The check box is disabled rather than made read-only, as with setReadOnly.
    QVERIFY(!done->isEnabled());

    const QVariant before = t.fieldByName("Name").value();
    for (auto [editor, binding] : {std::pair{name, bn}, std::pair{later, bl}}) {
        editor->setText("typed");   // what a key press would not get in
        // The commit itself must refuse, since setText gets past a read-only editor.
        binding->commit();
    }
    QCOMPARE(t.state(), DataSet::Browse);
    QCOMPARE(t.fieldByName("Name").value(), before);
    // Moving to another record does not lift the hold.
    t.next();
    QVERIFY(name->isReadOnly());
    // heldReadOnly answers by the widget's place under the held window, so an editor outside it is
    // not held.
    QVERIFY(FieldBinding::heldReadOnly(later));
    QLineEdit elsewhere;
    QVERIFY(!FieldBinding::heldReadOnly(&elsewhere));
}

void TestDataEditors::lookupComboWritesKey()
{
    MemTable t;
    fill(t);
    MemTable types;
    fillTypes(types);
    LookupComboBox box;
    box.setList(&types, "ID", "TypeName");
    // setList reads the type rows into the combo, one item per row.
    QCOMPARE(box.count(), 2);
    FieldBinding::bind(&box, &t, "TypeID");
    // The first record's TypeID 2 shows as its name from the list, and the second record's 1
    // follows after next.
    QCOMPARE(box.currentText(), QString::fromUtf8("电费"));
    t.next();
    QCOMPARE(box.currentText(), QString::fromUtf8("房租"));

    // Picking index 1 writes its key 2 into TypeID and puts the record into edit.
    box.setCurrentIndex(1);
    emit box.activated(1);
    QCOMPARE(t.state(), DataSet::Edit);
    QCOMPARE(t.fieldByName("TypeID").asInteger(), 2);

    // A type added to the list shows in the drop-down.
    types.appendRecord({3, QString::fromUtf8("网费")});
    // The combo follows its list table: the new row appears, and the chosen key stays 2, as a
    // qlonglong.
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.currentKey(), QVariant(qlonglong(2)));
}

void TestDataEditors::enterMovesToNextControl()
{
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    auto *first = new QLineEdit;
    auto *combo = new QComboBox;
    combo->addItems({"a", "b"});
    auto *spin = new QSpinBox;
    auto *memo = new QPlainTextEdit;
    auto *button = new QPushButton("go");
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(combo), static_cast<QWidget *>(spin),
                       static_cast<QWidget *>(memo), static_cast<QWidget *>(button)})
        layout->addWidget(w);
    // Installed on the panel, the filter also serves editors added afterwards, such as late.
    EnterMovesFocus::install(&panel);
    auto *late = new QLineEdit;   // added after the filter was installed
    layout->addWidget(late);
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QSignalSpy clicked(button, &QPushButton::clicked);

    first->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), combo);
    // Keypad Enter moves the focus as Return does. The spin box may pass its focus to its inner
    // line edit, so either one is accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(spin->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == spin);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    // A multi-line text keeps its Enter for a new line.
    QTest::keyClicks(memo, "x");
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), QString("x\n"));
    // A button that takes Enter is pressed by it; one that does not is left.
    button->setFocus();
    // A button without autoDefault does not take Enter: the focus moves on to late, and the button
    // is not clicked.
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), late);
    QCOMPARE(clicked.count(), 0);
    button->setAutoDefault(true);
    button->setFocus();
    // With autoDefault set, Enter clicks the button and the focus stays on it.
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(QApplication::focusWidget(), button);

    late->setFocus();
    QTest::keyClick(late, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), first);   // round to the first again
}

void TestDataEditors::toolBarCommandsByName()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new ListToolBar(QString::fromUtf8("工具栏"));
    layout->addWidget(bar);
    // Commands are found by the name given, which also becomes the action's object name.
    QAction *add = bar->addCommand("bbAdd", QString::fromUtf8("新增"), QKeySequence("Ctrl+A"));
    QMenu printMenu;
    printMenu.addAction(QString::fromUtf8("打印设置"));
    QAction *prints = bar->addMenuCommand("bbPrints", QString::fromUtf8("打印"), &printMenu);
    QCOMPARE(bar->command("bbAdd"), add);
    QCOMPARE(add->objectName(), QString("bbAdd"));
    QCOMPARE(prints->menu(), &printMenu);
    // An unknown name answers a null action.
    QVERIFY(!bar->command("bbNone"));

    // Disabling by name disables the action itself.
    bar->setCommandEnabled("bbAdd", false);
    QVERIFY(!bar->isCommandEnabled("bbAdd"));
    QVERIFY(!add->isEnabled());
    bar->setCommandEnabled("bbAdd", true);

    // The shortcut works while another control of the window has the focus.
    auto *other = new QPushButton("other");
    layout->addWidget(other);
    QSignalSpy triggered(add, &QAction::triggered);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    // Ctrl+A reaches the action even though the button other has the focus.
    QTest::keyClick(other, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
}

void TestDataEditors::textKeptToItsColumn_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("editor");   // line, combo or plain
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Column Name is varchar(6).
    QTest::newRow("SQLite counts characters") << false << "line" << "" << 0 << "中文abcdef" << "中文abcd";
    // The two Chinese characters take 4 GBK bytes, and a and b take the last 2.
    QTest::newRow("SQL Server counts GBK bytes") << true << "line" << "" << 0 << "中文abcdef" << "中文ab";
    // abc is 3 bytes and 中 makes 5. 文 would make 7, so it is left out whole.
    QTest::newRow("no half of a Chinese character") << true << "line" << "" << 0 << "abc中文" << "abc中";
    // The box already holds six characters, so XY typed at position 2 is dropped and abcdef stays.
    QTest::newRow("typed into a full box: the text stays") << false << "line" << "abcdef" << 2 << "XY" << "abcdef";
    QTest::newRow("editable combo box") << true << "combo" << "" << 0 << "中文abcdef" << "中文ab";
    // ab leaves 4 bytes: 中文 takes them all, and abcdef is dropped.
    QTest::newRow("plain text") << true << "plain" << "ab" << 2 << "中文abcdef" << "ab中文";
}

// An editor of a text field never holds more than the field's column, counted
// as its database counts; what was there stays, what is typed beyond is left out.
void TestDataEditors::textKeptToItsColumn()
{
    QFETCH(bool, server);
    QFETCH(QString, editor);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    ServerTable serverTable;
    MemTable sqliteTable;
    // One table or the other is used, so only the dialect differs between rows.
    MemTable &t = server ? serverTable : sqliteTable;
    t.addField("Name", Field::String, 6);
    t.createDataSet();
    t.appendRecord({before});
    t.first();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *box = nullptr;
    if (editor == "combo") {
        auto *c = new QComboBox;
        c->setEditable(true);
        box = c;
    } else if (editor == "plain") {
        box = new QPlainTextEdit;
    } else {
        box = new QLineEdit;
    }
    layout->addWidget(box);
    FieldBinding::bind(box, &t, "Name");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    // The plain text edit is checked only for what it holds; the test returns before any commit.
    if (auto *p = qobject_cast<QPlainTextEdit *>(box)) {
        QTextCursor c = p->textCursor();
        c.setPosition(cursor);
        p->setTextCursor(c);
        typeText(p, typed);
        QCOMPARE(p->toPlainText(), kept);
        return;
    }
    // Text goes into an editable combo through its own line edit.
    QLineEdit *line = editor == "combo" ? static_cast<QComboBox *>(box)->lineEdit() : static_cast<QLineEdit *>(box);
    line->setCursorPosition(cursor);
    typeText(line, typed);
    QCOMPARE(line->text(), kept);
    // Return commits the clipped text, so the field receives exactly what the box kept.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(t.fieldByName("Name").asString(), kept);
}

void TestDataEditors::dateBoxReadsTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leave");   // tab, return or click
    QTest::addColumn<QDate>("stored");    // invalid: refused, the value stays
    // Each row leaves the box one way: by Tab, by Return or by a click on the other editor.
    QTest::newRow("a date") << "2026-02-28" << "tab" << QDate(2026, 2, 28);
    QTest::newRow("without leading zeros") << "2026-2-8" << "return" << QDate(2026, 2, 8);
    QTest::newRow("with slashes") << "2026/03/01" << "click" << QDate(2026, 3, 1);
    // 30 February does not exist, so the text is refused even though its shape is right.
    QTest::newRow("30 February, Tab") << "2026-02-30" << "tab" << QDate();
    QTest::newRow("month 13, Enter") << "2026-13-01" << "return" << QDate();
    QTest::newRow("no date at all, a click elsewhere") << "abc" << "click" << QDate();
}

// A date box takes the date as it is typed; a text that is no date is refused
// with the grid's message and the focus stays, the value unchanged.
void TestDataEditors::dateBoxReadsTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, leave);
    QFETCH(QDate, stored);
    MemTable t;
    fill(t);
    QWidget window;
    // The message is a modal window that takes the focus while it is up.
    ModalMessages messages(&window);
    const QStringList &told = messages.told;
    auto *layout = new QVBoxLayout(&window);
    auto *date = new DateEdit;
    auto *other = new QLineEdit;
    layout->addWidget(date);
    layout->addWidget(other);
    FieldBinding::bind(date, &t, "Day");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The click lands 8 pixels in from the left edge of the box, to give the date box focus.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
    QTRY_VERIFY(date->hasFocus());
    // Ctrl+A selects the whole text so that the typed text replaces it.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, typed);
    // The box keeps the raw typed text until it is left.
    QCOMPARE(date->text(), typed);
    if (leave == "tab")
        QTest::keyClick(date, Qt::Key_Tab);
    else if (leave == "return")
        QTest::keyClick(date, Qt::Key_Return);
    else
        QTest::mouseClick(other, Qt::LeftButton);
    if (stored.isValid()) {
        // A valid date replaces only the date: the record's 09:30 time stays, and no message was
        // shown.
        QCOMPARE(t.fieldByName("Day").asDateTime(), QDateTime(stored, QTime(9, 30)));
        QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
        return;
    }
    // The refusal comes as one modal message, and QTRY waits for it to appear.
    QTRY_COMPARE(told.size(), 1);
    // The message text is DateEntry::refusal of the typed text.
    QCOMPARE(told.first(), DateEntry::refusal(typed));
    // After the message the window is activated again so that the focus can be checked.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus returns to the date box with the typed text kept, the record still browsing and
    // its date unchanged.
    QTRY_VERIFY(date->hasFocus());
    QCOMPARE(date->text(), typed);
    QCOMPARE(t.state(), DataSet::Browse);
    QCOMPARE(t.fieldByName("Day").asDateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    // Still only one message, even after the focus came back.
    QCOMPARE(told.size(), 1);
}

QTEST_MAIN(TestDataEditors)
#include "tst_dataeditors.moc"
