/*
 * Tests the DataGrid widget over an in-memory table with six fields and six records, and over a
 * query on a database file in a temporary folder. Helpers in the anonymous namespace fill the
 * table, read its IDs in their current order and find title and cell points for clicks. Fixture
 * shows one grid alone; FocusFixture puts the grid beside a line edit in one active window for
 * focus checks. LayoutEvents counts layout events so that a test can tell when a grid's layout has
 * settled. init installs a UiError handler that counts reported errors in m_errors, and cleanup
 * removes it, so each test starts counting from zero.
 */
#include "platform/db/Connection.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridParts.h"
#include "platform/widgets/DateEdit.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include "tests/support/Bounded.h"
#include "tests/support/TypeText.h"
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// ID, Name, Qty, Money, Flag, Made; six rows, one Qty NULL.
void fill(MemTable &t)
{
    // Name is declared 20 long; cellTakesWhatItsColumnHolds relies on that limit when it types 30
    // characters and expects 20 to be kept.
    t.addField("ID", Field::Integer);
    t.addField("Name", Field::String, 20);
    t.addField("Qty", Field::Integer);
    t.addField("Money", Field::Float);
    t.addField("Flag", Field::Boolean);
    t.addField("Made", Field::DateTime);
    t.createDataSet();
    // The five Qty values add to 56 and the six Money values to 123.5; footerSumsAndRecompute
    // builds its expected sums from these.
    t.appendRecord({1, "apple", 5, 10.5, true, "2024-05-01 10:00:00"});
    t.appendRecord({2, "Banana", 12, 3.25, false, "2024-05-03 00:00:00"});
    t.appendRecord({3, "cherry", 7, 100.0, true, "2024-06-01 08:30:00"});
    t.appendRecord({4, "apricot", 20, 0.75, false, "2024-04-30 23:59:59"});
    t.appendRecord({5, "date", 12, 8.0, true, "2024-05-15 12:00:00"});
    // The last record leaves Qty and Made NULL, so the sort, sum and filter tests can check how an
    // empty value is treated.
    t.appendRecord({6, "Elder", QVariant(), 1.0, false, QVariant()});
    // Leaves the first record current, which the tests take as their starting point.
    t.first();
}

// Lists the IDs row by row in the dataset's present order, so a sort or a filter shows up in the
// list.
QList<int> ids(const DataSet &ds)
{
    QList<int> out;
    const int id = ds.fieldByName("ID").index();
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.valueAt(r, id).toInt();
    return out;
}

QPoint titlePoint(DataGrid &g, int column)
{
    const QHeaderView *h = g.horizontalHeader();
    // A column's header section differs from its visual position once columns are moved, so the
    // point comes from the section's current place in the viewport.
    const int s = g.column(column).section();
    // The x is the middle of the section, and the y of 4 is near the top edge, inside the title
    // strip.
    return QPoint(h->sectionViewportPosition(s) + h->sectionSize(s) / 2, 4);
}

void clickTitle(DataGrid &g, int column, Qt::KeyboardModifiers mods = {})
{
    QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, mods, titlePoint(g, column));
}

QRect cellRect(DataGrid &g, int row, int column)
{
    // Goes through the column's section, so the rectangle is right even after columns have been
    // reordered.
    return g.visualRect(g.model()->index(row, g.column(column).section()));
}

// The open cell editor; a closed one lingers hidden until it is deleted.
QLineEdit *cellEditor(DataGrid &g)
{
    // The first visible line edit under the viewport is taken, which skips editors that are closed
    // but not yet deleted.
    for (QLineEdit *e : g.viewport()->findChildren<QLineEdit *>()) {
        if (e->isVisible())
            return e;
    }
    return nullptr;
}

struct Fixture {
    // The table is declared before the grid, so the grid is destroyed first and never outlives the
    // dataset it shows.
    MemTable table;
    DataGrid grid;
    Fixture()
    {
        fill(table);
        // The table is filled before it is attached, so the grid builds its columns from the six
        // fields at once.
        grid.setDataSet(&table);
        grid.resize(900, 400);
        grid.show();
    }
};

// The grid beside another control in one active window, for what depends on focus.
struct FocusFixture {
    MemTable table;
    QWidget window;
    DataGrid *grid = new DataGrid;
    QLineEdit *other = new QLineEdit;
    FocusFixture()
    {
        fill(table);
        // Batch mode keeps edits and deletions pending in the table, so cancel and cancelUpdates
        // can undo them in the focus tests.
        table.setBatchMode(true);
        grid->setDataSet(&table);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(900, 400);
        window.show();
        window.activateWindow();
    }
    // Focus-dependent tests QVERIFY this first, because keys and focus changes mean nothing until
    // the window is really active.
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    void editCell(int row, const QString &field)
    {
        // The grid takes focus first so that F2 goes to the grid and opens the editor on the cell
        // chosen next.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, grid->column(field).section()));
        QTest::keyClick(grid, Qt::Key_F2);
    }
    // Deleting the grid also takes it out of the window's children, so the window does not delete
    // it a second time.
    ~FocusFixture() { delete grid; }   // before the table it shows
};

// The layout work of a grid: sizes, layout requests, scroll bars coming and
// going, on the grid and on its parts.
class LayoutEvents : public QObject {
public:
    explicit LayoutEvents(DataGrid &g)
    {
        // Watches the grid, its viewport and both scroll bars, because a scroll bar appearing and
        // the viewport resizing are separate events.
        for (QObject *o : {static_cast<QObject *>(&g), static_cast<QObject *>(g.viewport()),
                           static_cast<QObject *>(g.verticalScrollBar()), static_cast<QObject *>(g.horizontalScrollBar())})
            o->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only resize, layout-request, show and hide events count; paint and input events are
        // ignored.
        if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show
            || e->type() == QEvent::Hide)
            ++count;
        // Returning false lets every event go on to its object, so counting leaves the widgets'
        // behaviour unchanged.
        return false;
    }
};

// Layout events during `rounds` rounds of the event loop.
int layoutWork(LayoutEvents &events, int rounds)
{
    // The count is reset first, so the result holds only what happened during these rounds.
    events.count = 0;
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
    return events.count;
}

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    // Every error the grid reports through UiError adds one to m_errors, and tests compare the
    // count before and after an action.
    void init() { UiError::setHandler([this](std::exception_ptr) { ++m_errors; }); m_errors = 0; }
    // An empty handler takes off the lambda that captures this test object before the next test
    // runs.
    void cleanup() { UiError::setHandler({}); }

    void columnsFollowFields();
    void footerSumsAndRecompute();
    void layoutSettlesAtEverySize_data();
    void layoutSettlesAtEverySize();
    void frozenCountBeyondShownIgnored_data();
    void frozenCountBeyondShownIgnored();
    void frozenOverlayKeptInStep();
    void titleSortSeveralColumns();
    void layoutSurvivesSortAndReopen();
    void otherFieldsBuildNewColumns();
    void filterRowNarrows_data();
    void filterRowNarrows();
    void filterRowKeepsBaseFilter();
    void hideShowAndVisualOrder();
    void columnMenuTogglesColumns();
    void currentRowInStep();
    void enterMovesToNextCell();
    void enterInEditorWritesAndMovesOn();
    void readOnlyGridDoesNotEdit();
    void checkBoxColumnToggles();
    void statusColours();
    void pickListDropDown();
    void lookupDropDownWritesKeys();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();
    void ctrlDeleteInCellEditor();
    void cancelOnExitDropsUntouchedRow_data();
    void cancelOnExitDropsUntouchedRow();
    void hidingFilterRowClearsFilter();
    void focusBackAfterCancelWhileTyping();
    void focusBackAfterRefusedValue();
    void longTitlesWrap();
    void numbersInPlainDigits();
    void cellTakesWhatItsColumnHolds();
    void impossibleDateIsRefused();

