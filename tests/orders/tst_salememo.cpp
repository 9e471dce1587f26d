/*
 * Tests the sale-memo form and its query builder against a database seeded afresh for each test.
 * init opens a WindowFixture and inserts four SaleMemo rows: three fall inside the current month
 * and one falls on the last day of the previous month. It also replaces the two T_System lists of
 * problem types and processing states with short ones, and cleanup destroys the fixture. The
 * data-driven statement test checks the exact SQL text BuildQuery returns for both dialects. The
 * other tests open TfrmSaleMemo through the fixture and read its widgets and its AdoItem dataset,
 * so every one depends on the rows init seeded.
 */
#include "foundation/DataModule.h"
#include "orders/queries/SaleMemo.h"
#include "platform/db/Dialect.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "tests/support/WindowFixture.h"
#include <QComboBox>
#include <QStyle>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <memory>

// The shipping-problem log on a few records of this month and one of last month.
class TestSaleMemo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statement_data();
    void statement();
    void listsTheMonth();
    void phoneFindsMobileOrTelephone();
    void newRecordIsDatedToday();
    void emptyDictionaryListLeavesRecords();
    void receivedDateShowsWhole();

private:
    // Created in each init and dropped in cleanup, so every test starts with a new fixture and its
    // own seeded rows.
    std::unique_ptr<WindowFixture> m_fx;
};

void TestSaleMemo::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    // The rows sit at the edges of the month. %1 is the first day at 00:00:00, %2 is today at
    // 23:59:59, and %3 is the day before the first at noon. So the month's list must include both
    // ends yet leave out the previous month.
    const QDate first = TDM::FirstDayOfMonth(QDate::currentDate());
    // Appends the given time to the date formatted as yyyy-MM-dd and a space, giving the full
    // date-and-time text the insert stores.
    auto day = [](const QDate &d, const char *time) { return d.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromUtf8(time); };
    // A3 keeps the CLState 处理中, which is not among the processing states seeded below.
    // emptyDictionaryListLeavesRecords relies on that, and A4 is the only row of last month.
    m_fx->exec({QStringLiteral("INSERT INTO SaleMemo (Create_Date, State, CLState, OrderNO, Mobile, Tel, TaobaoName) VALUES "
                               "('%1', '退货', '未处理', 'A1', '13811112222', '', 'amy'), "
                               "('%2', '换货', '已处理', 'A2', '', '0571-138', 'bob'), "
                               "('%2', '快递慢', '处理中', 'A3', '13900000000', '', 'cat'), "
                               "('%3', '退货', '未处理', 'A4', '13800000000', '', 'dan')")
                    .arg(day(first, "00:00:00"), day(QDate::currentDate(), "23:59:59"), day(first.addDays(-1), "12:00:00")),
                // The shipped lists give way to short ones of the test's own.
                QStringLiteral("DELETE FROM T_System WHERE SystemType IN ('发货问题类型', '问题处理状态')"),
                QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES "
                               "('1', '退货', '发货问题类型'), ('2', '换货', '发货问题类型'), ('3', '快递慢', '发货问题类型'), "
                               "('1', '未处理', '问题处理状态'), ('2', '已处理', '问题处理状态')")});
}

void TestSaleMemo::cleanup()
{
    m_fx.reset();
}

// Each row gives the phone and type filters and the whole SQL expected; the date range is fixed in
// statement, so all rows share the head. Blank phone text adds nothing. A padded phone is trimmed
// and searched in Mobile or Tel. A single quote in the type is doubled inside the LIKE pattern.
void TestSaleMemo::statement_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");
    const QString head = QStringLiteral("SELECT * FROM SaleMemo WHERE 1=1 AND (Create_Date BETWEEN '2024-03-01 00:00:00' AND "
                                        "'2024-03-15 23:59:59')");
    QTest::newRow("range only") << "  " << "" << head + " ORDER BY ID";
    QTest::newRow("phone in either column")
        << " 138 " << "" << head + " AND ((Mobile like '%138%') Or (Tel Like '%138%')) ORDER BY ID";
    QTest::newRow("quoted type") << "" << "O'Neil" << head + " AND (State like '%O''Neil%') ORDER BY ID";
}

void TestSaleMemo::statement()
{
    QFETCH(QString, phone);
    QFETCH(QString, state);
    QFETCH(QString, expected);
    TfrmSaleMemo::Criteria c;
    c.from = QDate(2024, 3, 1);
    c.to = QDate(2024, 3, 15);
    c.phone = phone;
    c.state = state;
    // The same text is expected from both dialects, so a dialect-specific change to BuildQuery's
    // output fails here.
    for (const Dialect *d : {&Dialect::sqlite(), &Dialect::sqlServer()})
        QCOMPARE(TfrmSaleMemo::BuildQuery(*d, c), expected);
}

