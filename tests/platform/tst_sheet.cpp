#include "platform/sheet/SheetError.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/sheet/WorkbookWriter.h"
#include <QTemporaryDir>
#include <QtTest>

class TestSheet : public QObject {
    Q_OBJECT
private slots:
    void writtenCellsReadBack();
    void sheetTitles_data();
    void sheetTitles();
    void overlongTextIsCut_data();
    void overlongTextIsCut();
    void unwritableFileFails();
    void notAWorkbookFails();
    void columnLetters_data();
    void columnLetters();
};

void TestSheet::writtenCellsReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        WorkbookWriter w(path);
        w.addSheet(QStringLiteral("经营费用登记"));
        w.write(0, 0, QStringLiteral("日期"));
        w.write(0, 1, QStringLiteral("金额"));
        w.write(0, 3, QStringLiteral("备注 'quoted' & <tag>"));
        w.write(1, 0, QDateTime(QDate(2011, 4, 7), QTime(0, 0)));
        w.write(1, 1, 12.5);
        w.write(1, 2, QVariant());        // empty cell keeps its place
        w.write(1, 3, QStringLiteral("房租"));
        w.write(2, 1, qint64(3));
        w.close();
    }
    WorkbookReader r(path);
    QCOMPARE(r.sheetNames(), QStringList{QStringLiteral("经营费用登记")});
    QCOMPARE(r.rows().size(), 3);
    QCOMPARE(r.cell(0, 0).toString(), QStringLiteral("日期"));
    QCOMPARE(r.cell(0, 3).toString(), QStringLiteral("备注 'quoted' & <tag>"));
    QCOMPARE(r.cell(1, 0).toDateTime(), QDateTime(QDate(2011, 4, 7), QTime(0, 0)));   // a date cell reads as a date
    QCOMPARE(r.cell(1, 1).toDouble(), 12.5);
    QVERIFY(!r.cell(1, 2).isValid());
    QCOMPARE(r.cell(1, 3).toString(), QStringLiteral("房租"));
    QCOMPARE(r.cell(2, 1).toDouble(), 3.0);
    QVERIFY(!r.cell(2, 0).isValid());
}

void TestSheet::sheetTitles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << QStringLiteral("订单状态设置") << QStringLiteral("订单状态设置");
    QTest::newRow("forbidden characters") << QStringLiteral("a/b[c]:d*?\\") << QStringLiteral("a_b_c__d___");
    QTest::newRow("too long") << QString(40, QLatin1Char('x')) << QString(31, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
}

void TestSheet::sheetTitles()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(WorkbookWriter::sheetTitle(name), title);
    // Whatever the name, the workbook is written and carries the title.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(name);
    w.writeText(0, 0, QStringLiteral("x"));
    w.close();
    QCOMPARE(WorkbookReader(path).sheetNames().value(0), title);
}

void TestSheet::overlongTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    const QString han(40000, QChar(0x4E2D));
    QTest::newRow("at the limit") << han.left(32767) << han.left(32767);
    QTest::newRow("beyond the limit") << han << han.left(32767);
    // A character outside the basic plane takes two units: it is kept whole or not at all.
    const QString wide = QString(32766, QLatin1Char('a')) + QString::fromUcs4(U"\U00020000") + QStringLiteral("tail");
    QTest::newRow("pair across the limit") << wide << QString(32766, QLatin1Char('a'));
}

void TestSheet::overlongTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(QStringLiteral("s"));
    w.writeText(0, 0, text);
    w.writeText(0, 1, QStringLiteral("next"));
    w.write(1, 0, 2.5);
    w.close();
    WorkbookReader r(path);
    QCOMPARE(r.cell(0, 0).toString(), cell);
    QCOMPARE(r.cell(0, 1).toString(), QStringLiteral("next"));
    QCOMPARE(r.cell(1, 0).toDouble(), 2.5);
}

void TestSheet::unwritableFileFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    WorkbookWriter w(path);
    w.addSheet(QStringLiteral("s"));
    w.writeText(0, 0, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(SheetError, w.close());
    QVERIFY(!QFile::exists(path));
}

void TestSheet::notAWorkbookFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.xlsx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    QVERIFY_THROWS_EXCEPTION(SheetError, WorkbookReader{path});
    QVERIFY_THROWS_EXCEPTION(SheetError, WorkbookReader{dir.filePath(QStringLiteral("missing.xlsx"))});
}

void TestSheet::columnLetters_data()
{
    QTest::addColumn<QString>("ref");
    QTest::addColumn<int>("index");
    QTest::newRow("A1") << QStringLiteral("A1") << 0;
    QTest::newRow("Z9") << QStringLiteral("Z9") << 25;
    QTest::newRow("AA10") << QStringLiteral("AA10") << 26;
    QTest::newRow("AZ1") << QStringLiteral("AZ1") << 51;
    QTest::newRow("none") << QStringLiteral("12") << -1;
}

void TestSheet::columnLetters()
{
    QFETCH(QString, ref);
    QFETCH(int, index);
    QCOMPARE(WorkbookReader::columnIndex(ref), index);
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
