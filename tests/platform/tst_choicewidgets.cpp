/*
 * Checks three widgets through their public calls. A radio group reports its chosen index and
 * emits clicked only for a user's click, not for a choice set by the program. A grid's cell hook
 * replaces the flag number with a picture and clears its text. A pick list asks its source for
 * items only when the list is opened, stepped through or filled on request, and asks again only
 * after invalidate.
 */
#include "platform/db/MemTable.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DemandCombo.h"
#include "platform/widgets/FlagPictures.h"
#include "platform/widgets/RadioGroup.h"
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// Radio groups chosen by index, the flag column drawn as pictures, and pick
// lists filled when they are looked at.
class TestChoiceWidgets : public QObject {
    Q_OBJECT
private slots:
    void radioGroupByIndex();
    void flagColumnShowsPictures_data();
    void flagColumnShowsPictures();
    void demandComboAsksWhenLookedAt();
};

void TestChoiceWidgets::radioGroupByIndex()
{
    RadioGroup g(QStringLiteral("打印"), {QStringLiteral("全部"), QStringLiteral("未打快递"), QStringLiteral("已打快递")}, 3);
    QSignalSpy clicked(&g, &RadioGroup::clicked);
    // No button is chosen at first.
    QCOMPARE(g.itemIndex(), -1);
    g.setItemIndex(1);
    QCOMPARE(g.itemIndex(), 1);
    QCOMPARE(clicked.count(), 0);   // set by the program: no click
    // Clicks the third button as a user would.
    g.findChildren<QRadioButton *>().at(2)->click();
    QCOMPARE(g.itemIndex(), 2);
    QCOMPARE(clicked.count(), 1);
    // The signal carries the clicked index.
    QCOMPARE(clicked.first().first().toInt(), 2);
    // An index past the three items leaves nothing chosen.
    g.setItemIndex(7);
    QCOMPARE(g.itemIndex(), -1);
}

void TestChoiceWidgets::flagColumnShowsPictures_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("picture");
    // 0 and 9 have no picture; 1 and 5 do.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("red") << 1 << true;
    QTest::newRow("purple") << 5 << true;
    QTest::newRow("out of range") << 9 << false;
}

void TestChoiceWidgets::flagColumnShowsPictures()
{
    QFETCH(int, flag);
    QFETCH(bool, picture);
    MemTable t;
    t.addField(QStringLiteral("SellTag"), Field::Integer);
    // One integer field and one record holding the flag.
    t.createDataSet();
    t.appendRecord({flag});
    DataGrid grid;
    grid.setDataSet(&t);
    // Called for each cell's option; it reads the flag from the cell text and replaces it with a
    // picture.
    grid.cellParams = [](int, const DataGridColumn &, QStyleOptionViewItem &o) { FlagPictures::showAsPicture(o, o.text.toInt()); };
    const QStyleOptionViewItem o = grid.cellOption(0, 0);
    // The number's text is cleared even when no picture is set.
    QVERIFY(o.text.isEmpty());
    QCOMPARE(o.features.testFlag(QStyleOptionViewItem::HasDecoration), picture);
    QCOMPARE(!o.icon.isNull(), picture);
    QCOMPARE(FlagPictures::picture(flag).isNull(), !picture);
}

void TestChoiceWidgets::demandComboAsksWhenLookedAt()
{
    DemandCombo box;
    box.setEditable(true);
    int asked = 0;
    QStringList items{QStringLiteral("北京"), QStringLiteral("浙江省")};
    box.setItemsSource([&] {
        ++asked;
        return items;
    });
    // Typing into the edit field does not ask for the items.
    box.setEditText(QStringLiteral("浙"));
    QCOMPARE(asked, 0);   // opening costs nothing
    QCOMPARE(box.count(), 0);
    box.showPopup();
    QCOMPARE(asked, 1);
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.currentText(), QStringLiteral("浙"));   // what was typed stays
    box.hidePopup();
    box.showPopup();
    QCOMPARE(asked, 1);   // once until the lists change
    box.hidePopup();

    items << QStringLiteral("广东省");
    // The source now gives three items, and invalidate marks the list stale.
    box.setEditText(QStringLiteral("北京"));
    box.invalidate();
    // A key step also fills a stale list first.
    QTest::keyClick(&box, Qt::Key_Down);   // stepping needs the items too
    QCOMPARE(asked, 2);
    QCOMPARE(box.count(), 3);

    box.invalidate();
    // Fills only because the list was invalidated just before.
    box.fillNow();
    QCOMPARE(asked, 3);
    box.fillNow();
    // A second fill without invalidate does not ask again.
    QCOMPARE(asked, 3);
}

QTEST_MAIN(TestChoiceWidgets)
#include "tst_choicewidgets.moc"