void TestSaleMemo::listsTheMonth()
{
    TfrmSaleMemo &w = *m_fx->open<TfrmSaleMemo>();
    // The start date of the filter opens on the first day of the current month.
    QCOMPARE(w.RzDateTimeEdit1->date(), TDM::FirstDayOfMonth(QDate::currentDate()));
    QCOMPARE(w.AdoItem->recordCount(), 3);   // the first moment of the month and the last of today count
    // Three entries means the type combo holds the seeded problem types only; the test expects
    // index 2 to be the type seeded with SystemNO 3.
    QCOMPARE(w.RzComboBox1->count(), 3);
    QCOMPARE(w.RzComboBox1->itemText(2), QStringLiteral("快递慢"));
    QCOMPARE(w.cbCLState->count(), 2);
    // The grid's State column offers the same three types as a pick list.
    QCOMPARE(w.DBGrid1->column(QStringLiteral("State")).pickList().size(), 3);
    // With 已处理 chosen as the processing state, only A2 of this month's rows matches.
    w.RzComboBox2->setCurrentText(QStringLiteral("已处理"));
    w.bbFindClick();
    QCOMPARE(w.AdoItem->recordCount(), 1);
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("OrderNO")).asString(), QStringLiteral("A2"));
}

void TestSaleMemo::phoneFindsMobileOrTelephone()
{
    TfrmSaleMemo &w = *m_fx->open<TfrmSaleMemo>();
    w.RzEdit4->setText(QStringLiteral("138"));
    w.bbFindClick();
    QCOMPARE(w.AdoItem->recordCount(), 2);   // A1 by mobile, A2 by telephone; A4 is last month's
}

void TestSaleMemo::newRecordIsDatedToday()
{
    TfrmSaleMemo &w = *m_fx->open<TfrmSaleMemo>();
    // Adding is expected to switch the page control to its second page (index 1) for editing the
    // new record.
    w.bbAddClick();
    QCOMPARE(w.RzPageControl1->currentIndex(), 1);
    // Only OrderNO is set here. The create date comes from the form, and the record must fall
    // inside the month's range to be counted as the fourth listed.
    w.AdoItem->fieldByName(QStringLiteral("OrderNO")).setValue(QStringLiteral("NEW1"));
    w.bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM SaleMemo WHERE OrderNO = 'NEW1'")).toInt(), 1);
    // It shows in the month's list.
    QCOMPARE(w.AdoItem->recordCount(), 4);
}

void TestSaleMemo::emptyDictionaryListLeavesRecords()
{
    // The processing-state list is removed before the form opens. The test then checks that both
    // combos come up empty, yet no record is filtered out for having a state outside the list.
    m_fx->exec({QStringLiteral("DELETE FROM T_System WHERE SystemType = '问题处理状态'")});
    TfrmSaleMemo &w = *m_fx->open<TfrmSaleMemo>();
    QCOMPARE(w.RzComboBox2->count(), 0);   // the initial items are gone too
    QCOMPARE(w.cbCLState->count(), 0);
    // A3's 处理中 was never in the list; it must still be listed with its value intact.
    QVERIFY(w.AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("A3")}));
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("CLState")).asString(), QStringLiteral("处理中"));
}

// 收到日期 holds a date and time: its column opens as wide as the value it
// shows, which the cell draws without cutting it short.
void TestSaleMemo::receivedDateShowsWhole()
{
    // Gives A2 a received time with seconds, so the whole date-and-time text has to be drawn.
    m_fx->exec({QStringLiteral("UPDATE SaleMemo SET ReceiveDate = '%1 18:04:03' WHERE OrderNO = 'A2'")
                    .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))});
    TfrmSaleMemo &w = *m_fx->open<TfrmSaleMemo>();
    // The window must be exposed so that the column widths and font metrics come from a real
    // layout.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DataGrid *grid = w.DBGrid1;
    QVERIFY(w.AdoItem->locate(QStringLiteral("OrderNO"), {QStringLiteral("A2")}));
    const int section = grid->column(QStringLiteral("ReceiveDate")).section();
    // recNo counts from 1 and model rows from 0, hence the minus one.
    const QModelIndex cell = grid->model()->index(w.AdoItem->recNo() - 1, section);
    const QString shown = cell.data().toString();
    QCOMPARE(shown, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 18:04:03"));
    // The room the cell's text has: its width less the style's margin at each side.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // The failure message gives the actual column width and the text, so a narrow column shows by
    // how much it misses.
    QVERIFY2(grid->fontMetrics().horizontalAdvance(shown) + 2 * margin <= grid->columnWidth(section),
             qPrintable(QStringLiteral("%1 px for %2").arg(grid->columnWidth(section)).arg(shown)));
}

QTEST_MAIN(TestSaleMemo)
#include "tst_salememo.moc"