private:
    int m_errors = 0;
};

void TestDataGrid::columnsFollowFields()
{
    Fixture f;
    // One column per field, in field order, so column 2 is Qty.
    QCOMPARE(f.grid.columnCount(), 6);
    QCOMPARE(f.grid.column(2).fieldName(), QString("Qty"));
    // The title follows the field's display label, and setTitle on the column then overrides it.
    f.table.fieldByName("Qty").displayLabel = QString::fromUtf8("数量");
    QCOMPARE(f.grid.column("qty").title(), QString::fromUtf8("数量"));   // names ignore case
    f.grid.column("Qty").setTitle("Q");
    QCOMPARE(f.grid.column("Qty").title(), QString("Q"));
    QVERIFY(f.grid.column("Flag").isCheckBox());
    // findColumn returns nothing for an unknown name, while column() throws std::out_of_range.
    QVERIFY(!f.grid.findColumn("Nope"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.grid.column("Nope"));
}

void TestDataGrid::layoutSettlesAtEverySize_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<bool>("filterRow");
    // 300 pixels is narrower than the three columns together, so the horizontal bar comes into
    // play as well.
    QTest::addColumn<int>("width");   // narrow: the columns need a horizontal bar
    // Each of the four row counts is tried at both widths, with and without a footer, which gives
    // 16 rows, and one more row adds the filter row.
    for (int rows : {1, 4, 7, 12})
        for (int width : {900, 300}) {
            QTest::addRow("%d rows, footer, %d wide", rows, width) << rows << true << false << width;
            QTest::addRow("%d rows, %d wide", rows, width) << rows << false << false << width;
        }
    // The one case with both footer and filter row uses the narrow width, where the most parts
    // compete for height.
    QTest::newRow("7 rows, footer and filter row") << 7 << true << true << 300;
}

// Whatever its height, a grid's layout is done once the events it posted are
// handled: the footer's room and a scroll bar never take turns for good.
void TestDataGrid::layoutSettlesAtEverySize()
{
    QFETCH(int, rows);
    QFETCH(bool, footer);
    QFETCH(bool, filterRow);
    QFETCH(int, width);
    QString why;
    // The lambda's checks decide the QVERIFY2, and on failure the text in why is printed as the
    // message.
    QVERIFY2(Bounded::passes(
                 [&] {
                     MemTable table;
                     table.addField("ID", Field::Integer);
                     table.addField("Name", Field::String, 20);
                     table.addField("Money", Field::Float);
                     table.createDataSet();
                     for (int r = 0; r < rows; ++r)
                         table.appendRecord({r + 1, QStringLiteral("费用%1").arg(r), 10.5 * r});
                     table.first();
                     DataGrid grid;
                     grid.setDataSet(&table);
                     grid.setFooterVisible(footer);
                     grid.setFilterRowVisible(filterRow);
                     grid.column("Money").setFooter(DataGridColumn::FooterSum);
                     grid.resize(width, 400);
                     grid.show();
                     QVERIFY(QTest::qWaitForWindowExposed(&grid));
                     // Counting starts only after the grid is exposed, so the layout work of first
                     // showing is not measured.
                     LayoutEvents events(grid);
                     const int rowHeight = grid.verticalHeader()->defaultSectionSize();
                     // Every height from too small for one row to room for all with the footer.
                     const int top = rows * rowHeight + grid.horizontalHeader()->height() + 4 * rowHeight;
                     for (int height = 40; height <= top; ++height) {
                         grid.resize(width, height);
                         // The first ten rounds let the resize settle, and the next ten must add
                         // no layout event; a footer and a scroll bar that push each other in turn
                         // would keep adding events.
                         layoutWork(events, 10);
                         const int after = layoutWork(events, 10);
                         QVERIFY2(after == 0, qPrintable(QStringLiteral("%1 layout events after settling at %2 x %3").arg(after).arg(width).arg(height)));
                         // The bar is there exactly when rows are out of view (one row always
                         // counts as in view), and the footer lies under the rows, never over them.
                         QCOMPARE(grid.verticalScrollBar()->isVisible(), rows > qMax(1, grid.viewport()->height() / rowHeight));
                         if (footer) {
                             auto *bar = grid.findChild<DataGridFooter *>();
                             QVERIFY(bar && bar->isVisible());
                             // The footer's top lies one pixel below the viewport's last row, so
                             // the two never overlap.
                             QCOMPARE(bar->geometry().top(), grid.viewport()->geometry().bottom() + 1);
                         }
                     }
                 },
                 &why),
             qPrintable(why));
}

void TestDataGrid::footerSumsAndRecompute()
{
    Fixture f;
    f.grid.setFooterVisible(true);
    // FooterText shows the given text, FooterCount the number of records and FooterSum the total
    // of the column.
    f.grid.column("Name").setFooter(DataGridColumn::FooterText, QString::fromUtf8("合计"));
    f.grid.column("ID").setFooter(DataGridColumn::FooterCount);
    f.grid.column("Qty").setFooter(DataGridColumn::FooterSum);
    // The setters return the column, so format and colours are chained on one statement.
    f.grid.column("Money").setFooter(DataGridColumn::FooterSum).setDisplayFormat("0.00")
        .setColor(DataGrid::MoneyGreen).setFooterColor(DataGrid::MoneyGreen);
    QCOMPARE(f.grid.footerValue(1), QString::fromUtf8("合计"));
    QCOMPARE(f.grid.footerValue(0), QString("6"));
    // 5 + 12 + 7 + 20 + 12 = 56; the NULL of the sixth record adds nothing.
    QCOMPARE(f.grid.footerValue(2), QString("56"));   // the NULL counts nothing
    // 10.5 + 3.25 + 100 + 0.75 + 8 + 1 = 123.5, shown with two decimals by the 0.00 format.
    QCOMPARE(f.grid.footerValue(3), QString("123.50"));
    // Made has no footer kind set, so its footer is empty.
    QCOMPARE(f.grid.footerValue(5), QString());
    QCOMPARE(f.grid.cellOption(0, 3).backgroundBrush.color(), DataGrid::MoneyGreen);
    // cellOption gives the style option of a body cell, so the column's colour and format reach
    // the cells as well as the footer.
    QCOMPARE(f.grid.cellOption(0, 3).text, QString("10.50"));

    // An edit through the dataset and one typed into the grid both show in the sums.
    f.table.first();
    f.table.edit();
    f.table.fieldByName("Qty").setValue(105);
    f.table.post();
    // Qty of the first record goes from 5 to 105: 56 - 5 + 105 = 156.
    QCOMPARE(f.grid.footerValue(2), QString("156"));
    f.grid.setCurrentIndex(f.grid.model()->index(1, f.grid.column("Money").section()));
    // A digit key on a cell opens the editor with that digit as its text, so the Money value 3.25
    // becomes 4.
    QTest::keyClick(&f.grid, Qt::Key_4);
    QLineEdit *editor = cellEditor(f.grid);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // 123.5 - 3.25 + 4 = 124.25; QTRY waits because the editor commits through the event loop.
    QTRY_COMPARE(f.grid.footerValue(3), QString("124.25"));

    // Sums cover the visible records only.
    f.grid.setFilterText(2, ">10");
    QCOMPARE(f.grid.footerValue(0), QString("4"));
    // 105 + 12 + 20 + 12 = 149, and the count is 4.
    QCOMPARE(f.grid.footerValue(2), QString("149"));
    QCOMPARE(m_errors, 0);
}

