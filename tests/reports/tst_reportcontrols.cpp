/*
 * Exercises TCustomClass, which builds report condition controls on a surface widget from
 * ReportConfig rows of one group. The tests cover adding and naming new controls, deleting them
 * and saving their positions, and the TDragClass handles that move and size the current control.
 * init seeds two ReportInfo rows and gives each test a shown 600 × 400 surface, a ReportRunner on
 * the fixture's connection and a TCustomClass built on both. Group 5 is used throughout. mouse()
 * sends synthetic events straight to a widget, so drags run synchronously without a real cursor.
 */
#include "foundation/DataModule.h"
#include "platform/widgets/Dialogs.h"
#include "reports/CustomUnit.h"
#include "reports/ReportRunner.h"
#include "reports/uDrag.h"
#include "tests/support/WindowFixture.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlRecord>
#include <QtTest>
#include <memory>

// The condition controls of the designer's surface: names and places of new
// controls, combo lists, and moving and sizing with the mouse.
class TestReportControls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newControlsAreNamedAndPlacedBelowTheLast();
    void nextNameAfterTheLastNumber();
    void comboListsOneOrTwoColumns();
    void badDefaultsAreNamedAndTheRestBuilt();
    void handleDrags_data();
    void handleDrags();
    void moveFollowsTheLeftButtonOnly();
    void deleteAndSavePositions();

private:
    // Reads the ReportConfig row of group 5 with the given control name, or returns an empty
    // record when there is none.
    QSqlRecord row(const QString &name);
    void mouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<QWidget> m_surface;
    std::unique_ptr<ReportRunner> m_runner;
    std::unique_ptr<TCustomClass> m_custom;
};

void TestReportControls::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->exec({QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId) VALUES (1, '销售', 0), (5, '日报', 1)")});
    m_surface = std::make_unique<QWidget>();
    m_surface->resize(600, 400);
    m_surface->show();
    m_runner = std::make_unique<ReportRunner>(DM->ADOConnection1);
    // m_custom is given the runner and the connection, so cleanup destroys it before the runner
    // and destroys the fixture last.
    m_custom = std::make_unique<TCustomClass>(DM->ADOConnection1, *m_runner);
}

void TestReportControls::cleanup()
{
    m_custom.reset();
    m_runner.reset();
    m_surface.reset();
    m_fixture.reset();
}

QSqlRecord TestReportControls::row(const QString &name)
{
    const auto rows = DM->ADOConnection1.rows(
        QStringLiteral("SELECT * FROM ReportConfig WHERE GroupID=5 AND KJName='%1'").arg(name));
    return rows.isEmpty() ? QSqlRecord() : rows.first();
}

void TestReportControls::mouse(QWidget *w, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers)
{
    // Moves carry no triggering button, while presses and releases report the left one. The
    // buttons argument carries the held state separately.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped to the widget's local coordinates, so the same global point
    // can be sent to a handle or to a control.
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &e);
}

void TestReportControls::newControlsAreNamedAndPlacedBelowTheLast()
{
    m_custom->BuildControls(5, m_surface.get());
    m_custom->SetDragging(true);
    QWidget *first = m_custom->AddControl(5, 0, m_surface.get());
    QCOMPARE(first->objectName(), QStringLiteral("Label001"));
    // The first label's stored top is 10, but the widget sits at 15. The label widgets sit 5 below
    // their stored tops: 10 becomes 15 and 42 becomes 47.
    QCOMPARE(first->geometry(), QRect(20, 15, 120, 22));
    QCOMPARE(qobject_cast<QLabel *>(first)->text(), QStringLiteral("Label001"));
    QCOMPARE(row(QStringLiteral("Label001")).value(QStringLiteral("KJTop")).toInt(), 10);
    QWidget *second = m_custom->AddControl(5, 0, m_surface.get());
    QCOMPARE(second->objectName(), QStringLiteral("Label002"));
    // The second label is stored below the first: 10 + 22 high + 10 gap = 42. Its Number is the
    // next in sequence, 2.
    QCOMPARE(row(QStringLiteral("Label002")).value(QStringLiteral("KJTop")).toInt(), 42);
    QCOMPARE(row(QStringLiteral("Label002")).value(QStringLiteral("Number")).toInt(), 2);
    QCOMPARE(second->y(), 47);
    // The newest control is the current one, with the handles around it.
    QCOMPARE(m_custom->CurrentControl(), second);
    QVERIFY(m_custom->drag()->handle(TDragClass::TopLeft)->isVisible());
    // The handles frame the control 5 pixels out: the label at (20, 47) puts the top-left handle
    // at (15, 42).
    QCOMPARE(m_custom->drag()->handle(TDragClass::TopLeft)->pos(), QPoint(15, 42));
    QWidget *edit = m_custom->AddControl(5, 1, m_surface.get());
    // Names are numbered per control kind, so the first edit is Edit001 and is placed at (20, 10),
    // not below the labels.
    QCOMPARE(edit->objectName(), QStringLiteral("Edit001"));
    QCOMPARE(edit->pos(), QPoint(20, 10));
}

