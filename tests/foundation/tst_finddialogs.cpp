/*
 * Drives the two search dialogs against an in-memory table: TfrmFindRecord moves the table's
 * current row to the next match, and TfrmFindList builds a Where clause from conditions kept as
 * rows of its ClientDataSet1. Both report through the globals LastFind and FindWhere, which init
 * resets before each test together with a fresh table. Tests call the dialogs' handlers directly,
 * FormActivate first, ComboBox1Change after each change of field, then the button handlers.
 * ScriptedDialogs records the message boxes raised, readable through shown(), so a test can check
 * their text, caption and icon.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/FindList.h"
#include "foundation/forms/FindRecord.h"
#include "platform/db/MemTable.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WhenModal.h"
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

// The two search dialogs on an in-memory list.
class TestFindDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void findRecordOffersUntaggedFields();
    void findNext_data();
    void findNext();
    void findNothingReachesTheEnd();
    void findEmptyTextDoesNothing();

    void fieldListLeavesOutTechnicalFields();
    void controlsFollowTheField();
    void numericValueTakesDigitsOnly();
    void textContainsCondition();
    void blobFieldKeepsContains();
    void dateEqualIsTheWholeDay();
    void pastedValueForNumberIsRefused();
    void addedConditionsWithoutEmptyPending();
    void closingWithoutFindLeavesNoCondition();
    void impossibleDateIsNotTaken_data();
    void impossibleDateIsNotTaken();

private:
    // Built in init and deleted in cleanup, so every test sees five rows, recNo 1 to 5, starting
    // on the first.
    MemTable *m_items = nullptr;
};

void TestFindDialogs::init()
{
    LastFind = TLastFind{};
    FindWhere.clear();
    m_items = new MemTable;
    // Fields with a display label show it in TfrmFindList, the others show their name; the hidden
    // Note and the tagged RowKey and Flag decide which fields each dialog offers, as the two
    // field-list tests pin down.
    m_items->addField(QStringLiteral("ProductNO"), Field::String, 20).displayLabel = QStringLiteral("编号");
    m_items->addField(QStringLiteral("Qty"), Field::Integer).displayLabel = QStringLiteral("数量");
    m_items->addField(QStringLiteral("Made"), Field::DateTime).displayLabel = QStringLiteral("日期");
    m_items->addField(QStringLiteral("Note"), Field::String, 20).visible = false;
    m_items->addField(QStringLiteral("RowKey"), Field::Integer).tag = 8;
    m_items->addField(QStringLiteral("Flag"), Field::String, 5).tag = 1;
    m_items->createDataSet();
    // Row 3 differs only in letter case, row 4 holds A1 inside a longer value, and rows 1 and 5
    // are the exact value, which the find cases rely on.
    const QStringList nos{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("a1"), QStringLiteral("XA1"), QStringLiteral("A1")};
    for (int i = 0; i < nos.size(); ++i)
        m_items->appendRecord({nos.at(i), i, QDateTime(QDate(2011, 4, 7), QTime(0, 0)), QString(), i, QString()});
    m_items->first();
}

void TestFindDialogs::cleanup()
{
    delete m_items;
    m_items = nullptr;
}

// Only what the list shows: a hidden field (a list's ID) is not offered.
void TestFindDialogs::findRecordOffersUntaggedFields()
{
    TfrmFindRecord dlg(m_items);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList names;
    for (int i = 0; i < dlg.ComboBox2->count(); ++i)
        names << dlg.ComboBox2->itemText(i);
    // ComboBox2 lists field names and ComboBox1 the display labels of the same three fields.
    QCOMPARE(names, (QStringList{"ProductNO", "Qty", "Made"}));
    QCOMPARE(dlg.ComboBox1->count(), 3);
    QCOMPARE(dlg.ComboBox1->itemText(0), QStringLiteral("编号"));
}

void TestFindDialogs::findNext_data()
{
    QTest::addColumn<int>("startRecNo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("fromFirst");
    QTest::addColumn<int>("foundRecNo");
    // The search includes the current row; from row 2 a contains search first hits XA1 at row 4,
    // while whole word passes it and stops at row 5; matching is case-sensitive, so whole-word
    // "a1" is only row 3; the text is trimmed before matching and stored trimmed in LastFind.
    QTest::newRow("current row first") << 1 << "A1" << false << false << 1;
    QTest::newRow("contains, case-sensitive") << 2 << "A1" << false << false << 4;
    QTest::newRow("whole word") << 2 << "A1" << true << false << 5;
    QTest::newRow("from the first row") << 4 << "A1" << false << true << 1;
    QTest::newRow("lower case") << 1 << "a1" << true << false << 3;
    QTest::newRow("trimmed") << 2 << "  B2 " << true << false << 2;
}

void TestFindDialogs::findNext()
{
    QFETCH(int, startRecNo);
    QFETCH(QString, text);
    QFETCH(bool, wholeWord);
    QFETCH(bool, fromFirst);
    QFETCH(int, foundRecNo);
    ScriptedDialogs sd;
    m_items->setRecNo(startRecNo);
    TfrmFindRecord dlg(m_items);
    dlg.FormActivate();
    dlg.Edit1->setText(text);
    dlg.CheckBox1->setChecked(wholeWord);
    dlg.CheckBox2->setChecked(fromFirst);
    dlg.FindClick();
    QCOMPARE(m_items->recNo(), foundRecNo);
    QVERIFY(sd.shown().isEmpty());
    QCOMPARE(LastFind.Text, text.trimmed());
    QCOMPARE(LastFind.WholeWord, wholeWord);
    // Searching again without moving finds the same row.
    dlg.FindClick();
    QCOMPARE(m_items->recNo(), foundRecNo);
}

void TestFindDialogs::findNothingReachesTheEnd()
{
    ScriptedDialogs sd;
    m_items->setRecNo(2);
    TfrmFindRecord dlg(m_items);
    dlg.FormActivate();
    dlg.Edit1->setText(QStringLiteral("B2"));
    dlg.CheckBox1->setChecked(true);
    // The row moves after FormActivate, and the search starts from the row current at the click,
    // row 3; B2 is only at row 2, so the search runs off the end.
    m_items->setRecNo(3);
    dlg.FindClick();
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().at(0).text, QStringLiteral("查询已到达数据结尾部分，未找到查找内容！"));
    QCOMPARE(sd.shown().at(0).caption, QStringLiteral("Tollan网店管理系统"));
    QCOMPARE(sd.shown().at(0).icon, Dialogs::NoIcon);
    // Reaching the end leaves the table on its last row, with its controls enabled again.
    QCOMPARE(m_items->recNo(), 5);
    QVERIFY(!m_items->controlsDisabled());
}

void TestFindDialogs::findEmptyTextDoesNothing()
{
    ScriptedDialogs sd;
    m_items->setRecNo(3);
    TfrmFindRecord dlg(m_items);
    dlg.FormActivate();
    // Blank-only text trims to empty, so nothing moves, even with the from-the-first-row box
    // checked, and no message is shown.
    dlg.Edit1->setText(QStringLiteral("   "));
    dlg.CheckBox2->setChecked(true);
    dlg.FindClick();
    QCOMPARE(m_items->recNo(), 3);
    QVERIFY(sd.shown().isEmpty());
}

void TestFindDialogs::fieldListLeavesOutTechnicalFields()
{
    MemTable extra;
    extra.addField(QStringLiteral("Buyer"), Field::String, 20);
    extra.addField(QStringLiteral("Kept"), Field::Integer).tag = 8;
    extra.addField(QStringLiteral("Skipped"), Field::Integer).tag = 1;
    extra.createDataSet();
    TfrmFindList dlg;
    dlg.SetFieldList(&extra, m_items);
    QStringList names;
    for (int i = 0; i < dlg.ComboBox1->count(); ++i)
        names << dlg.ComboBox1->itemText(i);
    // The main list's fields come first under their labels, then the extra table's under their
    // names; the extra table's tag 1 field is left out while its tag 8 field stays.
    QCOMPARE(names, (QStringList{"编号", "数量", "日期", "Buyer", "Kept"}));
}

void TestFindDialogs::controlsFollowTheField()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    QVERIFY(!dlg.Edit1->isHidden());
    // A text field offers seven operators with 包含 selected; a date field offers six, and going on
    // to a number selects 等于.
    QCOMPARE(dlg.ComboBox2->count(), 7);
    QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("包含"));
    dlg.ComboBox1->setCurrentIndex(2);   // date
    dlg.ComboBox1Change();
    QVERIFY(dlg.Edit1->isHidden());
    QVERIFY(!dlg.DateTimePicker1->isHidden());
    QCOMPARE(dlg.ComboBox2->count(), 6);
    dlg.ComboBox1->setCurrentIndex(1);   // number after a date: the value box again
    dlg.ComboBox1Change();
    QVERIFY(!dlg.Edit1->isHidden());
    QVERIFY(dlg.DateTimePicker1->isHidden());
    QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("等于"));
}

void TestFindDialogs::numericValueTakesDigitsOnly()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.ComboBox1Change();
    dlg.Edit1->clear();
    QTest::keyClicks(dlg.Edit1, QStringLiteral("1a.2-"));
    // Typed characters other than digits are refused one by one, so '.' and '-' are dropped as
    // well.
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("12"));
    QTest::keyClick(dlg.Edit1, Qt::Key_Backspace);
    QCOMPARE(dlg.Edit1->text(), QStringLiteral("1"));
}

void TestFindDialogs::textContainsCondition()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    dlg.Edit1->setText(QStringLiteral("A1"));
    // With no condition added, btFindClick builds the clause from the value box itself: Like with
    // % on both sides, and OperatorIndex 6, the index of 包含 in the seven-entry list; the double
    // blank after Where is part of the expected text.
    QVERIFY(dlg.btFindClick());
    QCOMPARE(FindWhere, QStringLiteral("Where  ([ProductNO] Like '%A1%')"));
    QCOMPARE(LastFind.Text, QStringLiteral("A1"));
    QCOMPARE(LastFind.OperatorIndex, 6);
}

void TestFindDialogs::blobFieldKeepsContains()
{
    MemTable pics;
    pics.addField(QStringLiteral("Pic"), Field::Blob).displayLabel = QStringLiteral("图片");
    pics.createDataSet();
    TfrmFindList dlg;
    dlg.SetFieldList(&pics, m_items);
    dlg.FormActivate();
    dlg.ComboBox1->setCurrentIndex(1);   // a number first: "包含" leaves the list
    dlg.ComboBox1Change();
    dlg.ComboBox1->setCurrentIndex(3);
    dlg.ComboBox1Change();
    // Going from a number to a blob field brings 包含 back and shows the value box again, so a blob
    // can be searched with Like.
    QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("图片"));
    QVERIFY(!dlg.Edit1->isHidden());
    QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("包含"));
    dlg.Edit1->setText(QStringLiteral("x"));
    QVERIFY(dlg.btFindClick());
    QCOMPARE(FindWhere, QStringLiteral("Where  ([Pic] Like '%x%')"));
}

void TestFindDialogs::dateEqualIsTheWholeDay()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    dlg.ComboBox1->setCurrentIndex(2);
    dlg.ComboBox1Change();
    dlg.DateTimePicker1->setDate(QDate(2011, 4, 7));
    dlg.btAddClick();
    QCOMPARE(dlg.ClientDataSet1->recordCount(), 1);
    // The row shows only the date while its SQL spans 00:00:00 to 23:59:59, so "equal" on a date
    // matches any time that day; a stored condition begins with its connector, And by default.
    QCOMPARE(dlg.ClientDataSet1->fieldByName(QStringLiteral("FieldsValue")).asString(), QStringLiteral("2011-04-07"));
    QCOMPARE(dlg.ClientDataSet1->fieldByName(QStringLiteral("SQL")).asString(),
             QStringLiteral("And ([Made]>='2011-04-07 00:00:00' and [Made]<='2011-04-07 23:59:59')"));
}

void TestFindDialogs::pastedValueForNumberIsRefused()
{
    ScriptedDialogs sd;
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.ComboBox1Change();
    dlg.Edit1->setText(QStringLiteral("0) OR 1=1 --"));   // pasted, not typed
    // setText skips the keystroke filter that numericValueTakesDigitsOnly checks, so the value is
    // refused here: nothing is added, btFindClick refuses too, and each refusal raises one
    // message, two in all.
    dlg.btAddClick();
    QCOMPARE(dlg.ClientDataSet1->recordCount(), 0);
    QVERIFY(!dlg.btFindClick());
    QVERIFY(FindWhere.isEmpty());
    QCOMPARE(sd.shown().size(), 2);
    QCOMPARE(sd.shown().at(0).text, QStringLiteral("查询值必须是数字，请重新输入！"));
}

void TestFindDialogs::addedConditionsWithoutEmptyPending()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.FormActivate();
    dlg.ComboBox2->setCurrentIndex(0);   // 等于
    dlg.Edit1->setText(QStringLiteral("A1"));
    dlg.btAddClick();
    // RadioButton2 makes the next added condition join with Or; in the finished clause the first
    // condition follows Where with no connector.
    dlg.RadioButton2->setChecked(true);
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.ComboBox1Change();
    dlg.ComboBox2->setCurrentIndex(1);   // 大于
    dlg.Edit1->setText(QStringLiteral("2"));
    dlg.btAddClick();
    // btAddClick empties the value box after adding, leaving nothing pending.
    QVERIFY(dlg.Edit1->text().isEmpty());
    QVERIFY(dlg.btFindClick());
    // The emptied value box adds nothing: no "Or ([Qty] like '%%')" letting every row through.
    QCOMPARE(FindWhere, QStringLiteral("Where  ([ProductNO]='A1') Or  ([Qty]>2)"));
    // After deleting and then clearing, no condition rows remain.
    dlg.btDelClick();
    dlg.btClearClick();
    QCOMPARE(dlg.ClientDataSet1->recordCount(), 0);
}

void TestFindDialogs::closingWithoutFindLeavesNoCondition()
{
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    // A clause left from an earlier search must not survive closing: both reject and 取消 empty
    // FindWhere.
    FindWhere = QStringLiteral("Where  ([ProductNO]='old')");
    dlg.reject();   // the window's close box or Escape
    QVERIFY(FindWhere.isEmpty());
    FindWhere = QStringLiteral("Where  ([ProductNO]='old')");
    dlg.btCancelClick();
    QVERIFY(FindWhere.isEmpty());
}

void TestFindDialogs::impossibleDateIsNotTaken_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("添加 clicked") << "add";
    QTest::newRow("Alt+A") << "alt";
    QTest::newRow("查找 clicked") << "find";
    QTest::newRow("取消 clicked") << "cancel";
}

// A date field chosen and an impossible date typed: neither 添加 nor 查找
// takes it, however started; the text and the focus stay. 取消 just closes.
void TestFindDialogs::impossibleDateIsNotTaken()
{
    QFETCH(QString, route);
    TfrmFindList dlg;
    dlg.SetFieldList(nullptr, m_items);
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.FormActivate();
    dlg.ComboBox1->setCurrentIndex(2);
    dlg.ComboBox1Change();
    ModalMessages messages(&dlg);
    QDateEdit *date = dlg.DateTimePicker1;
    QTRY_VERIFY(date->isVisible());
    // Focus comes from a real click inside the editor, then Ctrl+A selects its whole text so the
    // typed characters replace it.
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(8, date->height() / 2));
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    // Day 32 exists in no month; the editor is expected to keep this text as typed.
    const QString typed = QStringLiteral("2026-12-32");
    QTest::keyClicks(date, typed);

    // Alt+A goes to the date editor itself, so the add button's keyboard shortcut meets the same
    // refusal as a click.
    if (route == QLatin1String("alt"))
        QTest::keyClick(date, Qt::Key_A, Qt::AltModifier);
    else
        QTest::mouseClick(route == QLatin1String("add") ? dlg.btAdd : route == QLatin1String("find") ? dlg.btFind : dlg.btCancel,
                          Qt::LeftButton);
    if (route == QLatin1String("cancel")) {
        QTRY_VERIFY(!dlg.isVisible());
        QVERIFY(messages.told.isEmpty());
        QVERIFY(FindWhere.isEmpty());
        return;
    }
    messages.expectDateRefusedOnce(typed, &dlg, date);
    // Stops once the message check has failed, so the checks below add no follow-on failures.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(date->text(), typed);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.ClientDataSet1->recordCount(), 0);
    QVERIFY(FindWhere.isEmpty());
}

QTEST_MAIN(TestFindDialogs)
#include "tst_finddialogs.moc"