void TestDataGrid::frozenCountBeyondShownIgnored_data()
{
    QTest::addColumn<int>("hidden");   // columns hidden first
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("frozen");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("two") << 0 << 2 << 2;
    // Five of six columns may be frozen, which leaves one to scroll.
    QTest::newRow("all but one") << 0 << 5 << 5;
    // Freezing every shown column is ignored and gives 0, like a count past the end or below zero.
    QTest::newRow("all shown") << 0 << 6 << 0;
    QTest::newRow("beyond") << 0 << 9 << 0;
    QTest::newRow("negative") << 0 << -1 << 0;
    // Hiding columns 1 and 2 leaves four shown, so a count of 4 would freeze them all and is
    // dropped.
    QTest::newRow("hidden columns do not count") << 2 << 4 << 0;
    QTest::newRow("below shown with hidden") << 2 << 3 << 3;
}

void TestDataGrid::frozenCountBeyondShownIgnored()
{
    QFETCH(int, hidden);
    QFETCH(int, count);
    QFETCH(int, frozen);
    Fixture f;
    for (int i = 0; i < hidden; ++i)
        f.grid.setColumnVisible(i + 1, false);
    QList<int> widths;
    for (int i = 0; i < f.grid.columnCount(); ++i)
        widths << f.grid.column(i).width();
    f.grid.setFrozenCount(count);
    QCOMPARE(f.grid.frozenCount(), frozen);
    for (int i = 0; i < f.grid.columnCount(); ++i)
        QCOMPARE(f.grid.column(i).width(), widths.at(i));   // freezing changes no width
    int width = 0, seen = 0;
    // Walks the columns in visual order: the first frozen visible ones must be frozen and their
    // widths add up to frozenWidth, while every later or hidden column must not be frozen.
    for (const DataGridColumn *c : f.grid.visualColumns()) {
        if (c->isVisible() && seen < frozen) {
            width += c->width();
            ++seen;
            QVERIFY(f.grid.isSectionFrozen(c->section()));
        } else {
            QVERIFY(!f.grid.isSectionFrozen(c->section()));
        }
    }
    QCOMPARE(f.grid.frozenWidth(), width);
}

void TestDataGrid::frozenOverlayKeptInStep()
{
    MemTable t;
    fill(t);
    // 200 more records make the grid scroll vertically, which the overlay must follow.
    for (int i = 0; i < 200; ++i)
        t.appendRecord({100 + i, QString("row %1").arg(i), i, 1.0, false, QVariant()});
    DataGrid g;
    g.setDataSet(&t);
    g.resize(300, 200);   // narrower than the columns, so it scrolls sideways
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setFrozenCount(2);
    // The frozen columns are drawn by a child QTableView that lies over the grid's left side.
    auto *overlay = g.findChild<QTableView *>();
    QVERIFY(overlay && overlay->isVisible());
    QCOMPARE(overlay->width(), g.frozenWidth());
    // The overlay shares the grid's selection model, so a selection made in either shows in both.
    QCOMPARE(overlay->selectionModel(), g.selectionModel());

    g.verticalScrollBar()->setValue(50);
    QCOMPARE(overlay->verticalScrollBar()->value(), 50);
    // Row 60 sits at the same y in both views, so frozen and scrolled cells stay in line.
    QCOMPARE(overlay->rowViewportPosition(60), g.rowViewportPosition(60));

    // A scrolled cell is brought out from under the frozen columns.
    g.horizontalScrollBar()->setValue(g.horizontalScrollBar()->maximum());
    g.scrollTo(g.model()->index(60, g.column(2).section()));
    // After scrollTo, column 2 starts at or past the frozen width, so the frozen overlay does not
    // cover it.
    QVERIFY(g.columnViewportPosition(g.column(2).section()) >= g.frozenWidth());

    // A frozen cell is edited in the overlay, and Enter goes on past it.
    g.setCurrentIndex(g.model()->index(60, g.column(1).section()));
    QTest::keyClick(&g, Qt::Key_F2);
    // F2 on a frozen cell opens the editor inside the overlay's viewport; cellEditor on the grid
    // must find none.
    auto *editor = overlay->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    QVERIFY(!cellEditor(g));
    editor->selectAll();
    QTest::keyClicks(editor, "frozen");
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter writes the text and moves on to column 2, the first column past the frozen ones.
    QTRY_COMPARE(g.currentColumn(), 2);
    QCOMPARE(t.fieldByName("Name").asString(), QString("frozen"));

    // Hiding columns until the frozen ones would be all that is shown unfreezes.
    for (int i = 5; i >= 2; --i)
        g.setColumnVisible(i, false);
    QCOMPARE(g.frozenCount(), 0);
    QVERIFY(!overlay->isVisible());
}

void TestDataGrid::titleSortSeveralColumns()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Ascending Qty: NULL, 5, 7, 12, 12, 20 gives IDs 6, 1, 3, 2, 5, 4, with IDs 2 and 5 kept in
    // loaded order.
    clickTitle(f.grid, 2);   // Qty ascending; NULL first, equal Qty keeps the loaded order
    QCOMPARE(ids(f.table), (QList<int>{6, 1, 3, 2, 5, 4}));
    QCOMPARE(f.grid.column(2).sortMarker(), DataGridColumn::Ascending);

    clickTitle(f.grid, 2);   // again: descending
    // Descending: 20, 12, 12, 7, 5, NULL gives 4, 2, 5, 3, 1, 6; the two 12s keep IDs 2 before 5.
    QCOMPARE(ids(f.table), (QList<int>{4, 2, 5, 3, 1, 6}));
    QCOMPARE(f.grid.column(2).sortMarker(), DataGridColumn::Descending);

    clickTitle(f.grid, 0, Qt::ControlModifier);   // Ctrl adds ID as second key
    clickTitle(f.grid, 0, Qt::ControlModifier);   // and turns it descending
    QCOMPARE(f.table.sort().size(), 2);
    QCOMPARE(f.table.sort().at(0).field, QString("Qty"));
    QVERIFY(f.table.sort().at(0).descending);
    QCOMPARE(f.table.sort().at(1).field, QString("ID"));
    QVERIFY(f.table.sort().at(1).descending);
    // With ID descending as the second key, the two 12s swap to 5 before 2.
    QCOMPARE(ids(f.table), (QList<int>{4, 5, 2, 3, 1, 6}));
    QCOMPARE(f.grid.sortColumns(), (QList<int>{2, 0}));

    clickTitle(f.grid, 1);   // a plain click starts over with one key
    QCOMPARE(f.table.sort().size(), 1);
    // Names sorted without regard to case: apple, apricot, Banana, cherry, date, Elder.
    QCOMPARE(ids(f.table), (QList<int>{1, 4, 2, 3, 5, 6}));   // text ignores case
    QCOMPARE(f.grid.column(2).sortMarker(), DataGridColumn::NotSorted);
    QCOMPARE(f.grid.column(0).sortMarker(), DataGridColumn::NotSorted);
}