void TestReportControls::nextNameAfterTheLastNumber()
{
    m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                    "KJHeight, [Default]) VALUES (5, 3, 9, 'Combo009', 30, 40, 100, 20, 'SELECT Name FROM ReportInfo')")});
    m_custom->BuildControls(5, m_surface.get());
    m_custom->SetDragging(true);
    QWidget *w = m_custom->AddControl(5, 3, m_surface.get());
    // The new name continues from the last stored number, 9, and the control copies the last one's
    // left, width and height. It is placed at 40 + 20 + 10 = 70.
    QCOMPARE(w->objectName(), QStringLiteral("Combo010"));
    QCOMPARE(w->geometry(), QRect(30, 70, 100, 20));
    // The new combo takes the last one's item SQL.
    QCOMPARE(qobject_cast<QComboBox *>(w)->count(), 2);
    // The number widens past three digits instead of wrapping.
    QCOMPARE(TCustomClass::nextName(QStringLiteral("Edit999"), 999), QStringLiteral("Edit1000"));
}

void TestReportControls::comboListsOneOrTwoColumns()
{
    m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                    "KJHeight, [Default]) VALUES "
                                    "(5, 3, 1, 'Combo001', 10, 10, 100, 20, 'SELECT ID, Name FROM ReportInfo ORDER BY ID'), "
                                    "(5, 3, 2, 'Combo002', 10, 40, 100, 20, 'SELECT Name FROM ReportInfo ORDER BY ID')")});
    m_custom->BuildControls(5, m_surface.get());
    auto *two = m_surface->findChild<QComboBox *>(QStringLiteral("Combo001"));
    auto *one = m_surface->findChild<QComboBox *>(QStringLiteral("Combo002"));
    QVERIFY(two && one);
    // With a two-column query, the first column becomes the item text and the second the item
    // data. Row 1 is ID 5 and its name.
    QCOMPARE(two->itemText(1), QStringLiteral("5"));
    QCOMPARE(two->itemData(1).toString(), QStringLiteral("日报"));
    QCOMPARE(two->currentIndex(), 0);
    // Only the two-column combo gets the TComboTwoColumns delegate. The one-column combo is
    // editable and shows the names as its texts.
    QVERIFY(dynamic_cast<TComboTwoColumns *>(two->itemDelegate()));
    QVERIFY(!dynamic_cast<TComboTwoColumns *>(one->itemDelegate()));
    QVERIFY(one->isEditable());
    QCOMPARE(one->itemText(0), QStringLiteral("销售"));
}

