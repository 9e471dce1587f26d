/*
 * Table-driven checks of the capital-numeral conversions: TDM::AmountToCapitals on amount text,
 * AmountText on doubles, the year, month and day forms of a QDate, and GetNextChequeNO on a
 * freshly connected ProgramFolder database, the only test that connects.
 */
#include "foundation/CapitalNumerals.h"
#include "foundation/DataModule.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>

class TestCapitals : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void amount_data();
    void amount();
    void amountText_data();
    void amountText();
    void date_data();
    void date();
    void nextChequeNO_data();
    void nextChequeNO();
};

void TestCapitals::cleanup()
{
    // Runs after each test; deleting a null pointer does nothing, so tests that never connected
    // pass through here too.
    delete DM;
    DM = nullptr;
}

void TestCapitals::amount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("capitals");
    // The result ends in 整 when there is no fen digit; a run of zeros between digits shows one 零,
    // e.g. 10005.05 gives 壹万零伍元零伍分, while zeros ending a group, as in 120000, show none.
    QTest::newRow("1234.5") << "1234.5" << "壹仟贰佰叁拾肆元伍角整";
    QTest::newRow("100") << "100" << "壹佰元整";
    QTest::newRow("10005.05") << "10005.05" << "壹万零伍元零伍分";
    QTest::newRow("120000") << "120000" << "壹拾贰万元整";
    QTest::newRow("1000000") << "1000000" << "壹佰万元整";
    QTest::newRow("100000000") << "100000000" << "壹亿元整";
    QTest::newRow("0.5") << "0.5" << "伍角整";
    QTest::newRow("0.05") << "0.05" << "零伍分";
    // Zero yields only 整: no yuan digits and no 元.
    QTest::newRow("0") << "0" << "整";
    QTest::newRow("1000000000") << "1000000000" << "壹拾亿元整";
    QTest::newRow("101") << "101" << "壹佰零壹元整";
    QTest::newRow("12.30") << "12.30" << "壹拾贰元叁角整";
    // Digits past the fen are dropped, not rounded: 12.3456 gives 肆分, not 伍分.
    QTest::newRow("12.3456") << "12.3456" << "壹拾贰元叁角肆分";
    QTest::newRow("12.0") << "12.0" << "壹拾贰元整";
    QTest::newRow("12.00") << "12.00" << "壹拾贰元整";
    QTest::newRow("0.29") << "0.29" << "贰角玖分";
    QTest::newRow("blanks around") << " 88 " << "捌拾捌元整";
    QTest::newRow("12345678.9") << "12345678.9" << "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角整";
    // Anything but a plain non-negative decimal yields an empty string: letters, a minus sign, an
    // exponent.
    QTest::newRow("not a number") << "12a" << "";
    QTest::newRow("negative") << "-5" << "";
    QTest::newRow("exponent") << "1e5" << "";
}

void TestCapitals::amount()
{
    QFETCH(QString, amount);
    QFETCH(QString, capitals);
    QCOMPARE(TDM::AmountToCapitals(amount), capitals);
}

void TestCapitals::amountText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.29") << 0.29 << "0.29";
    // 0.29 * 100 is 28.999999999999996 as a double and 0.1 + 0.2 is 0.30000000000000004; the text
    // must drop that binary noise.
    QTest::newRow("0.29 * 100") << 0.29 * 100 << "29";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("1234.5") << 1234.5 << "1234.5";
    QTest::newRow("integral") << 100.0 << "100";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 1e15 << "1000000000000000";
    // Rounding the noise away carries into the integer part: 999.99999999999989 gives 1000.
    QTest::newRow("rounding carries") << 999.99999999999989 << "1000";
}

void TestCapitals::amountText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(AmountText(value), text);
}

void TestCapitals::date_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    // Year digits are spelt one by one; month and day values below 10 and the round tens shown
    // here take a leading 零, e.g. October 零壹拾 and the 20th 零贰拾, but the 15th is 壹拾伍.
    QTest::newRow("2011-10-05") << QDate(2011, 10, 5) << "贰零壹壹" << "零壹拾" << "零伍";
    QTest::newRow("2011-12-20") << QDate(2011, 12, 20) << "贰零壹壹" << "壹拾贰" << "零贰拾";
    QTest::newRow("2011-03-15") << QDate(2011, 3, 15) << "贰零壹壹" << "零叁" << "壹拾伍";
    QTest::newRow("2024-11-30") << QDate(2024, 11, 30) << "贰零贰肆" << "壹拾壹" << "零叁拾";
    // An invalid date gives empty text for all three parts.
    QTest::newRow("invalid") << QDate() << "" << "" << "";
}

void TestCapitals::date()
{
    QFETCH(QDate, date);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, day);
    QCOMPARE(TDM::YearToCapitals(date), year);
    QCOMPARE(TDM::MonthToCapitals(date), month);
    QCOMPARE(TDM::DayToCapitals(date), day);
}

void TestCapitals::nextChequeNO_data()
{
    QTest::addColumn<QStringList>("billNOs");
    QTest::addColumn<QString>("next");
    // An empty cheque table starts at 1; otherwise the trailing digits are incremented keeping
    // their width (ZP0099 to ZP0100), and a number with no trailing digit gives empty text.
    QTest::newRow("no cheque yet") << QStringList{} << "1";
    QTest::newRow("after ZP0099") << QStringList{"ZP0001", "ZP0099"} << "ZP0100";
    // The row inserted last decides, not the highest number: A7 after ZP0099 gives A8.
    QTest::newRow("newest row counts") << QStringList{"ZP0099", "A7"} << "A8";
    QTest::newRow("no trailing digit") << QStringList{"ZP0099", "ABC"} << "";
}

void TestCapitals::nextChequeNO()
{
    QFETCH(QStringList, billNOs);
    QFETCH(QString, next);
    ProgramFolder pf;
    QVERIFY(pf.connect());
    for (const QString &no : billNOs)
        DM->ADOConnection1.exec("INSERT INTO [Check] (BillNO) VALUES (:no)", {{"no", no}});
    QCOMPARE(DM->GetNextChequeNO(), next);
}

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