void TestDataGrid::layoutSurvivesSortAndReopen()
{
    Fixture f;
    f.grid.column("Money").setWidth(137);
    // Moves Money, column 3, to the first visual position.
    f.grid.moveColumn(3, 0);
    f.grid.setColumnVisible(1, false);
    f.grid.column("Qty").setFooter(DataGridColumn::FooterSum);
    f.grid.sortByColumn(0, false);
    QCOMPARE(f.grid.column("Money").width(), 137);
    QCOMPARE(f.grid.visualPosition(3), 0);
    QVERIFY(!f.grid.column(1).isVisible());

    // Closing and opening the table keeps the same fields, so the grid keeps width, order, hidden
    // state and footer kind.
    f.table.close();
    f.table.open();
    QCOMPARE(f.grid.column("Money").width(), 137);
    QCOMPARE(f.grid.visualPosition(3), 0);
    QVERIFY(!f.grid.column(1).isVisible());
    QCOMPARE(f.grid.column("Qty").footer(), DataGridColumn::FooterSum);
}

void TestDataGrid::otherFieldsBuildNewColumns()
{
    QTemporaryDir dir;
    Connection conn(QStringLiteral("grid"));
    Connection::Params p;
    p.databaseName = dir.filePath("t.db");
    // An empty file is created before the connection opens, so it has a database file to work
    // with.
    QFile(p.databaseName).open(QIODevice::WriteOnly);
    QVERIFY(conn.open(p));
    conn.exec("CREATE TABLE A (ID integer, Name text, Qty integer)");
    conn.exec("INSERT INTO A VALUES (1, 'x', 5), (2, 'y', 7)");
    Query q(&conn);
    q.setSql("SELECT * FROM A");
    q.open();
    DataGrid g;
    g.setDataSet(&q);
    g.setFilterRowVisible(true);
    // Filter text x on Name leaves only the first record.
    g.setFilterText(1, "x");
    g.setFrozenCount(1);
    g.column("Qty").setFooter(DataGridColumn::FooterSum);
    QCOMPARE(q.recordCount(), 1);

    // The same statement again keeps the columns as they were set up.
    q.close();
    q.open();
    QCOMPARE(g.column("Qty").footer(), DataGridColumn::FooterSum);
    QCOMPARE(g.frozenCount(), 1);
    QCOMPARE(q.recordCount(), 1);

    // Other fields: new columns from the fields, nothing frozen, the filter gone.
    q.close();
    q.setSql("SELECT Qty, Name FROM A");
    q.open();
    QCOMPARE(g.columnCount(), 2);
    QCOMPARE(g.column(0).fieldName(), QString("Qty"));
    QCOMPARE(g.column("Qty").footer(), DataGridColumn::NoFooter);
    QCOMPARE(g.frozenCount(), 0);
    // The old filter is gone, so both records come back; QTRY waits for the reopen to finish.
    QTRY_COMPARE(q.recordCount(), 2);
    QVERIFY(g.filterText(0).isEmpty());
}

void TestDataGrid::filterRowNarrows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("expected");
    // A plain text term matches by substring in any case: AP finds apple and apricot.
    QTest::newRow("text contains, any case") << "Name" << "AP" << QList<int>{1, 4};
    QTest::newRow("text equal") << "Name" << "=date" << QList<int>{5};
    QTest::newRow("text not equal") << "Name" << "<>apple" << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("number equal") << "Qty" << "12" << QList<int>{2, 5};
    QTest::newRow("number greater") << "Qty" << ">10" << QList<int>{2, 4, 5};
    QTest::newRow("number at most") << "Qty" << "<= 7" << QList<int>{1, 3};
    // A not-equal number keeps the NULL record 6 as well as 1, 3 and 4.
    QTest::newRow("number not equal keeps NULL") << "Qty" << "<>12" << QList<int>{1, 3, 4, 6};
    // Text that is no number on a numeric column matches no record.
    QTest::newRow("no number") << "Qty" << "abc" << QList<int>{};
    QTest::newRow("float") << "Money" << ">=8" << QList<int>{1, 3, 5};
    // 1 on a Boolean column matches the true flags.
    QTest::newRow("boolean") << "Flag" << "1" << QList<int>{1, 3, 5};
    // A partial date matches as text, so every record made in that month is kept.
    QTest::newRow("date text") << "Made" << "2024-05" << QList<int>{1, 2, 5};
    QTest::newRow("date day") << "Made" << "=2024-05-01" << QList<int>{1};
    // Only record 4 is made before the first day of that month.
    QTest::newRow("date before") << "Made" << "<2024-05-01" << QList<int>{4};
}

void TestDataGrid::filterRowNarrows()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QList<int>, expected);
    Fixture f;
    f.grid.setFilterRowVisible(true);
    // columnIndex maps a field name to its column, and filterEditor gives that column's editor in
    // the filter row.
    QLineEdit *editor = f.grid.filterEditor(f.grid.columnIndex(field));
    QVERIFY(editor->isVisible());
    QVERIFY(editor->geometry().top() > 0);   // under the titles
    // Typed text applies when Return is pressed.
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(ids(f.table), expected);

    // An empty filter applied again brings back all six records.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table.recordCount(), 6);
}

void TestDataGrid::filterRowKeepsBaseFilter()
{
    Fixture f;
    // A window's own filter set before the filter row is used stays in force.
    f.table.setFilter([](const DataSet &ds) { return ds.fieldByName("Flag").asBoolean(); });
    f.table.setFiltered(true);
    // Setting filter text, even empty, must not drop the table's own filter.
    f.grid.setFilterText(2, "");
    QCOMPARE(ids(f.table), (QList<int>{1, 3, 5}));

    // A base filter set on the grid is combined with the filter row and stays when the filter row
    // is cleared.
    f.grid.setBaseFilter([](const DataSet &ds) { return ds.fieldByName("Flag").asBoolean(); });
    f.grid.setFilterText(1, "a");
    // Among records 1, 3 and 5, a Name containing a leaves apple and date.
    QCOMPARE(ids(f.table), (QList<int>{1, 5}));
    f.grid.clearFilters();
    QCOMPARE(ids(f.table), (QList<int>{1, 3, 5}));
    f.grid.setBaseFilter({});
    // With no base filter and an empty filter row, all six records are shown.
    QCOMPARE(f.table.recordCount(), 6);
}