void TestReportControls::badDefaultsAreNamedAndTheRestBuilt()
{
    m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                    "KJHeight, [Default]) VALUES "
                                    "(5, 2, 1, 'DtPicker001', 10, 10, 100, 20, 'abc'), "
                                    "(5, 3, 1, 'Combo001', 10, 40, 100, 20, 'SELECT nothing FROM nowhere'), "
                                    "(5, 3, 2, 'Combo002', 10, 70, 100, 20, 'DELETE FROM ReportInfo'), "
                                    "(5, 1, 1, 'Edit001', 10, 100, 100, 20, '  x  ')")});
    ScriptedDialogs dialogs;
    // Each bad default is reported in its own message, and building still succeeds with all four
    // controls.
    QVERIFY(m_custom->BuildControls(5, m_surface.get()));
    QCOMPARE(m_custom->controls().size(), 4);
    QCOMPARE(dialogs.shown().size(), 3);
    QVERIFY(dialogs.shown().at(0).text.contains(QStringLiteral("DtPicker001")));
    QVERIFY(dialogs.shown().at(1).text.contains(QStringLiteral("Combo001")));
    // The DELETE default is refused before it runs, so ReportInfo keeps its two rows.
    QVERIFY(dialogs.shown().at(2).text.contains(QStringLiteral("报表只能执行查询语句，已拒绝！")));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")).toInt(), 2);
    // Text defaults are trimmed before they are set.
    QCOMPARE(m_surface->findChild<QLineEdit *>(QStringLiteral("Edit001"))->text(), QStringLiteral("x"));
}

void TestReportControls::handleDrags_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("geometry");
    // The control starts at (50, 50), 100 × 30.
    QTest::newRow("top-left shrinks") << int(TDragClass::TopLeft) << QPoint(10, 10) << QRect(60, 60, 90, 20);
    QTest::newRow("bottom-right grows") << int(TDragClass::BottomRight) << QPoint(20, 5) << QRect(50, 50, 120, 35);
    QTest::newRow("bottom-left") << int(TDragClass::BottomLeft) << QPoint(-10, 10) << QRect(40, 50, 110, 40);
    QTest::newRow("top-right") << int(TDragClass::TopRight) << QPoint(10, -10) << QRect(50, 40, 110, 40);
    QTest::newRow("left moves x only") << int(TDragClass::Left) << QPoint(10, 10) << QRect(60, 50, 90, 30);
    QTest::newRow("top moves y only") << int(TDragClass::Top) << QPoint(7, -5) << QRect(50, 45, 100, 35);
    // Width and height never go below 8, however far a handle is dragged past the opposite edge.
    QTest::newRow("right past the left edge keeps 8") << int(TDragClass::Right) << QPoint(-200, 0) << QRect(50, 50, 8, 30);
    QTest::newRow("bottom past the top edge keeps 8") << int(TDragClass::Bottom) << QPoint(0, -100) << QRect(50, 50, 100, 8);
    // The size follows the full cursor movement, and then the position is clamped onto the
    // surface, which shifts the control rather than cutting it. Here x becomes 50 − 100 = −50,
    // clamped to 0, and the width becomes 100 + 100 = 200. The y axis works the same way.
    QTest::newRow("off the surface stays on it") << int(TDragClass::TopLeft) << QPoint(-100, -100) << QRect(0, 0, 200, 130);
}

void TestReportControls::handleDrags()
{
    QFETCH(int, handle);
    QFETCH(QPoint, delta);
    QFETCH(QRect, geometry);
    m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                    "KJHeight) VALUES (5, 1, 1, 'Edit001', 50, 50, 100, 30)")});
    m_custom->BuildControls(5, m_surface.get());
    m_custom->SetDragging(true);
    QWidget *edit = m_custom->controls().first();
    TDragPoint *p = m_custom->drag()->handle(TDragClass::Handle(handle));
    // The press lands 2 pixels inside the handle, so the event is delivered to the handle and not
    // to the control beneath it.
    const QPoint start = p->mapToGlobal(QPoint(2, 2));
    mouse(p, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Two steps: each moves by what the cursor moved since the last one.
    mouse(p, QEvent::MouseMove, start + delta / 2, Qt::LeftButton);
    mouse(p, QEvent::MouseMove, start + delta, Qt::LeftButton);
    mouse(p, QEvent::MouseButtonRelease, start + delta, Qt::NoButton);
    QCOMPARE(edit->geometry(), geometry);
    // The release ends the handle's drag.
    QVERIFY(!p->FDragging);
    if (handle == TDragClass::Left) {
        // The top and bottom handles move to the new middle; left and right stay put.
        TDragClass *d = m_custom->drag();
        QCOMPARE(d->handle(TDragClass::Top)->x(), (d->handle(TDragClass::TopLeft)->x() + d->handle(TDragClass::TopRight)->x()) / 2);
        // After the left drag the control is (60, 50, 90, 30), so its right edge stays at 60 + 90
        // = 150.
        QCOMPARE(d->handle(TDragClass::Right)->pos(), QPoint(150, 62));
    }
}

