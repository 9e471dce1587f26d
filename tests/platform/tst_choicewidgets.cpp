#include "platform/db/MemTable.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/FlagPictures.h"
#include "platform/widgets/RadioGroup.h"
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

// Radio groups chosen by index, and the flag column drawn as pictures.
class TestChoiceWidgets : public QObject {
    Q_OBJECT
private slots:
    void radioGroupByIndex();
    void flagColumnShowsPictures_data();
    void flagColumnShowsPictures();
};

void TestChoiceWidgets::radioGroupByIndex()
{
    RadioGroup g(QStringLiteral("打印"), {QStringLiteral("全部"), QStringLiteral("未打快递"), QStringLiteral("已打快递")}, 3);
    QSignalSpy clicked(&g, &RadioGroup::clicked);
    QCOMPARE(g.itemIndex(), -1);
    g.setItemIndex(1);
    QCOMPARE(g.itemIndex(), 1);
    QCOMPARE(clicked.count(), 0);   // set by the program: no click
    g.findChildren<QRadioButton *>().at(2)->click();
    QCOMPARE(g.itemIndex(), 2);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 2);
    g.setItemIndex(7);
    QCOMPARE(g.itemIndex(), -1);
}

void TestChoiceWidgets::flagColumnShowsPictures_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("picture");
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
    t.createDataSet();
    t.appendRecord({flag});
    DataGrid grid;
    grid.setDataSet(&t);
    grid.cellParams = [](int, const DataGridColumn &, QStyleOptionViewItem &o) { FlagPictures::showAsPicture(o, o.text.toInt()); };
    const QStyleOptionViewItem o = grid.cellOption(0, 0);
    QVERIFY(o.text.isEmpty());
    QCOMPARE(o.features.testFlag(QStyleOptionViewItem::HasDecoration), picture);
    QCOMPARE(!o.icon.isNull(), picture);
    QCOMPARE(FlagPictures::picture(flag).isNull(), !picture);
}

QTEST_MAIN(TestChoiceWidgets)
#include "tst_choicewidgets.moc"