void TestDataGrid::hideShowAndVisualOrder()
{
    Fixture f;
    QSignalSpy changed(&f.grid, &DataGrid::columnsChanged);
    f.grid.setColumnVisible(1, false);
    f.grid.moveColumn(3, 0);   // Money to the front
    QCOMPARE(f.grid.shownColumnCount(), 5);
    // columnsChanged is only for changes the user makes in the widget, so calls from code send
    // none.
    QCOMPARE(changed.count(), 0);   // what the program does is no user change

    // columnStates lists field, width and visibility in visual order, which makes the list fit for
    // saving a layout.
    const QList<DataGrid::ColumnState> states = f.grid.columnStates();
    QStringList order;
    for (const auto &s : states)
        order << s.fieldName + (s.visible ? "" : "-");
    QCOMPARE(order, (QStringList{"Money", "ID", "Name-", "Qty", "Flag", "Made"}));
    QCOMPARE(states.at(0).width, f.grid.column("Money").width());

    // A user dragging a title is a change the layout code hears of.
    QHeaderView *h = f.grid.horizontalHeader();
    // Moving a header section the way a drag does sends columnsChanged once.
    h->moveSection(h->visualIndex(f.grid.column("Made").section()), 1);
    QCOMPARE(changed.count(), 1);

    // Applying saved states brings the saved arrangement back; a field that
    // vanished is reported and the rest still applied.
    QList<DataGrid::ColumnState> saved{{"Qty", 80, true}, {"Gone", 50, true}, {"Name", 120, false}, {"ID", 40, true}};
    QVERIFY(!f.grid.applyColumnStates(saved));
    order.clear();
    for (const auto &s : f.grid.columnStates())
        order << s.fieldName + (s.visible ? "" : "-");
    // The named columns come first in the order given, and Name is hidden with its width of 120.
    QCOMPARE(order.mid(0, 3), (QStringList{"Qty", "Name-", "ID"}));
    QCOMPARE(f.grid.column("Qty").width(), 80);
    QCOMPARE(f.grid.column("Name").width(), 120);
    // A list with only known fields returns true.
    QVERIFY(f.grid.applyColumnStates({{"ID", 40, true}}));
}

void TestDataGrid::columnMenuTogglesColumns()
{
    Fixture f;
    // Puts Flag, column 4, first, so the menu's order can be told from the column order.
    f.grid.moveColumn(4, 0);
    QMenu menu;
    QSignalSpy toggled(&f.grid, &DataGrid::columnMenuToggled);
    QSignalSpy changed(&f.grid, &DataGrid::columnsChanged);
    // fillColumnMenu adds one checkable action per column, in visual order, and returns them.
    const QList<QAction *> items = f.grid.fillColumnMenu(&menu);
    QCOMPARE(items.size(), 6);
    QCOMPARE(items.at(0)->objectName(), QString("Pinor_0"));
    QCOMPARE(items.at(0)->toolTip(), QString("Flag"));   // visual order
    QVERIFY(items.at(1)->isChecked());
    // Item 1 is ID; triggering it hides the column and sends columnMenuToggled with column index 0
    // and false.
    items.at(1)->trigger();   // ID off
    QVERIFY(!f.grid.column("ID").isVisible());
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toInt(), 0);
    QCOMPARE(toggled.at(0).at(1).toBool(), false);
    QCOMPARE(changed.count(), 1);
    // Triggering again shows ID once more.
    items.at(1)->trigger();
    QVERIFY(f.grid.column("ID").isVisible());

    // A right click on the titles offers the same items.
    QStringList offered;
    // The header's context menu runs modal, so the checks run from a zero-delay timer once it has
    // opened.
    QTimer::singleShot(0, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        for (QAction *a : popup->actions())
            offered << a->text();
        // Action 2 in visual order is Name, so hiding it proves the popup items work like
        // fillColumnMenu's.
        popup->actions().at(2)->trigger();   // Name off
        popup->close();
    });
    // Emitting the signal stands for a right click on the titles and opens the menu.
    emit f.grid.horizontalHeader()->customContextMenuRequested(titlePoint(f.grid, 1));
    QCOMPARE(offered, (QStringList{"Flag", "ID", "Name", "Qty", "Money", "Made"}));
    QVERIFY(!f.grid.column("Name").isVisible());
}

void TestDataGrid::currentRowInStep()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Record numbers start at 1 and rows at 0, so record 4 is row 3.
    f.table.setRecNo(4);
    QCOMPARE(f.grid.currentIndex().row(), 3);

    // Clicking row 1, column 2, makes record 2 current and puts the grid on Qty.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellRect(f.grid, 1, 2).center());
    QCOMPARE(f.table.recNo(), 2);
    QCOMPARE(f.table.fieldByName("ID").asInteger(), 2);
    QCOMPARE(f.grid.currentColumn(), 2);

    // Sorting keeps the same record current, and the grid goes with it.
    f.grid.sortByColumn(3, false);   // Money ascending: ID 2 (3.25) is third
    QCOMPARE(f.table.fieldByName("ID").asInteger(), 2);
    QCOMPARE(f.grid.currentIndex().row(), f.table.recNo() - 1);

    // Moving the dataset to its last record moves the grid to row 5.
    f.table.last();
    QCOMPARE(f.grid.currentIndex().row(), 5);
}

void TestDataGrid::enterMovesToNextCell()
{
    Fixture f;
    // Qty is hidden, so Enter on Name goes straight to Money, column 3.
    f.grid.setColumnVisible(2, false);   // hidden columns are skipped
    f.grid.setCurrentIndex(f.grid.model()->index(0, f.grid.column(1).section()));
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(f.grid.currentColumn(), 3);
    f.grid.setCurrentColumn(5);
    // Enter on the last column wraps to column 0 of the next record.
    QTest::keyClick(&f.grid, Qt::Key_Enter);   // last column: first column of the next row
    QCOMPARE(f.grid.currentColumn(), 0);
    QCOMPARE(f.table.recNo(), 2);

    // Past the last cell of the last row an editable grid starts a new record.
    f.table.last();
    f.grid.setCurrentColumn(5);
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(f.table.state(), DataSet::Insert);
    QCOMPARE(f.table.recordCount(), 7);
    QCOMPARE(f.grid.currentIndex().row(), 6);
    QCOMPARE(f.grid.currentColumn(), 0);
    f.table.cancel();
    QCOMPARE(f.table.recordCount(), 6);

    // A grid told to leave Enter alone does not move on it.
    f.grid.setEnterMovesToNextCell(false);
    f.grid.setCurrentColumn(0);
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(f.grid.currentColumn(), 0);
    QTest::keyClick(&f.grid, Qt::Key_Tab);
    QCOMPARE(f.grid.currentColumn(), 1);
    f.grid.setEnterMovesToNextCell(true);

    // Without the right to add, the last cell stays where it is.
    f.grid.setAppendAllowed(false);
    f.table.last();
    f.grid.setCurrentColumn(5);
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.table.recordCount(), 6);
    QCOMPARE(f.table.state(), DataSet::Browse);
}