void TestReportControls::moveFollowsTheLeftButtonOnly()
{
    m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                    "KJHeight) VALUES (5, 1, 1, 'Edit001', 50, 50, 100, 30), (5, 1, 2, 'Edit002', 50, 100, 100, 30)")});
    m_custom->BuildControls(5, m_surface.get());
    m_custom->SetDragging(true);
    QWidget *edit = m_surface->findChild<QWidget *>(QStringLiteral("Edit001"));
    QWidget *clicked = nullptr;
    // The click hook records which control a press and release reported.
    m_custom->FOnControlClick = [&](QWidget *w) { clicked = w; };
    const QPoint start = edit->mapToGlobal(QPoint(5, 5));
    // The press makes Edit001 the current control and starts a move.
    mouse(edit, QEvent::MouseButtonPress, start, Qt::LeftButton);
    QCOMPARE(m_custom->CurrentControl(), edit);
    // With Ctrl held, a move shifts nothing.
    mouse(edit, QEvent::MouseMove, start + QPoint(10, 10), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(edit->pos(), QPoint(50, 50));
    mouse(edit, QEvent::MouseMove, start + QPoint(12, 7), Qt::LeftButton);
    // A plain move shifts the control by the cursor's offset: (50, 50) + (12, 7) = (62, 57).
    QCOMPARE(edit->pos(), QPoint(62, 57));
    mouse(edit, QEvent::MouseMove, start + QPoint(-200, 7), Qt::LeftButton);
    // A move that would take x below zero is clamped to 0.
    QCOMPARE(edit->pos(), QPoint(0, 57));
    mouse(edit, QEvent::MouseButtonRelease, start, Qt::NoButton);
    QCOMPARE(clicked, edit);
    // After the release, further moves no longer carry the control, even when the event reports
    // the left button.
    mouse(edit, QEvent::MouseMove, start + QPoint(30, 30), Qt::LeftButton);
    QCOMPARE(edit->pos(), QPoint(0, 57));
}

void TestReportControls::deleteAndSavePositions()
{
    m_custom->BuildControls(5, m_surface.get());
    // With no current control, DeleteControl must leave everything as it is.
    m_custom->DeleteControl();   // nothing there: nothing happens
    m_custom->SetDragging(true);
    m_custom->AddControl(5, 0, m_surface.get());
    QWidget *edit = m_custom->AddControl(5, 1, m_surface.get());
    auto *label = qobject_cast<QLabel *>(m_custom->controls().first().data());
    label->setText(QStringLiteral("买家："));
    label->move(33, 44);
    // SavePositions writes each control's caption into CS and its current left and top into KJLeft
    // and KJTop.
    m_custom->SavePositions(5);
    QCOMPARE(row(QStringLiteral("Label001")).value(QStringLiteral("CS")).toString(), QStringLiteral("买家："));
    QCOMPARE(row(QStringLiteral("Label001")).value(QStringLiteral("KJLeft")).toInt(), 33);
    QCOMPARE(row(QStringLiteral("Label001")).value(QStringLiteral("KJTop")).toInt(), 44);
    // The last control added stays current, so DeleteControl removes the edit's row and widget and
    // keeps the label.
    QCOMPARE(m_custom->CurrentControl(), edit);
    m_custom->DeleteControl();
    QVERIFY(row(QStringLiteral("Edit001")).isEmpty());
    QVERIFY(!row(QStringLiteral("Label001")).isEmpty());
    QCOMPARE(m_custom->controls().size(), 1);
}

QTEST_MAIN(TestReportControls)
#include "tst_reportcontrols.moc"
