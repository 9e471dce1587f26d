/*
 * Exercises the report helper functions: amounts and quantities written in Chinese capital
 * numerals, single digit boxes of an amount, the address and phone pickers, the by-name call
 * entry, and finding and loading a row's goods picture. initTestCase points the global AppPath at
 * a temporary folder and writes the files the picture slots read, so it must run before them. Each
 * picture has its own colour, so one pixel tells which file was chosen. Data-driven slots pair a
 * _data table with a slot that fetches each row and compares the result of one call.
 */
#include "foundation/DataModule.h"
#include "foundation/ReportFunctions.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportExpression.h"
#include "tests/support/TestFiles.h"
#include <QImage>
#include <QtTest>

// The functions stored designs call, and the product pictures of the rows.
class TestReportFunctions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a 4x4 PNG of one colour and creates its folder first; a failed save inside this
    // helper returns from the helper only, but it still marks the test as failed.
    static void writePicture(const QString &path, QColor color)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(color);
        QVERIFY(image.save(path, "PNG"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // AppPath is the global the picture functions build GoodsPic paths from; it ends in a
        // slash, because the expected paths below append "GoodsPic/" to it directly.
        AppPath = m_dir.filePath(QStringLiteral("app/"));
        writePicture(AppPath + "GoodsPic/a.png", Qt::red);
        writePicture(AppPath + "GoodsPic/big.png", Qt::green);
        writePicture(AppPath + "GoodsPic/Null.JPG", Qt::blue);   // a PNG under the placeholder's name
        // Written outside GoodsPic, so the rows that try to escape the folder can show this black
        // picture is never chosen.
        writePicture(m_dir.filePath("secret.png"), Qt::black);
        // Text under a picture name: the file exists, so lookup can pick it, but decoding it
        // fails, which drives the fallback to the placeholder.
        TestFiles::write(AppPath + "GoodsPic/broken.png", "no picture");
    }

    void moneyToCn_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // 1234.56 is read as thousands, hundreds, tens and units, then 5 jiao and 6 fen.
        QTest::newRow("fen") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("whole") << 100.0 << "壹佰元整";
        QTest::newRow("zero jiao") << 100.05 << "壹佰元零伍分";
        QTest::newRow("zero in the thousands") << 10005.5 << "壹万零伍元伍角整";
        QTest::newRow("zero") << 0.0 << "零元整";
        QTest::newRow("negative") << -1234.56 << "负壹仟贰佰叁拾肆元伍角陆分";
        // 0.005 gives one fen, so the amount is rounded to the fen before its digits are read.
        QTest::newRow("rounded to the fen") << 0.005 << "壹分";
        // The plain rules give 壹亿零元整.
        QTest::newRow("whole yi") << 100000000.0 << "壹亿元整";
        // Zeros between the yi group and the units collapse to a single zero, while a wan group
        // that has digits keeps its wan unit.
        QTest::newRow("yi and units") << 100000005.0 << "壹亿零伍元整";
        QTest::newRow("yi and wan") << 120000000.0 << "壹亿贰仟万元整";
    }
    void moneyToCn()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ReportFunctions::MoneyToCn(value), expected);
    }

    void qtyToCn_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // Quantities carry no currency units: the integer part is read with place units and the
        // decimals are read digit by digit after the point.
        QTest::newRow("decimals") << 1234.56 << "壹仟贰佰叁拾肆点伍陆";
        QTest::newRow("whole") << 12.0 << "壹拾贰";
        // A zero tenth is kept after the point, since the decimals are read by position.
        QTest::newRow("zero tenth") << 12.05 << "壹拾贰点零伍";
        QTest::newRow("zero") << 0.0 << "零";
        QTest::newRow("whole yi") << 100000000.0 << "壹亿";
    }
    void qtyToCn()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ReportFunctions::QtyToCn(value), expected);
    }

    void amountBoxes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("num");
        QTest::addColumn<QString>("numDX");
        // digit counts places from the units: for 1234.5, 1 is units and 4 is the highest digit;
        // 5, one place past it, shows the yuan sign in the plain box and nothing in the capital
        // box; further left both boxes are empty.
        QTest::newRow("units") << 1234.5 << 1 << "4" << "肆";
        QTest::newRow("highest") << 1234.5 << 4 << "1" << "壹";
        QTest::newRow("yuan sign") << 1234.5 << 5 << "￥" << "";
        QTest::newRow("beyond") << 1234.5 << 6 << "" << "";
        // Negative digit picks decimals: -1 is tenths and -2 is hundredths; a decimal that is not
        // there reads as zero.
        QTest::newRow("tenths") << 1234.5 << -1 << "5" << "伍";
        QTest::newRow("hundredths missing") << 1234.5 << -2 << "0" << "零";
        // digit 0 is handled like -1, the tenths.
        QTest::newRow("zero counts as tenths") << 1234.5 << 0 << "5" << "伍";
        QTest::newRow("no fraction") << 100.0 << -1 << "0" << "零";
        // 0.29 has no exact binary form, yet the hundredths box still shows 9, so the fraction is
        // rounded to two places before a digit is taken.
        QTest::newRow("binary fraction kept short") << 0.29 << -2 << "9" << "玖";
    }
    void amountBoxes()
    {
        QFETCH(double, value);
        QFETCH(int, digit);
        QFETCH(QString, num);
        QFETCH(QString, numDX);
        QCOMPARE(ReportFunctions::GetNum(value, digit), num);
        QCOMPARE(ReportFunctions::GetNumDX(value, digit), numDX);
    }

    // Through the user-function entry, as a design calls them: names in any case.
    void scriptCalls_data()
    {
        // Names come in mixed case on purpose, arguments are QVariants as a design passes them,
        // and an invalid expected value marks a name the entry does not know.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("expected");
        const QString shengs = QStringLiteral("广东广西");
        // getCityMD returns a county or a county-level city as given; a district, or an empty
        // second part, gives the city instead.
        QTest::newRow("city: county") << "GETCITYMD" << QVariantList{"广州市", "从化县"} << QVariant("从化县");
        QTest::newRow("city: county-level city") << "getcitymd" << QVariantList{"广州市", "增城市"} << QVariant("增城市");
        QTest::newRow("city: district") << "getCityMD" << QVariantList{"广州市", "天河区"} << QVariant("广州市");
        QTest::newRow("city: no district") << "getCityMD" << QVariantList{"广州市", ""} << QVariant("广州市");
        // With getCityMD1 the province is matched despite its leading space, and only for a listed
        // province does a county stand in for the city. In other provinces, or with no province, a
        // county gives the city, while a county-level city is still returned as given.
        QTest::newRow("listed province, county") << "getCityMD1" << QVariantList{"梅州市", "大埔县", " 广东省", shengs}
                                                 << QVariant("大埔县");
        QTest::newRow("other province, county") << "getCityMD1" << QVariantList{"长沙市", "长沙县", "湖南省", shengs}
                                                << QVariant("长沙市");
        QTest::newRow("other province, city") << "getCityMD1" << QVariantList{"长沙市", "浏阳市", "湖南省", shengs}
                                              << QVariant("浏阳市");
        QTest::newRow("no province given") << "getCityMD1" << QVariantList{"长沙市", "长沙县", "", shengs}
                                           << QVariant("长沙市");
        // A non-blank third number comes back untouched, spaces included; a blank one makes the
        // first two joined by a space.
        QTest::newRow("tel: third given") << "ChooseTel" << QVariantList{"0755", "123", " 138 "} << QVariant(" 138 ");
        QTest::newRow("tel: third blank") << "choosetel" << QVariantList{"0755", "123", "   "} << QVariant("0755 123");
        // Int arguments reach the numeric functions as numbers.
        QTest::newRow("money") << "MONEYTOCN" << QVariantList{100} << QVariant("壹佰元整");
        QTest::newRow("qty") << "qtytocn" << QVariantList{12} << QVariant("壹拾贰");
        QTest::newRow("box") << "getnum" << QVariantList{1234.5, 4} << QVariant("1");
        QTest::newRow("box capital") << "GetNumDx" << QVariantList{1234.5, 1} << QVariant("肆");
        QTest::newRow("unknown") << "NoSuchFunction" << QVariantList{1} << QVariant();
    }
    void scriptCalls()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        QFETCH(QVariant, expected);
        // Validity is compared first, so an unknown name cannot pass by returning an empty string;
        // values are compared as text, so int and string results both match.
        const QVariant result = ReportFunctions::call(name, args);
        QCOMPARE(result.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(result.toString(), expected.toString());
    }

    void functionsInExpressions()
    {
        // registerWith must run before expand can resolve these names; each bracketed call in the
        // template is replaced in place and the text around it is kept.
        ExpressionContext context;
        ReportFunctions::registerWith(context);
        QCOMPARE(context.expand(QStringLiteral("合计：[moneytocn(1234.56)]"), DisplayFormat()),
                 QStringLiteral("合计：壹仟贰佰叁拾肆元伍角陆分"));
        QCOMPARE(context.expand(QStringLiteral("[ChooseTel('0755', '123', '')]"), DisplayFormat()),
                 QStringLiteral("0755 123"));
        // An unknown function makes evaluate report failure instead of yielding a value.
        QVERIFY(!context.evaluate(QStringLiteral("NoSuchFunction(1)")).ok());
    }

    void goodsPictureFile_data()
    {
        QTest::addColumn<QString>("picId");
        QTest::addColumn<QString>("bigPicId");
        QTest::addColumn<bool>("big");
        QTest::addColumn<QString>("expected");
        // Pic_ID is trimmed before it is used as a file name.
        QTest::newRow("picture") << " a.png " << "big.png" << false << "a.png";
        QTest::newRow("big picture") << "a.png" << "big.png" << true << "big.png";
        // In big mode the small picture is used when the big file is missing. An id that is empty,
        // has no file, or points outside GoodsPic (through .., an absolute path or the parent
        // itself) gives the placeholder Null.JPG.
        QTest::newRow("big missing: small") << "a.png" << "gone.png" << true << "a.png";
        QTest::newRow("no file: placeholder") << "gone.png" << "" << false << "Null.JPG";
        QTest::newRow("empty: placeholder") << "" << "" << true << "Null.JPG";
        QTest::newRow("outside the folder") << "../../secret.png" << "" << false << "Null.JPG";
        QTest::newRow("absolute path") << m_dir.filePath("secret.png") << "" << false << "Null.JPG";
        QTest::newRow("the folder itself") << ".." << "" << false << "Null.JPG";
    }
    void goodsPictureFile()
    {
        QFETCH(QString, picId);
        QFETCH(QString, bigPicId);
        QFETCH(bool, big);
        QFETCH(QString, expected);
        // One in-memory row holding the two id fields; the function reads the current record of
        // the table it is given.
        MemTable items;
        items.addField(QStringLiteral("Pic_ID"), Field::String, 200);
        items.addField(QStringLiteral("BigPic_ID"), Field::String, 200);
        items.createDataSet();
        items.appendRecord({picId, bigPicId});
        QCOMPARE(ReportFunctions::goodsPictureFile(&items, big), AppPath + "GoodsPic/" + expected);
    }

    void goodsPictureLoaded()
    {
        MemTable items;
        items.addField(QStringLiteral("Pic_ID"), Field::String, 200);
        items.createDataSet();
        items.appendRecord({QStringLiteral("a.png")});

        // loadGoodsPicture fills the picture object of the design named after GoodsPic from the
        // current row.
        ReportDesign design;
        ReportBand &band = design.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(30));
        ReportObject &pic = band.addObject(ReportObject::Picture, QStringLiteral("GoodsPic"), Mm(0), Mm(0), Mm(20), Mm(20));
        QVERIFY(ReportFunctions::loadGoodsPicture(design, &items));
        // Red means a.png was loaded.
        QCOMPARE(pic.picture.pixelColor(0, 0), QColor(Qt::red));

        // No BigPic_ID field in big mode: the small picture; a picture that is no
        // picture: the placeholder.
        pic.name = QStringLiteral("GoodsPic_Big");
        // The image is cleared, so the next check proves a fresh load rather than the earlier
        // image.
        pic.picture = QImage();
        QVERIFY(ReportFunctions::loadGoodsPicture(design, &items));
        QCOMPARE(pic.picture.pixelColor(0, 0), QColor(Qt::red));
        // edit and post change the current record in place, so the same row now names broken.png.
        items.edit();
        items.fieldByName(QStringLiteral("Pic_ID")).setValue(QStringLiteral("broken.png"));
        items.post();
        QVERIFY(ReportFunctions::loadGoodsPicture(design, &items));
        // Blue comes from the PNG stored as Null.JPG, so the placeholder is read by its content
        // and not by its extension.
        QCOMPARE(pic.picture.pixelColor(0, 0), QColor(Qt::blue));

        // A design without such an object is left as it was.
        pic.name = QStringLiteral("Logo");
        pic.picture = QImage();
        // Nothing to fill still counts as success.
        QVERIFY(ReportFunctions::loadGoodsPicture(design, &items));
        QVERIFY(pic.picture.isNull());

        // Neither the picture nor the placeholder: reported, not a crash.
        pic.name = QStringLiteral("GoodsPic");
        // The placeholder is moved away and put back straight after the call, before any check, so
        // a failing QVERIFY cannot leave it missing for the rows that follow.
        QVERIFY(QFile::rename(AppPath + "GoodsPic/Null.JPG", AppPath + "GoodsPic/Null.old"));
        // The row still names broken.png, so with the placeholder gone no picture can be loaded.
        const bool loaded = ReportFunctions::loadGoodsPicture(design, &items);
        QVERIFY(QFile::rename(AppPath + "GoodsPic/Null.old", AppPath + "GoodsPic/Null.JPG"));
        QVERIFY(!loaded);
        QVERIFY(pic.picture.isNull());
    }
};

// Runs the slots under a QCoreApplication; image files are read and written without a GUI
// application.
QTEST_GUILESS_MAIN(TestReportFunctions)
#include "tst_report_functions.moc"