void TestDataGrid::enterInEditorWritesAndMovesOn()
{
    Fixture f;
    // Row 2 holds cherry, whose Qty is 7.
    f.grid.setCurrentIndex(f.grid.model()->index(2, f.grid.column("Name").section()));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QLineEdit *editor = cellEditor(f.grid);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("cherry"));
    editor->selectAll();
    QTest::keyClicks(editor, "fig");
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter in the editor writes fig, moves on to Qty and leaves the record in Edit, not posted.
    QTRY_COMPARE(f.grid.currentColumn(), 2);
    QCOMPARE(f.table.state(), DataSet::Edit);
    QCOMPARE(f.table.fieldByName("Name").asString(), QString("fig"));

    // Text that is no number is refused with a message and the value stays.
    QTest::keyClick(&f.grid, Qt::Key_X);
    editor = cellEditor(f.grid);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_errors, 1);
    QCOMPARE(f.table.fieldByName("Qty").asInteger(), 7);

    // Moving to another row posts the record.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellRect(f.grid, 0, 0).center());
    QCOMPARE(f.table.state(), DataSet::Browse);
    QCOMPARE(f.table.valueAt(2, 1).toString(), QString("fig"));
}

void TestDataGrid::readOnlyGridDoesNotEdit()
{
    Fixture f;
    f.grid.setReadOnly(true);
    f.grid.setCurrentIndex(f.grid.model()->index(0, f.grid.column("Name").section()));
    // Typing and F2 both open no editor while the grid is read-only.
    QTest::keyClick(&f.grid, Qt::Key_Z);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QVERIFY(!cellEditor(f.grid));
    f.table.last();
    // Down on the last record adds nothing to a read-only grid.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.table.state(), DataSet::Browse);
    QCOMPARE(f.table.recordCount(), 6);

    f.grid.setReadOnly(false);
    f.table.first();
    f.grid.setCurrentColumn(1);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QVERIFY(cellEditor(f.grid));
}

void TestDataGrid::checkBoxColumnToggles()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // A check-box column shows its value as a check state and no text.
    const QStyleOptionViewItem opt = f.grid.cellOption(1, 4);
    QCOMPARE(opt.checkState, Qt::Unchecked);
    QVERIFY(opt.text.isEmpty());
    // One click on the check box of record 2 turns its false Flag true and puts the table in Edit.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellRect(f.grid, 1, 4).center());
    QCOMPARE(f.table.recNo(), 2);
    QCOMPARE(f.table.state(), DataSet::Edit);
    QVERIFY(f.table.fieldByName("Flag").asBoolean());
    QCOMPARE(f.grid.cellOption(1, 4).checkState, Qt::Checked);
    // Space on the current check-box cell turns it back.
    QTest::keyClick(&f.grid, Qt::Key_Space);
    QVERIFY(!f.table.fieldByName("Flag").asBoolean());
}

void TestDataGrid::statusColours()
{
    Fixture f;
    f.table.setBatchMode(true);
    // Inserted records are given a colour of their own here, while modified ones keep the grid's
    // ModifiedColor.
    f.grid.setStatusColor(DataSet::Inserted, QColor(0, 0, 255));
    // Record 2 is modified and a new record 7 is appended, both kept pending in the batch.
    f.table.setRecNo(2);
    f.table.edit();
    f.table.fieldByName("Qty").setValue(1);
    f.table.post();
    f.table.append();
    f.table.fieldByName("ID").setValue(7);
    f.table.post();

    QCOMPARE(f.grid.model()->index(1, 0).data(DataSetModel::UpdateStatusRole).toInt(), int(DataSet::Modified));
    QCOMPARE(f.grid.cellOption(1, 1).palette.color(QPalette::Text), DataGrid::ModifiedColor);
    QCOMPARE(f.grid.cellOption(1, 1).palette.color(QPalette::Text), QColor(198, 0, 198));
    QCOMPARE(f.grid.cellOption(6, 1).palette.color(QPalette::Text), QColor(0, 0, 255));
    // An unchanged record keeps the grid palette's text colour.
    QCOMPARE(f.grid.cellOption(0, 1).palette.color(QPalette::Text), f.grid.palette().color(QPalette::Text));

    // A window hook colours single cells after the grid's own colours.
    f.grid.cellParams = [](int row, const DataGridColumn &c, QStyleOptionViewItem &o) {
        if (row == 0 && c.fieldName() == "Name")
            o.backgroundBrush = QColor(Qt::yellow);
    };
    QCOMPARE(f.grid.cellOption(0, 1).backgroundBrush.color(), QColor(Qt::yellow));
    // Cells the hook does not touch keep no background brush.
    QVERIFY(f.grid.cellOption(0, 2).backgroundBrush.style() == Qt::NoBrush);
}

void TestDataGrid::pickListDropDown()
{
    Fixture f;
    // A pick list turns the editor into an editable combo box whose items are the list.
    f.grid.column("Name").setPickList({"pear", "plum"});
    f.grid.setCurrentIndex(f.grid.model()->index(2, f.grid.column("Name").section()));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto *box = f.grid.viewport()->findChild<QComboBox *>();
    QVERIFY(box);
    QVERIFY(box->isEditable());   // other text may still be typed
    QCOMPARE(box->currentText(), QString("cherry"));
    QCOMPARE(box->count(), 2);
    box->setCurrentIndex(1);
    // A value picked from the list is written to the field at once, putting the record in Edit.
    emit box->activated(1);   // picked from the drop-down
    QCOMPARE(f.table.state(), DataSet::Edit);
    QCOMPARE(f.table.fieldByName("Name").asString(), QString("plum"));
    QCOMPARE(m_errors, 0);
}

void TestDataGrid::lookupDropDownWritesKeys()
{
    MemTable types;
    types.addField("TypeID", Field::Integer);
    types.addField("TypeName", Field::String, 20);
    types.createDataSet();
    types.appendRecord({10, QString::fromUtf8("房租")});
    types.appendRecord({20, QString::fromUtf8("电费")});
    MemTable fees;
    fees.addField("ID", Field::Integer);
    // The key field is hidden, so only the lookup field shows the type.
    fees.addField("TypeID", Field::Integer).visible = false;
    fees.createDataSet();
    fees.appendRecord({1, 10});
    fees.appendRecord({2, QVariant()});
    // TypeName is looked up in types by TypeID and holds the matched TypeName.
    fees.addLookupField("TypeName", Field::String, 20, &types, "TypeID", "TypeID", "TypeName");
    fees.first();
    DataGrid grid;
    grid.setDataSet(&fees);
    grid.show();

    const QModelIndex cell = grid.model()->index(0, grid.column("TypeName").section());
    QCOMPARE(cell.data().toString(), QString::fromUtf8("房租"));
    grid.setCurrentIndex(cell);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *box = grid.viewport()->findChild<QComboBox *>();
    QVERIFY(box);
    // A lookup combo box is not editable, so only keys in the list can be set.
    QVERIFY(!box->isEditable());   // only what the list holds
    QCOMPARE(box->currentText(), QString::fromUtf8("房租"));
    box->setCurrentIndex(1);
    emit box->activated(1);
    QCOMPARE(fees.state(), DataSet::Edit);
    // Picking the second entry writes its key, 20, to TypeID, and the shown name follows.
    QCOMPARE(fees.fieldByName("TypeID").asInteger(), 20);
    QCOMPARE(cell.data().toString(), QString::fromUtf8("电费"));
    QCOMPARE(m_errors, 0);

    // A lookup whose key may not be changed offers no drop-down.
    QTest::keyClick(box, Qt::Key_Escape);
    // A read-only key field makes the lookup cell read-only, so F2 brings up no visible drop-down.
    fees.fieldByName("TypeID").readOnly = true;
    grid.setCurrentIndex(grid.model()->index(1, grid.column("TypeName").section()));
    QTest::keyClick(&grid, Qt::Key_F2);
    QVERIFY(!grid.viewport()->findChild<QComboBox *>() || !grid.viewport()->findChild<QComboBox *>()->isVisible());
}

void TestDataGrid::ctrlDeleteAsks_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("allowed");
    // Rows are selected from the third row, so 2 selects IDs 3 and 4.
    QTest::addColumn<int>("selected");   // rows selected from the third
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QList<int>>("left");
    const QList<int> all{1, 2, 3, 4, 5, 6};
    // Ctrl+Delete turned off, or deleting not allowed, asks nothing and deletes nothing.
    QTest::newRow("off") << false << true << 1 << int(Dialogs::Yes) << "" << all;
    QTest::newRow("no right") << true << false << 1 << int(Dialogs::Yes) << "" << all;
    // Answering No leaves all six records.
    QTest::newRow("answered no") << true << true << 1 << int(Dialogs::No) << "删除记录吗？" << all;
    QTest::newRow("answered yes") << true << true << 1 << int(Dialogs::Yes) << "删除记录吗？" << QList<int>{1, 2, 4, 5, 6};
    QTest::newRow("selected rows") << true << true << 2 << int(Dialogs::Yes) << "删除所有选中的记录吗？"
                                   << QList<int>{1, 2, 5, 6};
}

void TestDataGrid::ctrlDeleteAsks()
{
    QFETCH(bool, enabled);
    QFETCH(bool, allowed);
    QFETCH(int, selected);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QList<int>, left);
    ScriptedDialogs sd{Dialogs::Button(answer)};
    Fixture f;
    f.table.setBatchMode(true);
    f.grid.setMultiSelect(true);
    f.grid.setCtrlDeleteEnabled(enabled);
    f.grid.setDeleteAllowed(allowed);
    QSignalSpy deleted(&f.grid, &DataGrid::recordsDeleted);
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, cellRect(f.grid, 2, 1).center());
    if (selected > 1)
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, cellRect(f.grid, 1 + selected, 1).center());
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(sd.lastText(), question);
    QCOMPARE(ids(f.table), left);
    // recordsDeleted is sent once when anything was deleted and not at all otherwise.
    QCOMPARE(deleted.count(), left.size() < 6 ? 1 : 0);
    // Deleted in the batch only: cancelling brings them back.
    f.table.cancelUpdates();
    QCOMPARE(f.table.recordCount(), 6);
}

void TestDataGrid::ctrlDeleteInCellEditor()
{
    ScriptedDialogs sd(Dialogs::Yes);
    FocusFixture f;
    QVERIFY(f.ready());
    f.grid->setCtrlDeleteEnabled(true);
    f.editCell(1, "Name");
    QLineEdit *editor = cellEditor(*f.grid);
    QVERIFY(editor);
    // Ctrl+Delete while typing in a cell deletes the record being edited, closes the editor and
    // gives focus back to the grid.
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(sd.lastText(), QString("删除记录吗？"));
    QCOMPARE(ids(f.table), (QList<int>{1, 3, 4, 5, 6}));
    QTRY_VERIFY(!cellEditor(*f.grid));
    QTRY_COMPARE(QApplication::focusWidget(), f.grid);
}

void TestDataGrid::cancelOnExitDropsUntouchedRow_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("leaveFor");
    QTest::addColumn<bool>("dropped");
    // An empty new row is dropped on leaving only when the option is on and focus moves to another
    // control in the same active window.
    QTest::newRow("untouched") << true << false << "control" << true;
    QTest::newRow("typed into") << true << true << "control" << false;
    QTest::newRow("option off") << false << false << "control" << false;
    QTest::newRow("another window") << true << false << "window" << false;
    QTest::newRow("grid page hidden") << true << false << "hidden" << false;
}

void TestDataGrid::cancelOnExitDropsUntouchedRow()
{
    QFETCH(bool, option);
    QFETCH(bool, typed);
    QFETCH(QString, leaveFor);
    QFETCH(bool, dropped);
    FocusFixture f;
    QVERIFY(f.ready());
    f.grid->setCancelOnExit(option);
    f.grid->setFocus();
    f.table.last();
    f.grid->setCurrentColumn(1);
    // Down on the last record starts a new record under it.
    QTest::keyClick(f.grid, Qt::Key_Down);   // a new row under the last
    QCOMPARE(f.table.state(), DataSet::Insert);
    if (typed) {
        // A letter key on the grid opens the editor with that letter, and iwi is typed on after
        // it.
        QTest::keyClick(f.grid, 'k');   // starts the editor with the typing
        QVERIFY(cellEditor(*f.grid));
        QTest::keyClicks(cellEditor(*f.grid), "iwi");
    }
    QLineEdit otherWindow;
    // Activating another window, or hiding the grid before focus moves, must keep the new row.
    if (leaveFor == "window") {
        otherWindow.show();
        otherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        otherWindow.setFocus();
    } else {
        if (leaveFor == "hidden")
            f.grid->hide();
        f.other->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.other);
    }
    QCOMPARE(f.table.recordCount(), dropped ? 6 : 7);
    QCOMPARE(f.table.state(), dropped ? DataSet::Browse : DataSet::Insert);
    // When text was typed, the row stays with kiwi written into Name.
    if (typed)
        QCOMPARE(f.table.fieldByName("Name").asString(), QString("kiwi"));
}

void TestDataGrid::hidingFilterRowClearsFilter()
{
    Fixture f;
    f.grid.setFilterRowVisible(true);
    // ap matches apple and apricot.
    f.grid.setFilterText(1, "ap");
    QCOMPARE(f.table.recordCount(), 2);
    // Hiding the filter row clears its texts and brings back every record.
    f.grid.setFilterRowVisible(false);
    QCOMPARE(f.table.recordCount(), 6);
    QVERIFY(f.grid.filterText(1).isEmpty());
    f.grid.setFilterRowVisible(true);   // shown again: empty, and nothing filtered
    QCOMPARE(f.table.recordCount(), 6);
}

void TestDataGrid::focusBackAfterCancelWhileTyping()
{
    FocusFixture f;
    QVERIFY(f.ready());
    for (bool newRow : {false, true}) {
        if (newRow) {
            // The second pass types into a new seventh record.
            f.table.append();
            f.editCell(6, "Name");
        } else {
            f.editCell(2, "Name");
        }
        QLineEdit *editor = cellEditor(*f.grid);
        QVERIFY(editor);
        QTest::keyClicks(editor, "zz");
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        // What the window's cancel command does while the cell is being typed in.
        f.table.cancel();
        f.table.cancelUpdates();
        QCOMPARE(f.table.recordCount(), 6);
        // Focus returns to the grid, not to the deleted editor or to no widget.
        QTRY_COMPARE(QApplication::focusWidget(), f.grid);
        // The keyboard works on: F2 edits the current cell again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTRY_VERIFY(cellEditor(*f.grid) && cellEditor(*f.grid)->hasFocus());
        // Escape closes the editor before the next pass.
        QTest::keyClick(cellEditor(*f.grid), Qt::Key_Escape);
    }
}

void TestDataGrid::focusBackAfterRefusedValue()
{
    FocusFixture f;
    QVERIFY(f.ready());
    // The message about the refused value is a modal window, as in the program.
    UiError::setHandler([this, &f](std::exception_ptr) {
        ++m_errors;
        QDialog box(&f.window);
        box.setLayout(new QVBoxLayout);
        box.layout()->addWidget(new QLineEdit);
        QTimer::singleShot(50, &box, &QDialog::accept);
        box.exec();
    });
    f.editCell(0, "Qty");
    QLineEdit *editor = cellEditor(*f.grid);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "abc");
    // abc is no number, so Tab makes the grid refuse it and run the handler once.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(m_errors, 1);
    // The window is active again once the message is gone.
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QTRY_COMPARE(QApplication::focusWidget(), f.grid);
    // The refused value leaves the first record's Qty at 5.
    QCOMPARE(f.table.fieldByName("Qty").asInteger(), 5);
    // The next keys reach the grid: typing edits the current cell.
    const QString next = f.grid->column(f.grid->currentColumn()).fieldName();
    // Typing 9 must open the editor on the current cell, which shows the grid has the keyboard
    // again.
    QTest::keyClick(QApplication::focusWidget(), '9');
    QTRY_VERIFY(cellEditor(*f.grid));
    QTest::keyClick(cellEditor(*f.grid), Qt::Key_Return);
    QTRY_COMPARE(f.table.fieldByName(next).asString(), QString("9"));
}

void TestDataGrid::longTitlesWrap()
{
    Fixture f;
    QHeaderView *titles = f.grid.horizontalHeader();
    const int oneLine = titles->sizeHint().height();
    f.grid.column("Name").setTitle(QString::fromUtf8("这是一个很长很长的列标题"));
    // At the default width the long title fits on one line, so the header keeps its height.
    QCOMPARE(titles->sizeHint().height(), oneLine);   // room enough: one line
    f.grid.column("Name").setWidth(50);
    const int wrapped = titles->sizeHint().height();
    // At 50 pixels the title wraps, adding at least two lines of text height.
    QVERIFY(wrapped >= oneLine + 2 * f.grid.fontMetrics().height());
    QTRY_COMPARE(titles->height(), wrapped);
    // Turning multi-line titles off gives the one-line height back.
    f.grid.setMultiLineTitles(false);
    QCOMPARE(titles->sizeHint().height(), oneLine);
}

void TestDataGrid::numbersInPlainDigits()
{
    Fixture f;
    f.table.setRecNo(1);
    f.table.edit();
    f.table.fieldByName("Money").setValue(1e20);
    f.table.post();
    const QModelIndex money = f.grid.model()->index(0, f.grid.column("Money").section());
    // A value of 1e20 is shown as plain digits, not in exponent notation.
    QCOMPARE(money.data().toString(), QString("100000000000000000000"));
    f.grid.column("Money").setFooter(DataGridColumn::FooterSum);
    // The footer sum also starts with the digits and holds no e.
    QVERIFY(f.grid.footerValue(f.grid.columnIndex("Money")).startsWith("100000000000000000"));
    QVERIFY(!f.grid.footerValue(f.grid.columnIndex("Money")).contains('e'));
    f.grid.setCurrentIndex(money);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    // The editor opens with the same plain digits.
    QCOMPARE(cellEditor(f.grid)->text(), QString("100000000000000000000"));
    QTest::keyClick(cellEditor(f.grid), Qt::Key_Escape);

    // Typed: more than the field keeps is refused with the field's message.
    for (const char *field : {"Qty", "Money"}) {
        const double before = f.table.fieldByName(field).asFloat();
        f.grid.setCurrentIndex(f.grid.model()->index(0, f.grid.column(field).section()));
        QTest::keyClick(&f.grid, Qt::Key_F2);
        cellEditor(f.grid)->setText("1e23");
        const int errors = m_errors;
        QTest::keyClick(cellEditor(f.grid), Qt::Key_Return);
        QTRY_COMPARE(m_errors, errors + 1);
        QCOMPARE(f.table.fieldByName(field).asFloat(), before);
    }
}

// A cell of a text column takes no more than the column holds: typed past it,
// the rest is left out.
void TestDataGrid::cellTakesWhatItsColumnHolds()
{
    Fixture f;
    f.grid.setCurrentIndex(f.grid.model()->index(0, f.grid.column("Name").section()));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QLineEdit *editor = cellEditor(f.grid);
    QVERIFY(editor);
    editor->selectAll();
    // typeText types 30 characters into a field declared 20 long, and the editor keeps the first
    // 20.
    typeText(editor, QString(30, QChar(u'梨')));
    QCOMPARE(editor->text(), QString(20, QChar(u'梨')));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(f.table.fieldByName("Name").asString(), QString(20, QChar(u'梨')));

    // An older value longer than its column is not cut by merely passing through its cell.
    f.table.post();
    f.table.setRecNo(2);
    f.table.edit();
    f.table.fieldByName("Name").setValue(QString(25, QChar(u'桃')));
    f.table.post();
    f.grid.setCurrentIndex(f.grid.model()->index(1, f.grid.column("Name").section()));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    editor = cellEditor(f.grid);
    QVERIFY(editor);
    // Return without typing must not cut the 25-character value, and must not leave the record in
    // Edit.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!cellEditor(f.grid));
    QCOMPARE(f.table.state(), DataSet::Browse);
    QCOMPARE(f.table.valueAt(1, f.table.fieldByName("Name").index()).toString(), QString(25, QChar(u'桃')));
}

// A date cell refuses a date that does not exist, as every date box does, and
// keeps its value.
void TestDataGrid::impossibleDateIsRefused()
{
    ScriptedDialogs dialogs;
    Fixture f;
    f.grid.setCurrentIndex(f.grid.model()->index(0, f.grid.column("Made").section()));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QLineEdit *editor = cellEditor(f.grid);
    QVERIFY(editor);
    editor->selectAll();
    // The text names a day past the end of February, which no calendar has.
    QTest::keyClicks(editor, "2026-02-30");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(dialogs.shown().size(), 1);
    // The refusal text comes from DateEntry::refusal, the same one date boxes use.
    QCOMPARE(dialogs.lastText(), DateEntry::refusal("2026-02-30"));
    // Record 1 is made current before its Made value is read.
    QVERIFY(f.table.locate("ID", {1}));
    // Record 1's Made keeps its first value.
    QCOMPARE(f.table.fieldByName("Made").asDateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
